// The password dialogs on small skins written here: the first password, the
// entry with its check against the stored signature (old digests upgraded),
// the change from the entry dialog, and the password boxes hidden and wiped.
#include "SkinDialogDriver.h"

#include "lock/PasswordDigest.h"
#include "lock/dialogs/CAuthDlg.h"
#include "lock/dialogs/CChangeDlg.h"
#include "lock/dialogs/CSetDlg.h"

#include <QLineEdit>

#include <memory>

using namespace skin;
using namespace skindriver;

namespace
{

// A box with `attributes` after its name; the shipped skins set a password
// character, these may not.
QString EditBox(const char *name, int y, const char *attributes = "")
{
    // The attributes go in as raw XML, so a caller can add something like `password="..."` or
    // leave the box as plain text.
    return QStringLiteral(
               R"(<control name="%1" type="editbox" x="10" y="%2" width="200" height="24" %3 visible="true"/>)")
        .arg(QLatin1String(name))
        .arg(y)
        .arg(QLatin1String(attributes));
}

QString Button(const char *name, int x)
{
    return QStringLiteral(R"(<control name="%1" x="%2" y="150" width="40" height="20" visible="true"/>)")
        .arg(QLatin1String(name))
        .arg(x);
}

QString Skin(const QString &controls, const QString &texts = {})
{
    // The two-argument `arg` fills both places in one pass, so a percent sign inside the inserted
    // XML is not taken for a placeholder.
    return QStringLiteral(R"(<skin width="300" height="200"><text name="app_title">dashplay</text>)"
                          R"(<text name="check_string">Check the passwords.</text>%1%2</skin>)")
        .arg(texts, controls);
}

const QString kCheck = QStringLiteral("Check the passwords.");
// The first-password dialog's own text, of its two boxes only.
const QString kSetCheck = QStringLiteral("Type the new password in both boxes.");

// The skins are written once for the whole suite, while the message recorder is a member and so
// starts empty for each test. Tests outside this fixture cannot count on either.
class PasswordDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // "pw" shows its text in this skin: the dialogs hide it anyway.
        PutSkin(QStringLiteral("t_auth.xml"),
                Skin(EditBox("pw", 10) + Button("ok", 10) + Button("cancel", 60) + Button("close", 110) +
                     Button("change", 160)));
        // This skin has both `check_string` and `set_check_string`; the first-password dialog must
        // prefer its own. Only "n_pw" asks for a password character here, "c_pw" does not.
        PutSkin(QStringLiteral("t_set.xml"),
                Skin(EditBox("n_pw", 40, R"(password="********")") + EditBox("c_pw", 70) + Button("ok", 10) +
                         Button("cancel", 60) + Button("close", 110),
                     QStringLiteral(R"(<text name="set_check_string">%1</text>)").arg(kSetCheck)));
        // The confirming button is called "change" in this skin, not "ok".
        PutSkin(QStringLiteral("t_change.xml"),
                Skin(EditBox("pw", 10) + EditBox("n_pw", 40) + EditBox("c_pw", 70) + Button("change", 10) +
                     Button("cancel", 60) + Button("close", 110)));
    }

    // Runs an entry dialog on `signature` in which `typed` is entered with "ok".
    static lock::CAuthDlg *Enter(QString &signature, const QString &typed, int *result)
    {
        // The caller owns the returned dialog. It works on the caller's `signature` by reference,
        // so an upgrade appears in that string, which must outlive the dialog.
        auto *dialog = new lock::CAuthDlg(QStringLiteral("t_auth.xml"), signature);
        dialog->SetChangeLayoutName(QStringLiteral("t_change.xml"));
        // `typed` is captured by value, so the handler does not depend on the argument still being
        // there when it runs.
        WhenShown(QStringLiteral("CAuthDlg"), [typed](QWidget *window) {
            auto *auth = static_cast<lock::CAuthDlg *>(window);
            Type(*auth, QStringLiteral("pw"), typed);
            Click(*auth, QStringLiteral("ok"));
        });
        *result = RunModal(*dialog);
        // Handed back after it has ended so that the caller can still read `Accepted()` and
        // `Upgraded()`.
        return dialog;
    }

    MessageRecorder messages;
};

