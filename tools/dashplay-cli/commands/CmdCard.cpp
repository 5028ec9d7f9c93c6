#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "sdcard/CVarokConfig.h"
#include "sdcard/CardMessageSink.h"
#include "sdcard/SettingFields.h"

#include "platform/UserFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/stat.h>

#include <cstring>

// dashplay-cli card show DIR | card set DIR KEY=VALUE... | card default DIR | card clock DIR [TEXT]
//
// Reads the settings of the card whose root folder is DIR and prints them as
// one JSON object. set, default and clock change the block and save the card
// as the settings dialog does: the settings file, then (clock only) the clock
// file, then the speed file; they print the settings as saved. Keys of set:
// vehicle_number (text), sensitivity, word63, audio_recording,
// speaker_volume, video_quality (unsigned numbers of their field's width),
// speed_flag (0 or 1). Like the dialog's level buttons, sensitivity also sets
// word63 to 0; pairs apply in the order given.
namespace cli
{

namespace
{

// Keeps the last file error for the one-line failure report.
struct LastMessage : CardMessageSink {
    // Holds one text only: a later error replaces an earlier one, so whoever makes several calls
    // must copy it in between. When it is empty, callers word the failure themselves.
    QString message;
    void ShowFileError(const QString &text) override { message = text; }
};

QString JsonString(const QString &text)
{
    QString json = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            json += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20)
            json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            json += c;
    }
    return json + QLatin1Char('"');
}

// The stored checksum is printed beside one computed from the block, so a reader can see whether
// the two agree.
QString Json(const CVarokConfig &config)
{
    return QStringLiteral("{\"vehicle_number\":%1,\"sensitivity\":%2,\"word63\":%3,\"audio_recording\":%4,"
                          "\"speaker_volume\":%5,\"video_quality\":%6,\"speed_flag\":%7,"
                          "\"checksum_stored\":%8,\"checksum_computed\":%9}\n")
        .arg(JsonString(config.VehicleNumber()))
        .arg(config.Sensitivity())
        .arg(config.Word63())
        .arg(config.AudioRecording())
        .arg(config.SpeakerVolume())
        .arg(config.VideoQuality())
        .arg(config.SpeedFlag())
        .arg(config.StoredChecksum())
        .arg(config.ComputeChecksum());
}

// Reads the card as loading does: the block, then the speed flag from the
// speed file.
int Load(CVarokConfig &config, const QString &dir, const LastMessage &sink)
{
    if (config.Read(dir)) {
        // Whether the speed file exists decides the flag, so this must follow Read and replaces
        // any value set before.
        config.SetSpeedFlag(config.HasSpeedFile(dir) ? 1 : 0);
        return 0;
    }
    if (!sink.message.isEmpty())
        return fail(QStringLiteral("card: %1").arg(sink.message));
    return fail(
        QStringLiteral("card: cannot read %1").arg(CVarokConfig::CardPath(dir, CVarokConfig::kConfigFile)));
}

using Change = std::function<void(CVarokConfig &)>;

bool ParseNumber(const QString &text, quint64 low, quint64 high, quint64 &value)
{
    bool ok = false;
    value = text.toULongLong(&ok, 10);
    return ok && !text.startsWith(QLatin1Char('+')) && value >= low && value <= high;
}

bool ParseChange(const QString &pair, std::vector<Change> &changes, QString &error)
{
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString key = pair.left(eq);
    const QString text = pair.mid(eq + 1);
    if (eq < 0) {
        error = QStringLiteral("card: not KEY=VALUE: \"%1\"").arg(pair);
        return false;
    }
    if (key == QLatin1String("vehicle_number")) {
        // Cut to fit, the number would no longer be the vehicle's.
        if (!CSDConfig::FitsVehicleNumber(text)) {
            error = QStringLiteral("card: vehicle_number is %1 bytes of UTF-8, at most %2 fit: \"%3\"")
                        .arg(text.toUtf8().size())
                        .arg(CSDConfig::kVehicleNumberMaxBytes)
                        .arg(text);
            return false;
        }
        changes.push_back([text](CVarokConfig &c) { c.SetVehicleNumber(text); });
        return true;
    }
    const SettingField *field = FindSettingField(key);
    if (!field) {
        error = QStringLiteral("card: unknown key \"%1\"").arg(key);
        return false;
    }
    quint64 value = 0;
    if (!ParseNumber(text, field->low, field->high, value)) {
        error = QStringLiteral("card: %1 must be a whole number from %2 to %3: \"%4\"")
                    .arg(key)
                    .arg(field->low)
                    .arg(field->high)
                    .arg(text);
        return false;
    }
    changes.push_back([field, value](CVarokConfig &c) { field->set(c, quint32(value)); });
    return true;
}

