#include "skin/dialogs/StandardMessageBox.h"

#include "controls/DarkPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>

#include <utility>
#include <vector>

namespace skin
{

namespace
{

MessageBoxHook &Hook()
{
    static MessageBoxHook hook;
    return hook;
}

struct ButtonRow {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonRow> ButtonsOf(unsigned flags)
{
    switch (flags & kMbButtonMask) {
    case kMbOkCancel:
        return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case kMbAbortRetryIgnore:
        return {
            {QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
    case kMbYesNoCancel:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case kMbYesNo:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case kMbRetryCancel:
        return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    default:
        return {{QMessageBox::Ok, kIdOk}};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & kMbIconMask) {
    case kMbIconError:
        return QMessageBox::Critical;
    case kMbIconQuestion:
        return QMessageBox::Question;
    case kMbIconWarning:
        return QMessageBox::Warning;
    case kMbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

int ShowMessageBox(QWidget *owner, const QString &text, const QString &caption, unsigned flags,
                   const QString &details)
{
    if (const MessageBoxHook &hook = Hook())
        return hook(owner, text, caption, flags);

    // Over the window it speaks for, centred on it and kept above it; with
    // none named (or one not on the screen yet), over whichever window of
    // the player is active, else in the middle of the screen.
    if (!owner || !owner->window()->isVisible())
        owner = QApplication::activeWindow();
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, owner);
    const std::vector<ButtonRow> rows = ButtonsOf(flags);
    QMessageBox::StandardButtons buttons;
    for (const ButtonRow &row : rows)
        buttons |= row.button;
    box.setStandardButtons(buttons);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // The dark skin's colours: a message box comes up over skinned windows
    // and would otherwise be the toolkit's light grey.
    box.setPalette(controls::DarkPalette(box.palette()));
    // Plain words on the buttons, as on every other button of the player.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    const size_t defaultIndex = (flags & kMbDefButtonMask) >> 8;
    box.setDefaultButton(rows[defaultIndex < rows.size() ? defaultIndex : 0].button);
    // Escape and the close box: Cancel where there is one, else the only
    // button (Yes/No and Abort/Retry/Ignore boxes cannot be escaped).
    for (const ButtonRow &row : rows)
        if (row.result == kIdCancel || rows.size() == 1)
            box.setEscapeButton(row.button);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonRow &row : rows)
        if (row.button == chosen)
            return row.result;
    return rows.size() == 1 ? rows.front().result : kIdCancel;
}

} // namespace skin