// All attempts happen in one modal run: each refusal must leave the dialog usable for the next,
// and the last attempt succeeds in the same window.
TEST_F(PasswordDialogs, FirstPasswordNeedsBothBoxesEqualAndNonEmpty)
{
    lock::CSetDlg dialog(QStringLiteral("t_set.xml"));
    struct Attempt {
        const char *what;
        QString password;
        QString confirmation;
        const char *retype; // the box typing goes on in
    };
    // Typing goes on in the confirmation only when that box alone is empty; in the other cases it
    // restarts in the first box. "secreT" shows that the comparison respects case.
    const std::vector<Attempt> refused = {
        {"nothing typed", {}, {}, "n_pw"},
        {"no confirmation", QStringLiteral("secret"), {}, "c_pw"},
        {"no password", {}, QStringLiteral("secret"), "n_pw"},
        {"confirmation differs", QStringLiteral("secret"), QStringLiteral("secreT"), "n_pw"},
    };
    WhenShown(QStringLiteral("CSetDlg"), [&](QWidget *) {
        for (const Attempt &a : refused) {
            // Counted afresh for each attempt, so a refusal that shows no message or two is caught
            // at the attempt that caused it.
            const size_t before = messages.messages.size();
            Type(dialog, QStringLiteral("n_pw"), a.password);
            Type(dialog, QStringLiteral("c_pw"), a.confirmation);
            Click(dialog, QStringLiteral("ok"));
            ASSERT_EQ(messages.messages.size(), before + 1) << a.what;
            EXPECT_EQ(messages.messages.back().text, kSetCheck) << a.what;
            EXPECT_EQ(messages.messages.back().caption, QStringLiteral("dashplay")) << a.what;
            EXPECT_EQ(messages.messages.back().flags, unsigned(kMbOk)) << a.what;
            // The dialog stays with the fields as typed.
            EXPECT_TRUE(dialog.isVisible()) << a.what;
            EXPECT_EQ(Box(dialog, QStringLiteral("c_pw"))->GetWindowText(), a.confirmation) << a.what;
            // The box to correct has the focus with its whole text selected, so typing replaces
            // the old entry. For an empty box both sizes are 0.
            QLineEdit *retype = Box(dialog, QString::fromLatin1(a.retype))->Edit();
            EXPECT_EQ(dialog.focusWidget(), retype) << a.what;
            EXPECT_EQ(retype->selectedText().size(), retype->text().size()) << a.what;
        }
        Type(dialog, QStringLiteral("n_pw"), QStringLiteral("secret"));
        Type(dialog, QStringLiteral("c_pw"), QStringLiteral("secret"));
        Click(dialog, QStringLiteral("ok"));
    });
    ASSERT_EQ(RunModal(dialog), kIdOk);
    // One message for each refused attempt and none for the accepted one.
    EXPECT_EQ(messages.messages.size(), refused.size());
    // A new password is stored in the current form straight away, never as an old digest that
    // would need upgrading.
    EXPECT_FALSE(IsLegacySignature(dialog.Signature()));
    EXPECT_TRUE(CheckPassword(dialog.Signature(), QStringLiteral("secret")).accepted);
    EXPECT_FALSE(CheckPassword(dialog.Signature(), QStringLiteral("secreT")).accepted);
}

// The boxes hold a valid, matching password each time, so the empty signature comes from the way
// the dialog ended and not from a refused entry.
TEST_F(PasswordDialogs, FirstPasswordCancelledByCancelCloseOrEscape)
{
    for (const char *way : {"cancel", "close", "escape"}) {
        lock::CSetDlg dialog(QStringLiteral("t_set.xml"));
        WhenShown(QStringLiteral("CSetDlg"), [&dialog, way](QWidget *) {
            Type(dialog, QStringLiteral("n_pw"), QStringLiteral("secret"));
            Type(dialog, QStringLiteral("c_pw"), QStringLiteral("secret"));
            // The key goes to the edit box, where the focus would be while typing; Escape has to
            // reach the dialog from there.
            if (QLatin1String(way) == QLatin1String("escape"))
                QTest::keyClick(Box(dialog, QStringLiteral("c_pw"))->Edit(), Qt::Key_Escape);
            else
                Click(dialog, QString::fromLatin1(way));
        });
        EXPECT_EQ(RunModal(dialog), kIdCancel) << way;
        EXPECT_TRUE(dialog.Signature().isEmpty()) << way;
    }
}

