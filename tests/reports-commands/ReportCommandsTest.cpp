/*
 * Drives the photo and report commands against a real player and window, with the save dialog, the
 * desktop and the message boxes replaced by scripted ones. The first tests check the pure text
 * rules for file names and dialog filters. The fixture then builds a small window with a
 * two-camera player registered in the skin, opens a generated recording and runs the commands,
 * which take the player from the skin and the positions from the shared fixes. Address lookups go
 * to an HTTP server on this same thread, so a report that needs one finishes only while the test
 * lets the event loop run.
 */
#include "reports/commands/CReportCommands.h"
#include "reports/commands/CapturePaths.h"
#include "reports/commands/CommandUi.h"
#include "reports/commands/Snapshot.h"

#include "../drivingdata-address/LocalHttpServer.h"
#include "../playback/MediaTestSupport.h"
#include "../reports/WorkbookCheck.h"

#include "drivingdata/CV900Parser.h"
#include "playback/player/CQorPlayer.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CSkin.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <map>

using namespace reports;

namespace
{

// The report's times are local: the tests run in a zone of their own,
// set before anything reads it.
const bool kZoneSet = [] {
    // Runs during static initialisation, ahead of main and of kZone below. tzset makes the C
    // library take up the new value, so local times agree with kZone on any machine.
    qputenv("TZ", "Asia/Seoul");
    tzset();
    return true;
}();
const QTimeZone kZone("Asia/Seoul");

// Formats seconds since the epoch as Seoul time, independent of the code under test. For example,
// 0 gives 1970-01-01 and 09:00:00.
QString LocalText(std::int64_t seconds, const char *format)
{
    return QDateTime::fromSecsSinceEpoch(seconds, kZone).toString(QString::fromLatin1(format));
}

// The save dialog and the desktop, scripted: each dialog answers the next
// path of `answers` (empty: cancelled).
class ScriptedUi : public ICommandUi
{
public:
    struct Dialog {
        QString fileName, filter;
    };
    // Taken from the front, one per dialog. A test that expects a command to stop before its
    // dialog can leave an answer here and see it used by the next command.
    QStringList answers;
    std::vector<Dialog> dialogs;
    QStringList opened;
    bool canOpen = true;

