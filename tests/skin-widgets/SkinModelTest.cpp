// The skin model: kinds and their shared name spaces, control numbers,
// items, reset for reload, message boxes and links.
#include "SkinTestSupport.h"

#include "controls/CImgButton.h"
#include "skin/dialogs/CSkinMessageBox.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CControlIdPool.h"
#include "skin/model/ControlKind.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace skin;
using skintest::TestDialog;

namespace
{

// Each row is checked in both directions. Kind 0 is also the fallback, so "Radio" (capital letter)
// and "slider " (trailing blank) land there: the lookup respects case and trims nothing.
TEST(ControlKinds, KeywordsGiveTheirKindsAndUnknownOnesAnImageButton)
{
    const struct {
        const char *keyword;
        int kind;
    } rows[] = {
        {"", 0},       {"imgcheckbox", 1}, {"editbox", 2},    {"static", 3},    {"listctrl", 4},
        {"speed", 5},  {"slider", 6},      {"map", 7},        {"graph", 8},     {"sheet", 9},
        {"radio", 10}, {"groupbox", 11},   {"button", 12},    {"checkbox", 13}, {"combobox", 14},
        {"date", 15},  {"time", 16},       {"qorplayer", 17}, {"Radio", 0},     {"slider ", 0},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(KindFromKeyword(QString::fromLatin1(row.keyword)), row.kind) << row.keyword;
        // Several keywords give kind 0, so there is no single keyword to expect back, and the
        // reverse check leaves those rows out.
        if (row.kind != 0) {
            EXPECT_EQ(KeywordOfKind(row.kind), QString::fromLatin1(row.keyword));
        }
    }
    // 18 is one past the highest kind in the table; a number without a keyword gives an empty
    // string.
    EXPECT_EQ(KeywordOfKind(18), QString());
}

// Kinds that share a container share one set of names and one run of numbers, so a radio button
// and a push button draw from the same pool.
TEST(ControlKinds, SharedContainersAndTheirFirstNumbers)
{
    EXPECT_EQ(ContainerOfKind(kKindImgCheckBox), ContainerOfKind(kKindImgButton));
    for (int kind : {kKindRadio, kKindGroupBox, kKindCheckBox})
        EXPECT_EQ(ContainerOfKind(kind), ContainerOfKind(kKindButton));
    EXPECT_EQ(ContainerOfKind(kKindTime), ContainerOfKind(kKindDate));
    EXPECT_NE(ContainerOfKind(kKindSlider), ContainerOfKind(kKindMap));
    // One kind stands for each container. 1, 10, 11, 13 and 16 are left out because the checks
    // above tie them to 0, 12 and 15. The first numbers do not rise with the kind: slider (6)
    // starts at 0xE800, above map (7) at 0xE600. Date starts at 0xEF00 and the player at 0xEF50,
    // which leaves 0x50 = 80 numbers between them.
    const std::pair<int, quint32> firsts[] = {
        {0, 0xE100}, {2, 0xE200}, {3, 0xE300},  {4, 0xE400},  {5, 0xE500},  {6, 0xE800}, {7, 0xE600},
        {8, 0xE700}, {9, 0xE900}, {12, 0xEA00}, {14, 0xEE00}, {15, 0xEF00}, {17, 0xEF50}};
    for (const auto &[kind, first] : firsts)
        EXPECT_EQ(FirstControlNumber(ContainerOfKind(kind)), first) << kind;
}

// The pool's key is the name together with the owner. The two plain QObjects serve only as
// distinct owners.
TEST(ControlIdPool, SamePairSameNumberNewPairNextNumber)
{
    CControlIdPool pool(0xE100);
    QObject a, b;
    EXPECT_EQ(pool.NumberFor(QStringLiteral("close"), &a), 0xE100u);
    EXPECT_EQ(pool.NumberFor(QStringLiteral("close"), &b), 0xE101u);
    EXPECT_EQ(pool.NumberFor(QStringLiteral("close"), &a), 0xE100u);
    // Names are compared with case, so "Close" is a third pair beside "close" of a and "close" of
    // b.
    EXPECT_EQ(pool.NumberFor(QStringLiteral("Close"), &a), 0xE102u);
    // Four requests used up three numbers, 0xE100 to 0xE102; the repeated one took none.
    EXPECT_EQ(pool.NextNumber(), 0xE103u);
}

// Two dialogs loaded from the same document must not get equal numbers for controls of the same
// name.
TEST(SkinModel, NumbersDifferAcrossDialogsAndRepeatForOneDialog)
{
    const QString xml = QStringLiteral(R"(<skin width="10" height="10"><control name="close"/></skin>)");
    TestDialog first, second;
    first.Load(xml);
    second.Load(xml);
    const quint32 number = first.GetControlId(0, QStringLiteral("close"));
    EXPECT_NE(number, second.GetControlId(0, QStringLiteral("close")));
    // The same dialog object loads again, so name and owner form the pair already known, and the
    // number held from before the reload stays valid.
    first.Load(xml);
    EXPECT_EQ(first.GetControlId(0, QStringLiteral("close")), number);
}

TEST(SkinModel, ItemsByTypeAndName)
{
    TestDialog dialog;
    // In the raw literal both backslashes reach the skin parser. It takes the first as its escape
    // character, and the \n that is left becomes a line break in the stored text.
    dialog.Load(QStringLiteral(R"(<skin width="10" height="10">
        <area name="drag" width="10" height="5"/>
        <text name="two">first\\nsecond</text>
        <text name="title">Player</text></skin>)"));
    EXPECT_NE(dynamic_cast<CSkinArea *>(dialog.GetItem(kItemArea, QStringLiteral("drag"))), nullptr);
    // Type and name must both match: "drag" exists, but as an area, so asking for a text of that
    // name gives null. So does a type number that no item has.
    EXPECT_EQ(dialog.GetItem(kItemText, QStringLiteral("drag")), nullptr);
    EXPECT_EQ(dialog.GetItem(3, QStringLiteral("drag")), nullptr);
    auto *two = dynamic_cast<CSkinText *>(dialog.GetItem(kItemText, QStringLiteral("two")));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->text, QStringLiteral("first\nsecond"));
    QStringList names;
    // NextItem is given only the type, so the skin itself remembers where the walk stands.
    // FirstItem starts it again, and null ends it.
    for (CSkinItem *item = dialog.Skin().FirstItem(kItemText); item; item = dialog.Skin().NextItem(kItemText))
        names.append(static_cast<CSkinText *>(item)->text);
    // The items come in document order, not sorted by name: "two" stands before "title".
    EXPECT_EQ(names, (QStringList{QStringLiteral("first\nsecond"), QStringLiteral("Player")}));
    // A type without items gives null at once, so a loop like the one above would not run at all.
    EXPECT_EQ(dialog.Skin().FirstItem(7), nullptr);
}

// A second Load into the same dialog merges with what the first one left: texts stay unless
// replaced, areas stay but go inactive, controls stay as hidden widgets, and groups are dropped.
TEST(SkinModel, ResetForReloadKeepsTextsAndOldItemsInactive)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="10" height="10">
        <area name="link" width="5" height="5"/>
        <text name="kept">old</text><text name="changed">old</text>
        <control name="gone"/><control name="stays"/>
        <group width="5" height="5" backcolor="#102030"/></skin>)"));
    // isVisible() is true for a child only while its window is shown, so without this call the
    // check of "stays" below could not succeed.
    dialog.show();
    dialog.Load(QStringLiteral(R"(<skin width="10" height="10">
        <text name="changed">new</text><control name="stays" visible="true"/></skin>)"));
    // "link" is missing from the second document and is still found. Code that looks up an area
    // after a reload must therefore look at its active flag, not only for null.
    auto *area = static_cast<CSkinArea *>(dialog.GetItem(kItemArea, QStringLiteral("link")));
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->active);
    EXPECT_EQ(dialog.Skin().GetText(QStringLiteral("kept"))->text, QStringLiteral("old"));
    EXPECT_EQ(dialog.Skin().GetText(QStringLiteral("changed"))->text, QStringLiteral("new"));
    // The widget of a control that the new document leaves out is hidden, not removed, so
    // GetControl still returns it.
    EXPECT_FALSE(dialog.GetControl(0, QStringLiteral("gone"))->isVisible());
    EXPECT_TRUE(dialog.GetControl(0, QStringLiteral("stays"))->isVisible());
    EXPECT_TRUE(dialog.Skin().Model().Groups().empty());
}

