#include "app/ui/CVANTO900Dlg.h"

#include "app/CatalogueRows.h"
#include "app/KeyCommands.h"
#include "app/PasswordGate.h"
#include "app/PlaybackRate.h"
#include "app/ReadTextFile.h"
#include "app/RecordingDeletion.h"
#include "app/StartupMessages.h"
#include "app/TimeText.h"
#include "app/ui/SkinPasswordPrompts.h"
#include "controls/CBitmapSlider.h"
#include "controls/CImgButton.h"
#include "controls/CSkinHeaderCtrl.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CXInfoTip.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/map/SimpleBrowser.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "lock/dialogs/CAboutDlg.h"
#include "platform/InstallPaths.h"
#include "platform/MessageEvent.h"
#include "playback/player/CQorPlayer.h"
#include "recordings/FolderScan.h"
#include "recordings/NamePatternTexts.h"
#include "recordings/RecordingRows.h"
#include "recordings/dialogs/COpenDlg.h"
#include "recordings/repair/widgets/PrepareForPlayback.h"
#include "reports/commands/CReportCommands.h"
#include "sdcard/CVarokConfig.h"
#include "sdcard/dialogs/CSetupDlg.h"
#include "sdcard/dialogs/FormatCommand.h"
#include "skin/CSkinPackStore.h"
#include "skin/widgets/CControlArray.h"
#include "skin/widgets/CSkinText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace app
{

using namespace skin;

namespace
{

const QColor kListBackground(72, 72, 72);
const QColor kListHighlight(182, 203, 234);
const QColor kEventLetter(255, 255, 0);
const QColor kParkingLetter(0, 255, 0);

// The skin names, in the order of their settings.
const char *const kSkinSettings[8] = {"\\Xml\\Viewer", "\\Xml\\Open", "\\Xml\\About",  "\\Xml\\Setup",
                                      "\\Xml\\Map",    "\\Xml\\Auth", "\\Xml\\Change", "\\Xml\\Set"};
enum SkinName {
    kViewerSkin = 0,
    kOpenSkin,
    kAboutSkin,
    kSetupSkin,
    kMapSkin,
    kAuthSkin,
    kChangeSkin,
    kSetSkin
};

std::int32_t ClampToInt32(std::int64_t value)
{
    return std::int32_t(qBound(std::int64_t(std::numeric_limits<std::int32_t>::min()), value,
                               std::int64_t(std::numeric_limits<std::int32_t>::max())));
}

// A slider position as an int within [low, high].
int Bounded(std::intptr_t position, int low, int high)
{
    return int(std::clamp<std::intptr_t>(position, low, high));
}

// Widgets that take typed text: the keyboard's commands leave them alone.
bool TakesText(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(widget);
    return combo && combo->isEditable();
}

// Keys a list moves its current row with.
bool IsListNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool IsEscapeOrEnter(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CVANTO900Dlg::CVANTO900Dlg(MainWindowOptions options, QWidget *parent)
    : CSkinDialog(parent), m_options(std::move(options)), m_settings(std::make_unique<CAppRegistry>()),
      m_icon(QStringLiteral(":/dashplay/dashplay.svg"))
{
    setObjectName(QStringLiteral("CVANTO900Dlg"));
}

CVANTO900Dlg::~CVANTO900Dlg()
{
    m_closing = true;
    qApp->removeEventFilter(this);
    if (m_player && HasOpenRecording())
        m_player->Stop();
    delete m_mapDlg.data();
    m_config.reset();
    // The parser is a member; the settings go next and write every value
    // back while the variables they point to still live.
    m_settings.reset();
}

// --- Start-up ---

bool CVANTO900Dlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (!BindSettings()) {
        MessageBox(QString::fromLatin1(kDescriptionMissingText), QString::fromLatin1(kErrorCaption),
                   kMbOk | kMbIconError);
        m_outcome = StartupOutcome::DescriptionMissing;
        return false;
    }
    const QString pack = m_options.skinPackPath.isEmpty() ? platform::FindBesideExecutable(m_skinPackName)
                                                          : m_options.skinPackPath;
    // A pack that does not load shows up as a skin that is not found.
    LoadSkinPack(pack);
    if (!LoadViewerSkin()) {
        MessageBox(QString::fromLatin1(kSkinMissingText), QString::fromLatin1(kErrorCaption),
                   kMbOk | kMbIconError);
        m_outcome = StartupOutcome::SkinMissing;
        return false;
    }
    WhitenStaticTexts();
    m_title = windowTitle();
    if (controls::CXInfoTip *tip = Skin().ToolTip())
        tip->SetPointMode(false);
    setWindowIcon(m_icon);
    if (m_options.checkPassword && !CheckPassword()) {
        m_outcome = StartupOutcome::Cancelled;
        return false;
    }
    m_config = std::make_unique<CVarokConfig>();
    ReadNamePatternTexts();
    WireControls();
    SetUpList();
    SetUpSliders();
    ApplySpeedUnit();
    SetUpGraph();
    HookUpPlayer();
    ShowPositionLabel(0, true);
    ShowDurationLabel(0);
    ScheduleMapWindow();
    if (auto *list = GetControlAs<controls::CImgButton>(kKindImgCheckBox, QStringLiteral("list_file")))
        list->SetCheck(true);
    qApp->installEventFilter(this);
    m_outcome = StartupOutcome::Running;
    if (!m_options.startFolder.isEmpty()) {
        // After the window is up, as the folder dialog's result would come.
        QMetaObject::invokeMethod(
            this, [this] { ListFolderAndPlay(m_options.startFolder); }, Qt::QueuedConnection);
    }
    return true;
}

bool CVANTO900Dlg::BindSettings()
{
    const QString path =
        m_options.descriptionPath.isEmpty()
            ? platform::FindBesideExecutable(DescriptionFileName(QCoreApplication::applicationFilePath()))
            : m_options.descriptionPath;
    QString description;
    if (ReadTextFile(path, description) == 0)
        return false;
    m_settings->LoadDescription(description);
    m_settings->BindValue(QStringLiteral("\\Model"), &m_model);
    m_settings->BindValue(QStringLiteral("\\Skin"), &m_skinPackName);
    m_settings->BindValue(QStringLiteral("\\Version"), &m_version);
    m_settings->BindValue(QStringLiteral("\\LastOpen"), &m_lastFolder);
    m_settings->BindValue(QStringLiteral("\\UsePulse"), &m_usePulse);
    m_settings->BindValue(QStringLiteral("\\Signature"), &m_signature);
    for (int i = 0; i < 8; ++i)
        m_settings->BindValue(QString::fromLatin1(kSkinSettings[i]), &m_skinNames[i]);
    m_settings->BindValue(QStringLiteral("\\Config\\Volume"), &m_volume);
    m_settings->BindValue(QStringLiteral("\\Config\\Brightness"), &m_brightness);
    m_settings->BindValue(QStringLiteral("\\Config\\SpeedUnit"), &m_speedUnit);
    m_volume = qMin(m_volume, 100u);
    return true;
}

bool CVANTO900Dlg::LoadViewerSkin()
{
    return !m_skinNames[kViewerSkin].isEmpty() && LoadSkin(m_skinNames[kViewerSkin], true);
}

void CVANTO900Dlg::WhitenStaticTexts()
{
    const CControlArray &statics = Skin().Model().Controls(ControlContainer::Static);
    for (const QString &name : statics.Names()) {
        QWidget *label = statics.Find(name);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Text, Qt::white);
        label->setPalette(palette);
    }
}

bool CVANTO900Dlg::CheckPassword()
{
    if (m_prompts)
        return RunPasswordGate(m_signature, *m_prompts) == PasswordGateResult::Unlocked;
    SkinPasswordPrompts prompts(*this, m_skinNames[kAuthSkin], m_skinNames[kChangeSkin],
                                m_skinNames[kSetSkin]);
    return RunPasswordGate(m_signature, prompts) == PasswordGateResult::Unlocked;
}

void CVANTO900Dlg::SetPasswordPrompts(std::unique_ptr<PasswordPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

void CVANTO900Dlg::ReadNamePatternTexts()
{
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
    const struct {
        const char *name;
        void (CVANTO900Dlg::*handler)();
    } buttons[] = {
        {"close", &CVANTO900Dlg::OnClose},         {"minimize", &CVANTO900Dlg::OnMinimize},
        {"setting", &CVANTO900Dlg::OnSetting},     {"about", &CVANTO900Dlg::OnAbout},
        {"et_format", &CVANTO900Dlg::OnFormat},    {"stop", &CVANTO900Dlg::OnStop},
        {"prev_file", &CVANTO900Dlg::OnPrevFile},  {"rew_10", &CVANTO900Dlg::OnRew10},
        {"rew_step", &CVANTO900Dlg::OnRewStep},    {"play", &CVANTO900Dlg::OnPlay},
        {"pause", &CVANTO900Dlg::OnPause},         {"forw_step", &CVANTO900Dlg::OnForwStep},
        {"forw_10", &CVANTO900Dlg::OnForw10},      {"next_file", &CVANTO900Dlg::OnNextFile},
        {"open", &CVANTO900Dlg::OnOpen},           {"ch_change", &CVANTO900Dlg::OnChannelChange},
        {"photo", &CVANTO900Dlg::OnPhoto},         {"report", &CVANTO900Dlg::OnReport},
        {"del_file", &CVANTO900Dlg::OnDeleteFile}, {"map_zoom", &CVANTO900Dlg::OnMapZoom},
    };
    for (const auto &b : buttons)
        BindEvent(QString::fromLatin1(b.name), kKindImgButton, kEventClick, MakeDelegate(this, b.handler));
    BindEvent(QStringLiteral("list_file"), kKindImgCheckBox, kEventClick,
              MakeDelegate(this, &CVANTO900Dlg::OnListFile));
    BindEvent(QStringLiteral("list_map"), kKindImgCheckBox, kEventClick,
              MakeDelegate(this, &CVANTO900Dlg::OnListMap));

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
    list->SetSingleSelection(true);
    list->Header()->SetTextColor(Qt::white);
    list->SetBackgroundColor(kListBackground);
    list->SetHighlightColor(kListHighlight);
    list->SetSelectedTextColor(Qt::black);
    list->SetTextColor(Qt::white);
}

void CVANTO900Dlg::SetUpSliders()
{
    if (controls::CBitmapSlider *volume = Slider(QStringLiteral("vol_slider"))) {
        volume->SetValueRange(0, 100);
        volume->SetValue(int(m_volume));
    }
    SetLabelText(QStringLiteral("volume"), VolumeText(int(m_volume)));
    // Every run starts at neutral brightness; the stored value is replaced.
    m_brightness = 0;
    if (controls::CBitmapSlider *bright = Slider(QStringLiteral("brt_slider"))) {
        bright->SetValueRange(0, 510);
        bright->SetValue(255);
    }
    SetLabelText(QStringLiteral("bright"), BrightnessText(m_brightness));
    if (controls::CBitmapSlider *speed = Slider(QStringLiteral("spd_slider"))) {
        speed->SetValueRange(kRateSliderMin, kRateSliderMax);
        speed->SetValue(kRateSliderNormal);
    }
    SetLabelText(QStringLiteral("speed"), RateText(m_rate));
    if (controls::CBitmapSlider *position = Slider(QStringLiteral("play_slider")))
        position->SetValueRange(0, 0);
}

void CVANTO900Dlg::ApplySpeedUnit()
{
    drivingdata::CSpeedCtrl *gauge = Gauge();
    if (!gauge)
        return;
    gauge->SetUnitIndex(std::int32_t(m_speedUnit));
    gauge->SetFactor(m_speedUnit != 0 ? drivingdata::CSpeedCtrl::kMilesPerKilometre : 1.0f);
    gauge->update();
}

void CVANTO900Dlg::SetUpGraph()
{
    drivingdata::CGSensorGraph *graph = Graph();
    if (!graph)
        return;
    // No label box; time labels along the top of the plot.
    graph->SetStyle((graph->GetStyle() & ~std::uint32_t(0x40004)) | 0x10000);
    graph->Layout();
    graph->SetColour(drivingdata::CGSensorGraph::kColourX, QColor(0, 255, 0));
    graph->SetColour(drivingdata::CGSensorGraph::kColourY, QColor(255, 0, 0));
    graph->SetColour(drivingdata::CGSensorGraph::kColourZ, QColor(0, 255, 255));
}

void CVANTO900Dlg::HookUpPlayer()
{
    m_player = GetControlAs<playback::CQorPlayer>(kKindQorPlayer, QStringLiteral("qorplayer"));
    if (!m_player)
        return;
    m_player->lower();
    m_parser.SetPulseSwitch(m_usePulse != 0 ? 1 : 0);
    const int probe = m_player->Initialize(&m_parser, Graph(), Map(), Gauge());
    const QString missing = ComponentErrorTextName(probe);
    if (!missing.isEmpty())
        SkinMessageBox(missing, QStringLiteral("err_title"), kMbOk | kMbIconError);
    m_player->SetVolume(int(m_volume));
    m_player->SetApplyPictureAtOpen(true);
    m_channelCount = m_player->GetViewCount();
}

void CVANTO900Dlg::ScheduleMapWindow()
{
    // The hidden map window's page would load beside the main window's and
    // hold up the start: it is made once the main window's map page is in,
    // or a moment after the start when that page does not come (offline).
    if (drivingdata::CMapCtrl *map = Map(); map && map->Browser())
        connect(map->Browser(), &drivingdata::SimpleBrowser::DocumentComplete, this,
                &CVANTO900Dlg::CreateMapWindow, Qt::SingleShotConnection);
    QTimer::singleShot(kMapWindowDelayMs, this, &CVANTO900Dlg::CreateMapWindow);
}

void CVANTO900Dlg::CreateMapWindow()
{
    if (m_mapWindowMade || m_closing)
        return;
    m_mapWindowMade = true;
    auto map = std::make_unique<drivingdata::CMapDlg>(m_skinNames[kMapSkin]);
    // Without its skin the main window goes on without a map window.
    if (!map->Create())
        return;
    connect(map.get(), &drivingdata::CMapDlg::Closed, this, &CVANTO900Dlg::OnMapWindowClosed);
    map->hide();
    m_mapDlg = map.release();
    m_mapShown = 0;
    // The route of a recording opened before.
    drivingdata::CMapCtrl *own = Map();
    if (drivingdata::CMapCtrl *big = MapWindowMap(); own && big && !own->Samples().isEmpty()) {
        big->CopyPoints(*own);
        big->DrawTrack();
    }
}

// --- Messages of the player control and the seek request ---

bool CVANTO900Dlg::event(QEvent *event)
{
    const int type = int(event->type());
    if (type >= playback::CQorPlayer::kMsgStopped && type <= kMsgSeekRequest) {
        if (m_closing)
            return true;
        const auto *message = static_cast<platform::MessageEvent *>(event);
        switch (type) {
        case playback::CQorPlayer::kMsgStopped:
            OnStopped();
            break;
        case playback::CQorPlayer::kMsgPlaying:
            OnPlaying();
            break;
        case playback::CQorPlayer::kMsgPaused:
            OnPaused();
            break;
        case playback::CQorPlayer::kMsgPosition:
            OnPosition(std::int32_t(message->Second()));
            break;
        case kMsgSeekRequest:
            OnSeekRequest(std::int32_t(message->Second()));
            break;
        }
        return true;
    }
    return CSkinDialog::event(event);
}

void CVANTO900Dlg::OnStopped()
{
    if (m_player)
        m_player->Repaint();
    ShowControl(QStringLiteral("pause"), kKindImgButton, false);
    ShowControl(QStringLiteral("play"), kKindImgButton, true);
    if (m_autoAdvance == 1 && !m_opening) {
        // The player's timer tick that found the end is still running: the
        // next row opens from the event loop, not inside it.
        if (!m_advancePosted) {
            m_advancePosted = true;
            QMetaObject::invokeMethod(this, &CVANTO900Dlg::NextAtEnd, Qt::QueuedConnection);
        }
        return;
    }
    ResetViews();
}

void CVANTO900Dlg::NextAtEnd()
{
    m_advancePosted = false;
    // A command since the stop (stop, another row, close) has decided.
    if (m_closing || m_autoAdvance != 1 || !m_player || HasOpenRecording())
        return;
    controls::CSkinListCtrl *list = List();
    const int next = list ? NextRowAtEnd(list->GetMarkedRow(), list->GetItemCount()) : -1;
    if (next < 0) {
        OnStop();
        return;
    }
    OpenRow(next);
}

void CVANTO900Dlg::OnPlaying()
{
    m_autoAdvance = 1;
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

void CVANTO900Dlg::OnPosition(std::int32_t ms)
{
    drivingdata::CGSensorGraph *graph = Graph();
    drivingdata::CMapCtrl *map = Map();
    drivingdata::CSpeedCtrl *gauge = Gauge();
    controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider"));
    if (map && !map->Samples().isEmpty()) {
        if (m_mapShown == 1)
            if (drivingdata::CMapCtrl *big = MapWindowMap())
                big->ShowPosition(ms);
        map->ShowPosition(ms);
    }
    if (graph && graph->GetCount() > 0)
        graph->SetPosition(std::uint32_t(ms));
    if (slider) {
        slider->SetValue(ms);
        slider->repaint();
    }
    if (gauge && gauge->GetCount() > 0)
        gauge->ShowSpeedAt(ms);
    ShowPositionLabel(ms, false);
}

void CVANTO900Dlg::OnSeekRequest(std::int32_t ms)
{
    if (!m_player)
        return;
    m_player->SeekMs(ms, true);
    OnPosition(ms);
}

void CVANTO900Dlg::PostSeekRequest(std::int32_t ms)
{
    QCoreApplication::postEvent(this, new platform::MessageEvent(kMsgSeekRequest, 0, ms));
}

// --- Views and recordings ---

void CVANTO900Dlg::ResetViews()
{
    if (drivingdata::CGSensorGraph *graph = Graph()) {
        graph->ClearSamples();
        graph->update();
    }
    if (drivingdata::CMapCtrl *map = Map())
        map->ResetTrack();
    if (drivingdata::CMapCtrl *big = MapWindowMap())
        big->ResetTrack();
    if (drivingdata::CSpeedCtrl *gauge = Gauge()) {
        gauge->ClearReadings();
        gauge->Blank();
        gauge->update();
    }
    if (controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider")))
        slider->SetValueRange(0, 0, true);
    if (m_shownSecond.Reset())
        ShowPositionLabel(0, true);
    SetLabelText(QStringLiteral("d_time"), TimeText(0));
    m_fixes.clear();
}

bool CVANTO900Dlg::HasOpenRecording() const
{
    if (!m_player)
        return false;
    const int state = m_player->GetState();
    return state == playback::CQorPlayer::kStatePlaying || state == playback::CQorPlayer::kStatePaused;
}

bool CVANTO900Dlg::OpenRow(int row)
{
    // A stop inside the open (of the recording that played, or of one that
    // lasts 0 ms) must not start the run-through of the list.
    const bool wasOpening = m_opening;
    m_opening = true;
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_opening, wasOpening};

    if (HasOpenRecording())
        m_player->Stop();
    controls::CSkinListCtrl *list = List();
    if (!list || !m_player)
        return false;
    if (row < 0 || row >= list->GetItemCount())
        return false;
    const int entry = list->GetRowValue(row);
    if (entry < 0 || entry >= m_catalogue.size())
        return false;
    m_currentFile = m_catalogue.at(entry);
    m_namePattern.SetPath(m_currentFile);
    ResetViews();
    // A recording that power loss cut short plays from a rebuilt copy.
    const recordings::PlaybackFiles files =
        recordings::PrepareForPlayback(m_currentFile, m_namePattern.GetRearPath(), m_namePattern, this);
    if (files.outcome != recordings::PlaybackFiles::Play) {
        m_autoAdvance = 0;
        ShowNothingPlaying();
        if (files.outcome == recordings::PlaybackFiles::Failed)
            MessageBox(files.message, QString::fromLatin1(kInvalidVideoCaption), kMbOk | kMbIconError);
        return false;
    }
    if (OpenPair(files.front, files.rear)) {
        m_player->Play();
        if (m_pictureApplied != m_brightness) {
            m_player->SetPictureValue(m_brightness);
            m_pictureApplied = m_brightness;
        }
        list->SetMarkedRow(row);
        ShowTitle(m_namePattern.GetFileName());
        if (!files.note.isEmpty()) {
            const CSkinText *caption = Skin().GetText(QStringLiteral("app_title"));
            MessageBox(files.note, caption ? caption->text : QString(), kMbOk | kMbIconInformation);
        }
        return true;
    }
    // Whatever asked for it, nothing plays now, and the list does not play
    // on: one message, and the run-through of the list ends here.
    m_autoAdvance = 0;
    ShowNothingPlaying();
    MessageBox(QString::fromLatin1(kInvalidVideoText), QString::fromLatin1(kInvalidVideoCaption),
               kMbOk | kMbIconError);
    return false;
}

bool CVANTO900Dlg::OpenPair(const QString &front, const QString &rear)
{
    const std::int64_t duration = m_player->OpenPair(front, rear, &m_fixes);
    if (duration <= 0)
        return false;
    ShowDurationLabel(duration);
    if (controls::CBitmapSlider *slider = Slider(QStringLiteral("play_slider")))
        slider->SetValueRange(0, ClampToInt32(duration), false);
    m_player->SetRate(PlayerRate(m_rate));
    // The gauge keeps each reading for as many ticks as a second lasts.
    if (drivingdata::CSpeedCtrl *gauge = Gauge())
        gauge->SetHoldLimit(HoldLimitForRate(m_rate));
    if (drivingdata::CGSensorGraph *graph = Graph()) {
        graph->SetRange(kGraphRange);
        graph->SetDuration(ClampToInt32(duration));
        graph->update();
    }
    drivingdata::CMapCtrl *map = Map();
    drivingdata::CMapCtrl *big = MapWindowMap();
    if (map && big) {
        big->CopyPoints(*map);
        big->DrawTrack();
    }
    return true;
}

void CVANTO900Dlg::ShowChannelViews()
{
    if (!m_player || m_channelCount <= 1)
        return;
    m_player->ShowView(1, m_player->GetStreamCount() > 1);
    if (!m_player->IsViewVisible(1)) {
        QRect rect;
        if (m_player->GetViewRect(1, rect)) {
            // The player's rectangle, where this window's background shows again.
            const QRect here(m_player->mapTo(this, rect.topLeft()), rect.size());
            repaint(here);
        }
    }
}

void CVANTO900Dlg::ShowNothingPlaying()
{
    if (m_player)
        m_player->hide();
    if (controls::CSkinListCtrl *list = List())
        list->SetMarkedRow(-1);
    ShowTitle(QString());
}

void CVANTO900Dlg::ShowTitle(const QString &recording)
{
    setWindowTitle(recording.isEmpty() ? m_title : m_title + QStringLiteral(" \u2013 ") + recording);
}

void CVANTO900Dlg::FillList()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    list->DeleteAllRows();
    m_catalogue.Sort();
    for (int i = 0; i < m_catalogue.size();) {
        if (AddRowFor(i))
            ++i;
        else
            m_catalogue.removeAt(i);
    }
    if (list->GetItemCount() > 0) {
        list->SetRowSelected(0, true);
        list->SetFocusRow(0);
    }
}

bool CVANTO900Dlg::AddRowFor(int entry)
{
    controls::CSkinListCtrl *list = List();
    const RecordingRow texts = RowTexts(m_catalogue.at(entry), m_namePattern);
    const int row = list->AddRow({QString(), texts.typeLetter, texts.date, texts.fileName});
    if (row < 0)
        return false;
    if (texts.typeLetter == u"E")
        list->SetCellColor(row, 1, kEventLetter);
    else if (texts.typeLetter == u"P")
        list->SetCellColor(row, 1, kParkingLetter);
    list->SetRowValue(row, entry);
    return true;
}

void CVANTO900Dlg::ListAndPlay(const QStringList &paths, const QString &open)
{
    m_catalogue = CSortStringArray(paths);
    FillList();
    if (m_catalogue.isEmpty())
        return;
    int row = 0;
    if (controls::CSkinListCtrl *list = List(); list && !open.isEmpty()) {
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (m_catalogue.value(list->GetRowValue(r)) == open)
                row = r;
        if (row != 0) {
            list->SetRowSelected(0, false);
            list->SetRowSelected(row, true);
            list->SetFocusRow(row);
            list->EnsureVisible(row);
        }
    }
    OpenRow(row);
}

bool CVANTO900Dlg::ListFolderAndPlay(const QString &folder)
{
    m_lastFolder = folder;
    QString extension;
    if (const CSkinText *text = Skin().GetText(QStringLiteral("video_ext")))
        extension = text->text;
    CSortStringArray found;
    ScanFolder(folder, extension, m_namePattern, found);
    ListAndPlay(found);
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
    m_autoAdvance = 0;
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

void CVANTO900Dlg::OnPrevFile()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    const int marked = list->GetMarkedRow();
    if (marked > 0) {
        m_autoAdvance = 0;
        OpenRow(marked - 1);
    }
}

void CVANTO900Dlg::OnNextFile()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    const int marked = list->GetMarkedRow();
    if (marked >= 0 && marked + 1 < list->GetItemCount()) {
        m_autoAdvance = 0;
        OpenRow(marked + 1);
    }
}

void CVANTO900Dlg::OnFileItem(int row, int)
{
    controls::CSkinListCtrl *list = List();
    if (!list || row < 0 || row >= list->GetItemCount())
        return;
    m_autoAdvance = 0;
    OpenRow(row);
}

void CVANTO900Dlg::OnChannelChange()
{
    if (!HasOpenRecording() || m_channelCount == 1)
        return;
    m_player->SwapViews();
    ShowChannelViews();
}

void CVANTO900Dlg::OnOpen()
{
    recordings::COpenDlg dialog(m_skinNames[kOpenSkin], m_catalogue, this);
    dialog.SetCurrentFolder(m_lastFolder);
    dialog.SetNamePattern(m_namePattern);
    const int result = dialog.DoModal();
    m_lastFolder = dialog.CurrentFolder();
    if (result == kIdCancel)
        return;
    FillList();
    if (!m_catalogue.isEmpty())
        OpenRow(0);
}

void CVANTO900Dlg::OnSetting()
{
    sdcard::CSetupDlg dialog(m_skinNames[kSetupSkin], this);
    dialog.SetCardFolder(m_lastFolder);
    dialog.SetConfig(m_config.get());
    const int result = dialog.DoModal();
    // A card folder the user never chose (the picker cancelled) keeps the
    // folder the recordings came from.
    if ((result == kIdOk || result == kIdCancel) && !dialog.CardFolder().isEmpty())
        m_lastFolder = dialog.CardFolder();
}

void CVANTO900Dlg::OnAbout()
{
    lock::CAboutDlg dialog(m_skinNames[kAboutSkin], this);
    dialog.SetVersion(m_version);
    dialog.DoModal();
}

void CVANTO900Dlg::OnFormat()
{
    sdcard::RunFormatCommand(*this);
}

void CVANTO900Dlg::OnPhoto()
{
    reports::CReportCommands(this, Skin(), m_fixes).Photo();
}

void CVANTO900Dlg::OnReport()
{
    reports::CReportCommands(this, Skin(), m_fixes).Report();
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
    if (entry < 0 || entry >= m_catalogue.size())
        return;
    if (row == list->GetMarkedRow() && HasOpenRecording())
        OnStop();
    const QString front = m_catalogue.at(entry);
    CRecordName pattern = m_namePattern;
    pattern.SetPath(front);
    const QString rear = pattern.GetRearPath();
    if (SkinMessageBox(QStringLiteral("del_file_msg"), QStringLiteral("del_title"),
                       kMbOkCancel | kMbIconWarning) != kIdOk)
        return;
    const DeleteOutcome outcome = DeleteRecordingFiles(front, rear);
    if (outcome != DeleteOutcome::FrontFailed) {
        list->DeleteRow(row);
        m_catalogue.removeAt(entry);
        QList<int> values;
        for (int r = 0; r < list->GetItemCount(); ++r)
            values.append(list->GetRowValue(r));
        RenumberAfterRemoval(values, entry);
        for (int r = 0; r < values.size(); ++r)
            list->SetRowValue(r, values.at(r));
    }
    if (outcome != DeleteOutcome::Deleted)
        SkinMessageBox(QStringLiteral("del_fail_msg"), QStringLiteral("del_title"), kMbOk | kMbIconError);
}

void CVANTO900Dlg::ShowCheckedView(bool listView)
{
    if (auto *file = GetControlAs<controls::CImgButton>(kKindImgCheckBox, QStringLiteral("list_file")))
        file->SetCheck(listView);
    if (auto *map = GetControlAs<controls::CImgButton>(kKindImgCheckBox, QStringLiteral("list_map")))
        map->SetCheck(!listView);
    ShowControl(QStringLiteral("trace_map"), kKindMap, !listView);
    ShowControl(QStringLiteral("map_zoom"), kKindImgButton, !listView);
    ShowControl(QStringLiteral("file_list"), kKindListCtrl, listView);
    ShowControl(QStringLiteral("del_file"), kKindImgButton, listView);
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
    CreateMapWindow();
    if (m_mapDlg) {
        m_mapDlg->show();
        m_mapDlg->raise();
        m_mapShown = 1;
    }
    ShowCheckedView(true);
}

void CVANTO900Dlg::OnMapWindowClosed()
{
    if (m_mapDlg)
        m_mapDlg->hide();
    m_mapShown = 0;
    ShowCheckedView(false);
}

void CVANTO900Dlg::OnMinimize()
{
    showMinimized();
}

void CVANTO900Dlg::OnClose()
{
    if (m_closing)
        return;
    m_autoAdvance = 0;
    if (m_player) {
        m_player->Stop();
        m_player->hide();
    }
    if (controls::CSkinListCtrl *list = List())
        list->SetMarkedRow(-1);
    m_closing = true;
    delete m_mapDlg.data();
    m_mapShown = 0;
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
    if (controls::CBitmapSlider *slider = Slider(name))
        slider->repaint();
}

void CVANTO900Dlg::OnVolumeSlider(std::intptr_t position)
{
    m_volume = quint32(Bounded(position, 0, 100));
    if (m_player)
        m_player->SetVolume(int(m_volume));
    UpdateSlider(QStringLiteral("vol_slider"));
    SetLabelText(QStringLiteral("volume"), VolumeText(int(m_volume)));
}

void CVANTO900Dlg::OnBrightSlider(std::intptr_t position)
{
    m_brightness = Bounded(position, 0, 510) - 255;
    if (HasOpenRecording()) {
        m_player->SetPictureValue(m_brightness);
        m_pictureApplied = m_brightness;
    }
    UpdateSlider(QStringLiteral("brt_slider"));
    SetLabelText(QStringLiteral("bright"), BrightnessText(m_brightness));
}

void CVANTO900Dlg::OnSpeedSlider(std::intptr_t position)
{
    const RateChoice choice = RateForSliderPosition(Bounded(position, kRateSliderMin, kRateSliderMax));
    m_rate = choice.rate;
    controls::CBitmapSlider *slider = Slider(QStringLiteral("spd_slider"));
    if (slider && slider->GetValue() != choice.thumb)
        slider->SetValue(choice.thumb);
    if (HasOpenRecording()) {
        m_player->SetRate(PlayerRate(m_rate));
        if (drivingdata::CSpeedCtrl *gauge = Gauge())
            gauge->SetHoldLimit(HoldLimitForRate(m_rate));
    }
    UpdateSlider(QStringLiteral("spd_slider"));
    SetLabelText(QStringLiteral("speed"), RateText(m_rate));
}

void CVANTO900Dlg::OnPlaySlider(std::intptr_t position)
{
    PostSeekRequest(Bounded(position, 0, std::numeric_limits<std::int32_t>::max()));
}

// --- Labels ---

void CVANTO900Dlg::SetLabelText(const QString &name, const QString &text)
{
    QWidget *label = GetControl(kKindStatic, name);
    if (!label)
        return;
    label->setProperty("text", text);
    RedrawControl(name, kKindStatic);
}

void CVANTO900Dlg::ShowDurationLabel(std::int64_t ms)
{
    SetLabelText(QStringLiteral("d_time"), TimeText(WholeSeconds(ms)));
}

void CVANTO900Dlg::ShowPositionLabel(std::int64_t ms, bool force)
{
    if (!m_shownSecond.Update(ms, force))
        return;
    ++m_positionLabelWrites;
    SetLabelText(QStringLiteral("p_time"), TimeText(m_shownSecond.Second()));
}

// --- Keys ---

bool CVANTO900Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_closing)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || !isActiveWindow())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (IsEscapeOrEnter(key->key()))
        return true; // neither closes the window nor presses a button
    const QWidget *focus = QApplication::focusWidget();
    if (TakesText(focus))
        return false;
    if (qobject_cast<const QAbstractItemView *>(focus) && IsListNavigationKey(key->key()))
        return false;
    return RunKeyCommand(key);
}

