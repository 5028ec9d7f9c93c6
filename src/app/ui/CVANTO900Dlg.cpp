/*
 * Runs the player's main window: it binds the settings, loads the skin, checks the password,
 * builds the rest, and then turns clicks, keys and drops into calls on the player. A recording
 * opens in two steps: OpenRow stops what plays and starts the preparation of the files, and
 * OpenPrepared opens and plays them once they are ready. The player's state signals come back
 * through OnPlaying, OnPaused and OnStopped, which swap the buttons and may lead on to the next
 * row. These paths share m_recordings, m_stored and m_closing; the last of these turns late
 * signals away while the window goes.
 */
#include "app/ui/CVANTO900Dlg.h"

#include "app/KeyCommands.h"
#include "app/PasswordGate.h"
#include "app/PlaybackRate.h"
#include "app/ReadTextFile.h"
#include "app/RecordingDeletion.h"
#include "app/StartupMessages.h"
#include "app/TimeText.h"
#include "app/ui/ExportCommand.h"
#include "app/ui/KeyRouter.h"
#include "app/ui/ListLooks.h"
#include "app/ui/MapWindowHolder.h"
#include "app/ui/PlaybackViews.h"
#include "app/ui/SkinPasswordPrompts.h"
#include "app/ui/TripsPanel.h"
#include "app/ui/WebViewStart.h"
#include "app/ui/WindowPlacement.h"
#include "controls/CBitmapSlider.h"
#include "controls/CImgButton.h"
#include "controls/CSkinHeaderCtrl.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CXInfoTip.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/map/MapTiles.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "evidence/dialogs/CCopyCardDlg.h"
#include "export/JoltFinder.h"
#include "export/TripMeasure.h"
#include "lock/dialogs/CAboutDlg.h"
#include "platform/InstallPaths.h"
#include "playback/player/CQorPlayer.h"
#include "playback/player/CQorViewer.h"
#include "recordings/CTripCatalogue.h"
#include "recordings/FolderScan.h"
#include "recordings/NamePatternTexts.h"
#include "recordings/RecordingRows.h"
#include "recordings/dialogs/COpenDlg.h"
#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/widgets/CPlaybackPreparation.h"
#include "reports/commands/CReportCommands.h"
#include "sdcard/CVarokConfig.h"
#include "sdcard/dialogs/CSetupDlg.h"
#include "sdcard/dialogs/FormatCommand.h"
#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/model/CControlArray.h"
#include "skin/model/CSkinText.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace app
{

using namespace skin;

namespace
{

// The maps' tiles as the user set them, kept in the user's cache folder.
void ApplyTileSettings(const TileSourceSettings &stored)
{
    drivingdata::TileSettings tiles;
    tiles.url = stored.url.trimmed();
    tiles.attribution = stored.attribution.trimmed();
    tiles.source = stored.source.trimmed();
    tiles.contact = stored.contact.trimmed();
    tiles.cacheFolder = drivingdata::DefaultTileCacheFolder();
    // A setting of 0 still gives a cache of 1 MB. The widening to 64 bits comes before the
    // multiplication, so 4096 MB gives 4294967296 bytes instead of wrapping round to 0.
    tiles.cacheBytes = qint64(qMax(stored.cacheMb, 1u)) * 1024 * 1024;
    drivingdata::SetTileSettings(tiles);
}

// AddRowFor paints the kind letter yellow for "E" and green for "P"; other letters keep the list's
// own colour.
const QColor kEventLetter(255, 255, 0);
const QColor kParkingLetter(0, 255, 0);
// How long after the window is up the map's web views come at the latest
// when no picture has been painted by then.
constexpr int kWebViewsAtLatestMs = 1500;

// How long after the password dialog shows the rest of the main window is
// built, unless a password is confirmed before: the dialog first takes the
// keys without a pause.
constexpr int kBuildWhileTypingMs = 300;
// The list's columns after the hidden one.
constexpr int kKindColumn = 1;
// After the kind of a recording that was cut short.
constexpr QChar kCutShortMark(0x26A0);

// How near the middle of the brightness and rate sliders the thumb snaps
// to it (no brightness, normal speed): the rate's neighbours, 0.9 and 1.1,
// lie some 5 pixels away and stay within reach.
constexpr int kBrightnessSnapPixels = 6;
constexpr int kRateSnapPixels = 2;
// How far Up and Down move the volume.
constexpr int kVolumeStep = 5;

// A slider position as an int within [low, high].
int Bounded(std::intptr_t position, int low, int high)
{
    // The clamp works on the wide type and the cast follows, so a position too large for an int
    // ends at `high` rather than being cut to its low bits. `low` must not be above `high`.
    return int(std::clamp<std::intptr_t>(position, low, high));
}

} // namespace

CVANTO900Dlg::CVANTO900Dlg(MainWindowOptions options, QWidget *parent)
    : CSkinDialog(parent), m_options(std::move(options)), m_settings(std::make_unique<CAppRegistry>()),
      m_icon(QStringLiteral(":/dashplay/dashplay.svg"))
{
    setObjectName(QStringLiteral("CVANTO900Dlg"));
    // The router calls back into this dialog, so it starts only when start-up has succeeded and is
    // stopped before the window's parts are taken down.
    m_keys =
        std::make_unique<KeyRouter>(*this, [this](KeyCommand command) { return RunKeyCommand(command); });
}

CVANTO900Dlg::~CVANTO900Dlg()
{
    // Set before the player is stopped: the handlers connected in HookUpPlayer then return at once
    // instead of working on a window that is being destroyed.
    m_closing = true;
    m_keys->Stop();
    // Has to come before m_settings.reset() below, which is the last time the settings are
    // written. It is null when start-up failed before the skin was loaded.
    if (m_placement)
        m_placement->Keep();
    if (m_player && HasOpenRecording())
        m_player->Stop();
    m_mapWindow.reset();
    m_config.reset();
    // The parser is a member; the settings go next and write every value
    // back while the variables they point to still live.
    m_settings.reset();
}

// --- Start-up ---

bool CVANTO900Dlg::OnInitDialog()
{
    // A step that fails sets m_outcome before it returns false. CVANTO900App::RunWindow turns that
    // into the exit status: 1 for a missing description or skin, 0 for a cancelled password.
    CSkinDialog::OnInitDialog();
    // Before the skin makes its maps: their web views wait for the first
    // picture.
    m_webViews = std::make_unique<WebViewStart>();
    // The settings come before the skin because they name the skin pack and the skins that
    // LoadViewerSkin asks for.
    if (!BindSettings()) {
        MessageBox(QString::fromLatin1(kDescriptionMissingText), QString::fromLatin1(kErrorCaption),
                   kMbOk | kMbIconError);
        m_outcome = StartupOutcome::DescriptionMissing;
        return false;
    }
    if (!LoadViewerSkin()) {
        m_outcome = StartupOutcome::SkinMissing;
        return false;
    }
    // Made only now, since it needs the bound settings and the skinned window. The early returns
    // above leave it null, so other methods test it.
    m_placement = std::make_unique<WindowPlacement>(*this, m_stored.windowGeometry, m_stored.fullScreen,
                                                    m_stored.maximized);
    m_placement->Restore();
    WhitenStaticTexts();
    // The skin's own title is kept because ShowTitle later adds recording names to the window
    // title.
    m_title = windowTitle();
    if (controls::CXInfoTip *tip = Skin().ToolTip())
        tip->SetPointMode(false);
    setWindowIcon(m_icon);
    if (m_options.checkPassword) {
        // The rest of the window is built while the password dialog shows:
        // from its event loop, while the user types, or at the latest beside
        // the password check's worker; the window itself shows only once it
        // is unlocked.
        QTimer::singleShot(kBuildWhileTypingMs, this, &CVANTO900Dlg::BuildWindow);
        if (!CheckPassword()) {
            m_outcome = StartupOutcome::Cancelled;
            return false;
        }
    }
    // Returns at once when the timer or the password check has already built the window; without a
    // password step this is the call that builds it.
    BuildWindow();
    // HookUpPlayer sets m_player during the build, so this loop cannot move above BuildWindow.
    if (m_player)
        for (int i = 0; i < m_player->GetViewCount(); ++i)
            m_placement->WatchPicture(m_player->View(i));
    // Key commands use m_views, m_export and the player, all of which exist only after the build,
    // and they must wait until the window is unlocked.
    m_keys->Start();
    // From here on reject() goes through OnClose and its full shutdown; before this it simply ends
    // the dialog.
    m_outcome = StartupOutcome::Running;
    // Without a start folder nothing plays by itself, so there is no first picture to wait for and
    // the limit is 0.
    m_webViews->ReleaseWithin(m_options.startFolder.isEmpty() ? 0 : kWebViewsAtLatestMs);
    if (!m_options.startFolder.isEmpty()) {
        // After the window is up, as the folder dialog's result would come.
        QMetaObject::invokeMethod(
            this, [this] { ListFolderAndPlay(m_options.startFolder, m_options.startFile); },
            Qt::QueuedConnection);
    } else if (!m_stored.lastFolder.isEmpty() && QFileInfo(m_stored.lastFolder).isDir()) {
        // The folder of the last run, listed again; nothing plays by itself.
        QMetaObject::invokeMethod(
            this, [this] { ListFolderAndPlay(m_stored.lastFolder, {}, false); }, Qt::QueuedConnection);
    }
    // Drops are accepted only after a complete start-up, because a drop lists a folder and may
    // open a recording.
    setAcceptDrops(true);
    return true;
}

void CVANTO900Dlg::BuildWindow()
{
    // The timer, the password check and OnInitDialog may all call this. The first call builds and
    // the later ones stop here, as does a timer that fires while the window is closing.
    if (m_built || m_closing)
        return;
    // Set before the work starts: HookUpPlayer can show a message box, and its event loop could
    // otherwise let a pending timer begin a second build.
    m_built = true;
    m_config = std::make_unique<CVarokConfig>();
    // Rows, rear paths and recorder clocks are all derived from this pattern, so it is read before
    // a recording can be listed or opened.
    ReadNamePatternTexts();
    m_mapWindow = std::make_unique<MapWindowHolder>(
        m_stored.skins.map, GetControlAs<drivingdata::CMapCtrl>(kKindMap, QStringLiteral("trace_map")), this);
    connect(m_mapWindow.get(), &MapWindowHolder::Closed, this, &CVANTO900Dlg::OnMapWindowClosed);
    // Dereferences m_mapWindow, which must therefore be made first. The slider and player set-up
    // below use m_views in their turn, so this order has to stay.
    m_views = std::make_unique<PlaybackViews>(*this, *m_mapWindow);
    m_preparation = std::make_unique<recordings::CPlaybackPreparation>(this);
    // Ready is the link between the two halves of an open: OpenRow starts the preparation and
    // OpenPrepared carries on from here.
    connect(m_preparation.get(), &recordings::CPlaybackPreparation::Ready, this, &CVANTO900Dlg::OpenPrepared);
    m_tripsPanel = std::make_unique<TripsPanel>(*this);
    m_export = std::make_unique<ExportCommand>(*this);
    WireControls();
    SetUpList();
    SetUpSliders();
    m_views->ApplySpeedUnit(m_stored.speedUnit);
    m_views->SetUpGraph();
    HookUpPlayer();
    m_views->ShowPositionLabel(0, true);
    m_views->ShowDurationLabel(0);
    if (auto *list = GetControlAs<controls::CImgButton>(kKindImgCheckBox, QStringLiteral("list_file")))
        list->SetCheck(true);
}

bool CVANTO900Dlg::BindSettings()
{
    // A path given in the options wins. Otherwise the file name is derived from the executable's
    // own path and looked for beside the executable.
    const QString path =
        m_options.descriptionPath.isEmpty()
            ? platform::FindBesideExecutable(DescriptionFileName(QCoreApplication::applicationFilePath()))
            : m_options.descriptionPath;
    QString description;
    // A result of 0 counts as a missing description. The caller shows the message, so nothing is
    // said here.
    if (ReadTextFile(path, description) == 0)
        return false;
    m_settings->LoadDescription(description);
    // The description must be loaded before variables are bound to it, and the tile settings can
    // be applied only afterwards because they read the bound values.
    BindMainWindowSettings(*m_settings, m_stored);
    ApplyTileSettings(m_stored.tiles);
    return true;
}

bool CVANTO900Dlg::LoadViewerSkin()
{
    const QString pack = m_options.skinPackPath.isEmpty() ? platform::FindBesideExecutable(m_stored.skinPack)
                                                          : m_options.skinPackPath;
    CSkinPackFile file;
    // A pack that does not open is not yet the end: the store may already hold the viewer skin,
    // and LoadSkin below decides that.
    const bool packLoaded = file.Open(pack, CSkinPackStore::Instance()) == CSkinPackFile::Ok;
    CSkinPackStore::Instance().SetFolder(QFileInfo(pack).absolutePath());
    // A pack the user named by its full path is the user's to mend: the
    // message says which and why, where the installed one's says reinstall.
    const bool named = m_options.skinPackPath.isEmpty() && QFileInfo(m_stored.skinPack).isAbsolute();
    const QString caption = QString::fromLatin1(kErrorCaption);
    if (!m_stored.skins.viewer.isEmpty() && LoadSkin(m_stored.skins.viewer, true)) {
        // (A skin put in the store by hand has no pack to judge by.)
        if (!packLoaded || SkinPicturesFound())
            return true;
        MessageBox(QString::fromLatin1(kSkinPicturesMissingText)
                       .arg(pack, QFileInfo(pack).absolutePath(), m_settings->StoreLocation()),
                   caption, kMbOk | kMbIconError);
        return false;
    }
    // The detailed message needs both a pack named by its full path and a failure to open it. A
    // named pack that opened but gave no viewer skin gets the general message.
    if (named && !packLoaded)
        MessageBox(QString::fromLatin1(kUserSkinPackFailedText)
                       .arg(pack, file.ErrorString(), m_settings->StoreLocation()),
                   caption, kMbOk | kMbIconError);
    else
        MessageBox(QString::fromLatin1(kSkinMissingText), caption, kMbOk | kMbIconError);
    return false;
}

bool CVANTO900Dlg::SkinPicturesFound()
{
    // The background picture stands for all: the pictures lie together.
    const QString background = WindowInfo().backgroundSource;
    // A skin that names no background picture passes, as there is nothing to look for on the disk.
    return background.isEmpty() || QFileInfo(Skin().ResolvePath(background)).isFile();
}

void CVANTO900Dlg::WhitenStaticTexts()
{
    const CControlArray &statics = Skin().Model().Controls(ControlContainer::Static);
    for (const QString &name : statics.Names()) {
        QWidget *label = statics.Find(name);
        QPalette palette = label->palette();
        // Text is drawn with one role or the other depending on the widget, so both are turned
        // white.
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        label->setPalette(palette);
    }
}

bool CVANTO900Dlg::CheckPassword()
{
    // The gate takes the signature by reference and may change it; this copy shows afterwards
    // whether there is something new to write.
    const QString before = m_stored.signature;
    PasswordGateResult result;
    // Prompts given through SetPasswordPrompts replace the skinned dialogs. They do not start the
    // build from the check, which is then left to the timer or to OnInitDialog.
    if (m_prompts) {
        result = RunPasswordGate(m_stored.signature, *m_prompts);
    } else {
        SkinPasswordPrompts prompts(*this, m_stored.skins.auth, m_stored.skins.change, m_stored.skins.set);
        // The zero timer only queues the build, so this callback returns first and the check gets
        // under way before the building begins.
        prompts.SetOnCheck([this] { QTimer::singleShot(0, this, &CVANTO900Dlg::BuildWindow); });
        result = RunPasswordGate(m_stored.signature, prompts);
    }
    // A password set or changed is kept at once: a crash or a kill before
    // the normal end must not leave the player without it.
    if (m_stored.signature != before)
        m_settings->WriteNow(QStringLiteral("\\Signature"));
    return result == PasswordGateResult::Unlocked;
}

void CVANTO900Dlg::SetPasswordPrompts(std::unique_ptr<PasswordPrompts> prompts)
{
    // Takes ownership, and has an effect only if it is called before OnInitDialog reaches
    // CheckPassword.
    m_prompts = std::move(prompts);
}

void CVANTO900Dlg::ReadNamePatternTexts()
{
    // A name the skin does not know gives nullopt, which keeps it apart from a text that exists
    // but is empty.
    const SkinTextLookup text = [this](const QString &name) -> std::optional<QString> {
        if (const CSkinText *found = Skin().GetText(name))
            return found->text;
        return std::nullopt;
    };
    // A skin without a complete pattern lists its recordings without dates,
    // kinds or rear files rather than not at all.
    ReadNamePattern(text, m_namePattern);
}

void CVANTO900Dlg::WireControls()
{
    // Handlers without arguments share this table; a new button needs a row here and a method of
    // that shape.
    const struct {
        const char *name;
        void (CVANTO900Dlg::*handler)();
    } buttons[] = {
        {"close", &CVANTO900Dlg::OnClose},        {"minimize", &CVANTO900Dlg::OnMinimize},
        {"setting", &CVANTO900Dlg::OnSetting},    {"about", &CVANTO900Dlg::OnAbout},
        {"et_format", &CVANTO900Dlg::OnFormat},   {"stop", &CVANTO900Dlg::OnStop},
        {"prev_file", &CVANTO900Dlg::OnPrevFile}, {"rew_10", &CVANTO900Dlg::OnRew10},
        {"rew_step", &CVANTO900Dlg::OnRewStep},   {"play", &CVANTO900Dlg::OnPlay},
        {"pause", &CVANTO900Dlg::OnPause},        {"forw_step", &CVANTO900Dlg::OnForwStep},
        {"forw_10", &CVANTO900Dlg::OnForw10},     {"next_file", &CVANTO900Dlg::OnNextFile},
        {"open", &CVANTO900Dlg::OnOpen},          {"ch_change", &CVANTO900Dlg::OnChannelChange},
        {"photo", &CVANTO900Dlg::OnPhoto},        {"report", &CVANTO900Dlg::OnReport},
        {"export", &CVANTO900Dlg::OnExport},      {"del_file", &CVANTO900Dlg::OnDeleteFile},
        {"map_zoom", &CVANTO900Dlg::OnMapZoom},   {"copy_card", &CVANTO900Dlg::OnCopyCard},
    };
    for (const auto &b : buttons)
        BindEvent(QString::fromLatin1(b.name), kKindImgButton, kEventClick, MakeDelegate(this, b.handler));
    BindEvent(QStringLiteral("list_file"), kKindImgCheckBox, kEventClick,
              MakeDelegate(this, &CVANTO900Dlg::OnListFile));
    BindEvent(QStringLiteral("list_map"), kKindImgCheckBox, kEventClick,
              MakeDelegate(this, &CVANTO900Dlg::OnListMap));
    BindEvent(QStringLiteral("list_trips"), kKindImgCheckBox, kEventClick,
              MakeDelegate(this, &CVANTO900Dlg::OnListTrips));
    BindEvent(QStringLiteral("trip_list"), kKindListCtrl, kEventDoubleClick,
              MakeDelegate(this, &CVANTO900Dlg::OnTripItem));

    // Slider handlers receive a position, hence a table of their own. Each of the four passes it
    // through Bounded before using it.
    const struct {
        const char *name;
        void (CVANTO900Dlg::*handler)(std::intptr_t);
    } sliders[] = {
        {"play_slider", &CVANTO900Dlg::OnPlaySlider},
        {"brt_slider", &CVANTO900Dlg::OnBrightSlider},
        {"spd_slider", &CVANTO900Dlg::OnSpeedSlider},
        {"vol_slider", &CVANTO900Dlg::OnVolumeSlider},
    };
    for (const auto &s : sliders)
        BindEvent(QString::fromLatin1(s.name), kKindSlider, kEventClick, MakeDelegate(this, s.handler));
    BindEvent(QStringLiteral("file_list"), kKindListCtrl, kEventDoubleClick,
              MakeDelegate(this, &CVANTO900Dlg::OnFileItem));
}

void CVANTO900Dlg::SetUpList()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    // The kind, the date with its time and the whole file name fit the
    // list's width.
    ApplyListLooks(*list);
    // The playing row keeps its kind colour and reads in every state: a play
    // glyph before its kind and bold texts mark it.
    list->SetMarkGlyph(QStringLiteral("\u25B6"), kKindColumn);
}

