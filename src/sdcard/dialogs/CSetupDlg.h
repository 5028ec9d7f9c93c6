#pragma once

#include "sdcard/CVarokConfig.h"
#include "sdcard/CardMessageSink.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QDateTimeEdit;

namespace sdcard
{

// The skinned dialog in which the user edits the recorder's settings on its
// card: video quality, audio recording, speaker volume, G-sensor sensitivity,
// the speed flag, the vehicle number and, when asked, the recorder's clock.
// It edits the block of the caller's CVarokConfig in memory and writes the
// card on "save".
//
// The caller sets the card folder and the settings object, runs DoModal and,
// whatever the result, takes CardFolder() back as its last-opened folder:
//
//   sdcard::CSetupDlg dialog(QStringLiteral("\\Xml\\Setup"), this);
//   dialog.SetCardFolder(lastFolder);
//   dialog.SetConfig(&config);
//   dialog.DoModal(); // 1 saved, 2 cancelled (or no card)
//   lastFolder = dialog.CardFolder();
class CSetupDlg : public skin::CSkinDialog, private CardMessageSink
{
    Q_OBJECT

public:
    // Posted to itself at initialisation: the card is loaded once the dialog
    // is up.
    static constexpr int kLoadCardMessage = 0x432;

    explicit CSetupDlg(const QString &layoutName, QWidget *parent = nullptr);
    ~CSetupDlg() override;

    void SetCardFolder(const QString &folder) { m_cardFolder = folder; }
    QString CardFolder() const { return m_cardFolder; }
    // Not owned; must outlive the dialog.
    void SetConfig(CVarokConfig *config) { m_config = config; }

    // The clock the card gets on "save" when WriteClock(): the pickers'
    // date and time as they stand at "save" (the current time while the user
    // has not changed them).
    QString ClockText() const { return m_clockText; }
    bool WriteClock() const { return m_writeClock; }

    // The player's own speed unit (0 km/h, 1 mph), shown in "su_kmh" and
    // "su_mph" where the skin has them; the caller takes it back after OK.
    void SetSpeedUnit(quint32 unit) { m_speedUnit = unit; }
    quint32 SpeedUnit() const { return m_speedUnit; }

    // Asks the user for the card's folder (owner, title, folder to start
    // in); empty when cancelled. The default is the desktop's folder dialog.
    using FolderPicker = std::function<QString(QWidget *, const QString &, const QString &)>;
    void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }

protected:
    bool OnInitDialog() override;
    bool event(QEvent *event) override;

private:
    void ShowFileError(const QString &message) override;

    void BindControls();
    void BindClick(const QString &name, int kind, std::function<void()> handler);
    void LoadCard();
    // A settings file that may hold anything, or values the recorder does
    // not know: says so and offers the defaults. False when the dialog
    // closes instead.
    bool OfferDefaults();
    void ShowSpeedUnit();
    void LimitNumberField();
    void ShowBlock();
    void SetWriteClock(bool on);
    void ComposeClockText();
    // The pickers show the current date and time until the user changes
    // them.
    void FollowCurrentTime();
    void OnPickerChanged();
    void OnSpeedClicked();
    void OnNumberChanged();
    void OnDefault();
    void OnSave();
    void ReportSaveFailure(const QString &fallback, const QString &consequence);
    QAbstractButton *Button(const char *name) const;

    QString m_layoutName;
    CVarokConfig *m_config = nullptr;
    CardMessageSink *m_previousSink = nullptr;
    bool m_sinkInstalled = false;
    QString m_cardFolder;
    QString m_clockText;
    bool m_writeClock = false;
    bool m_clockTouched = false; // the user changed a picker: it keeps its value
    bool m_settingClock = false; // FollowCurrentTime sets the pickers
    QTimer m_clockTimer;
    bool m_showing = false;    // the controls are being set from the block
    bool m_collecting = false; // file errors are kept for one report
    QStringList m_fileErrors;
    FolderPicker m_pickFolder;
    quint32 m_speedUnit = 0;
};

} // namespace sdcard
