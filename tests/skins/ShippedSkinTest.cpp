// The shipped skin pack, as the build makes it (bin/default.qor with the
// pictures in bin/skin/): every window's document loads into a skinned dialog
// without a complaint of the loader, at its size, and holds every control and
// text that the window's code looks up.
#include "recordings/CRecordName.h"
#include "recordings/NamePatternTexts.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/loader/CSkinLint.h"
#include "skin/model/CControlArray.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include "TestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{

using namespace skin;

// The kind is part of the lookup, not just a label: viewer.xml has a "speed" of kind kKindSpeed
// and another of kind kKindStatic, and both must be found.
struct Control {
    int kind;
    const char *name;
};

// One window: its document, its size, and what its code asks the skin for.
struct Window {
    // The name under which the pack holds the document. Its part before the dot also becomes the
    // name of the test case, so it must be unique in the table.
    const char *document;
    // The size the dialog must have right after loading, before it is shown.
    QSize size;
    std::vector<Control> controls;
    // Texts that must be present and not empty; an empty one counts as missing here.
    std::vector<const char *> texts;
};

// GoogleTest finds this function through the namespace of Window and uses it in its messages.
// Without it a failing case would be described by the raw bytes of the struct.
void PrintTo(const Window &window, std::ostream *os)
{
    *os << window.document;
}