void CVANTO900Dlg::SetUpSliders()
{
    // A skin may leave out any of these sliders. The labels for volume, brightness and speed are
    // written all the same.
    if (controls::CBitmapSlider *volume = m_views->Slider(QStringLiteral("vol_slider"))) {
        volume->SetValueRange(0, 100);
        volume->SetValue(int(m_stored.volume));
    }
    m_views->SetLabelText(QStringLiteral("volume"), VolumeText(int(m_stored.volume)));
    // Every run starts at neutral brightness; the stored value is replaced.
    m_stored.brightness = 0;
    if (controls::CBitmapSlider *bright = m_views->Slider(QStringLiteral("brt_slider"))) {
        // The slider counts from 0, while brightness runs from -255 to 255 with its neutral point
        // in the middle. OnBrightSlider subtracts 255, so 0 gives -255, 255 gives 0 and 510 gives
        // 255.
        bright->SetValueRange(0, 510);
        bright->SetValue(255);
        bright->SetHome(255, kBrightnessSnapPixels);
    }
    m_views->SetLabelText(QStringLiteral("bright"), BrightnessText(m_stored.brightness));
    if (controls::CBitmapSlider *speed = m_views->Slider(QStringLiteral("spd_slider"))) {
        speed->SetValueRange(kRateSliderMin, kRateSliderMax);
        speed->SetValue(kRateSliderNormal);
        speed->SetHome(kRateSliderNormal, kRateSnapPixels);
    }
    m_views->SetLabelText(QStringLiteral("speed"), RateText(m_rate));
    // Nothing is open yet, so the position slider has an empty range and there is nowhere to seek.
    if (controls::CBitmapSlider *position = m_views->Slider(QStringLiteral("play_slider")))
        position->SetValueRange(0, 0);
}