    QString GetSaveFileName(QWidget *, const QString &fileName, const QString &filter) override
    {
        // The call is recorded before it is answered, so a cancelled dialog counts as well. With
        // no answers left the result is an empty path, the same as cancelling.
        dialogs.push_back({fileName, filter});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    bool OpenFile(const QString &path) override
    {
        // Recorded even when canOpen makes the call fail: the list holds attempts, not successes.
        opened.append(path);
        return canOpen;
    }
};

struct Box {
    QString text, caption;
    unsigned flags;
    bool waitCursor; // the wait cursor was up under the box's arrow
};

// Looks at the first three bytes, FF D8 FF, with which a JPEG file starts, and not at the name, so
// it also recognises a JPEG saved as shot.png. A file that is missing or too short gives false.
bool IsJpeg(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(3) == QByteArray("\xff\xd8\xff", 3);
}

// Sample recordings, made once per program.
QStringList Recording(const QString &name, const QStringList &options)
{
    // Both statics live until the program ends, which keeps the sample files on disk for all
    // tests. The name alone is the key: asking again for a known name with other options returns
    // the files made the first time.
    static QTemporaryDir root;
    static std::map<QString, QStringList> made;
    auto it = made.find(name);
    if (it == made.end())
        it = made.emplace(name,
                          mediatest::MakeSample(root.path(), name,
                                                QStringList{"--seconds", "4", "--size", "320x180", "--fps",
                                                            "15", "--start", "2017-06-28 09:12:00"} +
                                                    options))
                 .first;
    return it->second;
}

// A main window as the default skin lays it out, reduced to what the
// commands use: the skin's texts and a two-view player away from the
// window's origin.
class ReportCommandsTest : public ::testing::Test
{
protected:
    // This rectangle is in window coordinates, the two below are relative to the player. In a
    // picture of the window the front view therefore starts at 20,40 and the rear view at 340,40.
    static constexpr QRect kPlayerRect{20, 40, 640, 180};
    static constexpr QRect kFrontRect{0, 0, 320, 180};
    static constexpr QRect kRearRect{320, 0, 320, 180};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.resize(700, 300);
        // Gives the bare parts of the window a known colour, which the photo test looks for in the
        // corner of the saved picture.
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0x1c, 0x1f, 0x24));
        window.setPalette(palette);
        SetText("app_title", "dashplay");
        SetText("error_capture", "Open and play a recording first.");
        SetText("capture_filter", "JPEG (*.jpg)|*.jpg|All files (*.*)|*.*||");
        SetText("capture_ext", "jpg");
        // The player is created through the skin's own container, not directly, because the
        // commands are given only the window, the skin and the fixes. The cast holds because the
        // factory passed here creates a CQorPlayer.
        player =
            static_cast<playback::CQorPlayer *>(skin.Model()
                                                    .Controls(skin::ControlContainer::QorPlayer)
                                                    .Create(QStringLiteral("qorplayer"), kPlayerRect, &window,
                                                            [](QWidget *parent, quint32 number) {
                                                                auto *p = new playback::CQorPlayer(parent);
                                                                p->Create(kPlayerRect, parent, int(number));
                                                                return p;
                                                            }));
        ASSERT_NE(player, nullptr);
        player->SetSeparateFiles(true);
        player->AddView(QStringLiteral("front"), kFrontRect, true);
        player->AddView(QStringLiteral("rear"), kRearRect, true);
        player->Initialize(&parser);
        window.show();
    }

    void SetText(const char *name, const QString &text)
    {
        skin.Model().Texts().Obtain(QLatin1String(name))->SetText(text);
    }

    // Opens a recording and leaves it playing, its first pictures shown.
    void OpenAndPlay(const QStringList &files)
    {
        ASSERT_FALSE(files.isEmpty());
        fixes.clear();
        ASSERT_GT(player->OpenPair(files.value(0), files.value(1), &fixes), 0);
        player->Play();
        // Waits on the position, not on a fixed delay, so slow machines get up to 5 s. Past 300 ms
        // at 15 frames a second playback is beyond its fourth frame, so there is a picture to
        // capture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player->GetPositionMs() > 300; }, 5000));
    }

    // Makes a new object for each call. In Commands().Report() that object is gone at the end of
    // the statement, while the report may still be waiting for its address, so the tests also
    // cover a report that outlives the object that started it.
    CReportCommands Commands()
    {
        CReportCommands commands(&window, skin, fixes);
        commands.SetTemplatePath(testsupport::TemplatePath());
        // Shorter than the 5 s the tests wait for a result, so a lookup that hangs gives up before
        // the test does.
        commands.SetAddressTimeoutMs(2000);
        return commands;
    }

    QString Path(const QString &name) const { return dir.filePath(name); }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    QWidget window;
    skin::CSkin skin;
    drivingdata::CV900Parser parser;
    drivingdata::CGpsArray fixes;
    playback::CQorPlayer *player = nullptr;
    ScriptedUi ui;
    // Declared after ui, whose address it takes, and so destroyed before it. The same order holds
    // for boxHook, which writes to boxes and reads boxAnswer.
    ScopedCommandUi uiScope{&ui};
    std::vector<Box> boxes;
    int boxAnswer = skin::kIdYes;
    // Answers message boxes at once with boxAnswer, since a real box would wait for a click. The
    // flag is true only when an override cursor is set and is an arrow; with no override cursor it
    // is false.
    skin::ScopedMessageBoxHook boxHook{
        [this](QWidget *, const QString &text, const QString &caption, unsigned flags) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            boxes.push_back({text, caption, flags, cursor && cursor->shape() == Qt::ArrowCursor});
            return boxAnswer;
        }};
};

} // namespace