// A settings file of the wrong size or with a bad checksum may hold
// anything; it is signed anew only when the user says so.
int RefuseDamaged(const CVarokConfig &config, bool force)
{
    const QString damage = DamageText(config);
    if (damage.isEmpty() || force)
        return 0;
    return fail(QStringLiteral("card: %1 It was left as it is; --force saves it anyway, "
                               "card default writes the recorder's defaults.")
                    .arg(damage));
}

// DIR must be a folder (or a link to one, as a mount point may be).
int RefuseNoFolder(const QString &dir)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(dir).constData(), &info) != 0)
        return fail(
            QStringLiteral("card: %1 does not exist; name the card's folder, the one that holds SETTING")
                .arg(dir));
    if (!S_ISDIR(info.st_mode))
        return fail(QStringLiteral("card: %1 is %2, not a folder; name the card's folder, the one that holds "
                                   "SETTING")
                        .arg(dir, platform::KindName(platform::KindOf(info.st_mode))));
    return 0;
}

// "cannot write PATH", with the system's reason when there is one.
QString CannotWrite(const CVarokConfig &config, const QString &path)
{
    const int code = config.LastOsError();
    return code != 0
               ? QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)))
               : QStringLiteral("cannot write %1").arg(path);
}

// Saves as the settings dialog does and prints the card's settings as saved.
int Save(CVarokConfig &config, const QString &dir, const QString *clockText, LastMessage &sink)
{
    sink.message.clear();
    const bool written = config.Write(dir);
    const QString writeMessage = sink.message;
    sink.message.clear();
    const bool clockWritten = !clockText || config.WriteTime(dir, *clockText);
    const QString clockMessage = sink.message;
    sink.message.clear();
    const bool speedWritten = config.SetSpeedFile(dir, config.SpeedFlag() != 0);
    if (!written)
        return fail(QStringLiteral("card: ") +
                    (writeMessage.isEmpty()
                         ? CannotWrite(config, CVarokConfig::CardPath(dir, CVarokConfig::kConfigFile))
                         : writeMessage));
    if (!clockWritten)
        return fail(QStringLiteral("card: ") +
                    (clockMessage.isEmpty()
                         ? CannotWrite(config, CVarokConfig::CardPath(dir, CVarokConfig::kTimeFile))
                         : clockMessage));
    if (!speedWritten && !sink.message.isEmpty())
        return fail(QStringLiteral("card: ") + sink.message);
    if (!speedWritten)
        return fail(QStringLiteral("card: cannot %1 %2")
                        .arg(config.SpeedFlag() ? QStringLiteral("create") : QStringLiteral("delete"),
                             CVarokConfig::CardPath(dir, CVarokConfig::kSpeedFile)));
    CVarokConfig saved;
    if (const int status = Load(saved, dir, sink))
        return status;
    out(Json(saved));
    return 0;
}

// A card to which default writes its first settings file: DIR must be a
// folder; its SETTING folder is made when missing (never through a link).
// Returns 0, or the status after reporting why not.
int PrepareFreshCard(const QString &dir)
{
    const QFileInfo root(dir);
    // isDir follows links, so DIR itself may be a link to a folder; only SETTING is held to the
    // stricter rule below.
    if (!root.isDir())
        return fail(QStringLiteral("card: not a folder: %1").arg(dir));
    const QString setting = QDir(dir).filePath(QStringLiteral("SETTING"));
    const QFileInfo folder(setting);
    // The link test stands on its own because QFileInfo looks through links: a link to a folder
    // would pass as a folder, and one with a missing target would count as absent and reach mkdir.
    if (folder.isSymLink() || (folder.exists() && !folder.isDir()))
        return fail(QStringLiteral("card: %1 is not a folder").arg(setting));
    if (!folder.exists() && !QDir(dir).mkdir(QStringLiteral("SETTING")))
        return fail(QStringLiteral("card: cannot create %1").arg(setting));
    return 0;
}

} // namespace

