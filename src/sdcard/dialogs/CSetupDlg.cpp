/*
 * Edits a card's settings in the caller's CVarokConfig block and writes them to the card only on
 * save. Initialisation loads the skin, binds the controls and posts a message; LoadCard then reads
 * the card, settles damaged or unknown values with the user and has ShowBlock copy the block into
 * the controls. From there clicks and edits go straight into the block, while the clock and the
 * speed unit live in members of the dialog. The flags m_showing and m_settingClock mark changes
 * the code makes itself, and m_collecting holds file errors back for one report.
 */
#include "sdcard/dialogs/CSetupDlg.h"

#include "controls/CEditEx.h"
#include "platform/MessageEvent.h"
#include "sdcard/SettingFields.h"
#include "sdcard/dialogs/LambdaDelegate.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QValidator>

#include <span>

namespace sdcard
{

namespace
{

using skin::kKindCheckBox;
using skin::kKindDate;
using skin::kKindEditBox;
using skin::kKindImgButton;
using skin::kKindRadio;
using skin::kKindTime;

// How often untouched pickers move on to the current time.
constexpr int kClockFollowMs = 500;

// A skin button's name and the value it stands for; CheckOnly uses the name alone.
struct Choice {
    const char *name;
    quint32 value;
};

constexpr Choice kVideo[] = {{"vi_normal", 1}, {"vi_good", 2}};
constexpr Choice kAudio[] = {{"au_enable", 1}, {"au_disable", 0}};
constexpr Choice kSpeaker[] = {{"sp_high", 3}, {"sp_medium", 2}, {"sp_low", 1}, {"sp_mute", 0}};
constexpr Choice kSensitivity[] = {{"se_1", 1}, {"se_2", 2}, {"se_3", 3}, {"se_4", 4}, {"se_5", 5}};
// The values here are not read: BindControls sets m_speedUnit to 0 or 1 itself and ShowSpeedUnit
// tests for nonzero.
constexpr Choice kUnits[] = {{"su_kmh", 0}, {"su_mph", 1}};

// The button that shows a stored value; nullptr checks none. Audio and
// speaker values above 5 show as off, those between the known ones and 5 as
// nothing: that is how the recorder reads them.
const char *VideoButton(quint32 v)
{
    // Any other value, such as 0 or 3, leaves both buttons unchecked.
    return v == 1 ? "vi_normal" : v == 2 ? "vi_good" : nullptr;
}
const char *AudioButton(quint32 v)
{
    return v == 0 || v > 5 ? "au_disable" : v == 1 ? "au_enable" : nullptr;
}
const char *SpeakerButton(quint32 v)
{
    static const char *const names[] = {"sp_mute", "sp_low", "sp_medium", "sp_high"};
    // The limit of 5 is tested first, then the index: 7 gives "sp_mute", 2 gives "sp_medium", and
    // 4 gives nullptr without touching the four-entry table.
    return v > 5 ? "sp_mute" : v <= 3 ? names[v] : nullptr;
}
const char *SensitivityButton(quint32 v)
{
    static const char *const names[] = {"se_1", "se_2", "se_3", "se_4", "se_5"};
    // The range test guards the subtraction: 5 reads names[4], while 0 would wrap to a huge
    // unsigned index.
    return v >= 1 && v <= 5 ? names[v - 1] : nullptr;
}

QString DefaultPickFolder(QWidget *owner, const QString &title, const QString &start)
{
    // Returns an empty string when the user cancels, which LoadCard relies on.
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

// Unchecks every button of a group, then checks the one named `checked`
// (none for nullptr).
void CheckOnly(const std::function<QAbstractButton *(const char *)> &find, std::span<const Choice> group,
               const char *checked)
{
    for (const Choice &choice : group) {
        QAbstractButton *button = find(choice.name);
        if (!button)
            continue;
        // An exclusive group keeps one button checked: it lets go only while
        // it is not exclusive.
        QButtonGroup *buttons = button->group();
        const bool exclusive = buttons && buttons->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (buttons)
            buttons->setExclusive(false);
        // Auto-exclusivity works among sibling buttons without a group, so it has to be lifted
        // separately from the group's own setting.
        button->setAutoExclusive(false);
        button->setChecked(checked && qstrcmp(choice.name, checked) == 0);
        button->setAutoExclusive(autoExclusive);
        if (buttons)
            buttons->setExclusive(exclusive);
    }
}

// The vehicle number field takes no more than its 15 bytes of UTF-8: a
// character that would not fit is refused as it is typed, never cut later.
class VehicleNumberValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Answering Invalid rather than Intermediate makes the line edit refuse the keystroke. The
    // limit counts bytes, not characters: 15 Latin letters fit, but eight Cyrillic ones need 16
    // bytes and do not.
    State validate(QString &input, int &) const override
    {
        return CSDConfig::FitsVehicleNumber(input) ? Acceptable : Invalid;
    }
};

// "/media/card" becomes "/media/card/". An empty folder stays empty, because a slash would turn a
// cancelled choice into the root directory.
QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

CSetupDlg::CSetupDlg(const QString &layoutName, QWidget *parent)
    : skin::CSkinDialog(parent), m_layoutName(layoutName), m_pickFolder(DefaultPickFolder)
{
}

CSetupDlg::~CSetupDlg()
{
    // The settings object outlives the dialog and would keep a pointer to it. Without the flag, a
    // dialog that never reached LoadCard would replace the caller's sink with null.
    if (m_config && m_sinkInstalled)
        m_config->SetMessageSink(m_previousSink);
}

bool CSetupDlg::OnInitDialog()
{
    skin::CSkinDialog::OnInitDialog();
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    BindControls();
    ShowSpeedUnit();
    LimitNumberField();
    // Fills the pickers at once instead of after the timer's first 500 ms.
    FollowCurrentTime();
    m_clockTimer.setInterval(kClockFollowMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &CSetupDlg::FollowCurrentTime);
    m_clockTimer.start();
    // LoadCard may open a folder dialog or message boxes, or close this dialog, so it runs from
    // the event loop and not inside initialisation. Qt owns the posted event.
    QCoreApplication::postEvent(this, new platform::MessageEvent(kLoadCardMessage, 0, 0));
    return true;
}

bool CSetupDlg::event(QEvent *event)
{
    if (static_cast<int>(event->type()) == kLoadCardMessage) {
        LoadCard();
        return true;
    }
    return skin::CSkinDialog::event(event);
}

void CSetupDlg::BindClick(const QString &name, int kind, std::function<void()> handler)
{
    BindEvent(name, kind, skin::kEventClick, LambdaDelegate::Make(std::move(handler)));
}

void CSetupDlg::BindControls()
{
    // Each handler copies its value but reaches m_config through the dialog, so the pointer is
    // read at the click and not when the handler is bound.
    for (const Choice &c : kVideo)
        BindClick(QLatin1String(c.name), kKindRadio, [this, v = c.value] { m_config->SetVideoQuality(v); });
    for (const Choice &c : kAudio)
        BindClick(QLatin1String(c.name), kKindRadio,
                  [this, v = c.value] { m_config->SetAudioRecording(quint16(v)); });
    for (const Choice &c : kSpeaker)
        BindClick(QLatin1String(c.name), kKindRadio, [this, v = c.value] { m_config->SetSpeakerVolume(v); });
    for (const Choice &c : kSensitivity) {
        BindClick(QLatin1String(c.name), kKindRadio, [this, v = c.value] {
            // Choosing a sensitivity changes two fields of the block together: the level and word
            // 63, which goes to zero.
            m_config->SetSensitivity(v);
            m_config->SetWord63(0);
        });
    }
    BindClick(QStringLiteral("spd_enable"), kKindCheckBox, [this] { OnSpeedClicked(); });
    BindEvent(QStringLiteral("ca_num"), kKindEditBox, skin::kEventChange,
              LambdaDelegate::Make([this] { OnNumberChanged(); }));
    BindClick(QStringLiteral("ti_save"), kKindCheckBox, [this] {
        if (QAbstractButton *box = Button("ti_save"))
            SetWriteClock(box->isChecked());
    });
    BindEvent(QStringLiteral("ti_date"), kKindDate, skin::kEventChange,
              LambdaDelegate::Make([this] { OnPickerChanged(); }));
    BindEvent(QStringLiteral("ti_time"), kKindTime, skin::kEventChange,
              LambdaDelegate::Make([this] { OnPickerChanged(); }));
    BindClick(QStringLiteral("su_kmh"), kKindRadio, [this] { m_speedUnit = 0; });
    BindClick(QStringLiteral("su_mph"), kKindRadio, [this] { m_speedUnit = 1; });
    BindClick(QStringLiteral("save"), kKindImgButton, [this] { OnSave(); });
    BindClick(QStringLiteral("default"), kKindImgButton, [this] { OnDefault(); });
    // Leaves the card alone, but the caller's block keeps the edits made so far.
    BindClick(QStringLiteral("cancel"), kKindImgButton, [this] { reject(); });
    BindClick(QStringLiteral("close"), kKindImgButton, [this] { reject(); });
}

QAbstractButton *CSetupDlg::Button(const char *name) const
{
    return GetControlAs<QAbstractButton>(kKindRadio, QLatin1String(name));
}

void CSetupDlg::ShowFileError(const QString &message)
{
    // OnSave collects the messages of its steps for a single box; at other times, as while
    // LoadCard reads, they appear at once.
    if (m_collecting) {
        m_fileErrors << message;
        return;
    }
    const skin::CSkinText *caption = Skin().GetText(QStringLiteral("app_title"));
    skin::ShowMessageBox(this, message, caption ? caption->text : QString(),
                         skin::kMbOk | skin::kMbIconError);
}

void CSetupDlg::LoadCard()
{
    if (!m_config) {
        reject();
        return;
    }
    // File errors are shown over this dialog while it runs.
    m_previousSink = m_config->MessageSink();
    m_config->SetMessageSink(this);
    m_sinkInstalled = true;
    // The caller's folder is tried first; if it cannot be read, the user gets one chance to pick
    // another.
    if (!m_config->Read(m_cardFolder)) {
        // A cancelled choice empties m_cardFolder, and CardFolder() then returns that empty value.
        m_cardFolder =
            WithSlash(m_pickFolder(this, QStringLiteral("SD Card Drive selection."), m_cardFolder));
        if (m_cardFolder.isEmpty() || !m_config->Read(m_cardFolder)) {
            SkinMessageBox(QStringLiteral("error_nousb"), QStringLiteral("app_title"), skin::kMbOk);
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
    }
    // The flag is taken from the presence of the speed file, the reverse of what OnSave does with
    // SetSpeedFile. ShowBlock reads it, so it has to be set before.
    m_config->SetSpeedFlag(m_config->HasSpeedFile(m_cardFolder) ? 1 : 0);
    if (!OfferDefaults()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    ShowBlock();
}

bool CSetupDlg::OfferDefaults()
{
    const QString damage = DamageText(*m_config);
    // Damage takes precedence: single values are judged only when the file as a whole can be
    // believed.
    const QString unknown = damage.isEmpty() ? OutOfRangeText(*m_config) : QString();
    if (damage.isEmpty() && unknown.isEmpty())
        return true;
    const QString question =
        damage.isEmpty()
            ? QStringLiteral("%1\n\nPut the recorder's defaults in their place? (No shows them as they are; "
                             "the card is written only by \"Save\".)")
                  .arg(unknown)
            : QStringLiteral("%1\nIt may hold anything, and saving it would sign that as the recorder's "
                             "settings.\n\nStart from the recorder's defaults? (No closes the dialog and "
                             "leaves the card as it is.)")
                  .arg(damage);
    const skin::CSkinText *caption = Skin().GetText(QStringLiteral("app_title"));
    const bool yes = skin::ShowMessageBox(this, question, caption ? caption->text : QString(),
                                          skin::kMbYesNo | skin::kMbIconWarning) == skin::kIdYes;
    // "No" means different things in the two cases: a damaged file ends the dialog, while unknown
    // values are kept and shown.
    if (!damage.isEmpty()) {
        if (!yes)
            return false;
        // Zeroing first keeps bytes of the damaged file from surviving wherever SetDefaults writes
        // nothing.
        m_config->Bytes().fill(0);
        m_config->SetDefaults();
        m_config->ClearReadDamage();
        return true;
    }
    // Only the fields out of range are replaced; the others keep the card's values.
    if (yes)
        DefaultFieldsOutOfRange(*m_config);
    return true;
}

void CSetupDlg::ShowSpeedUnit()
{
    CheckOnly([this](const char *name) { return Button(name); }, kUnits,
              m_speedUnit != 0 ? "su_mph" : "su_kmh");
}

void CSetupDlg::LimitNumberField()
{
    if (auto *number = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ca_num")))
        if (QLineEdit *edit = number->Edit())
            edit->setValidator(new VehicleNumberValidator(edit));
}

void CSetupDlg::ShowBlock()
{
    // Keeps OnNumberChanged from taking text set here for the user's typing.
    m_showing = true;
    const auto find = [this](const char *name) { return Button(name); };
    CheckOnly(find, kVideo, VideoButton(m_config->VideoQuality()));
    CheckOnly(find, kAudio, AudioButton(m_config->AudioRecording()));
    CheckOnly(find, kSpeaker, SpeakerButton(m_config->SpeakerVolume()));
    CheckOnly(find, kSensitivity, SensitivityButton(m_config->Sensitivity()));
    if (QAbstractButton *speed = Button("spd_enable"))
        speed->setChecked(m_config->SpeedFlag() != 0);
    if (auto *number = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ca_num")))
        number->SetWindowText(m_config->VehicleNumber());
    if (QAbstractButton *clock = Button("ti_save"))
        clock->setChecked(false);
    // The handler of "ti_save" is bound to clicks, so the flag and the pickers are reset
    // explicitly. This also happens after "default": the user has to tick the box again.
    SetWriteClock(false);
    m_showing = false;
}

void CSetupDlg::SetWriteClock(bool on)
{
    m_writeClock = on;
    for (int kind : {kKindDate, kKindTime}) {
        if (QWidget *picker =
                GetControl(kind, kind == kKindDate ? QStringLiteral("ti_date") : QStringLiteral("ti_time")))
            picker->setEnabled(on);
    }
    if (on)
        ComposeClockText();
}

void CSetupDlg::ComposeClockText()
{
    // A missing picker contributes the current date or time.
    QDateTime when = QDateTime::currentDateTime();
    if (auto *date = GetControlAs<QDateTimeEdit>(kKindDate, QStringLiteral("ti_date")))
        when.setDate(date->date());
    if (auto *time = GetControlAs<QDateTimeEdit>(kKindTime, QStringLiteral("ti_time")))
        when.setTime(time->time());
    m_clockText = CVarokConfig::ClockText(when);
}

void CSetupDlg::FollowCurrentTime()
{
    // One touched picker stops both: after a new date is chosen at 10:15, the time stays at 10:15
    // too.
    if (m_clockTouched)
        return;
    // A single reading serves both pickers, so that midnight cannot fall between the date and the
    // time.
    const QDateTime now = QDateTime::currentDateTime();
    m_settingClock = true;
    if (auto *date = GetControlAs<QDateTimeEdit>(kKindDate, QStringLiteral("ti_date")))
        date->setDate(now.date());
    if (auto *time = GetControlAs<QDateTimeEdit>(kKindTime, QStringLiteral("ti_time")))
        time->setTime(now.time());
    m_settingClock = false;
    // Setting a picker to the value it already has reports no change, so the text is composed here
    // in any case.
    ComposeClockText();
}

void CSetupDlg::OnPickerChanged()
{
    // A change that FollowCurrentTime did not make is the user's: from then
    // on the pickers keep what the user chose.
    if (!m_settingClock)
        m_clockTouched = true;
    ComposeClockText();
}

void CSetupDlg::OnSpeedClicked()
{
    if (QAbstractButton *speed = Button("spd_enable"))
        m_config->SetSpeedFlag(speed->isChecked() ? 1 : 0);
}

void CSetupDlg::OnNumberChanged()
{
    if (m_showing)
        return;
    // The edit reports its changes queued, so the report of ShowBlock's own
    // text comes late; the same text again changes nothing (a full field of
    // 16 bytes without a terminator stays as it is).
    auto *number = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ca_num"));
    if (number && number->GetWindowText() != m_config->VehicleNumber())
        m_config->SetVehicleNumber(number->GetWindowText());
}

void CSetupDlg::OnDefault()
{
    // Changes the block in memory only; the card follows on "save".
    m_config->SetDefaults();
    ShowBlock();
}

void CSetupDlg::ReportSaveFailure(const QString &fallback, const QString &consequence)
{
    const QString cause = m_fileErrors.isEmpty() ? fallback : m_fileErrors.join(QLatin1Char('\n'));
    // Must be cleared before ShowFileError, which would otherwise add the text to the list instead
    // of showing it.
    m_collecting = false;
    m_fileErrors.clear();
    ShowFileError(cause + QLatin1Char('\n') + consequence);
}

void CSetupDlg::OnSave()
{
    // A failed step keeps the dialog open with the edits, so that the user
    // can try again (another card, the lock switch) or cancel.
    m_collecting = true;
    m_fileErrors.clear();
    // The steps run in the order settings, clock, speed file, and the first failure ends the
    // attempt. A retry starts again from the settings file.
    if (!m_config->Write(m_cardFolder)) {
        ReportSaveFailure(QStringLiteral("ERROR: The settings file could not be written."),
                          QStringLiteral("The card was not changed."));
        return;
    }
    // The clock is the pickers' as the user sees them now.
    FollowCurrentTime();
    // Needed once the user has changed a picker, because FollowCurrentTime then returns before
    // composing the text.
    ComposeClockText();
    if (m_writeClock && !m_config->WriteTime(m_cardFolder, m_clockText)) {
        ReportSaveFailure(QStringLiteral("ERROR: The clock file could not be written."),
                          QStringLiteral("The settings were saved; the recorder's clock was not set."));
        return;
    }
    if (!m_config->SetSpeedFile(m_cardFolder, m_config->SpeedFlag() != 0)) {
        ReportSaveFailure(QStringLiteral("ERROR: The speed file could not be changed."),
                          QStringLiteral("The settings were saved; the speed setting was not."));
        return;
    }
    m_collecting = false;
    accept();
}

} // namespace sdcard