void CVANTO900Dlg::keyPressEvent(QKeyEvent *event)
{
    if (IsEscapeOrEnter(event->key())) {
        event->accept();
        return;
    }
    if (!RunKeyCommand(event))
        CSkinDialog::keyPressEvent(event);
}

bool CVANTO900Dlg::RunKeyCommand(QKeyEvent *event)
{
    switch (CommandForKey(event->key(), event->modifiers())) {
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
    case KeyCommand::None:
        return false;
    }
    return false;
}

// --- Lookups ---

controls::CSkinListCtrl *CVANTO900Dlg::List() const
{
    return GetControlAs<controls::CSkinListCtrl>(kKindListCtrl, QStringLiteral("file_list"));
}

controls::CBitmapSlider *CVANTO900Dlg::Slider(const QString &name) const
{
    return GetControlAs<controls::CBitmapSlider>(kKindSlider, name);
}

drivingdata::CGSensorGraph *CVANTO900Dlg::Graph() const
{
    return GetControlAs<drivingdata::CGSensorGraph>(kKindGraph, QStringLiteral("gsensor"));
}

drivingdata::CMapCtrl *CVANTO900Dlg::Map() const
{
    return GetControlAs<drivingdata::CMapCtrl>(kKindMap, QStringLiteral("trace_map"));
}

drivingdata::CSpeedCtrl *CVANTO900Dlg::Gauge() const
{
    return GetControlAs<drivingdata::CSpeedCtrl>(kKindSpeed, QStringLiteral("speed"));
}

drivingdata::CMapCtrl *CVANTO900Dlg::MapWindowMap() const
{
    return m_mapDlg ? m_mapDlg->MapCtrl() : nullptr;
}

int CVANTO900Dlg::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return ShowMessageBox(this, text, caption, flags);
}

} // namespace app