int cmdCard(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("card"),
        {QStringLiteral("card show DIR"), QStringLiteral("card set DIR KEY=VALUE..."),
         QStringLiteral("card default DIR"), QStringLiteral("card clock DIR [TEXT]"),
         QStringLiteral("card drives"), QStringLiteral("card format TARGET [--yes] [--force]")},
        QStringLiteral("Reads and writes the recorder's settings on the card whose root folder is "
                       "DIR, and lists and formats removable drives. show prints the settings as "
                       "one JSON object; set, default and clock save the card as the settings "
                       "dialog does and print the settings as saved. default on a card without a "
                       "settings file makes one (and its SETTING folder)."));
    line.AddFlag(QStringLiteral("yes"), QStringLiteral("format: erase without asking on the terminal."));
    line.AddFlag(QStringLiteral("force"),
                 QStringLiteral("set, clock: save a settings file whose size or checksum is wrong; "
                                "format: erase an image file that holds more than zeros."));
    line.SetNotes(QStringLiteral(
        "Keys of set (pairs apply in the order given):\n"
        "  vehicle_number   text, at most 15 bytes of UTF-8 (a longer one is refused)\n"
        "  sensitivity      G-sensor level, 1 to 5 (also sets word63 to 0, as the dialog does)\n"
        "  word63           unsigned 32-bit\n"
        "  audio_recording  1 on, 0 off\n"
        "  speaker_volume   0 mute, 1 low, 2 medium, 3 high\n"
        "  video_quality    1 normal, 2 good\n"
        "  speed_flag       0 or 1 (the speed_cancel.txt file)\n"
        "Values outside these ranges are refused. set and clock refuse a settings file that is not\n"
        "256 bytes long or whose checksum does not match, unless --force; default replaces such a\n"
        "file with the recorder's defaults.\n"
        "TEXT of clock: \"YYYY MM DD HH MM SS\" (default: now).\n"
        "format writes FAT32 with 32 KiB clusters to an image file or a removable drive that drives lists."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const QStringList &words = line.Positional();
    const QString action = words.value(0);
    if (action == QLatin1String("drives"))
        return cmdCardDrives(line, words.mid(1));
    if (action == QLatin1String("format"))
        return cmdCardFormat(line, words.mid(1));
    if (line.IsSet(QStringLiteral("yes")))
        return line.UsageError(QStringLiteral("--yes belongs to format"));
    const bool force = line.IsSet(QStringLiteral("force"));
    if (words.size() < 2)
        return line.UsageError(action.isEmpty() ? QString() : QStringLiteral("%1 needs DIR").arg(action));
    const QString &dir = words[1];
    if (const int status = RefuseNoFolder(dir))
        return status;
    LastMessage sink;
    CVarokConfig config(&sink);
    if (action == QLatin1String("show")) {
        if (words.size() != 2)
            return line.UsageError(QStringLiteral("show takes DIR only"));
        if (const int status = Load(config, dir, sink))
            return status;
        out(Json(config));
        return 0;
    }
    if (action == QLatin1String("set")) {
        if (words.size() < 3)
            return line.UsageError(QStringLiteral("set needs KEY=VALUE"));
        std::vector<Change> changes;
        QString error;
        for (const QString &pair : words.mid(2))
            if (!ParseChange(pair, changes, error))
                return fail(error);
        if (const int status = Load(config, dir, sink))
            return status;
        if (const int status = RefuseDamaged(config, force))
            return status;
        for (const Change &change : changes)
            change(config);
        return Save(config, dir, nullptr, sink);
    }
    if (action == QLatin1String("default")) {
        if (words.size() != 2)
            return line.UsageError(QStringLiteral("default takes DIR only"));
        if (const int status = PrepareFreshCard(dir))
            return status;
        const QFileInfo settings(CVarokConfig::CardPath(dir, CVarokConfig::kConfigFile));
        if (settings.exists() || settings.isSymLink()) {
            if (const int status = Load(config, dir, sink))
                return status;
        }
        // A card without a settings file, or with one that may hold anything
        // (wrong size, bad checksum), gets a block of zeros with the
        // defaults in it, as the recorder writes a fresh one.
        if (config.ReadDamage() != CSDConfig::Damage::None)
            config.Bytes().fill(0);
        config.SetDefaults();
        return Save(config, dir, nullptr, sink);
    }
    if (action == QLatin1String("clock")) {
        if (words.size() > 3)
            return line.UsageError(QStringLiteral("clock takes DIR and at most one TEXT"));
        const QString text =
            words.size() == 3 ? words[2] : CVarokConfig::ClockText(QDateTime::currentDateTime());
        if (!CVarokConfig::IsClockText(text))
            return fail(QStringLiteral("card: not a clock text \"YYYY MM DD HH MM SS\": \"%1\"").arg(text));
        if (const int status = Load(config, dir, sink))
            return status;
        if (const int status = RefuseDamaged(config, force))
            return status;
        return Save(config, dir, &text, sink);
    }
    return line.UsageError(QStringLiteral("no action \"%1\"").arg(action));
}

} // namespace cli
