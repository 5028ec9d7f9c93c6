#pragma once

#include "app/CAppRegistry.h"
#include "app/MainWindowSettings.h"
#include "app/RecordingList.h"
#include "drivingdata/CGpsArray.h"
#include "drivingdata/CV900Parser.h"
#include "drivingdata/dialogs/CMapDlg.h"
#include "recordings/CRecordName.h"
#include "recordings/CSortStringArray.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CVarokConfig;
class QKeyEvent;
class QMimeData;

namespace controls
{
class CBitmapSlider;
class CSkinListCtrl;
} // namespace controls

namespace recordings
{
class CPlaybackPreparation;
struct PlaybackFiles;
} // namespace recordings

namespace playback
{
class CQorPlayer;
}

namespace app
{

class ExportCommand;
class KeyRouter;
class MapWindowHolder;
class PasswordPrompts;
class TripsPanel;
class WebViewStart;
class PlaybackViews;
class WindowPlacement;
enum class KeyCommand;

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
    // Played instead of the first recording of startFolder (the folder it
    // lies in); listed with them even when it is not one of them.
    QString startFile;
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
// settings object, the data-track parser, the fix sequence and the name
// pattern; the skin owns the control windows.
//
// Its concerns live in parts of their own: the settings bound in one struct
// (MainWindowSettings), the catalogue and the run-through of the list
// (RecordingList), what the views show (PlaybackViews), the map window's life
// (MapWindowHolder) and the keyboard (KeyRouter). This class wires the skin's
// controls to its commands and the player's signals to the views.
//
// The player control reports to this window by its signals (state and
// position, directly connected), and so does the G-sensor graph when it is
// clicked (SeekRequested). The position slider and the jolt keys ask the player
// directly: it queues seeks itself. Every view follows the position; the
// window has no timer of its own.
class CVANTO900Dlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    explicit CVANTO900Dlg(MainWindowOptions options = {}, QWidget *parent = nullptr);
    // Stops the player, then tears down in this order: the map window, the
    // recorder's settings object, the parser, the settings (which writes
    // every setting back), the catalogue, the name pattern, the texts, the
    // fix sequence, and last the skin with every control window.
    ~CVANTO900Dlg() override;

    StartupOutcome Outcome() const { return m_outcome; }

    // Replaces the catalogue with `paths`, fills the list and opens its first
    // row, as a confirmed folder dialog does; or, when `open` is one of the
    // paths, the row that shows it, as a double-click would.
    // With `play` false the list is only filled.
    void ListAndPlay(const QStringList &paths, const QString &open = {}, bool play = true);
    // Lists the recordings below `folder` (as the folder dialog would find
    // them) and opens the first, or `open`; the last folder becomes
    // `folder`. A recording `open` that the folder's list lacks (a name the
    // pattern does not know, a rear file without its front) is listed too.
    // False when nothing is listed.
    bool ListFolderAndPlay(const QString &folder, const QString &open = {}, bool play = true);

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
    // The export dialog for the open recording (paused first).
    void OnExport();
    void OnCopyCard();
    void OnDeleteFile();
    void OnListFile();
    void OnListMap();
    void OnListTrips();
    void OnTripItem(int row, int column);
    // Plays a trip's recordings as one timeline.
    void PlayTrip(const QStringList &fronts);
    void OnRecordingChanged(int index);
    // Seeks to the start of the trip's recording `step` away from the one
    // playing; false when no trip plays.
    bool StepInTrip(int step);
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
    const CSortStringArray &Catalogue() const { return m_recordings.Catalogue(); }
    const QString &CurrentFile() const { return m_recordings.Current(); }
    const QString &LastFolder() const { return m_stored.lastFolder; }
    const QString &Signature() const { return m_stored.signature; }
    const drivingdata::CGpsArray &Fixes() const { return m_fixes; }
    const CRecordName &NamePattern() const { return m_namePattern; }
    // The jolts of the open recording and the export command.
    const ExportCommand *Export() const { return m_export.get(); }
    CVarokConfig *Config() const { return m_config.get(); }
    int Rate() const { return m_rate; }
    qint32 Brightness() const { return m_stored.brightness; }
    quint32 Volume() const { return m_stored.volume; }
    quint32 SpeedUnit() const { return m_stored.speedUnit; }
    int ChannelCount() const { return m_channelCount; }
    bool AutoAdvance() const { return m_recordings.AutoAdvance(); }
    qint32 ShownSecond() const;
    // The map window; none until "map_zoom" first asks for it, and none when
    // its skin does not load.
    drivingdata::CMapDlg *MapWindow() const;
    bool IsMapWindowShown() const;
    // How many times the position label was written (its repaints).
    int PositionLabelWrites() const;

    // Replaces the prompts of the password check (tests); null restores the
    // password dialogs of the skin ("\Xml\Auth", "\Xml\Change", "\Xml\Set").
    void SetPasswordPrompts(std::unique_ptr<PasswordPrompts> prompts);

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent *event) override;
    // A folder or a recording dropped on the window opens as the folder
    // dialog's choice would (a recording: its folder, that one playing).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void reject() override;