// Nothing is clicked here: the focus is already in the first box when the dialog appears, and
// Return in the second one does the work of "ok".
TEST_F(PasswordDialogs, TypingStartsInTheFirstBoxAndReturnConfirms)
{
    lock::CSetDlg dialog(QStringLiteral("t_set.xml"));
    WhenShown(QStringLiteral("CSetDlg"), [&dialog](QWidget *) {
        EXPECT_EQ(dialog.focusWidget(), Box(dialog, QStringLiteral("n_pw"))->Edit());
        Type(dialog, QStringLiteral("n_pw"), QStringLiteral("pass"));
        Type(dialog, QStringLiteral("c_pw"), QStringLiteral("pass"));
        QTest::keyClick(Box(dialog, QStringLiteral("c_pw"))->Edit(), Qt::Key_Return);
    });
    ASSERT_EQ(RunModal(dialog), kIdOk);
    EXPECT_TRUE(CheckPassword(dialog.Signature(), QStringLiteral("pass")).accepted);
}

// A wrong password still ends the dialog with `kIdOk`. The result only says that an entry was
// made, so a caller has to ask `Accepted()` before letting anyone in.
TEST_F(PasswordDialogs, WrongPasswordThreeTimesThenCancelKeepsTheSignature)
{
    // An old digest, the form that an accepted entry would rewrite; comparing with `stored`
    // therefore also shows that no upgrade took place.
    QString signature = PasswordDigest(QStringLiteral("1234"));
    const QString stored = signature;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int result = 0;
        std::unique_ptr<lock::CAuthDlg> dialog(Enter(signature, QStringLiteral("4321"), &result));
        EXPECT_EQ(result, kIdOk) << attempt;
        EXPECT_FALSE(dialog->Accepted()) << attempt;
        EXPECT_FALSE(dialog->Upgraded()) << attempt;
        EXPECT_EQ(signature, stored) << attempt;
    }
    lock::CAuthDlg last(QStringLiteral("t_auth.xml"), signature);
    WhenShown(QStringLiteral("CAuthDlg"), [&last](QWidget *) {
        // The right password this time, but cancelled: it must be neither accepted nor used to
        // upgrade the digest.
        Type(last, QStringLiteral("pw"), QStringLiteral("1234"));
        Click(last, QStringLiteral("cancel"));
    });
    EXPECT_EQ(RunModal(last), kIdCancel);
    EXPECT_FALSE(last.Accepted());
    EXPECT_EQ(signature, stored);
    // The entry dialog itself says nothing about a wrong password; telling the user is left to its
    // caller.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(PasswordDialogs, EntryChecksAgainstEitherFormAndUpgradesAnOldDigest)
{
    const QString current = MakePasswordSignature(QStringLiteral("1234"));
    // An empty signature would make the cases in the current form meaningless, so the test stops
    // here.
    ASSERT_FALSE(current.isEmpty());
    struct Case {
        const char *what;
        QString stored;
        QString typed;
        bool accepted;
        bool upgraded;
    };
    // Old digests are compared exactly: the same digest in upper case is refused even with the
    // right password. An upgrade goes with an accepted old digest only.
    const Case cases[] = {
        {"old digest, right password", PasswordDigest(QStringLiteral("1234")), QStringLiteral("1234"), true,
         true},
        {"old digest in upper case", PasswordDigest(QStringLiteral("1234")).toUpper(), QStringLiteral("1234"),
         false, false},
        {"current form, right password", current, QStringLiteral("1234"), true, false},
        {"current form, wrong password", current, QStringLiteral("12345"), false, false},
    };
    for (const Case &c : cases) {
        // A copy for each case, because the dialog may overwrite the string it is given.
        QString signature = c.stored;
        int result = 0;
        std::unique_ptr<lock::CAuthDlg> dialog(Enter(signature, c.typed, &result));
        EXPECT_EQ(result, kIdOk) << c.what;
        EXPECT_EQ(dialog->Accepted(), c.accepted) << c.what;
        EXPECT_EQ(dialog->Upgraded(), c.upgraded) << c.what;
        if (c.upgraded) {
            // After the upgrade the string has the current form, accepts the same password and
            // offers no further upgrade, so the next entry leaves it alone.
            EXPECT_FALSE(IsLegacySignature(signature)) << c.what;
            EXPECT_TRUE(CheckPassword(signature, c.typed).accepted) << c.what;
            EXPECT_TRUE(CheckPassword(signature, c.typed).upgradedSignature.isEmpty()) << c.what;
        } else {
            // Without an upgrade the stored text stays the same to the character, whether the
            // entry was accepted or refused.
            EXPECT_EQ(signature, c.stored) << c.what;
        }
    }
}

