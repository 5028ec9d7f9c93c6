// The about box on small skins: the version line and "close".
#include "SkinDialogDriver.h"

#include "lock/dialogs/CAboutDlg.h"

#include <QLabel>

using namespace skin;
using namespace skindriver;

namespace
{

// %1 takes the skin's text elements. The label starts out as "old", so a dialog that left it alone
// would not pass for one that set an empty text.
const QString kAbout = QStringLiteral(R"(<skin width="300" height="100">%1
    <control name="version" type="static" x="10" y="10" width="200" height="20" visible="true">old</control>
    <control name="close" x="250" y="10" width="40" height="20" visible="true"/></skin>)");

// A missing label gives a readable mismatch instead of a null dereference.
QString VersionShown(const lock::CAboutDlg &dialog)
{
    const auto *label = dialog.GetControlAs<QLabel>(kKindStatic, QStringLiteral("version"));
    return label ? label->text() : QStringLiteral("(no label)");
}

TEST(AboutDlg, ShowsTheVersionTextAndTheVersionAndCloses)
{
    struct Case {
        const char *what;
        const char *texts;
        const char *version;
        const char *shown;
    };
    // Text and version are joined by one space, which stays when the version is empty. Without the
    // skin's text the label is empty even though a version is set. The XML entities are decoded on
    // loading, and the resulting tags must remain plain characters.
    const Case cases[] = {
        {"text and version", R"(<text name="version_text">Version</text>)", "1.2.3", "Version 1.2.3"},
        {"no version set", R"(<text name="version_text">Version</text>)", "", "Version "},
        {"no version text", "", "1.2.3", ""},
        {"markup stays text", R"(<text name="version_text">&lt;b&gt;v&lt;/b&gt;</text>)", "2", "<b>v</b> 2"},
    };
    for (const Case &c : cases) {
        PutSkin(QStringLiteral("t_about.xml"), kAbout.arg(QLatin1String(c.texts)));
        lock::CAboutDlg dialog(QStringLiteral("t_about.xml"));
        dialog.SetVersion(QString::fromLatin1(c.version));
        // Registered before `RunModal`, which returns only once the dialog has ended; the click on
        // "close" is what ends it.
        WhenShown(QStringLiteral("CAboutDlg"), [&](QWidget *) {
            EXPECT_EQ(VersionShown(dialog), QString::fromLatin1(c.shown)) << c.what;
            Click(dialog, QStringLiteral("close"));
        });
        RunModal(dialog);
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }
}

TEST(AboutDlg, MissingSkinShowsTheInstallationMessage)
{
    MessageRecorder messages;
    lock::CAboutDlg dialog(QStringLiteral("nowhere.xml"));
    // No handler is needed: with no skin to load, `DoModal` returns by itself.
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Error"));
}

} // namespace
