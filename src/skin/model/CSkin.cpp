/*
 * Loads a skin document into a dialog and serves what the load left behind. Both load entry points
 * meet in Run, which settles the skin folder and the tooltip window before CSkinLoader fills the
 * model. ResolvePath depends on the two folder strings Run sets, so it needs a load to have begun.
 * The control and message box helpers look names up in the model.
 */
#include "skin/model/CSkin.h"

#include "controls/CXInfoTip.h"
#include "platform/CaseInsensitivePath.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/loader/CSkinLoader.h"

#include <QDir>
#include <QFileInfo>

namespace skin
{

namespace
{

int g_previousControlKind = 0;

} // namespace

CSkin::CSkin() : m_model(std::make_unique<CSkinModel>()) {}

CSkin::~CSkin()
{
    // The bindings go while the control windows still exist; the model then takes those windows
    // with it. The guarded tooltip pointer is null if Qt has already destroyed that window, and
    // deleting null does nothing.
    m_delegates.Clear();
    m_model.reset();
    delete m_toolTip.data();
}

bool CSkin::Load(const QString &name, SkinWindowInfo &info, CSkinDialog &window, bool reload)
{
    const char16_t *text = GetSkinDocument(name);
    if (!text)
        return false;
    Run(QStringView(text), info, window, reload);
    return true;
}

bool CSkin::LoadText(QStringView text, SkinWindowInfo &info, CSkinDialog &window, bool reload)
{
    return Run(text, info, window, reload);
}

bool CSkin::Run(QStringView text, SkinWindowInfo &info, CSkinDialog &window, bool reload)
{
    if (reload)
        m_model->ResetForReload();
    const QString packFolder = CSkinPackStore::Instance().Folder();
    m_folder = packFolder.isEmpty() ? QDir::currentPath() : packFolder;
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder.append(QLatin1Char('/'));
    // Stays empty when the folder does not exist; ResolvePath then counts no existing file as
    // inside.
    m_realFolder = QFileInfo(m_folder).canonicalFilePath();
    m_lastWindow = &window;
    // Later loads keep the same tooltip window; a new one is made only once the guarded pointer
    // has gone null.
    if (!m_toolTip) {
        m_toolTip = new controls::CXInfoTip(&window);
        m_toolTip->InstallRelay();
    }
    CSkinLoader loader(*this, window, info);
    return loader.Load(text);
}

QString CSkin::ResolvePath(const QString &skinPath, QString *error) const
{
    // Writes `error` only on refusal, so an empty `skinPath` returns empty with `error` untouched.
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("\"%1\" %2").arg(skinPath, why);
        return QString();
    };
    if (skinPath.isEmpty())
        return skinPath;
    QString path = skinPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(path))
        return refuse(QStringLiteral("is an absolute path; a skin names its files relative to its folder"));
    // Cleaning folds inner steps, so any ".." left stands in front: "a/../../b" becomes "../b" and
    // is refused, while "a/../b" becomes "b" and passes.
    path = QDir::cleanPath(path);
    if (path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return refuse(QStringLiteral("lies outside the skin's folder"));
    const QString resolved = platform::ResolveCaseInsensitive(m_folder, path);
    // Links inside the folder may point anywhere: where the file really is
    // must be inside the folder too.
    const QString real = QFileInfo(resolved).canonicalFilePath();
    const QString &folder = m_realFolder;
    // The added '/' keeps a sibling out: with "/skins/a" as folder, "/skins/ab/x.png" does not
    // match.
    const bool inside = !folder.isEmpty() && (real == folder || real.startsWith(folder + QLatin1Char('/')));
    // `real` is empty when no such file exists; that path is still returned and recorded.
    if (!real.isEmpty() && !inside)
        return refuse(QStringLiteral("leads out of the skin's folder through a link"));
    if (!m_resolved.contains(resolved))
        m_resolved.append(resolved);
    return resolved;
}

controls::CXInfoTip *CSkin::ToolTip() const
{
    return m_toolTip;
}

void CSkin::ShowControl(const QString &name, int kind, bool show)
{
    if (QWidget *control = GetControl(kind, name))
        control->setVisible(show);
}

void CSkin::RedrawControl(const QString &name, int kind)
{
    // The window that holds the control paints what lies under it: the
    // dialog, or the sheet page the control is on.
    QWidget *control = GetControl(kind, name);
    QWidget *window = control ? control->parentWidget() : nullptr;
    // A child's geometry is in its parent's coordinates, which is what the parent's repaint takes.
    if (window)
        window->repaint(control->geometry());
}

int CSkin::SkinMessageBox(QWidget *owner, const QString &textName, const QString &captionName,
                          unsigned flags) const
{
    const CSkinText *text = GetText(textName);
    if (!text)
        return -1;
    const CSkinText *caption = GetText(captionName);
    return ShowMessageBox(owner, text->text, caption ? caption->text : QString(), flags);
}

int CSkin::PreviousControlKind()
{
    return g_previousControlKind;
}

void CSkin::SetPreviousControlKind(int kind)
{
    g_previousControlKind = kind;
}

} // namespace skin