// Unlike a wrong password, an empty box does not end the dialog. "ok" brings one message, and it
// takes "close" to leave, with the result of a cancel.
TEST_F(PasswordDialogs, EmptyEntryShowsTheMessageAndStays)
{
    QString signature = PasswordDigest(QStringLiteral("1234"));
    lock::CAuthDlg dialog(QStringLiteral("t_auth.xml"), signature);
    WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
        Click(dialog, QStringLiteral("ok"));
        EXPECT_EQ(messages.messages.size(), 1u);
        EXPECT_TRUE(dialog.isVisible());
        Click(dialog, QStringLiteral("close"));
    });
    EXPECT_EQ(RunModal(dialog), kIdCancel);
}

// The handlers are nested in the order the windows appear: entry, change, entry again. Both
// dialogs work on the same `signature`, which is how the entry dialog comes to accept the new
// password after the change.
TEST_F(PasswordDialogs, ChangeFromTheEntryDialog)
{
    QString signature = MakePasswordSignature(QStringLiteral("old"));
    const QString stored = signature;
    lock::CAuthDlg auth(QStringLiteral("t_auth.xml"), signature);
    auth.SetChangeLayoutName(QStringLiteral("t_change.xml"));
    // Starts false and is set only inside the change handler, so the check at the end also fails
    // if the change dialog never appeared.
    bool authHiddenDuringChange = false;
    WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
        // This text has to be gone when the entry dialog comes back.
        Type(auth, QStringLiteral("pw"), QStringLiteral("typed before"));
        // Registered before the click on "change" below, since that click opens the change dialog
        // and does not return until it has ended.
        WhenShown(QStringLiteral("CChangeDlg"), [&](QWidget *window) {
            auto &change = *static_cast<lock::CChangeDlg *>(window);
            authHiddenDuringChange = !auth.isVisible();
            struct Attempt {
                const char *what;
                const char *current, *fresh, *confirmation;
            };
            // The first two attempts fail on the current password, the last two on the new one.
            // Two empty boxes are equal and still refused, and "New" differs from "new" by case
            // alone.
            const Attempt refused[] = {
                {"no current password", "", "new", "new"},
                {"wrong current password", "older", "new", "new"},
                {"no new password", "old", "", ""},
                {"confirmation differs", "old", "new", "New"},
            };
            for (const Attempt &a : refused) {
                const size_t before = messages.messages.size();
                Type(change, QStringLiteral("pw"), QString::fromLatin1(a.current));
                Type(change, QStringLiteral("n_pw"), QString::fromLatin1(a.fresh));
                Type(change, QStringLiteral("c_pw"), QString::fromLatin1(a.confirmation));
                Click(change, QStringLiteral("change"));
                EXPECT_EQ(messages.messages.size(), before + 1) << a.what;
                // The signature is written only after every check has passed; a refused attempt
                // must not touch it.
                EXPECT_EQ(signature, stored) << a.what;
                EXPECT_TRUE(change.isVisible()) << a.what;
            }
            Type(change, QStringLiteral("pw"), QStringLiteral("old"));
            Type(change, QStringLiteral("n_pw"), QStringLiteral("new"));
            Type(change, QStringLiteral("c_pw"), QStringLiteral("new"));
            // The change dialog closes, but its handler is still running, so the next one is in
            // place before the entry dialog is shown again.
            Click(change, QStringLiteral("change"));
            // Back in the entry dialog, shown again with an empty box.
            WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
                EXPECT_TRUE(Box(auth, QStringLiteral("pw"))->GetWindowText().isEmpty());
                Type(auth, QStringLiteral("pw"), QStringLiteral("new"));
                Click(auth, QStringLiteral("ok"));
            });
        });
        Click(auth, QStringLiteral("change"));
    });
    ASSERT_EQ(RunModal(auth), kIdOk);
    EXPECT_TRUE(authHiddenDuringChange);
    EXPECT_TRUE(auth.Accepted());
    // The string itself changed, and it now accepts the new password and no longer the old one.
    EXPECT_NE(signature, stored);
    EXPECT_TRUE(CheckPassword(signature, QStringLiteral("new")).accepted);
    EXPECT_FALSE(CheckPassword(signature, QStringLiteral("old")).accepted);
}