void CVANTO900Dlg::HookUpPlayer()
{
    // Stays null when the skin has no player; the window then still works as a list, which is why
    // many methods test m_player first.
    m_player = GetControlAs<playback::CQorPlayer>(kKindQorPlayer, QStringLiteral("qorplayer"));
    if (!m_player)
        return;
    m_player->lower();
    // The map's web views wait for the first picture in view 0. m_webViews already exists here,
    // since OnInitDialog makes it before it loads the skin.
    m_webViews->Watch(m_player->View(0));
    // The switch is set before the parser is handed to the player, and any setting other than 0
    // becomes 1.
    m_parser.SetPulseSwitch(m_stored.usePulse != 0 ? 1 : 0);
    const int probe = m_player->Initialize(&m_parser);
    // An empty name means that no component is missing. If one is, the user is told and the set-up
    // continues with the rest.
    const QString missing = ComponentErrorTextName(probe);
    if (!missing.isEmpty())
        SkinMessageBox(missing, QStringLiteral("err_title"), kMbOk | kMbIconError);
    m_player->SetVolume(int(m_stored.volume));
    m_player->SetApplyPictureAtOpen(true);
    // This counts the views the skin gave the player, not the streams in a recording. With a
    // single view there is no second channel to show or swap.
    m_channelCount = m_player->GetViewCount();
    connect(m_player, &playback::CQorPlayer::RecordingChanged, this, &CVANTO900Dlg::OnRecordingChanged);
    // Direct connections: the handlers run inside the player's calls, as
    // the end's stop opening the next row relies on.
    connect(m_player, &playback::CQorPlayer::StateChanged, this, [this](int state) {
        // A state change that arrives during shutdown must neither open another row nor touch
        // views that are about to go.
        if (m_closing)
            return;
        if (state == playback::CQorPlayer::kStateStopped)
            OnStopped();
        else if (state == playback::CQorPlayer::kStatePlaying)
            OnPlaying();
        else if (state == playback::CQorPlayer::kStatePaused)
            OnPaused();
    });
    connect(m_player, &playback::CQorPlayer::PositionChanged, this, [this](qint64 ms) {
        if (!m_closing)
            OnPosition(ms);
    });
    if (drivingdata::CGSensorGraph *graph = m_views->Graph()) {
        // The graph reports 64-bit milliseconds and SeekTo takes 32 bits: -5 becomes 0, and
        // anything above 2147483647 ms, almost 25 days, becomes that limit.
        connect(graph, &drivingdata::CGSensorGraph::SeekRequested, this, [this](qint64 ms) {
            if (!m_closing)
                SeekTo(std::int32_t(std::clamp<qint64>(ms, 0, std::numeric_limits<std::int32_t>::max())),
                       false);
        });
    }
}

void CVANTO900Dlg::OnStopped()
{
    if (m_player)
        m_player->Repaint();
    if (m_views)
        m_views->TrackClosed();
    ShowControl(QStringLiteral("pause"), kKindImgButton, false);
    ShowControl(QStringLiteral("play"), kKindImgButton, true);
    // The recording list decides what this stop leads to. OpenRow and OpenPrepared hold an Opening
    // guard, so that a stop they cause themselves does not move the list on.
    switch (m_recordings.Stopped()) {
    case RecordingList::StopFollowUp::QueueAdvance:
        // The player's timer tick that found the end is still running: the
        // next row opens from the event loop, not inside it.
        QMetaObject::invokeMethod(this, &CVANTO900Dlg::NextAtEnd, Qt::QueuedConnection);
        break;
    case RecordingList::StopFollowUp::ResetViews:
        ResetViews();
        break;
    case RecordingList::StopFollowUp::None:
        break;
    }
}

void CVANTO900Dlg::NextAtEnd()
{
    controls::CSkinListCtrl *list = List();
    // A command since the stop (stop, another row, close) has decided.
    const bool decided = m_closing || !m_player || HasOpenRecording();
    // A missing list is passed on as marked row -1 and 0 rows. kEndOfList ends playback, a row
    // number opens that row, and any other negative result leaves things as they are.
    const int next =
        m_recordings.AdvanceAtEnd(decided, list ? list->GetMarkedRow() : -1, list ? list->GetItemCount() : 0);
    if (next == RecordingList::kEndOfList)
        OnStop();
    else if (next >= 0)
        OpenRow(next);
}