// The table is a static inside a function, so it is built at the first call. The suite is
// instantiated during static initialization, when a global vector in another place might not be
// ready yet.
const std::vector<Window> &Windows()
{
    // One row for each document. A new row gives its window both parameterized tests below. When a
    // window's code starts to look up another control or text, the name belongs in its row, or its
    // absence from the skin goes unnoticed here.
    static const std::vector<Window> windows = {
        {"viewer.xml",
         {1280, 720},
         {{kKindImgButton, "close"},        {kKindImgButton, "minimize"},    {kKindImgButton, "setting"},
          {kKindImgButton, "about"},        {kKindImgButton, "et_format"},   {kKindImgButton, "stop"},
          {kKindImgButton, "prev_file"},    {kKindImgButton, "rew_10"},      {kKindImgButton, "rew_step"},
          {kKindImgButton, "play"},         {kKindImgButton, "pause"},       {kKindImgButton, "forw_step"},
          {kKindImgButton, "forw_10"},      {kKindImgButton, "next_file"},   {kKindImgButton, "open"},
          {kKindImgButton, "ch_change"},    {kKindImgButton, "photo"},       {kKindImgButton, "report"},
          {kKindImgButton, "export"},       {kKindImgButton, "del_file"},    {kKindImgButton, "map_zoom"},
          {kKindImgButton, "copy_card"},    {kKindImgCheckBox, "list_file"}, {kKindImgCheckBox, "list_map"},
          {kKindImgCheckBox, "list_trips"}, {kKindListCtrl, "trip_list"},    {kKindSlider, "play_slider"},
          {kKindSlider, "brt_slider"},      {kKindSlider, "spd_slider"},     {kKindSlider, "vol_slider"},
          {kKindListCtrl, "file_list"},     {kKindQorPlayer, "qorplayer"},   {kKindGraph, "gsensor"},
          {kKindMap, "trace_map"},          {kKindSpeed, "speed"},           {kKindStatic, "volume"},
          {kKindStatic, "bright"},          {kKindStatic, "speed"},          {kKindStatic, "p_time"},
          {kKindStatic, "d_time"},          {kKindStatic, "t_clock"}},
         {"title",
          "app_title",
          "check_sign_error",
          "err_title",
          "src_filter_error",
          "video_codec_error",
          "audio_codec_error",
          "del_title",
          "del_file_msg",
          "del_fail_msg",
          "format_dlg_title",
          "format_warning",
          "format_complete",
          "format_failure",
          "format_no_drive",
          "formatting_txt",
          "sel_drive_title",
          "sel_drive_ok",
          "sel_drive_cancel",
          "error_capture",
          "capture_filter",
          "capture_ext",
          "address_url",
          "year_start",
          "year_end",
          "month_start",
          "month_end",
          "day_start",
          "day_end",
          "event_check",
          "park_check",
          "rear_check",
          "rear_start",
          "rear_end",
          "video_ext"}},
        {"open.xml",
         {720, 480},
         {{kKindImgButton, "select"},
          {kKindImgButton, "close"},
          {kKindImgButton, "play"},
          {kKindImgCheckBox, "file"},
          {kKindImgCheckBox, "event"},
          {kKindEditBox, "dir"},
          {kKindListCtrl, "file_list"}},
         {"title", "video_ext"}},
        {"map.xml", {960, 640}, {{kKindMap, "trace_map"}, {kKindImgButton, "close"}}, {"title"}},
        {"about.xml",
         {400, 260},
         {{kKindStatic, "version"}, {kKindImgButton, "close"}},
         {"title", "version_text"}},
        {"set.xml",
         {360, 292},
         {{kKindEditBox, "n_pw"},
          {kKindEditBox, "c_pw"},
          {kKindImgButton, "ok"},
          {kKindImgButton, "cancel"},
          {kKindImgButton, "close"}},
         {"title", "app_title", "check_string", "set_check_string"}},
        {"auth.xml",
         {360, 244},
         {{kKindEditBox, "pw"},
          {kKindImgButton, "ok"},
          {kKindImgButton, "cancel"},
          {kKindImgButton, "close"},
          {kKindImgButton, "change"}},
         {"title", "app_title", "check_string"}},
        {"change.xml",
         {360, 340},
         {{kKindEditBox, "pw"},
          {kKindEditBox, "n_pw"},
          {kKindEditBox, "c_pw"},
          {kKindImgButton, "change"},
          {kKindImgButton, "cancel"},
          {kKindImgButton, "close"}},
         {"title", "app_title", "check_string"}},
        {"setup.xml",
         {560, 596},
         {{kKindRadio, "vi_normal"},   {kKindRadio, "vi_good"},       {kKindRadio, "au_enable"},
          {kKindRadio, "au_disable"},  {kKindRadio, "sp_high"},       {kKindRadio, "sp_medium"},
          {kKindRadio, "sp_low"},      {kKindRadio, "sp_mute"},       {kKindRadio, "se_1"},
          {kKindRadio, "se_2"},        {kKindRadio, "se_3"},          {kKindRadio, "se_4"},
          {kKindRadio, "se_5"},        {kKindCheckBox, "spd_enable"}, {kKindEditBox, "ca_num"},
          {kKindCheckBox, "ti_save"},  {kKindDate, "ti_date"},        {kKindTime, "ti_time"},
          {kKindRadio, "su_kmh"},      {kKindRadio, "su_mph"},        {kKindImgButton, "save"},
          {kKindImgButton, "default"}, {kKindImgButton, "cancel"},    {kKindImgButton, "close"}},
         {"title", "app_title", "error_nousb"}},
        {"export.xml",
         {520, 510},
         {{kKindEditBox, "ex_from"},
          {kKindEditBox, "ex_to"},
          {kKindStatic, "ex_moment"},
          {kKindStatic, "ex_note"},
          {kKindCheckBox, "ex_video"},
          {kKindCheckBox, "ex_package"},
          {kKindEditBox, "ex_tsa"},
          {kKindEditBox, "ex_by"},
          {kKindEditBox, "ex_notes"},
          {kKindEditBox, "ex_folder"},
          {kKindImgButton, "ex_browse"},
          {kKindImgButton, "ex_start"},
          {kKindImgButton, "cancel"},
          {kKindImgButton, "close"}},
         {"title", "app_title", "export_jolt", "export_no_jolt", "export_key_moved", "export_key_exact",
          "export_bad_range", "export_done", "export_failed", "export_cancelled", "export_folder_title",
          "export_running"}},
        {"copycard.xml",
         {520, 280},
         {{kKindEditBox, "cc_card"},
          {kKindEditBox, "cc_archive"},
          {kKindImgButton, "cc_card_browse"},
          {kKindImgButton, "cc_archive_browse"},
          {kKindImgButton, "cc_start"},
          {kKindImgButton, "cancel"},
          {kKindImgButton, "close"}},
         {"title", "app_title", "copy_card_title", "copy_archive_title", "copy_done", "copy_counts",
          "copy_left_out", "copy_failed", "copy_cancelled"}},
    };
    return windows;
}

// Each test of this suite runs once for each row of Windows(), which it reads with GetParam().
class ShippedSkinTest : public ::testing::TestWithParam<Window>
{
protected:
    // Runs once before the first test of the suite. LoadSkin and GetSkinDocument are given only a
    // document name and take the document from the loaded pack, so the pack has to be there first.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    }
};

