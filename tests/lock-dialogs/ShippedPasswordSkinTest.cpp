// The password dialogs and the about box on the shipped skin pack
// (bin/default.qor with its pictures in bin/skin/).
#include "SkinDialogDriver.h"

#include "TestSupport.h"
#include "lock/PasswordDigest.h"
#include "lock/dialogs/CAboutDlg.h"
#include "lock/dialogs/CAuthDlg.h"
#include "lock/dialogs/CChangeDlg.h"
#include "lock/dialogs/CSetDlg.h"

#include <QLabel>
#include <QLineEdit>

using namespace skin;
using namespace skindriver;

namespace
{

// The skin pack is loaded once for the suite, while GoogleTest builds a new fixture object for
// each test, so the recorded messages of one test don't count in the next.
class ShippedPasswordSkin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    }

    // Looks up each named box and checks that it hides what is typed. The ASSERT only leaves this
    // helper on a missing box; the calling test carries on.
    void ExpectHidden(const CSkinDialog &dialog, const QStringList &boxes)
    {
        for (const QString &name : boxes) {
            controls::CEditEx *box = Box(dialog, name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            EXPECT_EQ(box->Edit()->echoMode(), QLineEdit::Password) << name.toStdString();
        }
    }

    MessageRecorder messages;
};

TEST_F(ShippedPasswordSkin, FirstPasswordThenEntryThenChange)
{
    lock::CSetDlg set(QStringLiteral("set.xml"));
    // The handler has to be registered before RunModal, which doesn't return until the dialog is
    // closed. From here on, the test drives the dialog from inside that call.
    WhenShown(QStringLiteral("CSetDlg"), [&](QWidget *) {
        ExpectHidden(set, {QStringLiteral("n_pw"), QStringLiteral("c_pw")});
        Type(set, QStringLiteral("n_pw"), QStringLiteral("first"));
        Type(set, QStringLiteral("c_pw"), QStringLiteral("frist"));
        Click(set, QStringLiteral("ok"));
        // The mismatch of "first" and "frist" must give one message and leave the dialog open,
        // since the next lines correct the second field and press ok again.
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, QStringLiteral("dashplay"));
        // Of its own two fields only.
        EXPECT_TRUE(
            messages.messages[0].text.startsWith(QStringLiteral("Type the new password in both fields")));
        Type(set, QStringLiteral("c_pw"), QStringLiteral("first"));
        Click(set, QStringLiteral("ok"));
    });
    ASSERT_EQ(RunModal(set), kIdOk);
    QString signature = set.Signature();

    // Starts as the signature of "first". The dialog has to write the changed signature back into
    // this same variable, because the last check of the test tries "second" against it.
    lock::CAuthDlg auth(QStringLiteral("auth.xml"), signature);
    auth.SetChangeLayoutName(QStringLiteral("change.xml"));
    WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
        ExpectHidden(auth, {QStringLiteral("pw")});
        // Registered before the click on "change" below, which is what brings up the change
        // dialog.
        WhenShown(QStringLiteral("CChangeDlg"), [&](QWidget *window) {
            // The authentication dialog makes this one itself, so the test has no object of its
            // own to use. The cast relies on the class name given to WhenShown.
            auto &change = *static_cast<lock::CChangeDlg *>(window);
            ExpectHidden(change, {QStringLiteral("pw"), QStringLiteral("n_pw"), QStringLiteral("c_pw")});
            Type(change, QStringLiteral("pw"), QStringLiteral("first"));
            Type(change, QStringLiteral("n_pw"), QStringLiteral("second"));
            Type(change, QStringLiteral("c_pw"), QStringLiteral("second"));
            SaveShot(change, "change-shipped");
            Click(change, QStringLiteral("change"));
            // A second handler for the same dialog: after the change it is shown again and must
            // take the new password. It is set while the change dialog's handler is still running,
            // so it is in place by then.
            WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
                Type(auth, QStringLiteral("pw"), QStringLiteral("second"));
                Click(auth, QStringLiteral("ok"));
            });
        });
        Click(auth, QStringLiteral("change"));
    });
    ASSERT_EQ(RunModal(auth), kIdOk);
    EXPECT_TRUE(auth.Accepted());
    EXPECT_TRUE(CheckPassword(signature, QStringLiteral("second")).accepted);
}

TEST_F(ShippedPasswordSkin, AboutBoxShowsTheVersion)
{
    lock::CAboutDlg about(QStringLiteral("about.xml"));
    about.SetVersion(QStringLiteral("1.0.0"));
    WhenShown(QStringLiteral("CAboutDlg"), [&](QWidget *) {
        // The text is read from the label itself, which shows that the skin has a static control
        // named "version" and that SetVersion reached it.
        const auto *label = about.GetControlAs<QLabel>(kKindStatic, QStringLiteral("version"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Version 1.0.0"));
        SaveShot(about, "about-shipped");
        Click(about, QStringLiteral("close"));
    });
    RunModal(about);
    EXPECT_TRUE(messages.messages.empty());
}

} // namespace