void CVANTO900Dlg::OnPlaying()
{
    // Runs on each change to playing, also when playback resumes after a pause. The commands that
    // choose a recording themselves end the run-through first, and it begins again here.
    m_recordings.StartRunThrough();
    // Called before the player is shown, so that the second view already fits the number of
    // streams when the player appears.
    ShowChannelViews();
    if (m_player)
        m_player->show();
    ShowControl(QStringLiteral("pause"), kKindImgButton, true);
    ShowControl(QStringLiteral("play"), kKindImgButton, false);
}

void CVANTO900Dlg::OnPaused()
{
    ShowControl(QStringLiteral("pause"), kKindImgButton, false);
    ShowControl(QStringLiteral("play"), kKindImgButton, true);
}

void CVANTO900Dlg::OnPosition(std::int64_t ms)
{
    m_views->ShowPosition(
        std::int32_t(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max())));
}

// The player queues the request (latest wins) and returns: a slider dragged
// faster than the pictures are found costs nothing here.
void CVANTO900Dlg::SeekTo(std::int32_t ms, bool scrub)
{
    if (!m_player)
        return;
    if (scrub)
        m_player->ScrubMs(ms);
    else
        m_player->SeekMs(ms, true);
    // The views take the requested time at once instead of waiting for the player's
    // PositionChanged, which may follow only when the picture has been found.
    OnPosition(ms);
}

// --- Views and recordings ---

void CVANTO900Dlg::ResetViews()
{
    m_views->Reset();
    // The fixes belong to the recording that is leaving; if they stayed, the next photo or report
    // would be given its positions.
    m_fixes.clear();
}

bool CVANTO900Dlg::HasOpenRecording() const
{
    if (!m_player)
        return false;
    // Paused counts as open. Stopped and never played do not, and neither does a missing player,
    // so callers may use m_player without a test after a true result.
    const int state = m_player->GetState();
    return state == playback::CQorPlayer::kStatePlaying || state == playback::CQorPlayer::kStatePaused;
}

bool CVANTO900Dlg::OpenRow(int row)
{
    // A stop inside the open (of the recording that played, or of one that
    // lasts 0 ms) must not start the run-through of the list.
    const RecordingList::Opening opening(m_recordings);

    // Stopping comes before the row is checked, so a call with a row outside the list also ends
    // what is playing. Callers that do not want this must check the row first.
    if (HasOpenRecording())
        m_player->Stop();
    controls::CSkinListCtrl *list = List();
    if (!list || !m_player)
        return false;
    if (row < 0 || row >= list->GetItemCount())
        return false;
    // A row carries the index of its recording as a value. The two numbers need not agree, so the
    // row itself must not be used as an index into m_recordings.
    const int entry = list->GetRowValue(row);
    if (!m_recordings.HasEntry(entry))
        return false;
    // A single row replaces any trip; while this list is filled, StepInTrip and OnRecordingChanged
    // would still act on the old trip.
    m_tripFronts.clear();
    m_recordings.SetCurrent(m_recordings.PathOf(entry));
    // From here the shared pattern describes the current recording: the rear path below and the
    // title in OpenPrepared are read from it. Code that needs another file's names works on a
    // copy.
    m_namePattern.SetPath(m_recordings.Current());
    ResetViews();
    // A recording that power loss cut short plays from a rebuilt copy.
    m_preparingRow = row;
    // Path and row together identify this request. OpenPrepared compares the path with the current
    // recording and drops the result if the user has moved on in the meantime.
    m_preparingPath = m_recordings.Current();
    m_preparation->Start(m_recordings.Current(), m_namePattern.GetRearPath(), m_namePattern,
                         m_stored.repairCacheMB);
    // True means only that the row was accepted and the preparation was started; whether the
    // recording plays is settled in OpenPrepared.
    return true;
}

void CVANTO900Dlg::OpenPrepared(const recordings::PlaybackFiles &files)
{
    // The guard in OpenRow ends when that call returns, so this second half of the open needs its
    // own.
    const RecordingList::Opening opening(m_recordings);
    controls::CSkinListCtrl *list = List();
    const int row = m_preparingRow;
    // Another recording was opened or the list changed while the files were
    // readied: this open is over.
    if (!list || !m_player || m_recordings.Current() != m_preparingPath || row < 0 ||
        row >= list->GetItemCount())
        return;
    if (files.outcome != recordings::PlaybackFiles::Play) {
        m_recordings.EndRunThrough();
        ShowNothingPlaying();
        // Only a failure brings a message. Any other outcome except Play ends the open quietly.
        if (files.outcome == recordings::PlaybackFiles::Failed)
            MessageBox(files.message, QString::fromLatin1(kInvalidVideoCaption), kMbOk | kMbIconError);
        return;
    }
    if (OpenPair(files.front, files.rear)) {
        m_player->Play();
        // Sent only when it differs from the value last applied, for instance after the brightness
        // slider was moved while nothing was open.
        if (m_pictureApplied != m_stored.brightness) {
            m_player->SetPictureValue(m_stored.brightness);
            m_pictureApplied = m_stored.brightness;
        }
        // Marked only after the open has worked, because the previous and next commands and the
        // advance at the end all count from the marked row.
        list->SetMarkedRow(row);
        // The selection follows what plays: one highlighted row, never two.
        list->clearSelection();
        list->SetRowSelected(row, true);
        list->SetFocusRow(row);
        ShowTitle(m_namePattern.GetFileName());
        // The rebuilt copy is the file whose path is not the original's. If the front file is
        // still the original, the rear file is the copy, and its folder is the one the note names.
        if (files.rebuilt)
            ShowCutShort(row, files.front != m_recordings.Current() ? files.front : files.rear);
        if (!files.note.isEmpty()) {
            const CSkinText *caption = Skin().GetText(QStringLiteral("app_title"));
            MessageBox(files.note, caption ? caption->text : QString(), kMbOk | kMbIconInformation);
        }
        return;
    }
    // Whatever asked for it, nothing plays now, and the list does not play
    // on: one message, and the run-through of the list ends here.
    m_recordings.EndRunThrough();
    ShowNothingPlaying();
    // The reason the libraries gave goes under "Details".
    MessageBox(QString::fromLatin1(kInvalidVideoText), QString::fromLatin1(kInvalidVideoCaption),
               kMbOk | kMbIconError, m_player->OpenError());
}

bool CVANTO900Dlg::OpenPair(const QString &front, const QString &rear)
{
    // Gives the length in milliseconds and takes m_fixes to be filled. With 0 or less nothing was
    // opened, and the rate, the views and the export stay as they were.
    const std::int64_t duration = m_player->OpenPair(front, rear, &m_fixes);
    if (duration <= 0)
        return false;
    // Kept for NeverWritten: photos and reports must not replace these two files.
    m_openFiles = {front, rear};
    // The rate is sent for each recording opened, so the speed chosen on the slider carries over
    // from one recording to the next.
    m_player->SetRate(PlayerRate(m_rate));
    m_views->ShowTrack(m_player->TakeTrack());
    m_views->ShowOpened(duration, m_rate);
    // `front` may be the path of a rebuilt copy. Setting it in a copy of the pattern lets
    // m_namePattern go on naming the original, which the title needs.
    CRecordName pattern = m_namePattern;
    pattern.SetPath(front);
    m_views->ShowClock(RecorderClock(pattern), m_fixes);
    if (m_export)
        m_export->Opened(front, rear, duration);
    return true;
}

void CVANTO900Dlg::ShowChannelViews()
{
    if (!m_player || m_channelCount <= 1)
        return;
    // The second view is shown only for a recording with more than one stream. When it goes, its
    // place is painted again below, or the last picture could remain on the window.
    m_player->ShowView(1, m_player->GetStreamCount() > 1);
    if (!m_player->IsViewVisible(1)) {
        QRect rect;
        // The rectangle is in the player's coordinates and repaint needs this window's. A view at
        // 10,20 in a player that sits at 100,50 is repainted at 110,70.
        if (m_player->GetViewRect(1, rect)) {
            // The player's rectangle, where this window's background shows again.
            const QRect here(m_player->mapTo(this, rect.topLeft()), rect.size());
            repaint(here);
        }
    }
}

void CVANTO900Dlg::ShowNothingPlaying()
{
    // Clears the export, the marked row and the title and hides the player, but does not stop it;
    // OnStop does that before it calls this.
    if (m_export)
        m_export->Reset();
    if (m_player)
        m_player->hide();
    if (controls::CSkinListCtrl *list = List())
        list->SetMarkedRow(-1);
    ShowTitle(QString());
}

void CVANTO900Dlg::ShowTitle(const QString &recording)
{
    // Built from the skin's title each time, so recording names do not pile up. An empty name
    // brings the plain title back.
    setWindowTitle(recording.isEmpty() ? m_title : m_title + QStringLiteral(" \u2013 ") + recording);
}