// A text that is absent and one that is empty both come back as an empty string. That suits the
// checks for non-empty texts; a caller that must tell the two apart has to ask GetText itself.
QString TextOf(const CSkinDialog &dialog, const char *name)
{
    const CSkinText *text = dialog.Skin().GetText(QLatin1String(name));
    return text ? text->text : QString();
}

TEST_P(ShippedSkinTest, LoadsCleanlyWithEveryNameItsWindowLooksUp)
{
    const Window &window = GetParam();
    // The document is a pointer to UTF-16 text without a length. QStringView below finds the end
    // by the terminating zero, so null must be ruled out first.
    const char16_t *document = GetSkinDocument(QLatin1String(window.document));
    ASSERT_NE(document, nullptr);
    QStringList issues;
    // The complaints are gathered before the check, so one failing run lists them all with their
    // offsets, in the form "120: reason".
    for (const CSkinLint::Issue &issue : CSkinLint::Check(QStringView(document)))
        issues.append(QStringLiteral("%1: %2").arg(issue.offset).arg(issue.reason));
    EXPECT_TRUE(issues.isEmpty()) << issues.join(u'\n').toStdString();

    // The dialog is never shown in this test: size, controls and texts must all be in place once
    // LoadSkin returns.
    CSkinDialog dialog;
    ASSERT_TRUE(dialog.LoadSkin(QLatin1String(window.document)));
    EXPECT_EQ(dialog.size(), window.size);
    // These checks are not fatal, so one run names every missing control and text of the window.
    for (const Control &control : window.controls)
        EXPECT_NE(dialog.GetControl(control.kind, QLatin1String(control.name)), nullptr)
            << "control \"" << control.name << "\" of kind " << control.kind;
    for (const char *name : window.texts)
        EXPECT_FALSE(TextOf(dialog, name).isEmpty()) << "text \"" << name << "\"";

    // A text that still holds a backslash lost its line break to the
    // parser's escape character ("\\n" is the form that survives).
    for (CSkinItem *item = dialog.Skin().FirstItem(2); item; item = dialog.Skin().NextItem(2)) {
        const QString text = static_cast<CSkinText *>(item)->text;
        EXPECT_FALSE(text.contains(u'\\')) << text.toStdString();
    }
}

// The background is painted, and outside the rounded outline lies the
// colour that cuts the window's shape.
TEST_P(ShippedSkinTest, PaintsItsBackgroundInsideTheRoundedOutline)
{
    const Window &window = GetParam();
    CSkinDialog dialog;
    ASSERT_TRUE(dialog.LoadSkin(QLatin1String(window.document)));
    ASSERT_TRUE(dialog.WindowInfo().hasTransparentColour);
    // The mask drops the top byte, so the comparison concerns red, green and blue only, whatever
    // the alpha value is.
    EXPECT_EQ(dialog.WindowInfo().transparentColour & 0xFFFFFF, 0xFF00FFu);

    // grab() paints the widget into a pixmap without showing it. The picture is measured in device
    // pixels, so the size check below holds at a scale factor of 1; at 2, a window of 400 x 260
    // would give 800 x 520.
    const QImage picture = dialog.grab().toImage();
    ASSERT_EQ(picture.size(), window.size);
    // The title bar, left of the buttons, in the panel colour.
    EXPECT_EQ(picture.pixelColor(window.size.width() / 2 - 40, 4), QColor(0x26, 0x2A, 0x31));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ShippedSkinTest, ::testing::ValuesIn(Windows()),
    [](const ::testing::TestParamInfo<Window> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the extension
        // is cut off at the dot: "viewer.xml" gives "viewer".
        return QString::fromLatin1(info.param.document).section(u'.', 0, 0).toStdString();
    });