TEST(CapturePaths, PhotoNamesAndExtensions)
{
    struct Case {
        const char *chosen, *captureExt, *path;
    };
    // An ending the user typed is kept, and a lone final dot counts as none. The dot in /d.old
    // belongs to the folder, so /d.old/shot still gets an ending. The skin's ending is used when
    // it is plain letters and digits, such as JPEG2; anything else falls back to jpg, so that
    // jpg/../../x cannot move the file to another folder.
    const Case cases[] = {
        {"/d/shot", "jpg", "/d/shot.jpg"},
        {"/d/shot.png", "jpg", "/d/shot.png"},
        {"/d/shot.", "jpg", "/d/shot.jpg"},
        {"/d.old/shot", "JPEG2", "/d.old/shot.JPEG2"},
        {"/d/shot", "", "/d/shot.jpg"},
        {"/d/shot", ".jpg", "/d/shot.jpg"},
        {"/d/shot", "jpg/../../x", "/d/shot.jpg"},
        {"/d/shot", "j p g", "/d/shot.jpg"},
        {"/d/shot", "jpé", "/d/shot.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PhotoPath(QString::fromUtf8(c.chosen), QString::fromUtf8(c.captureExt)),
                  QString::fromUtf8(c.path))
            << c.chosen << " " << c.captureExt;
}

// The photo's Save As proposes the recording's name and the second shown.
TEST(CapturePaths, ThePhotoNameNamesTheRecordingAndTheSecond)
{
    struct Case {
        const char *recording;
        qint64 ms;
        const char *ext, *name;
    };
    // The second is cut, not rounded: 12999 ms gives 12. Only the last ending is removed, so
    // clip.v2.mp4 keeps its v2. Without a recording there is no proposal at all, while a missing
    // extension falls back to jpg.
    const Case cases[] = {
        {"/card/RECORD/20170628_090000_NF.MP4", 12999, "jpg", "20170628_090000_NF_at_12.jpg"},
        {"/card/RECORD/20170628_090000_NF.MP4", 0, "", "20170628_090000_NF_at_0.jpg"},
        {"/card/clip.v2.mp4", 61000, "png", "clip.v2_at_61.png"},
        {"", 5000, "jpg", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProposedPhotoName(QString::fromUtf8(c.recording), c.ms, QString::fromUtf8(c.ext)),
                  QString::fromUtf8(c.name))
            << c.recording;
}

TEST(CapturePaths, SkinFiltersBecomeDialogFilters)
{
    struct Case {
        const char *skin, *dialog;
    };
    // The skin lists labels and patterns in turn, separated by bars; the dialog wants the patterns
    // in brackets after the label, separated by spaces. Brackets already in a label are replaced,
    // not doubled. *.* becomes *, since Qt would otherwise match only names that contain a dot. A
    // label with no pattern is dropped, and an empty label is replaced by its pattern.
    const Case cases[] = {
        {"JPEG (*.jpg)|*.jpg|All files (*.*)|*.*||", "JPEG (*.jpg);;All files (*)"},
        {"Pictures|*.jpg;*.jpeg|", "Pictures (*.jpg *.jpeg)"},
        {"JPEG pictures (*.jpg;*.jpeg)|*.jpg;*.jpeg|All files (*.*)|*.*||",
         "JPEG pictures (*.jpg *.jpeg);;All files (*)"},
        {"JPEG (jpg files)|*.jpg||", "JPEG (*.jpg)"},
        {"|*.jpg||", "*.jpg (*.jpg)"},
        {"JPEG files (*.jpg)", "JPEG files (*.jpg)"},
        {"", ""},
        {"Broken|", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileDialogFilter(QString::fromUtf8(c.skin)), QString::fromUtf8(c.dialog)) << c.skin;
}

TEST_F(ReportCommandsTest, NothingToCaptureBeforePlayingOrAfterStop)
{
    // The first round has no recording open, the second has one that was played and stopped. Both
    // commands must refuse with a box in each round, so the count goes from 2 to 4.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            OpenAndPlay(Recording("plain", {}));
            player->Stop();
        }
        Commands().Photo();
        Commands().Report();
        ASSERT_EQ(boxes.size(), size_t(2 * (round + 1)));
        EXPECT_EQ(boxes.back().text, QStringLiteral("Open and play a recording first."));
        EXPECT_EQ(boxes.back().caption, QStringLiteral("dashplay"));
    }
    // Refusing comes before asking for a file name, so no save dialog was shown.
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ReportCommandsTest, PhotoPausesAndWritesTheWindowWithBothPictures)
{
    OpenAndPlay(Recording("plain", {}));
    // The first answer has no ending and takes the skin's jpg; the second keeps its png.
    ui.answers = {Path(QStringLiteral("shot")), Path(QStringLiteral("shot.png"))};
    Commands().Photo();
    EXPECT_EQ(player->GetState(), playback::CQorPlayer::kStatePaused);
    CReportCommands named = Commands();
    named.SetRecording(QStringLiteral("/card/RECORD/20170628_090000_NF.MP4"));
    named.Photo();
    // The player was already paused here, so pausing must not work as a toggle that would start it
    // again.
    EXPECT_EQ(player->GetState(), playback::CQorPlayer::kStatePaused);

    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].fileName, QString());
    // The proposal uses the paused position in whole seconds. The first dialog proposed nothing
    // because no recording had been set on that object.
    EXPECT_EQ(ui.dialogs[1].fileName,
              QStringLiteral("20170628_090000_NF_at_%1.jpg").arg(player->GetPositionMs() / 1000));
    EXPECT_EQ(ui.dialogs[0].filter, QStringLiteral("JPEG (*.jpg);;All files (*)"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("shot.jpg"), QStringLiteral("shot.png")}));
    EXPECT_TRUE(IsJpeg(Path(QStringLiteral("shot.jpg"))));
    // The ending chosen by the user changes the name but not the contents, which are JPEG here as
    // well.
    EXPECT_TRUE(IsJpeg(Path(QStringLiteral("shot.png"))));

    // The whole window, with each camera's picture where its view is.
    const QImage shot(Path(QStringLiteral("shot.png")), "JPG");
    // The views are cut out by window coordinates below, which works only if the picture has one
    // pixel for each window pixel.
    ASSERT_EQ(shot.size(), window.size());
    // The sample's pictures carry a readable code with their frame number and camera. That lets
    // the test check that the two views are not swapped and show the moment at which the player
    // was paused.
    const int frame = mediatest::FrameAt(player->GetPositionMs(), 15);
    const mediatest::FrameCode front =
        mediatest::ReadFrameCode(shot.copy(kFrontRect.translated(kPlayerRect.topLeft())));
    const mediatest::FrameCode rear =
        mediatest::ReadFrameCode(shot.copy(kRearRect.translated(kPlayerRect.topLeft())));
    EXPECT_FALSE(front.rear);
    EXPECT_TRUE(rear.rear);
    // One frame of difference from the computed position is allowed, but none between the two
    // cameras.
    EXPECT_NEAR(front.frame, frame, 1);
    EXPECT_EQ(rear.frame, front.frame);
    // This point lies outside the player, which starts at 20,40, so it shows the window's own
    // background. The margin of 8 allows for JPEG loss.
    const QColor corner = shot.pixelColor(5, 5);
    EXPECT_NEAR(corner.red(), 0x1c, 8);
    EXPECT_NEAR(corner.blue(), 0x24, 8);
}