void CVANTO900Dlg::FillList()
{
    // The trips panel is told first, since the catalogue its rows are derived from is about to be
    // sorted and perhaps shortened.
    if (m_tripsPanel)
        m_tripsPanel->Invalidate();
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    list->DeleteAllRows();
    list->SetEmptyText(QStringLiteral("No recordings in this folder"));
    m_recordings.Sort();
    // The index advances only when a row was added. Dropping entry i moves the next one into its
    // place: with A, B, C and B refused, i stays 1 and C is tried next.
    for (int i = 0; i < m_recordings.Count();) {
        if (AddRowFor(i))
            ++i;
        else
            m_recordings.Drop(i);
    }
    // Selecting the first row gives Play and Delete something to act on at once.
    if (list->GetItemCount() > 0) {
        list->SetRowSelected(0, true);
        list->SetFocusRow(0);
    }
}

bool CVANTO900Dlg::AddRowFor(int entry)
{
    controls::CSkinListCtrl *list = List();
    const RecordingRow texts = RowTexts(m_recordings.PathOf(entry), m_namePattern);
    // Two recordings of one day differ by their time.
    const QString date = texts.time.isEmpty() ? texts.date : texts.date + u' ' + texts.time;
    // A cheap look at the file's top-level boxes marks a recording that
    // power loss cut short before it is ever opened.
    const QString kind = recordings::IsCutShort(m_recordings.PathOf(entry))
                             ? texts.typeLetter + u' ' + kCutShortMark
                             : texts.typeLetter;
    // The first cell belongs to the hidden column, which is why the kind sits in column 1.
    const int row = list->AddRow({QString(), kind, date, texts.fileName});
    // False makes FillList drop the recording, so the catalogue keeps no entry without a row.
    if (row < 0)
        return false;
    if (texts.typeLetter == u"E")
        list->SetCellColor(row, kKindColumn, kEventLetter);
    else if (texts.typeLetter == u"P")
        list->SetCellColor(row, kKindColumn, kParkingLetter);
    // OpenRow and OnDeleteFile read this index back, so it must be written anew whenever entries
    // are removed or change places.
    list->SetRowValue(row, entry);
    return true;
}

QList<int> CVANTO900Dlg::RowEntries() const
{
    // Element r is the recording index that row r carries. The result is empty when the skin has
    // no list.
    QList<int> entries;
    if (controls::CSkinListCtrl *list = List())
        for (int r = 0; r < list->GetItemCount(); ++r)
            entries.append(list->GetRowValue(r));
    return entries;
}

void CVANTO900Dlg::ListAndPlay(const QStringList &paths, const QString &open, bool play)
{
    m_recordings.Replace(paths);
    FillList();
    if (m_recordings.IsEmpty() || !play)
        return;
    // A recording that no row shows gives a negative number, and playback then starts at row 0.
    int row = std::max(0, m_recordings.RowShowing(open, RowEntries()));
    // FillList has selected row 0 already, so the selection is moved only when another row is to
    // play.
    if (controls::CSkinListCtrl *list = List(); list && row != 0) {
        list->SetRowSelected(0, false);
        list->SetRowSelected(row, true);
        list->SetFocusRow(row);
        list->EnsureVisible(row);
    }
    OpenRow(row);
}

bool CVANTO900Dlg::ListFolderAndPlay(const QString &folder, const QString &open, bool andPlay)
{
    // Stored before the scan, so the next start returns to this folder even when nothing was found
    // in it.
    m_stored.lastFolder = folder;
    QString extension;
    if (const CSkinText *text = Skin().GetText(QStringLiteral("video_ext")))
        extension = text->text;
    CSortStringArray found;
    ScanFolder(folder, extension, m_namePattern, found);
    QString play = open;
    if (!open.isEmpty() && !found.contains(open)) {
        // A rear file plays as the recording of its front file.
        CRecordName pattern = m_namePattern;
        // Goes through the front files and asks the pattern for each one's rear path until one
        // equals the file that was asked for.
        const auto front = std::find_if(found.cbegin(), found.cend(), [&](const QString &path) {
            pattern.SetPath(path);
            return pattern.GetRearPath() == open;
        });
        // A file that is neither listed nor the rear of a listed one is added to the list itself,
        // so that it can still be played.
        if (front != found.cend())
            play = *front;
        else
            found.append(open);
    }
    ListAndPlay(found, play, andPlay);
    // Tells whether the folder gave any recordings, not whether one of them is playing.
    return !found.isEmpty();
}

// --- Commands ---

void CVANTO900Dlg::OnPlay()
{
    if (!m_player)
        return;
    switch (m_player->GetState()) {
    case playback::CQorPlayer::kStateStopped:
    case playback::CQorPlayer::kStateNotPlayed: {
        controls::CSkinListCtrl *list = List();
        if (!list)
            return;
        // Play starts from the selected row, not the marked one. An empty list asks for a folder
        // instead, and a filled list without a selection starts at its first row.
        const int selected = list->GetFirstSelectedRow();
        if (selected >= 0)
            OpenRow(selected);
        else if (list->GetItemCount() == 0)
            OnOpen();
        else
            OpenRow(0);
        break;
    }
    case playback::CQorPlayer::kStatePaused:
        m_player->Play();
        break;
    default:
        break;
    }
}

void CVANTO900Dlg::OnPause()
{
    if (m_player)
        m_player->Pause();
}

void CVANTO900Dlg::OnStop()
{
    // Comes before the stop below: otherwise OnStopped could take it for the natural end of a
    // recording and queue the next row.
    m_recordings.EndRunThrough();
    if (m_preparation)
        m_preparation->Cancel(); // a rebuild under way opens nothing
    if (!m_player)
        return;
    m_player->Stop();
    ShowNothingPlaying();
}

void CVANTO900Dlg::OnRew10()
{
    if (m_player)
        m_player->StepBack(10);
}

void CVANTO900Dlg::OnRewStep()
{
    if (!m_player)
        return;
    // The step buttons pause before they move. The one-step keys in RunKeyCommand move without
    // this pause.
    m_player->Pause();
    m_player->StepBack(1);
}

void CVANTO900Dlg::OnForwStep()
{
    if (!m_player)
        return;
    m_player->Pause();
    m_player->StepForward(1);
}

void CVANTO900Dlg::OnForw10()
{
    if (m_player)
        m_player->StepForward(10);
}

// While a trip plays, previous and next move between its recordings.
bool CVANTO900Dlg::StepInTrip(int step)
{
    if (m_tripFronts.isEmpty() || !m_player || m_player->CurrentRecording() < 0)
        return false;
    // With three recordings and number 2 playing, next gives 3, which is past the last index, so
    // no seek is made.
    const int to = m_player->CurrentRecording() + step;
    if (to >= 0 && to < m_player->RecordingCount())
        m_player->SeekMs(std::int32_t(m_player->RecordingStartMs(to)), true);
    // Also true at either end of the trip, where nothing moves: the key or button has been dealt
    // with, and the caller must not go on to a row of the list.
    return true;
}

void CVANTO900Dlg::OnPrevFile()
{
    if (StepInTrip(-1))
        return;
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    // Counted from the marked row, the one that plays, and not from the selection. A negative
    // result leaves playback as it is.
    const int previous = RecordingList::PreviousRow(list->GetMarkedRow());
    if (previous >= 0) {
        // Ended before OpenRow stops the present recording, so that this stop does not also
        // advance the list. OnPlaying starts the run-through again.
        m_recordings.EndRunThrough();
        OpenRow(previous);
    }
}

void CVANTO900Dlg::OnNextFile()
{
    if (StepInTrip(+1))
        return;
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    const int next = RecordingList::NextRow(list->GetMarkedRow(), list->GetItemCount());
    if (next >= 0) {
        m_recordings.EndRunThrough();
        OpenRow(next);
    }
}

void CVANTO900Dlg::OnFileItem(int row, int)
{
    controls::CSkinListCtrl *list = List();
    // OpenRow stops playback before it checks the row, so a double-click outside the rows is
    // turned away here and disturbs nothing.
    if (!list || row < 0 || row >= list->GetItemCount())
        return;
    m_recordings.EndRunThrough();
    OpenRow(row);
}

void CVANTO900Dlg::OnChannelChange()
{
    // HasOpenRecording is also the null test for m_player, which is used below without another
    // one.
    if (!HasOpenRecording() || m_channelCount == 1)
        return;
    m_player->SwapViews();
    ShowChannelViews();
}

void CVANTO900Dlg::OnOpen()
{
    // The dialog works on the catalogue it is given here, so after an OK the list only has to be
    // filled from it.
    recordings::COpenDlg dialog(m_stored.skins.open, m_recordings.Catalogue(), this);
    dialog.SetCurrentFolder(m_stored.lastFolder);
    dialog.SetNamePattern(m_namePattern);
    const int result = dialog.DoModal();
    // Taken over before the result is looked at: even after a cancel the next dialog opens in the
    // folder the user went to last.
    m_stored.lastFolder = dialog.CurrentFolder();
    if (result == kIdCancel)
        return;
    FillList();
    if (!m_recordings.IsEmpty())
        OpenRow(0);
}