TEST(SkinMessageBox, TextsFromTheSkinAndWin32Results)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="10" height="10">
        <text name="app_title">dashplay</text><text name="ask">Retry\\nnow?</text></skin>)"));
    struct Shown {
        QWidget *owner;
        QString text, caption;
        unsigned flags;
    };
    std::vector<Shown> shown;
    // While the hook lives, it takes the place of the real box, so no modal loop starts. It
    // records the arguments and answers with kIdCancel.
    ScopedMessageBoxHook hook(
        [&](QWidget *owner, const QString &text, const QString &caption, unsigned flags) {
            shown.push_back({owner, text, caption, flags});
            return kIdCancel;
        });
    EXPECT_EQ(dialog.SkinMessageBox(QStringLiteral("ask"), QStringLiteral("app_title"),
                                    kMbRetryCancel | kMbIconError),
              kIdCancel);
    // Without the message text no box is shown and the result is -1, a value apart from the button
    // results. A missing caption, as in the next call, only leaves the caption empty.
    EXPECT_EQ(dialog.SkinMessageBox(QStringLiteral("missing"), QStringLiteral("app_title"), kMbOk), -1);
    EXPECT_EQ(dialog.SkinMessageBox(QStringLiteral("ask"), QStringLiteral("no_caption"), kMbOk), kIdCancel);
    // Three calls, two boxes: the one with the missing text never reached the hook. The check is
    // fatal because the lines below index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, &dialog);
    EXPECT_EQ(shown[0].text, QStringLiteral("Retry\nnow?"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("dashplay"));
    EXPECT_EQ(shown[0].flags, unsigned(kMbRetryCancel | kMbIconError));
    EXPECT_EQ(shown[1].caption, QString());
}