TEST_F(ReportCommandsTest, PhotoAsksBeforeReplacingAndReportsAFailedWrite)
{
    OpenAndPlay(Recording("plain", {}));
    const QString existing = Path(QStringLiteral("shot.jpg"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // The user typed shot, yet the question is about shot.jpg: the check for an existing file has
    // to follow the adding of the ending. Otherwise the file would be replaced without asking.
    boxAnswer = skin::kIdNo;
    ui.answers = {Path(QStringLiteral("shot"))};
    Commands().Photo();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("\u201cshot.jpg\u201d already exists.\nDo you want to replace it?"));
    // The second button, No, is the default, so pressing Enter by accident keeps the old file.
    EXPECT_EQ(boxes[0].flags, unsigned(skin::kMbYesNo | skin::kMbIconWarning | skin::kMbDefButton2));
    EXPECT_FALSE(IsJpeg(existing));

    boxAnswer = skin::kIdYes;
    ui.answers = {existing};
    Commands().Photo();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(IsJpeg(existing));

    ui.answers = {QString()}; // cancelled
    Commands().Photo();
    ui.answers = {Path(QStringLiteral("no/such/folder/shot"))};
    Commands().Photo();
    // Three boxes in four further steps: the question answered No, the question answered Yes and
    // the failed write. The cancelled dialog adds none.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("The picture could not be saved as")))
        << boxes[2].text.toStdString();
    EXPECT_EQ(Files(), QStringList{QStringLiteral("shot.jpg")});
}

TEST_F(ReportCommandsTest, ReportWritesBothFilesAndOpensTheWorkbook)
{
    testsupport::CLocalHttpServer server;
    server.body =
        "<reversegeocode><result place_id=\"1\">Sejong-daero 110, Jung-gu, Seoul</result></reversegeocode>";
    bool waitCursorDuringLookup = false;
    // Called on this thread while a request is served, which is the moment between the start of
    // the lookup and its answer. The cursor can be observed only here, as it is restored once the
    // report is done.
    server.onRequest = [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        waitCursorDuringLookup = cursor && cursor->shape() == Qt::WaitCursor;
    };
    SetText("address_url", server.Url(QStringLiteral("/reverse?format=xml&lat={lat}&lon={lon}&zoom=18")));

    OpenAndPlay(Recording("plain", {}));
    ASSERT_GE(fixes.size(), 2);
    // Before the second fix, the report gives the first.
    player->Pause();
    // Just before the second fix the first is still in force, so the cells below can be compared
    // with fixes[0]. If the second fix were at 1000 ms, the player would go to 900; the maximum
    // keeps the position from turning negative.
    player->SeekMs(std::max(0, fixes[1].tag - 100), false);
    ui.answers = {Path(QStringLiteral("crash")), Path(QStringLiteral("crash.xls"))};
    const QDate today = QDate::currentDate();
    // The address comes while the window's loop runs; the workbook follows.
    Commands().Report();
    // The command returned before the address came (this thread serves it).
    EXPECT_EQ(Files(), QStringList{QStringLiteral("crash.jpg")});
    Commands().Report(); // refused: the first report waits for its address
    // Opening the workbook comes after writing it, so once the path appears here the file can be
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.opened.size() == 1; }, 5000));
    // The refused call did not reach its dialog. The answer crash.xls is therefore still waiting
    // for the third call.
    EXPECT_EQ(ui.dialogs.size(), 1u);
    Commands().Report();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.opened.size() == 2; }, 5000));

    // The text after << is evaluated only when the expectation fails, so boxes[0] is not read from
    // an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].fileName, QStringLiteral("Accidents_report"));
    EXPECT_EQ(ui.dialogs[0].filter, QString());
    // Unlike a photo's name, crash.xls keeps its ending and has .jpg and .xlsx added after it, so
    // the two files of a report share one stem.
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("crash.jpg"), QStringLiteral("crash.xls.jpg"),
                                    QStringLiteral("crash.xls.xlsx"), QStringLiteral("crash.xlsx")}));
    EXPECT_EQ(ui.opened,
              (QStringList{Path(QStringLiteral("crash.xlsx")), Path(QStringLiteral("crash.xls.xlsx"))}));
    // One lookup for each report that was written; the refused call made none.
    EXPECT_EQ(server.connections, 2);
    EXPECT_TRUE(waitCursorDuringLookup);
    // The wait cursor must be taken down again after the lookup, or it would stay over the whole
    // application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(player->GetState(), playback::CQorPlayer::kStatePaused);

    const QJsonObject facts = testsupport::CheckWorkbook(Path(QStringLiteral("crash.xlsx")));
    ASSERT_FALSE(facts.contains(QStringLiteral("error")))
        << facts.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(facts.value(QStringLiteral("problems")).toArray(), QJsonArray());
    const QJsonObject cells = facts.value(QStringLiteral("cells")).toObject();
    const auto cell = [&](const char *name) { return cells.value(QLatin1String(name)).toString(); };
    EXPECT_EQ(cell("AQ2"), today.toString(QStringLiteral("yyyy")));
    EXPECT_EQ(cell("AU2"), today.toString(QStringLiteral("MM")));
    EXPECT_EQ(cell("AX2"), today.toString(QStringLiteral("dd")));
    EXPECT_EQ(cell("H12"), LocalText(fixes[0].time, "yyyy-MM-dd"));
    EXPECT_EQ(cell("W12"), LocalText(fixes[0].time, "HH:mm:ss"));
    EXPECT_EQ(cell("H14"), QStringLiteral("Sejong-daero 110, Jung-gu, Seoul"));

    // The snapshot is the picture of the report, fitted into C35:AH54.
    const QJsonArray pictures = facts.value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 1);
    const QJsonObject picture = pictures[0].toObject();
    // Columns and rows count from 0, so 2 and 34 are column C and row 35.
    EXPECT_EQ(picture.value(QStringLiteral("col")).toInt(), 2);
    EXPECT_EQ(picture.value(QStringLiteral("row")).toInt(), 34);
    // The embedded picture has exactly as many bytes as the saved file.
    EXPECT_EQ(picture.value(QStringLiteral("bytes")).toInteger(),
              QFileInfo(Path(QStringLiteral("crash.jpg"))).size());
    // 700 x 300 is wider than the box (310 x 173 inside the margins).
    EXPECT_NEAR(picture.value(QStringLiteral("cx")).toDouble() / 12700, 310, 0.01);
    // Drawing sizes are in EMU, 12700 to a point. At the full width of 310 points the height is
    // 310 * 300 / 700, about 132.9, which fits in 173; filling the height instead would need about
    // 404 points of width. So the width decides and the proportions are kept.
    EXPECT_NEAR(picture.value(QStringLiteral("cy")).toDouble() / 12700, 310 * 300.0 / 700, 0.01);
}