void CVANTO900Dlg::OnSetting()
{
    sdcard::CSetupDlg dialog(m_stored.skins.setup, this);
    dialog.SetCardFolder(m_stored.lastFolder);
    dialog.SetConfig(m_config.get());
    dialog.SetSpeedUnit(m_stored.speedUnit);
    const int result = dialog.DoModal();
    // The unit changes only on OK and only if it is a different one, whereas the card folder below
    // is also taken over after a cancel.
    if (result == kIdOk && dialog.SpeedUnit() != m_stored.speedUnit) {
        m_stored.speedUnit = dialog.SpeedUnit();
        m_views->ApplySpeedUnit(m_stored.speedUnit);
    }
    // A card folder the user never chose (the picker cancelled) keeps the
    // folder the recordings came from.
    if ((result == kIdOk || result == kIdCancel) && !dialog.CardFolder().isEmpty())
        m_stored.lastFolder = dialog.CardFolder();
}

void CVANTO900Dlg::OnAbout()
{
    lock::CAboutDlg dialog(m_stored.skins.about, this);
    dialog.SetVersion(m_stored.version);
    dialog.DoModal();
}

void CVANTO900Dlg::OnFormat()
{
    sdcard::RunFormatCommand(*this);
}

QStringList CVANTO900Dlg::NeverWritten() const
{
    // The user is asked before an existing file is replaced, but the open
    // recording is never replaced by a picture or a report.
    return m_openFiles;
}

void CVANTO900Dlg::OnPhoto()
{
    reports::CReportCommands commands(this, Skin(), m_fixes);
    // The protected files are those of the last open. OnStop does not clear them, so they stay
    // protected after playback has been stopped.
    commands.SetOutputRules(platform::CSafeOutputFile::Existing::Replace, NeverWritten());
    commands.SetRecording(m_recordings.Current());
    commands.Photo();
}

void CVANTO900Dlg::OnReport()
{
    reports::CReportCommands commands(this, Skin(), m_fixes);
    commands.SetOutputRules(platform::CSafeOutputFile::Existing::Replace, NeverWritten());
    // The user's own address service, when the settings name one.
    if (!m_stored.addressUrl.trimmed().isEmpty())
        commands.SetAddressUrl(m_stored.addressUrl.trimmed());
    commands.Report();
}

void CVANTO900Dlg::OnExport()
{
    if (!m_export || !HasOpenRecording()) {
        SkinMessageBox(QStringLiteral("error_capture"), QStringLiteral("app_title"), kMbOk);
        return;
    }
    // Pausing first keeps the position still, so the export starts from the moment the user saw
    // when giving the command.
    if (m_player->GetState() == playback::CQorPlayer::kStatePlaying)
        OnPause();
    // The range may run on into the recordings after this one in its trip.
    const QStringList following =
        m_tripsPanel ? m_tripsPanel->FollowingInTrip(m_recordings.Current(), m_recordings.Catalogue(),
                                                     m_namePattern, int(m_stored.tripGapSeconds))
                     : QStringList();
    m_export->Run(m_player->GetPositionMs(), m_stored.speedUnit != 0, m_stored.addressUrl.trimmed(),
                  m_stored.tsaUrl.trimmed(), following);
}

// The card is copied off before anything else happens to it: from the
// recordings folder open now (the card, as a rule) into an archive folder.
void CVANTO900Dlg::OnCopyCard()
{
    if (m_player->GetState() == playback::CQorPlayer::kStatePlaying)
        OnPause();
    evidence::CCopyCardDlg dialog(QStringLiteral("copycard.xml"), this);
    dialog.SetCard(m_stored.lastFolder);
    // The documents folder is only the first suggestion. Afterwards the member holds whatever the
    // dialog contained when it closed, whatever its result was.
    if (m_archiveFolder.isEmpty())
        m_archiveFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.SetArchive(m_archiveFolder);
    dialog.DoModal();
    m_archiveFolder = dialog.Archive();
}

void CVANTO900Dlg::OnDeleteFile()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    const int row = list->GetFirstSelectedRow();
    if (row < 0)
        return;
    const int entry = list->GetRowValue(row);
    if (!m_recordings.HasEntry(entry))
        return;
    const QString front = m_recordings.PathOf(entry);
    // Worked out on a copy, since m_namePattern describes the current recording and the selected
    // row may be a different one.
    CRecordName pattern = m_namePattern;
    pattern.SetPath(front);
    const QString rear = pattern.GetRearPath();
    // Cancel is the default: Enter on the question deletes nothing, and the
    // recording playing goes on as it was until the user says yes.
    if (NamedMessageBox(QStringLiteral("del_file_msg"), QStringLiteral("del_title"),
                        QFileInfo(front).fileName(), kMbOkCancel | kMbIconWarning | kMbDefButton2) != kIdOk)
        return;
    // The player has to let go of the files before they are deleted. If another row is playing, it
    // goes on.
    if (row == list->GetMarkedRow() && HasOpenRecording())
        OnStop();
    const DeleteOutcome outcome = DeleteRecordingFiles(front, rear);
    // When the front file could not be deleted the recording still exists and keeps its row. In
    // any other case the row goes, and the message below still tells of a file that was left
    // behind.
    if (outcome != DeleteOutcome::FrontFailed) {
        list->DeleteRow(row);
        QList<int> entries = RowEntries();
        // Removing an entry shifts the ones after it. If entry 1 of 0 to 3 goes, the rows still
        // hold 0, 2, 3 and must hold 0, 1, 2; without the loop below they would open the wrong
        // recordings.
        m_recordings.Remove(entry, entries);
        for (int r = 0; r < entries.size(); ++r)
            list->SetRowValue(r, entries.at(r));
    }
    if (outcome != DeleteOutcome::Deleted)
        SkinMessageBox(QStringLiteral("del_fail_msg"), QStringLiteral("del_title"), kMbOk | kMbIconError);
}

void CVANTO900Dlg::ShowSidePage(SidePage page)
{
    const struct {
        const char *tab;
        SidePage page;
    } tabs[] = {{"list_file", SidePage::List}, {"list_map", SidePage::Map}, {"list_trips", SidePage::Trips}};
    // Setting all the tabs makes the check boxes act as one choice: only the shown page's tab is
    // checked, even if the user has just clicked it off.
    for (const auto &t : tabs)
        if (auto *tab = GetControlAs<controls::CImgButton>(kKindImgCheckBox, QString::fromLatin1(t.tab)))
            tab->SetCheck(t.page == page);
    // The trips are worked out when their page is asked for, not with each new list; FillList only
    // invalidates them.
    if (page == SidePage::Trips && m_tripsPanel)
        m_tripsPanel->Fill(m_recordings.Catalogue(), m_namePattern, int(m_stored.tripGapSeconds),
                           m_stored.speedUnit != 0);
    ShowControl(QStringLiteral("trace_map"), kKindMap, page == SidePage::Map);
    ShowControl(QStringLiteral("map_zoom"), kKindImgButton, page == SidePage::Map);
    ShowControl(QStringLiteral("file_list"), kKindListCtrl, page == SidePage::List);
    ShowControl(QStringLiteral("del_file"), kKindImgButton, page == SidePage::List);
    ShowControl(QStringLiteral("trip_list"), kKindListCtrl, page == SidePage::Trips);
}

void CVANTO900Dlg::OnListTrips()
{
    ShowSidePage(SidePage::Trips);
}

void CVANTO900Dlg::OnTripItem(int row, int)
{
    if (m_tripsPanel)
        PlayTrip(m_tripsPanel->RecordingsOfRow(row));
}