// The box itself, as the user sees it over the dark windows: the skin's
// frame with the title drawn in its band, plain word buttons, the default
// button the flags name (Enter presses it), and Escape giving Cancel.
TEST(SkinMessageBox, ShowsInTheSkinsFrameAndEnterPressesTheDefault)
{
    struct Case {
        unsigned flags;
        int key;
        int expected;
    };
    // The second and third rows differ only in kMbDefButton2, which moves Enter from OK to Cancel.
    // Where the box has no Cancel button, as with kMbOk, Escape gives kIdOk.
    const Case cases[] = {
        {kMbOkCancel | kMbIconWarning, Qt::Key_Escape, kIdCancel},
        {kMbOkCancel | kMbIconWarning | kMbDefButton2, Qt::Key_Return, kIdCancel},
        {kMbOkCancel | kMbIconWarning, Qt::Key_Return, kIdOk},
        {kMbYesNo | kMbDefButton2, Qt::Key_Enter, kIdNo},
        {kMbOk, Qt::Key_Escape, kIdOk},
        {kMbOkOpenFolder, Qt::Key_Escape, kIdOk},
        {kMbOkOpenFolder, Qt::Key_Return, kIdOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " key " << c.key);
        QImage shot;
        bool iconless = true;
        QString title;
        // ShowMessageBox returns only when the box is closed, so the timer has to be set before
        // the call. It fires inside the box's own event loop.
        QTimer::singleShot(50, [&] {
            auto *box = qobject_cast<CSkinMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The picture and title are taken before the key press, because the key closes the
            // box.
            shot = box->grab().toImage();
            title = box->windowTitle();
            for (QPushButton *button : box->findChildren<QPushButton *>())
                iconless = iconless && button->icon().isNull();
            QTest::keyClick(box, Qt::Key(c.key));
        });
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Delete the recording?"), QStringLiteral("dashplay"),
                                 c.flags),
                  c.expected);
        ASSERT_FALSE(shot.isNull()) << "no message box came up";
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
        EXPECT_EQ(title, QStringLiteral("dashplay"));
        EXPECT_TRUE(iconless);
        // The panel, the title band and, in the band, the title's light ink.
        EXPECT_EQ(shot.pixelColor(4, shot.height() - 4), QColor(0x1C, 0x1F, 0x24));
        EXPECT_EQ(shot.pixelColor(shot.width() - 4, 4), QColor(0x26, 0x2A, 0x31));
        // The count covers x 16 to 79 of the title band. The band's own colour has a grey value of
        // about 41, far under the limit of 160, so only the light letters add to it.
        int ink = 0;
        for (int x = 16; x < 80; ++x)
            for (int y = 8; y < CFramedDialog::kTitleHeight - 8; ++y)
                ink += qGray(shot.pixel(x, y)) > 160;
        EXPECT_GT(ink, 10) << "no title in the band";
    }
}