// The change would have been valid, so only the cancel keeps it from being stored. The entry
// dialog then carries on with the old password.
TEST_F(PasswordDialogs, CancelledChangeKeepsTheSignatureAndReturnsToTheEntry)
{
    QString signature = MakePasswordSignature(QStringLiteral("old"));
    const QString stored = signature;
    lock::CAuthDlg auth(QStringLiteral("t_auth.xml"), signature);
    auth.SetChangeLayoutName(QStringLiteral("t_change.xml"));
    WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
        WhenShown(QStringLiteral("CChangeDlg"), [&](QWidget *window) {
            auto &change = *static_cast<lock::CChangeDlg *>(window);
            Type(change, QStringLiteral("pw"), QStringLiteral("old"));
            Type(change, QStringLiteral("n_pw"), QStringLiteral("new"));
            Type(change, QStringLiteral("c_pw"), QStringLiteral("new"));
            Click(change, QStringLiteral("cancel"));
            WhenShown(QStringLiteral("CAuthDlg"), [&](QWidget *) {
                Type(auth, QStringLiteral("pw"), QStringLiteral("old"));
                Click(auth, QStringLiteral("ok"));
            });
        });
        Click(auth, QStringLiteral("change"));
    });
    ASSERT_EQ(RunModal(auth), kIdOk);
    EXPECT_TRUE(auth.Accepted());
    // An exact comparison works because the signature already has the current form, which an
    // accepted entry does not rewrite.
    EXPECT_EQ(signature, stored);
}

// An empty signature means that no password is set yet. The "pw" box stays empty, and the change
// goes through without the message it brings when a password is stored.
TEST_F(PasswordDialogs, ChangeWithoutAStoredSignatureAsksNoCurrentPassword)
{
    QString signature;
    lock::CChangeDlg change(QStringLiteral("t_change.xml"), signature);
    WhenShown(QStringLiteral("CChangeDlg"), [&change](QWidget *) {
        Type(change, QStringLiteral("n_pw"), QStringLiteral("first"));
        Type(change, QStringLiteral("c_pw"), QStringLiteral("first"));
        Click(change, QStringLiteral("change"));
    });
    ASSERT_EQ(RunModal(change), kIdOk);
    EXPECT_TRUE(CheckPassword(signature, QStringLiteral("first")).accepted);
}

// Each dialog with each way of ending: every password box hides its text
// whatever the skin says, and what was typed is overwritten where it lay in
// memory, then the box is emptied.
TEST_F(PasswordDialogs, PasswordBoxesHiddenAndWipedWhenTheDialogEnds)
{
    QString signature = MakePasswordSignature(QStringLiteral("right"));
    struct Typed {
        const char *box;
        const char *text;
    };
    struct Case {
        const char *what;
        // Each call makes a new dialog, which the loop below takes over in a `unique_ptr`.
        std::function<lock::CPasswordDialog *()> make;
        const char *objectName;
        std::vector<Typed> typed;
        const char *endButton;
        int result;
    };
    const std::vector<Typed> fresh = {{"n_pw", "newpass"}, {"c_pw", "newpass"}};
    const std::vector<Typed> all = {{"pw", "right"}, {"n_pw", "newpass"}, {"c_pw", "newpass"}};
    const auto set = [] { return new lock::CSetDlg(QStringLiteral("t_set.xml")); };
    // Captured by reference: the entry and change dialogs of all cases share the one signature,
    // which is why the loop restores it after each case.
    const auto auth = [&signature] { return new lock::CAuthDlg(QStringLiteral("t_auth.xml"), signature); };
    const auto change = [&signature] {
        return new lock::CChangeDlg(QStringLiteral("t_change.xml"), signature);
    };
    // Confirmed and abandoned endings are both covered, since wiping must not depend on the
    // result.
    const Case cases[] = {
        {"first password set", set, "CSetDlg", fresh, "ok", kIdOk},
        {"first password cancelled", set, "CSetDlg", fresh, "cancel", kIdCancel},
        {"entry confirmed", auth, "CAuthDlg", {{"pw", "right"}}, "ok", kIdOk},
        {"entry closed", auth, "CAuthDlg", {{"pw", "right"}}, "close", kIdCancel},
        {"change cancelled", change, "CChangeDlg", all, "cancel", kIdCancel},
        {"change made", change, "CChangeDlg", all, "change", kIdOk},
    };
    for (const Case &c : cases) {
        std::unique_ptr<lock::CPasswordDialog> dialog(c.make());
        std::vector<QString> held; // share the boxes' buffers
        WhenShown(QString::fromLatin1(c.objectName), [&](QWidget *) {
            for (const Typed &t : c.typed) {
                controls::CEditEx *box = Box(*dialog, QString::fromLatin1(t.box));
                ASSERT_NE(box, nullptr) << c.what;
                // Checked before anything is typed. The skins leave some of these boxes without a
                // password character, so the hiding has to come from the dialog.
                EXPECT_EQ(box->Edit()->echoMode(), QLineEdit::Password) << c.what << " " << t.box;
                Type(*dialog, QString::fromLatin1(t.box), QString::fromLatin1(t.text));
                // QString copies share one buffer until one of them is modified. If the dialog
                // overwrote a detached copy, the typed text would still be readable here.
                held.push_back(box->Edit()->text());
                // Shows that the buffer did hold the password, so that the zeros found later can
                // only come from the wiping.
                EXPECT_EQ(held.back(), QString::fromLatin1(t.text));
            }
            Click(*dialog, QString::fromLatin1(c.endButton));
        });
        ASSERT_EQ(RunModal(*dialog), c.result) << c.what;
        // Fails if the handler stopped early, and makes the indexes of `held` and `c.typed` match
        // for the loop below.
        ASSERT_EQ(held.size(), c.typed.size()) << c.what;
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_TRUE(Box(*dialog, QString::fromLatin1(c.typed[i].box))->GetWindowText().isEmpty())
                << c.what;
            // The length stays and each character is zero: the memory was overwritten in place,
            // not just released or replaced by an empty string.
            EXPECT_EQ(held[i].size(), qsizetype(qstrlen(c.typed[i].text))) << c.what;
            EXPECT_EQ(held[i].count(QChar(u'\0')), held[i].size()) << c.what << " " << c.typed[i].box;
        }
        // A completed change leaves the signature of "newpass" behind. Starting again from "right"
        // keeps the cases independent of their order.
        signature = MakePasswordSignature(QStringLiteral("right"));
    }
}