// The player plays the recordings one after another on one clock; the views
// take the whole trip's track on that clock, the slider spans the trip and
// marks its joins and jolts.
void CVANTO900Dlg::PlayTrip(const QStringList &fronts)
{
    if (fronts.isEmpty() || !m_player)
        return;
    m_tripFronts.clear(); // until it is open: the open's own change of recording is not the trip's
    m_recordings.EndRunThrough();
    if (HasOpenRecording())
        m_player->Stop();
    ResetViews();
    QList<playback::Recording> timeline;
    // The pairs keep the order of `fronts`, so the player's recording index also fits
    // m_tripFronts. A rear file that is not on the disk becomes an empty path.
    for (const QString &front : fronts) {
        CRecordName pattern = m_namePattern;
        pattern.SetPath(front);
        const QString rear = pattern.GetRearPath();
        timeline.append({front, QFileInfo(rear).isFile() ? rear : QString()});
    }
    const std::int64_t duration = m_player->OpenTimeline(timeline);
    if (duration <= 0) {
        ShowNothingPlaying();
        MessageBox(QString::fromLatin1(kInvalidVideoText), QString::fromLatin1(kInvalidVideoCaption),
                   kMbOk | kMbIconError, m_player->OpenError());
        return;
    }
    // Filled only after the timeline has opened, because a filled list is what StepInTrip and
    // OnRecordingChanged take as the sign of a trip.
    m_tripFronts = fronts;
    m_recordings.SetCurrent(fronts.front());
    m_openFiles = {timeline.front().front, timeline.front().rear};
    m_player->SetRate(PlayerRate(m_rate));
    m_player->TakeTrack(); // the first recording's alone: the trip's whole track replaces it
    QList<std::int64_t> starts, joins;
    // These are start times on the trip's own clock: three recordings of 60000 ms each would start
    // at 0, 60000 and 120000. The track collector needs them to place each file's samples.
    for (int i = 0; i < m_player->RecordingCount(); ++i)
        starts << m_player->RecordingStartMs(i);
    joins = m_player->JoinPositions();
    m_fixes.clear();
    datatrack::CCollectedTrack track =
        exporting::CollectTripTrack(fronts, starts, m_stored.usePulse != 0, &m_fixes);
    // Has to come before ShowTrack, which takes the track by move and leaves no samples here to
    // search.
    std::vector<exporting::Jolt> jolts = exporting::FindJolts(track.samples);
    m_views->ShowTrack(std::move(track));
    m_views->ShowOpened(duration, m_rate);
    if (m_export)
        m_export->OpenedTrip(timeline.front().front, timeline.front().rear, duration, std::move(jolts),
                             joins);
    // No single row stands for a trip, so no row is marked while it plays.
    if (controls::CSkinListCtrl *list = List())
        list->SetMarkedRow(-1);
    m_player->Play();
    // Called directly so that the title and the clock are set for the recording in which the trip
    // begins.
    OnRecordingChanged(m_player->CurrentRecording());
}

void CVANTO900Dlg::OnRecordingChanged(int index)
{
    // Outside a trip m_tripFronts is empty, so each index fails this test and a single recording
    // keeps the title and clock that its own open gave it.
    if (index < 0 || index >= m_tripFronts.size() || !m_player)
        return;
    ShowTitle(QFileInfo(m_tripFronts.at(index)).fileName());
    // The clock runs from this recording's own name, set right by its own
    // fixes: the timeline leaves out the pauses between recordings.
    const std::int64_t start = m_player->RecordingStartMs(index);
    const std::int64_t end = index + 1 < m_player->RecordingCount() ? m_player->RecordingStartMs(index + 1)
                                                                    : m_player->GetDurationMs();
    drivingdata::CGpsArray own;
    // The range includes its start but not its end, so a fix exactly on a join counts for the
    // later recording only: with starts at 0 and 60000, tag 60000 belongs to the second.
    for (const drivingdata::CGps &f : std::as_const(m_fixes))
        if (f.tag >= start && f.tag < end)
            own.append(f);
    CRecordName pattern = m_namePattern;
    pattern.SetPath(m_tripFronts.at(index));
    const QDateTime clock = RecorderClock(pattern);
    // The views add the trip position to this clock, so the recording's start is taken off first.
    // A recording named for 10:05:00 that starts at 60000 ms gets a base of 10:04:00, and 60000 ms
    // later that reads 10:05:00 again. The position is raised to `start` in case the player still
    // reports a moment before the join.
    m_views->ShowClock(clock.isValid() ? clock.addMSecs(-start) : clock, own,
                       std::max(start, std::int64_t(m_player->GetPositionMs())));
}

void CVANTO900Dlg::OnListFile()
{
    ShowCheckedView(true);
}

void CVANTO900Dlg::OnListMap()
{
    ShowCheckedView(false);
}

void CVANTO900Dlg::OnMapZoom()
{
    // The key router gets the map window as its companion only if the window really opened. The
    // side page returns to the list in either case.
    if (m_mapWindow->Show())
        m_keys->SetCompanion(m_mapWindow->Window());
    ShowCheckedView(true);
}

void CVANTO900Dlg::OnMapWindowClosed()
{
    // The counterpart of OnMapZoom: once the separate window has closed, the side page is switched
    // the other way.
    ShowCheckedView(false);
}

void CVANTO900Dlg::OnMinimize()
{
    showMinimized();
}

void CVANTO900Dlg::OnClose()
{
    // A second close request that arrives while the first is being carried out ends here.
    if (m_closing)
        return;
    m_recordings.EndRunThrough();
    if (m_player) {
        // Stopped while m_closing is still false, so OnStopped can put the buttons and views back.
        // The run-through has ended already, so no further row opens.
        m_player->Stop();
        m_player->hide();
    }
    if (controls::CSkinListCtrl *list = List())
        list->SetMarkedRow(-1);
    m_closing = true;
    m_keys->Stop();
    if (m_placement)
        m_placement->Keep();
    m_mapWindow->Destroy();
    // Comes last: it emits `finished`, which CVANTO900App::RunWindow has connected to the end of
    // the event loop.
    done(kIdOk);
}

void CVANTO900Dlg::reject()
{
    // Closing the window from the window system is the "close" button.
    if (m_outcome == StartupOutcome::Running)
        OnClose();
    else
        CSkinDialog::reject();
}

// --- Sliders ---

void CVANTO900Dlg::UpdateSlider(const QString &name)
{
    // repaint draws at once, where update would wait for the event loop, so the thumb keeps up
    // with a drag.
    if (controls::CBitmapSlider *slider = m_views->Slider(name))
        slider->repaint();
}

void CVANTO900Dlg::OnVolumeSlider(std::intptr_t position)
{
    // Clamped before the cast to an unsigned type: -3 becomes 0 and not a huge number.
    m_stored.volume = quint32(Bounded(position, 0, 100));
    if (m_player)
        m_player->SetVolume(int(m_stored.volume));
    UpdateSlider(QStringLiteral("vol_slider"));
    m_views->SetLabelText(QStringLiteral("volume"), VolumeText(int(m_stored.volume)));
}

void CVANTO900Dlg::OnBrightSlider(std::intptr_t position)
{
    m_stored.brightness = Bounded(position, 0, 510) - 255;
    // With nothing open the value is only stored; m_pictureApplied then differs from it, and
    // OpenPrepared applies it to the next recording.
    if (HasOpenRecording()) {
        m_player->SetPictureValue(m_stored.brightness);
        m_pictureApplied = m_stored.brightness;
    }
    UpdateSlider(QStringLiteral("brt_slider"));
    m_views->SetLabelText(QStringLiteral("bright"), BrightnessText(m_stored.brightness));
}

void CVANTO900Dlg::OnSpeedSlider(std::intptr_t position)
{
    // The choice holds the rate and the thumb position that belongs to it. m_rate is kept even
    // when nothing is open, and OpenPair passes it on later.
    const RateChoice choice = RateForSliderPosition(Bounded(position, kRateSliderMin, kRateSliderMax));
    m_rate = choice.rate;
    controls::CBitmapSlider *slider = m_views->Slider(QStringLiteral("spd_slider"));
    // The thumb is moved only if it is not already on the chosen rate's position, so it settles on
    // a step and not between two.
    if (slider && slider->GetValue() != choice.thumb)
        slider->SetValue(choice.thumb);
    if (HasOpenRecording()) {
        m_player->SetRate(PlayerRate(m_rate));
        m_views->ApplyRate(m_rate);
    }
    UpdateSlider(QStringLiteral("spd_slider"));
    m_views->SetLabelText(QStringLiteral("speed"), RateText(m_rate));
}

void CVANTO900Dlg::OnPlaySlider(std::intptr_t position)
{
    // While the thumb is dragged both pictures follow it, seeking together;
    // letting it go puts them on the exact moment, held together.
    const controls::CBitmapSlider *slider = m_views->Slider(QStringLiteral("play_slider"));
    SeekTo(Bounded(position, 0, std::numeric_limits<std::int32_t>::max()), slider && slider->IsDragging());
}

// --- Dropped folders and recordings ---