TEST_F(ReportCommandsTest, ReportOfARecordingWithoutFixes)
{
    testsupport::CLocalHttpServer server;
    SetText("address_url", server.Url(QStringLiteral("/?latlng=%s")));
    OpenAndPlay(Recording("nogps", {"--no-gps"}));
    EXPECT_TRUE(fixes.isEmpty());
    ui.answers = {Path(QStringLiteral("crash"))};
    // With no address to wait for, the report is finished when the call returns, and the files are
    // checked without running the event loop.
    Commands().Report();

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(server.connections, 0);                                  // no position, nothing to look up
    EXPECT_EQ(player->GetState(), playback::CQorPlayer::kStatePaused); // it was playing
    const QJsonObject cells = testsupport::CheckWorkbook(Path(QStringLiteral("crash.xlsx")))
                                  .value(QStringLiteral("cells"))
                                  .toObject();
    // Without a fix the report's time is second 0 of the epoch, which in Seoul is 1970-01-01
    // 09:00:00.
    EXPECT_EQ(cells.value(QStringLiteral("H12")).toString(), LocalText(0, "yyyy-MM-dd"));
    EXPECT_EQ(cells.value(QStringLiteral("W12")).toString(), QStringLiteral("09:00:00"));
    EXPECT_FALSE(cells.contains(QStringLiteral("H14")));
}

