#pragma once

#include "app/CAppRegistry.h"
#include "app/ShownSecond.h"
#include "drivingdata/CGpsArray.h"
#include "drivingdata/CV900Parser.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "recordings/CRecordName.h"
#include "recordings/CSortStringArray.h"
#include "skin/widgets/CSkinDialog.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CVarokConfig;
class QKeyEvent;

namespace controls
{
class CBitmapSlider;
class CSkinListCtrl;
} // namespace controls

namespace drivingdata
{
class CGSensorGraph;
class CMapCtrl;
class CSpeedCtrl;
} // namespace drivingdata

namespace playback
{
class CQorPlayer;
}

namespace app
{

class PasswordPrompts;

// Where the main window finds what it needs, and what it skips. Empty paths
// mean the installed files: the application description named after the
// executable and the skin pack named by the "\Skin" setting, each beside the
// executable or in the installed layout (platform::FindBesideExecutable).
struct MainWindowOptions {
    QString descriptionPath; // the application description file
    QString skinPackPath;    // the skin pack, in place of the "\Skin" setting's
    // The password check of the start-up. Only tools that read what their
    // user can read anyway (stills of recordings) go without it.
    bool checkPassword = true;
    // Listed, and its first recording played, at the end of the start-up.
    QString startFolder;
};

// How the start-up went.
enum class StartupOutcome {
    NotRun,             // OnInitDialog has not run
    Running,            // started; the window is in use
    DescriptionMissing, // the application description is missing or empty
    SkinMissing,        // the skin description is not in the pack
    Cancelled,          // a password dialog was cancelled
};

// The main window of the player: a skinned dialog whose skin ("\Xml\Viewer")
// brings the player control, the recordings list, the driving-data views,
// the transport buttons and sliders. It owns the settings, the recorder's
// settings object, the data-track parser, the fix sequence, the catalogue
// and the name pattern; the skin owns the control windows.
//
// The player control reports to this window with numbered messages, sent
// synchronously (stopped 0x8001, playing 0x8002, paused 0x8003, position
// 0x8004); seek requests (0x8005) are posted by the position slider's
// handler and by the G-sensor graph. Every view follows the position
// message; the window has no timer of its own.
class CVANTO900Dlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int kMsgSeekRequest = 0x8005;
    static constexpr int kGraphRange = 230;
    // When the main window's map page has not come by then, the hidden map
    // window is made anyway.
    static constexpr int kMapWindowDelayMs = 1500;

    explicit CVANTO900Dlg(MainWindowOptions options = {}, QWidget *parent = nullptr);
    // Stops the player, then tears down in this order: the recorder's
    // settings object, the parser, the settings (which writes every setting
    // back), the catalogue, the name pattern, the texts, the fix sequence,
    // and last the skin with every control window.
    ~CVANTO900Dlg() override;

    StartupOutcome Outcome() const { return m_outcome; }

    // Replaces the catalogue with `paths`, fills the list and opens its first
    // row, as a confirmed folder dialog does; or, when `open` is one of the
    // paths, the row that shows it, as a double-click would.
    void ListAndPlay(const QStringList &paths, const QString &open = {});
    // Lists the recordings below `folder` (as the folder dialog would find
    // them) and opens the first; the last folder becomes `folder`. False
    // when the folder holds no recording.
    bool ListFolderAndPlay(const QString &folder);

    // Commands, as the skin's buttons run them.
    void OnPlay();
    void OnPause();
    void OnStop();
    void OnRew10();
    void OnRewStep();
    void OnForwStep();
    void OnForw10();
    void OnPrevFile();
    void OnNextFile();
    void OnChannelChange();
    void OnOpen();
    void OnSetting();
    void OnAbout();
    void OnFormat();
    void OnPhoto();
    void OnReport();
    void OnDeleteFile();
    void OnListFile();
    void OnListMap();
    void OnMapZoom();
    void OnMinimize();
    void OnClose();
    // The list's double-click on a row.
    void OnFileItem(int row, int column);
    // Slider positions.
    void OnPlaySlider(std::intptr_t position);
    void OnBrightSlider(std::intptr_t position);
    void OnSpeedSlider(std::intptr_t position);
    void OnVolumeSlider(std::intptr_t position);

    // The map window hands its close back: hide it and show the map view.
    void OnMapWindowClosed();

    // State, for the tools and tests that drive the window.
    playback::CQorPlayer *Player() const { return m_player; }
    const CSortStringArray &Catalogue() const { return m_catalogue; }
    const QString &CurrentFile() const { return m_currentFile; }
    const QString &LastFolder() const { return m_lastFolder; }
    const QString &Signature() const { return m_signature; }
    const drivingdata::CGpsArray &Fixes() const { return m_fixes; }
    const CRecordName &NamePattern() const { return m_namePattern; }
    CVarokConfig *Config() const { return m_config.get(); }
    int Rate() const { return m_rate; }
    qint32 Brightness() const { return m_brightness; }
    quint32 Volume() const { return m_volume; }
    quint32 SpeedUnit() const { return m_speedUnit; }
    int ChannelCount() const { return m_channelCount; }
    bool AutoAdvance() const { return m_autoAdvance != 0; }
    qint32 ShownSecond() const { return m_shownSecond.Second(); }
    // The map window; none until the main window's map page is in (or
    // "map_zoom" asks for it), and none when its skin does not load.
    drivingdata::CMapDlg *MapWindow() const { return m_mapDlg; }
    bool IsMapWindowShown() const { return m_mapShown != 0; }
    // How many times the time labels were written (their repaints).
    int PositionLabelWrites() const { return m_positionLabelWrites; }

