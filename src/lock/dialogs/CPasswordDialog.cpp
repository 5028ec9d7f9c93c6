#include "lock/dialogs/CPasswordDialog.h"

#include "controls/CEditEx.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <utility>

namespace lock
{

using namespace skin;

void WipeText(QString &text)
{
    QString::DataPointer &data = text.data_ptr();
    // Static data (a literal) has no header and is read-only: nothing typed
    // lives there.
    if (data.isMutable()) {
        // The whole allocation: characters deleted while typing may still lie
        // past the end of the text.
        char16_t *first = data.data() - data.freeSpaceAtBegin();
        std::fill_n(first, data.allocatedCapacity(), u'\0');
    }
    text = QString();
}

CPasswordDialog::CPasswordDialog(const QString &layoutName, QStringList boxes, const QString &confirmButton,
                                 QWidget *parent)
    : CSkinDialog(parent), m_layoutName(layoutName), m_boxes(std::move(boxes)), m_confirmButton(confirmButton)
{
    connect(&m_job, &platform::CBackgroundJob::Finished, this, [this] {
        setEnabled(true);
        const std::function<void()> then = std::exchange(m_then, {});
        if (isVisible() && then)
            then();
    });
}

CPasswordDialog::~CPasswordDialog()
{
    WipeBoxes();
}

bool CPasswordDialog::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    // Its own window (and taskbar button) even while the main window, its
    // parent, is not shown yet; the icon comes from the parent or the
    // application.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    bool focused = false;
    for (const QString &name : m_boxes) {
        if (controls::CEditEx *box = Box(name)) {
            // Typing starts in the first box.
            if (!std::exchange(focused, true))
                box->Edit()->setFocus();
            // Hidden whatever the skin says; the skin's password attribute may
            // still have set a length limit.
            box->SetPasswordChar(QChar(u'*'));
            box->Edit()->setEchoMode(QLineEdit::Password);
            connect(box->Edit(), &QLineEdit::returnPressed, this, &CPasswordDialog::OnConfirmButton);
        }
    }
    BindEvent(m_confirmButton, kKindImgButton, kEventClick,
              MakeDelegate(this, &CPasswordDialog::OnConfirmButton));
    BindEvent(QStringLiteral("close"), kKindImgButton, kEventClick,
              MakeDelegate(this, &CPasswordDialog::OnCancel));
    BindEvent(QStringLiteral("cancel"), kKindImgButton, kEventClick,
              MakeDelegate(this, &CPasswordDialog::OnCancel));
    return true;
}

bool CPasswordDialog::RunBeside(std::function<void()> work, std::function<void()> then)
{
    if (m_job.IsRunning())
        return false;
    m_then = std::move(then);
    setEnabled(false);
    m_job.Start([work = std::move(work)](platform::CBackgroundJob::Control &) { work(); });
    emit CheckStarted();
    return true;
}

controls::CEditEx *CPasswordDialog::Box(const QString &name) const
{
    return GetControlAs<controls::CEditEx>(kKindEditBox, name);
}

QString CPasswordDialog::BoxText(const QString &name) const
{
    const controls::CEditEx *box = Box(name);
    return box ? box->GetWindowText() : QString();
}

void CPasswordDialog::ShowCheckMessage(const QString &textName)
{
    const QString text = Skin().GetText(textName) ? textName : QStringLiteral("check_string");
    SkinMessageBox(text, QStringLiteral("app_title"), kMbOk);
    // Typing goes on where the fields need it: the first empty box, else the
    // first box with its text selected. The window takes the keyboard back
    // from the closed box itself, where no window manager hands it back.
    controls::CEditEx *target = nullptr;
    for (const QString &name : m_boxes) {
        controls::CEditEx *box = Box(name);
        if (!box)
            continue;
        if (!target)
            target = box;
        if (box->GetWindowText().isEmpty()) {
            target = box;
            break;
        }
    }
    activateWindow();
    if (target) {
        target->Edit()->setFocus(Qt::OtherFocusReason);
        target->Edit()->selectAll();
    }
}

void CPasswordDialog::OnCancel()
{
    done(kIdCancel);
}

void CPasswordDialog::done(int result)
{
    WipeBoxes();
    CSkinDialog::done(result);
}

void CPasswordDialog::WipeBoxes()
{
    for (const QString &name : m_boxes) {
        controls::CEditEx *box = Box(name);
        if (!box)
            continue;
        // The text read back shares the box's buffer: overwriting it
        // overwrites what the box holds, and setText drops the undo history.
        QString typed = box->Edit()->text();
        WipeText(typed);
        box->Edit()->setText(QString());
    }
}

} // namespace lock