TEST_F(ReportCommandsTest, ReportFailures)
{
    testsupport::CLocalHttpServer server;
    server.status = 500;
    SetText("address_url", server.Url(QStringLiteral("/?latlng=%s")));
    OpenAndPlay(Recording("plain", {}));

    // The address service fails: the report is written without an address,
    // and then one line says why (no box in the middle of the writing).
    ui.answers = {Path(QStringLiteral("a"))};
    bool writtenWhenTold = false;
    {
        // Takes the place of the fixture's hook until the end of the block. It looks for the
        // workbook at the moment the box appears, which shows the order of the two steps. The wait
        // has to stay inside the block, because the box comes from the event loop after Report has
        // returned.
        skin::ScopedMessageBoxHook told(
            [&](QWidget *, const QString &text, const QString &caption, unsigned flags) {
                writtenWhenTold = QFile::exists(Path(QStringLiteral("a.xlsx")));
                boxes.push_back({text, caption, flags, false});
                return int(skin::kIdOk);
            });
        Commands().Report();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 5000));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(writtenWhenTold);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The report was saved without the street address: ")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Internal Server Error")));
    EXPECT_FALSE(boxes[0].text.contains(u'\n')) << "one line";
    EXPECT_EQ(boxes[0].flags & skin::kMbIconMask, unsigned(skin::kMbIconInformation));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("a.xlsx"))));

    // Both files exist: one question names both; No writes nothing.
    boxAnswer = skin::kIdNo;
    ui.answers = {Path(QStringLiteral("a"))};
    const QDateTime before = QFileInfo(Path(QStringLiteral("a.xlsx"))).lastModified();
    Commands().Report();
    // The question comes before any lookup, so answering No ends the command within the call. The
    // unchanged time of the workbook shows that it was not written again.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral(
                  "\u201ca.jpg\u201d and \u201ca.xlsx\u201d already exist.\nDo you want to replace them?"));
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("a.xlsx"))).lastModified(), before);

    // No template: the spreadsheet message, and no workbook.
    SetText("address_url", QString());
    ui.answers = {Path(QStringLiteral("b"))};
    // The address template was cleared above, so from here on the reports do not wait for a lookup
    // and their boxes can be counted right after each call.
    CReportCommands noTemplate = Commands();
    noTemplate.SetTemplatePath(Path(QStringLiteral("Report.src")));
    noTemplate.Report();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("Loading Excel file fail...")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.xlsx"))));

    // A picture that cannot be written stops the report.
    ui.answers = {Path(QStringLiteral("missing/c"))};
    Commands().Report();
    // One box for the picture and none for a workbook: the report ends at the first file it cannot
    // write.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_TRUE(boxes[3].text.startsWith(QStringLiteral("The picture could not be saved as")));

    // Written, but nothing opens it: the user is told where it is.
    ui.canOpen = false;
    ui.answers = {Path(QStringLiteral("d"))};
    Commands().Report();
    ASSERT_EQ(boxes.size(), 5u);
    // The box gives the full path, so the user can find the workbook by hand. Its icon is the one
    // for information, as the files themselves were saved.
    EXPECT_TRUE(boxes[4].text.contains(Path(QStringLiteral("d.xlsx"))));
    EXPECT_EQ(boxes[4].flags, unsigned(skin::kMbOk | skin::kMbIconInformation));
}