void CVANTO900Dlg::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so whatever is ignored here does
    // not reach dropEvent.
    if (!DroppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVANTO900Dlg::dropEvent(QDropEvent *event)
{
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    const QFileInfo info(path);
    // After the drop has ended: opening may show a message box.
    QMetaObject::invokeMethod(
        this,
        [this, info] {
            // `info` was captured by value because the event and its data are gone when this runs.
            // For a file, its own folder is listed and the file is looked for in that listing.
            if (info.isDir())
                ListFolderAndPlay(info.absoluteFilePath());
            else
                ListFolderAndPlay(info.absolutePath(), info.absoluteFilePath());
        },
        Qt::QueuedConnection);
}

QString CVANTO900Dlg::DroppedPath(const QMimeData *data)
{
    // Exactly one local file or folder is accepted. Several at once, or a web address, give an
    // empty path, which both drop handlers treat as nothing to take.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QFileInfo info(data->urls().front().toLocalFile());
    if (info.isDir() || (info.isFile() && info.isReadable()))
        return info.absoluteFilePath();
    return {};
}

// --- Keys ---

void CVANTO900Dlg::keyPressEvent(QKeyEvent *event)
{
    // A key the router does not use goes on to the base dialog.
    if (!m_keys->HandleKeyPress(event))
        CSkinDialog::keyPressEvent(event);
}

void CVANTO900Dlg::MoveSlider(const QString &name, int position)
{
    controls::CBitmapSlider *slider = m_views->Slider(name);
    if (!slider)
        return;
    // The handlers below receive the value read back from the slider, not `position`, so they work
    // with what the slider really took.
    slider->SetValue(position);
    // As the user's drag would: through the slider's own handler.
    if (name == u"vol_slider")
        OnVolumeSlider(slider->GetValue());
    else if (name == u"spd_slider")
        OnSpeedSlider(slider->GetValue());
    else if (name == u"brt_slider")
        OnBrightSlider(slider->GetValue());
}

void CVANTO900Dlg::ToggleMute()
{
    // Mute has no flag of its own; it is simply volume 0. From 40 the first call stores 40 and
    // sets 0, and the second restores 40. If the volume is 0 and nothing was stored, it goes to
    // 100.
    if (m_stored.volume > 0) {
        m_volumeBeforeMute = m_stored.volume;
        MoveSlider(QStringLiteral("vol_slider"), 0);
    } else {
        MoveSlider(QStringLiteral("vol_slider"), int(m_volumeBeforeMute > 0 ? m_volumeBeforeMute : 100));
    }
}

void CVANTO900Dlg::ShowKeyList()
{
    QString rows;
    for (const QString &line : KeyListLines()) {
        // A line holds the keys, a tab and the description, and section with only a start takes
        // everything after the first tab. Both parts are escaped because the box shows rich text,
        // where a less-than sign would begin a tag.
        const QString keys = line.section(u'\t', 0, 0);
        const QString what = line.section(u'\t', 1);
        rows += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;&nbsp;</td><td>%2</td></tr>")
                    .arg(keys.toHtmlEscaped(), what.toHtmlEscaped());
    }
    const CSkinText *caption = Skin().GetText(QStringLiteral("keys_title"));
    MessageBox(QStringLiteral("<table>%1</table>").arg(rows),
               caption ? caption->text : QStringLiteral("Keys"), kMbOk | kMbIconInformation | kMbRichText);
}

bool CVANTO900Dlg::RunKeyCommand(KeyCommand command)
{
    // True means that the key is used up, even if there was nothing to act on; false lets it go on
    // to others. While the window closes, no command runs.
    if (m_closing)
        return false;
    switch (command) {
    case KeyCommand::PlayPause:
        if (m_player && m_player->GetState() == playback::CQorPlayer::kStatePlaying)
            OnPause();
        else
            OnPlay();
        return true;
    case KeyCommand::Back1:
        if (m_player)
            m_player->StepBack(1);
        return true;
    case KeyCommand::Forward1:
        if (m_player)
            m_player->StepForward(1);
        return true;
    case KeyCommand::Back10:
        OnRew10();
        return true;
    case KeyCommand::Forward10:
        OnForw10();
        return true;
    case KeyCommand::Previous:
        OnPrevFile();
        return true;
    case KeyCommand::Next:
        OnNextFile();
        return true;
    case KeyCommand::NextJolt:
    case KeyCommand::PreviousJolt: {
        if (!m_export || !HasOpenRecording())
            return true;
        const std::int64_t at = m_player->GetPositionMs();
        const std::int64_t jolt =
            command == KeyCommand::NextJolt ? m_export->NextJolt(at) : m_export->PreviousJolt(at);
        // A negative result means that there is no further jolt in that direction, and the
        // position stays where it is.
        if (jolt >= 0)
            SeekTo(std::int32_t(jolt), false);
        return true;
    }
    case KeyCommand::Export:
        OnExport();
        return true;
    case KeyCommand::FrameForward:
    case KeyCommand::FrameBack:
        if (m_player)
            m_player->StepFrame(command == KeyCommand::FrameForward ? 1 : -1);
        return true;
    case KeyCommand::VolumeUp:
    case KeyCommand::VolumeDown:
        // Steps from the stored volume and stops at the ends: 98 and one step up give 100, not
        // 103.
        MoveSlider(
            QStringLiteral("vol_slider"),
            Bounded(int(m_stored.volume) + (command == KeyCommand::VolumeUp ? kVolumeStep : -kVolumeStep), 0,
                    100));
        return true;
    case KeyCommand::Mute:
        ToggleMute();
        return true;
    case KeyCommand::RateDown:
    case KeyCommand::RateUp:
        // Asks for the slider position of the neighbouring rate and moves the thumb there;
        // OnSpeedSlider then sets m_rate, so keys and mouse take the same path.
        MoveSlider(QStringLiteral("spd_slider"),
                   SliderPositionForRate(m_rate + (command == KeyCommand::RateUp ? 1 : -1)));
        return true;
    case KeyCommand::RateNormal:
        MoveSlider(QStringLiteral("spd_slider"), kRateSliderNormal);
        return true;
    case KeyCommand::KeyList:
        ShowKeyList();
        return true;
    case KeyCommand::OpenFolder:
        OnOpen();
        return true;
    case KeyCommand::FullScreen:
        if (m_placement)
            m_placement->ToggleFullScreen();
        return true;
    case KeyCommand::LeaveFullScreen:
        // Here the answer depends on the outcome: if there was no full screen to leave, the key
        // stays free for other uses.
        return m_placement && m_placement->LeaveFullScreen();
    case KeyCommand::ZoomReset:
        if (m_player)
            for (int i = 0; i < m_player->GetViewCount(); ++i)
                if (playback::CQorViewer *view = m_player->View(i))
                    view->ResetZoom();
        return true;
    case KeyCommand::None:
        return false;
    }
    // Reached only by a value that matches no case. The switch has no default, so a compiler can
    // warn when a new command is not handled.
    return false;
}

// --- Lookups ---

controls::CSkinListCtrl *CVANTO900Dlg::List() const
{
    // Looked up anew on each call, and null when the skin has no such list, so callers must test
    // the result.
    return GetControlAs<controls::CSkinListCtrl>(kKindListCtrl, QStringLiteral("file_list"));
}

qint32 CVANTO900Dlg::ShownSecond() const
{
    // m_views exists only after BuildWindow, so an earlier question gets 0.
    return m_views ? m_views->ShownSecond() : 0;
}

int CVANTO900Dlg::PositionLabelWrites() const
{
    return m_views ? m_views->PositionLabelWrites() : 0;
}

drivingdata::CMapDlg *CVANTO900Dlg::MapWindow() const
{
    // Null before the build, after the destructor has let the holder go, and whenever the holder
    // has no window.
    return m_mapWindow ? m_mapWindow->Window() : nullptr;
}

bool CVANTO900Dlg::IsMapWindowShown() const
{
    return m_mapWindow && m_mapWindow->IsShown();
}

void CVANTO900Dlg::ShowCutShort(int row, const QString &copy)
{
    controls::CSkinListCtrl *list = List();
    // AddRowFor may have marked the row already from its quick look at the file, so the mark is
    // added only if it is not there yet. This also catches a cut that shows up only on opening.
    const QString kind = list ? list->GetItemText(row, kKindColumn) : QString();
    if (list && !kind.endsWith(kCutShortMark))
        list->SetItemText(row, kKindColumn, kind + u' ' + kCutShortMark);
    // The row is marked in any case, but the note appears only if this recording has not had one
    // before.
    if (!m_recordings.FirstNoticeOf(m_recordings.Current()))
        return;
    const CSkinText *text = Skin().GetText(QStringLiteral("cut_short_msg"));
    QString message = text ? text->text : QString::fromLatin1(kCutShortText);
    // The name is the original recording's, while the folder is that of the rebuilt copy.
    message.replace(u"{name}"_qs, QFileInfo(m_recordings.Current()).fileName());
    message.replace(u"{folder}"_qs, QFileInfo(copy).absolutePath());
    const CSkinText *caption = Skin().GetText(QStringLiteral("app_title"));
    // A note, not a question: the recording plays on while it is open.
    ShowMessageNote(this, message, caption ? caption->text : QString(), kMbOk | kMbIconInformation);
}

int CVANTO900Dlg::NamedMessageBox(const QString &textName, const QString &captionName, const QString &name,
                                  unsigned flags)
{
    // Without the text in the skin no box is shown and -1 comes back. OnDeleteFile goes on only
    // after kIdOk, so in that case nothing is deleted.
    const CSkinText *text = Skin().GetText(textName);
    if (!text)
        return -1;
    const CSkinText *caption = Skin().GetText(captionName);
    QString message = text->text;
    // The skin says where the name goes; a text without the place gets it
    // on a line of its own.
    if (message.contains(u"{name}"))
        message.replace(u"{name}"_qs, name);
    else
        message = name + u"\n\n"_qs + message;
    return MessageBox(message, caption ? caption->text : QString(), flags);
}

int CVANTO900Dlg::MessageBox(const QString &text, const QString &caption, unsigned flags,
                             const QString &details)
{
    return ShowMessageBox(this, text, caption, flags, details);
}

} // namespace app