// The main window grown to 1880 x 1040: every control and picture view stays
// inside it, none comes to lie over another that it did not cover at the
// skin's own size (a control whose anchor was forgotten would), and the
// front picture grows at least 1.6 times.
TEST(ShippedMainWindow, GrowsWithoutControlsOverlapping)
{
    // This test does not use the fixture above, so it loads the pack itself and can also be run
    // alone.
    ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    CSkinDialog dialog;
    ASSERT_TRUE(dialog.LoadSkin(QStringLiteral("viewer.xml")));
    ASSERT_TRUE(dialog.WindowInfo().resizable);
    // Qt holds back the resize event of a hidden widget until it is shown. The dialog must be
    // visible for the resize below to move the controls at once.
    dialog.show();
    // Collects name and rectangle of the controls, container by container. It is called before and
    // after the resize, and the two results are matched by index, so both calls must walk in the
    // same order.
    const auto places = [&] {
        std::vector<std::pair<QString, QRect>> found;
        for (int c = 0; c < skin::kContainerCount; ++c) {
            const auto container = static_cast<skin::ControlContainer>(c);
            const skin::CControlArray &controls = dialog.Skin().Model().Controls(container);
            for (const QString &name : controls.Names()) {
                QWidget *control = controls.Find(name);
                // A view's geometry is relative to the player, so the player's position is added
                // to compare it with the other controls. A view at (10, 0) in a player at (20, 50)
                // is recorded at (30, 50).
                if (container == skin::ControlContainer::QorPlayer) {
                    // The player covers the pictures' band; its views are what shows.
                    for (const char *view : {"front", "rear"})
                        if (auto *child = control->findChild<QWidget *>(QLatin1String(view)))
                            found.emplace_back(QLatin1String(view), child->geometry().translated(control->pos()));
                } else {
                    found.emplace_back(name, control->geometry());
                }
            }
        }
        return found;
    };
    const auto designed = places();
    dialog.resize(1880, 1040);
    const auto grown = places();
    // The loops below use one index for both lists, so a differing length has to end the test
    // here.
    ASSERT_EQ(designed.size(), grown.size());
    const QRect window(0, 0, 1880, 1040);
    for (size_t i = 0; i < grown.size(); ++i) {
        EXPECT_TRUE(window.contains(grown[i].second)) << grown[i].first.toStdString();
        // Starting at i + 1 visits each pair once and never compares a control with itself. Pairs
        // that already overlap in the design are skipped; for the others, touching edges do not
        // count as an intersection.
        for (size_t k = i + 1; k < grown.size(); ++k)
            if (!designed[i].second.intersects(designed[k].second)) {
                EXPECT_FALSE(grown[i].second.intersects(grown[k].second))
                    << grown[i].first.toStdString() << " over " << grown[k].first.toStdString();
            }
    }
    // The area is a double so that the ratio below is not cut to a whole number. Without a view
    // named "front" the result is 0.
    const auto area = [](const std::vector<std::pair<QString, QRect>> &at) {
        for (const auto &[name, rect] : at)
            if (name == u"front")
                return double(rect.width()) * rect.height();
        return 0.0;
    };
    // Rules out a missing or empty front view before its area is used as a divisor.
    ASSERT_GT(area(designed), 0.0);
    // The window's own area grows from 1280 x 720 to 1880 x 1040, about 2.1 times. The limit of
    // 1.6 leaves room for controls around the picture that do not grow at the same rate.
    EXPECT_GE(area(grown) / area(designed), 1.6);
}

// Texts whose values other parts of the system parse.
class ShippedTextsTest : public ::testing::Test
{
protected:
    // Runs before each test, so each one gets a newly loaded viewer. A fatal failure here keeps
    // the test body from running on a dialog without its skin.
    void SetUp() override
    {
        ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
        ASSERT_TRUE(m_viewer.LoadSkin(QStringLiteral("viewer.xml")));
    }
    QString Text(const char *name) const { return TextOf(m_viewer, name); }

    CSkinDialog m_viewer;
};