private:
    // Start-up steps; false ends the start-up (the window closes).
    bool BindSettings();
    // Loads the skin pack and the main window's skin; false, with the
    // message said, when either fails or the skin's pictures are missing.
    bool LoadViewerSkin();
    bool SkinPicturesFound();
    // The static texts of the main window are white on the skin.
    void WhitenStaticTexts();
    bool CheckPassword();
    void ReadNamePatternTexts();
    void WireControls();
    void SetUpList();
    void SetUpSliders();
    void HookUpPlayer();
    // Everything after the password check: the recorder's settings, the name
    // pattern, the views, the wiring, the player. Once.
    void BuildWindow();

    // Messages of the player control.
    void OnStopped();
    void OnPlaying();
    void OnPaused();
    void OnPosition(std::int64_t ms);
    // The end of a recording, run from the event loop after the stop.
    void NextAtEnd();

    void ResetViews();
    // Opens row `row` of the list and plays it. A row that does not open
    // leaves nothing playing and ends the run-through of the list. The open
    // goes on in OpenPrepared once the files are ready (at once, unless a
    // file cut short is rebuilt first).
    bool OpenRow(int row);
    void OpenPrepared(const recordings::PlaybackFiles &files);
    bool OpenPair(const QString &front, const QString &rear);
    QStringList NeverWritten() const;
    void ShowChannelViews();
    // Row `row` plays from a rebuilt copy (in the folder of `copy`): its row
    // is marked, and the user is told the first time.
    void ShowCutShort(int row, const QString &copy);
    void FillList();
    bool AddRowFor(int entry);
    // The catalogue entry of every row, row by row.
    QList<int> RowEntries() const;
    // The look of nothing playing: the player window hidden, no row marked,
    // the skin's title.
    void ShowNothingPlaying();
    // The window title: the skin's, with the open recording's file name.
    void ShowTitle(const QString &recording);
    // Moves the pictures to ms: a scrub follows a dragged slider, anything
    // else goes to the exact moment.
    void SeekTo(std::int32_t ms, bool scrub);
    // True while the player is playing or paused.
    bool HasOpenRecording() const;
    bool RunKeyCommand(KeyCommand command);
    // Moves a value slider as a drag would, its handler run.
    void MoveSlider(const QString &name, int position);
    void ToggleMute();
    void ShowKeyList();
    // The one local folder or readable file dropped; empty for anything else.
    static QString DroppedPath(const QMimeData *data);

    // The side panel's page: the list of recordings, the map or the trips.
    enum class SidePage { List, Map, Trips };
    void ShowCheckedView(bool list) { ShowSidePage(list ? SidePage::List : SidePage::Map); }
    void ShowSidePage(SidePage page);
    void UpdateSlider(const QString &name);

    controls::CSkinListCtrl *List() const;
    int MessageBox(const QString &text, const QString &caption, unsigned flags, const QString &details = {});
    // A skin message whose text names something: "{name}" in the text is
    // replaced by `name`. -1, showing nothing, when the skin lacks the text.
    int NamedMessageBox(const QString &textName, const QString &captionName, const QString &name,
                        unsigned flags);

    MainWindowOptions m_options;
    StartupOutcome m_outcome = StartupOutcome::NotRun;

    // Declared first, destroyed last: the settings write through pointers to
    // these when they are destroyed.
    drivingdata::CGpsArray m_fixes;
    MainWindowSettings m_stored;
    QString m_archiveFolder; // where the card was copied last, for the next copy
    int m_rate = 10;         // tenths of normal speed, 5 to 20
    // The seek request posted and not yet handled.
    int m_channelCount = 1;
    QString m_title; // the skin's window title
    CRecordName m_namePattern;
    QStringList m_openFiles; // the front and rear file of the open recording
    RecordingList m_recordings;
    std::unique_ptr<CAppRegistry> m_settings;
    drivingdata::CV900Parser m_parser;
    std::unique_ptr<CVarokConfig> m_config;

    std::unique_ptr<MapWindowHolder> m_mapWindow;
    std::unique_ptr<PlaybackViews> m_views;
    std::unique_ptr<recordings::CPlaybackPreparation> m_preparation;
    int m_preparingRow = -1; // the row whose files m_preparation readies
    QString m_preparingPath;
    std::unique_ptr<TripsPanel> m_tripsPanel;
    QStringList m_tripFronts; // the trip playing as one timeline; empty while a recording of the list plays
    std::unique_ptr<KeyRouter> m_keys;
    std::unique_ptr<WindowPlacement> m_placement;
    quint32 m_volumeBeforeMute = 0; // the volume "m" gives back
    std::unique_ptr<ExportCommand> m_export;
    std::unique_ptr<WebViewStart> m_webViews;
    playback::CQorPlayer *m_player = nullptr; // owned by the skin
    QIcon m_icon;

    std::unique_ptr<PasswordPrompts> m_prompts;
    qint32 m_pictureApplied = 0; // the brightness the player's engines have
    bool m_built = false;        // BuildWindow ran
    bool m_closing = false;      // Close ran or the window goes: messages are ignored
};

} // namespace app