// A long message wraps at a readable width; a short one keeps its lines.
TEST(SkinMessageBox, IsWideEnoughForItsText)
{
    // The path is repeated six times without a blank, a run of 222 characters, so wrapping is
    // tried on more than ordinary words.
    const QString longLine = QStringLiteral("It plays from a rebuilt copy kept in ") +
                             QStringLiteral("/home/someone/.cache/dashplay/rebuilt").repeated(6) +
                             QStringLiteral(", and the card is left as it was. ").repeated(4);
    CSkinMessageBox wide(longLine, QStringLiteral("dashplay"), kMbOk, {});
    wide.adjustSize();
    EXPECT_GE(wide.width(), 560);
    EXPECT_LE(wide.width(), 700);
    // However the lines are broken for display, Text() must return the message exactly as it was
    // passed in.
    EXPECT_EQ(wide.Text(), longLine);
    const QString line =
        QStringLiteral("The recording could not be deleted, the card may be write-protected.");
    CSkinMessageBox fits(line, QStringLiteral("dashplay"), kMbOk, {});
    fits.adjustSize();
    // The line must fit unbroken, with 32 pixels to spare beyond its measured width.
    EXPECT_GE(fits.width(), QFontMetrics(fits.font()).horizontalAdvance(line) + 32);
}

// The program's own markup (the key list's table) is drawn formatted, and only
// when the caller says so: any other text shows its angle brackets as typed.
TEST(SkinMessageBox, MarkupOnlyWhenTheCallerWroteIt)
{
    const QString table =
        QStringLiteral("<table><tr><td><b>Space</b>&nbsp;&nbsp;</td><td>Play or pause</td>"
                       "</tr><tr><td><b>F1, ?</b>&nbsp;&nbsp;</td><td>This list</td></tr></table>");
    // Both boxes get the same string and differ only in kMbRichText. Drawn as typed, the tags make
    // the text longer, so comparing widths shows which box formatted it.
    CSkinMessageBox plain(table, QStringLiteral("Keys"), kMbOk, {});
    CSkinMessageBox rich(table, QStringLiteral("Keys"), kMbOk | kMbRichText, {});
    plain.adjustSize();
    rich.adjustSize();
    EXPECT_LT(rich.width(), plain.width()) << "the tags are not drawn as text";
    EXPECT_LT(rich.width(), 480);
}

// Receives the links the desktop would open.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name "Open" through the meta-object, so renaming it
    // means changing the string given to setUrlHandler too.
    void Open(const QUrl &url) { opened.append(url); }
};

TEST(SkinArea, LinksAreUrlsOrFilesOfTheSkinFolderAndOpenWithTheDesktop)
{
    skintest::SkinFolder folder;
    LinkCatcher catcher;
    // The handlers hold for the whole process and keep the clicks below from starting a real
    // browser.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="100" height="100">
        <area name="web" width="50" height="50" href="https://example.org/help?a=1"/>
        <area name="file" x="50" width="50" height="50" href="docs\\Read Me.html"/>
        <area name="plain" y="50" width="50" height="50"/></skin>)"));
    const auto *web = static_cast<CSkinArea *>(dialog.GetItem(kItemArea, QStringLiteral("web")));
    const auto *file = static_cast<CSkinArea *>(dialog.GetItem(kItemArea, QStringLiteral("file")));
    const auto *plain = static_cast<CSkinArea *>(dialog.GetItem(kItemArea, QStringLiteral("plain")));
    EXPECT_EQ(web->link, QStringLiteral("https://example.org/help?a=1"));
    // toLocalFile() gives the decoded path, so the comparison holds whether or not the blank in
    // "Read Me" is percent-encoded in the link.
    EXPECT_EQ(QUrl(file->link).toLocalFile(), folder.Path(QStringLiteral("docs/Read Me.html")));
    EXPECT_TRUE(file->link.startsWith(QLatin1String("file:///")));
    EXPECT_FALSE(file->link.contains(u'\\'));
    EXPECT_FALSE(plain->hasLink);

    dialog.show();
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(60, 10));
    // The third click falls in "plain", which has no href, so the list still holds two entries.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(10, 60));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://example.org/help?a=1")));
    EXPECT_EQ(catcher.opened[1].toLocalFile(), folder.Path(QStringLiteral("docs/Read Me.html")));
    QTest::mouseMove(&dialog, QPoint(20, 20));
    EXPECT_EQ(dialog.cursor().shape(), Qt::PointingHandCursor);
    // The pointer goes from a linked area straight into one without a link, so the hand shape must
    // be taken back, not just set.
    QTest::mouseMove(&dialog, QPoint(20, 70));
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
    // The handlers refer to catcher, a local object, so they are removed before it goes out of
    // scope.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace

#include "SkinModelTest.moc"