// The name pattern reads the recorder's names: date fields, kinds and the
// rear file of a front file.
TEST_F(ShippedTextsTest, NamePatternReadsTheRecordersNames)
{
    CRecordName pattern;
    QString error;
    // The pattern reader gets its texts through this callback, not from the skin directly. Unlike
    // TextOf, the callback keeps an absent text (nullopt) apart from an empty one, and a failure
    // explains itself in error.
    ASSERT_TRUE(ReadNamePattern(
        [this](const QString &name) -> std::optional<QString> {
            const CSkinText *text = m_viewer.Skin().GetText(name);
            return text ? std::optional<QString>(text->text) : std::nullopt;
        },
        pattern, &error))
        << error.toStdString();

    struct Case {
        const char *path;
        RecordingKind kind;
        const char *rear;
    };
    // Only the last letter of the name changes between the pair: F for front becomes R for rear,
    // while the letter before it, which gives the kind, stays. So "_EF" leads to "_ER" in the same
    // folder.
    const Case cases[] = {
        {"/card/RECORD/20250222_064554_NF.MP4", RecordingKind::Normal, "/card/RECORD/20250222_064554_NR.MP4"},
        {"/card/RECORD/20250222_064554_EF.MP4", RecordingKind::Event, "/card/RECORD/20250222_064554_ER.MP4"},
        {"/card/RECORD/20250222_064554_PF.MP4", RecordingKind::Parking,
         "/card/RECORD/20250222_064554_PR.MP4"},
        // Folder names never look like a kind marker.
        {"/card/EVENT/Parking/20170628_091200_NF.MP4", RecordingKind::Normal,
         "/card/EVENT/Parking/20170628_091200_NR.MP4"},
    };
    // One pattern object serves all rows, so each SetPath must fully replace the kind and rear
    // path of the row before.
    for (const Case &c : cases) {
        pattern.SetPath(QString::fromLatin1(c.path));
        EXPECT_EQ(pattern.GetKind(), c.kind) << c.path;
        EXPECT_EQ(pattern.GetRearPath(), QString::fromLatin1(c.rear)) << c.path;
        EXPECT_FALSE(pattern.IsRear()) << c.path;
    }
    // The fields are cut from the name as strings, so leading zeros stay: 20250222 gives "2025",
    // "02" and "22".
    pattern.SetPath(QStringLiteral("/card/RECORD/20250222_064554_NF.MP4"));
    EXPECT_EQ(pattern.GetYear(), QStringLiteral("2025"));
    EXPECT_EQ(pattern.GetMonth(), QStringLiteral("02"));
    EXPECT_EQ(pattern.GetDay(), QStringLiteral("22"));
    pattern.SetPath(QStringLiteral("/card/RECORD/20250222_064554_ER.MP4"));
    EXPECT_TRUE(pattern.IsRear());
    // The extension is stored without a dot and in the same capitals as in the recorder's file
    // names.
    EXPECT_EQ(Text("video_ext"), QStringLiteral("MP4"));
}

TEST_F(ShippedTextsTest, CaptureAndAddressTextsHaveTheirForms)
{
    // The anchors make the whole text count, so an extension written with its dot, such as ".abc",
    // does not match.
    static const QRegularExpression lettersAndDigits(QStringLiteral("^[A-Za-z0-9]+$"));
    EXPECT_TRUE(lettersAndDigits.match(Text("capture_ext")).hasMatch()) << Text("capture_ext").toStdString();

    // Filter notation: pairs of description and patterns, "|" between them,
    // ending with "||".
    const QString filter = Text("capture_filter");
    EXPECT_TRUE(filter.endsWith(QStringLiteral("||")));
    // With the closing "||" taken off, descriptions and patterns must come out even.
    // "A|*.a|B|*.b||" gives four parts, while a forgotten description would leave three.
    EXPECT_EQ(filter.chopped(2).split(u'|').size() % 2, 0) << filter.toStdString();
    // The extension given to captured pictures must also be among the patterns the filter offers,
    // so the two texts have to be changed together.
    EXPECT_TRUE(filter.contains(QStringLiteral("*.") + Text("capture_ext")));

    const QString address = Text("address_url");
    EXPECT_TRUE(address.contains(QStringLiteral("{lat}")) && address.contains(QStringLiteral("{lon}")));
    // The placeholders are filled in a copy, with a negative latitude so that the minus sign is
    // tried as well.
    QString filled = address;
    filled.replace(QStringLiteral("{lat}"), QStringLiteral("-33.856784"))
        .replace(QStringLiteral("{lon}"), QStringLiteral("151.215297"));
    // StrictMode rejects a malformed address, where the default mode would try to repair it and
    // hide a mistake in the text.
    const QUrl url(filled, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << filled.toStdString();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("nominatim.openstreetmap.org"));
    // The query is compared as a whole, so the names, values and order of its parameters are all
    // fixed, and a placeholder left unfilled would show up here.
    EXPECT_EQ(url.query(), QStringLiteral("format=xml&lat=-33.856784&lon=151.215297&zoom=18"));

    // Messages with two lines keep their line break.
    EXPECT_TRUE(Text("check_sign_error").contains(u'\n'));
}

} // namespace