// `WipeText` writes through the sharing on purpose, which ordinary QString calls avoid by
// detaching. Each string that shares the buffer is wiped with it, while a string with a buffer of
// its own keeps its text.
TEST(WipeText, OverwritesEveryCopyThatSharesTheText)
{
    QString typed = QStringLiteral("sec");
    typed += QStringLiteral("ret!"); // on the heap now
    // Shares the buffer until the `chop` below, which gives `typed` a new one and leaves this one
    // with the full seven characters.
    const QString copy = typed;
    typed.chop(1); // detaches: `typed` is a heap text of its own
    const QString shared = typed;
    lock::WipeText(typed);
    EXPECT_TRUE(typed.isEmpty());
    // "secret!" less its last character is six long, so six zeros remain visible through the
    // sharing string, while `typed` itself is empty.
    EXPECT_EQ(shared, QString(6, QChar(u'\0')));
    EXPECT_EQ(copy, QStringLiteral("secret!")); // a separate buffer
    // A QStringLiteral's characters lie in the program's constant data, where an overwrite would
    // crash, so the function has to tell such a text from one on the heap.
    QString literal = QStringLiteral("literal");
    lock::WipeText(literal); // read-only data: only emptied
    EXPECT_TRUE(literal.isEmpty());
}

// All three dialogs are run through their common base. Each must report the missing skin once and
// end as cancelled without ever waiting for input.
TEST_F(PasswordDialogs, MissingSkinShowsTheInstallationMessage)
{
    QString signature;
    lock::CSetDlg set(QStringLiteral("nowhere.xml"));
    lock::CAuthDlg auth(QStringLiteral("nowhere.xml"), signature);
    lock::CChangeDlg change(QStringLiteral("nowhere.xml"), signature);
    for (CSkinDialog *dialog : std::initializer_list<CSkinDialog *>{&set, &auth, &change}) {
        const size_t before = messages.messages.size();
        EXPECT_EQ(dialog->DoModal(), kIdCancel);
        ASSERT_EQ(messages.messages.size(), before + 1);
        EXPECT_EQ(messages.messages.back().text,
                  QStringLiteral("Fail to load skin xml file.\nReinstall program, please."));
        EXPECT_EQ(messages.messages.back().caption, QStringLiteral("Error"));
        EXPECT_EQ(messages.messages.back().flags, unsigned(kMbOk | kMbIconError));
    }
}

} // namespace