    // Replaces the prompts of the password check (tests); null restores the
    // password dialogs of the skin ("\Xml\Auth", "\Xml\Change", "\Xml\Set").
    void SetPasswordPrompts(std::unique_ptr<PasswordPrompts> prompts);

protected:
    bool OnInitDialog() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    // Start-up steps; false ends the start-up (the window closes).
    bool BindSettings();
    bool LoadViewerSkin();
    // The static texts of the main window are white on the skin.
    void WhitenStaticTexts();
    bool CheckPassword();
    void ReadNamePatternTexts();
    void WireControls();
    void SetUpList();
    void SetUpSliders();
    void ApplySpeedUnit();
    void SetUpGraph();
    void HookUpPlayer();
    void ScheduleMapWindow();
    // Once; later calls do nothing.
    void CreateMapWindow();

    // Messages of the player control.
    void OnStopped();
    void OnPlaying();
    void OnPaused();
    void OnPosition(std::int32_t ms);
    void OnSeekRequest(std::int32_t ms);
    // The end of a recording, run from the event loop after the stop.
    void NextAtEnd();

    void ResetViews();
    // Opens row `row` of the list and plays it. A row that does not open
    // leaves nothing playing and ends the run-through of the list.
    bool OpenRow(int row);
    bool OpenPair(const QString &front, const QString &rear);
    void ShowChannelViews();
    void FillList();
    bool AddRowFor(int entry);
    // The look of nothing playing: the player window hidden, no row marked,
    // the skin's title.
    void ShowNothingPlaying();
    // The window title: the skin's, with the open recording's file name.
    void ShowTitle(const QString &recording);
    void PostSeekRequest(std::int32_t ms);
    // True while the player is playing or paused.
    bool HasOpenRecording() const;
    bool RunKeyCommand(QKeyEvent *event);

    void SetLabelText(const QString &name, const QString &text);
    void ShowDurationLabel(std::int64_t ms);
    void ShowPositionLabel(std::int64_t ms, bool force);
    void ShowCheckedView(bool list);
    void UpdateSlider(const QString &name);
    drivingdata::CMapCtrl *MapWindowMap() const;

    controls::CSkinListCtrl *List() const;
    controls::CBitmapSlider *Slider(const QString &name) const;
    drivingdata::CGSensorGraph *Graph() const;
    drivingdata::CMapCtrl *Map() const;
    drivingdata::CSpeedCtrl *Gauge() const;
    int MessageBox(const QString &text, const QString &caption, unsigned flags);

    MainWindowOptions m_options;
    StartupOutcome m_outcome = StartupOutcome::NotRun;

    // Declared first, destroyed last: the settings write through pointers to
    // these when they are destroyed.
    drivingdata::CGpsArray m_fixes;
    QString m_lastFolder;
    QString m_model;
    QString m_skinNames[8]; // Viewer, Open, About, Setup, Map, Auth, Change, Set
    QString m_skinPackName;
    QString m_version;
    QString m_signature;
    qint32 m_brightness = 0;
    int m_rate = 10; // tenths of normal speed, 5 to 20
    quint32 m_volume = 100;
    quint32 m_usePulse = 0;
    int m_channelCount = 1;
    quint32 m_speedUnit = 0;
    app::ShownSecond m_shownSecond;
    QString m_currentFile;
    QString m_title; // the skin's window title
    CRecordName m_namePattern;
    CSortStringArray m_catalogue;
    std::unique_ptr<CAppRegistry> m_settings;
    drivingdata::CV900Parser m_parser;
    std::unique_ptr<CVarokConfig> m_config;

    QPointer<drivingdata::CMapDlg> m_mapDlg; // a top-level window of its own, owned
    int m_mapShown = 0;
    bool m_mapWindowMade = false;             // made, or tried and failed
    playback::CQorPlayer *m_player = nullptr; // owned by the skin
    int m_autoAdvance = 1;
    QIcon m_icon;

    std::unique_ptr<PasswordPrompts> m_prompts;
    bool m_opening = false;       // OpenRow runs: a stop there ends no recording
    bool m_advancePosted = false; // NextAtEnd is queued
    qint32 m_pictureApplied = 0;  // the brightness the player's engines have
    bool m_closing = false;       // Close ran or the window goes: messages are ignored
    int m_positionLabelWrites = 0;
};

} // namespace app
