#include "commands/Commands.h"
#include "support/Cli.h"

#include "sdcard/CVarokConfig.h"
#include "sdcard/CardMessageSink.h"

#include <QDateTime>

#include <functional>
#include <vector>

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

const QString kUsage =
    QStringLiteral("usage: dashplay-cli card show DIR | card set DIR KEY=VALUE... | card "
                   "default DIR | card clock DIR [TEXT] | card drives | card format TARGET "
                   "[--yes]");

// Keeps the last file error for the one-line failure report.
struct LastMessage : CardMessageSink {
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
        config.SetSpeedFlag(config.HasSpeedFile(dir) ? 1 : 0);
        return 0;
    }
    if (!sink.message.isEmpty())
        return fail(QStringLiteral("card: %1").arg(sink.message));
    return fail(
        QStringLiteral("card: cannot read %1").arg(CVarokConfig::CardPath(dir, CVarokConfig::kConfigFile)));
}

using Change = std::function<void(CVarokConfig &)>;

bool ParseNumber(const QString &text, quint64 max, quint64 &value)
{
    bool ok = false;
    value = text.toULongLong(&ok, 10);
    return ok && !text.startsWith(QLatin1Char('+')) && value <= max;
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
        changes.push_back([text](CVarokConfig &c) { c.SetVehicleNumber(text); });
        return true;
    }
    struct Field {
        const char *key;
        quint64 max;
        std::function<void(CVarokConfig &, quint64)> set;
    };
    const Field fields[] = {
        {"sensitivity", 0xFFFFFFFFu,
         [](CVarokConfig &c, quint64 v) {
             c.SetSensitivity(quint32(v));
             c.SetWord63(0);
         }},
        {"word63", 0xFFFFFFFFu, [](CVarokConfig &c, quint64 v) { c.SetWord63(quint32(v)); }},
        {"audio_recording", 0xFFFFu, [](CVarokConfig &c, quint64 v) { c.SetAudioRecording(quint16(v)); }},
        {"speaker_volume", 0xFFFFFFFFu, [](CVarokConfig &c, quint64 v) { c.SetSpeakerVolume(quint32(v)); }},
        {"video_quality", 0xFFFFFFFFu, [](CVarokConfig &c, quint64 v) { c.SetVideoQuality(quint32(v)); }},
        {"speed_flag", 1, [](CVarokConfig &c, quint64 v) { c.SetSpeedFlag(quint8(v)); }},
    };
    for (const Field &f : fields) {
        if (key != QLatin1String(f.key))
            continue;
        quint64 value = 0;
        if (!ParseNumber(text, f.max, value)) {
            error = QStringLiteral("card: %1 must be a whole number from 0 to %2: \"%3\"")
                        .arg(key)
                        .arg(f.max)
                        .arg(text);
            return false;
        }
        auto set = f.set;
        changes.push_back([set, value](CVarokConfig &c) { set(c, value); });
        return true;
    }
    error = QStringLiteral("card: unknown key \"%1\"").arg(key);
    return false;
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
                    (writeMessage.isEmpty() ? QStringLiteral("cannot write %1")
                                                  .arg(CVarokConfig::CardPath(dir, CVarokConfig::kConfigFile))
                                            : writeMessage));
    if (!clockWritten)
        return fail(
            QStringLiteral("card: ") +
            (clockMessage.isEmpty()
                 ? QStringLiteral("cannot write %1").arg(CVarokConfig::CardPath(dir, CVarokConfig::kTimeFile))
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

} // namespace

int cmdCard(const QStringList &args)
{
    if (!args.isEmpty() && args[0] == QLatin1String("drives"))
        return cmdCardDrives(args.mid(1));
    if (!args.isEmpty() && args[0] == QLatin1String("format"))
        return cmdCardFormat(args.mid(1));
    if (args.size() < 2)
        return fail(kUsage, 2);
    const QString &action = args[0];
    const QString &dir = args[1];
    LastMessage sink;
    CVarokConfig config(&sink);

    if (action == QLatin1String("show")) {
        if (args.size() != 2)
            return fail(kUsage, 2);
        if (const int status = Load(config, dir, sink))
            return status;
        out(Json(config));
        return 0;
    }
    if (action == QLatin1String("set")) {
        if (args.size() < 3)
            return fail(kUsage, 2);
        std::vector<Change> changes;
        QString error;
        for (const QString &pair : args.mid(2))
            if (!ParseChange(pair, changes, error))
                return fail(error);
        if (const int status = Load(config, dir, sink))
            return status;
        for (const Change &change : changes)
            change(config);
        return Save(config, dir, nullptr, sink);
    }
    if (action == QLatin1String("default")) {
        if (args.size() != 2)
            return fail(kUsage, 2);
        if (const int status = Load(config, dir, sink))
            return status;
        config.SetDefaults();
        return Save(config, dir, nullptr, sink);
    }
    if (action == QLatin1String("clock")) {
        if (args.size() > 3)
            return fail(kUsage, 2);
        const QString text =
            args.size() == 3 ? args[2] : CVarokConfig::ClockText(QDateTime::currentDateTime());
        if (!CVarokConfig::IsClockText(text))
            return fail(QStringLiteral("card: not a clock text \"YYYY MM DD HH MM SS\": \"%1\"").arg(text));
        if (const int status = Load(config, dir, sink))
            return status;
        return Save(config, dir, &text, sink);
    }
    return fail(kUsage, 2);
}

} // namespace cli
