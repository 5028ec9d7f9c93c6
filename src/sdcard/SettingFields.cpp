/*
 * Keeps one constant table of the block's numeric settings and derives the lookup, the range
 * check, the defaults and the user texts from it. The returned pointers and the span refer to that
 * table, so they stay valid and nobody has to free them. The range functions look at the block as
 * it is now, while the damage text depends on what the last read noted.
 */
#include "sdcard/SettingFields.h"

#include <QStringList>

namespace
{

// The word63 row spans all 32-bit values, so it can never be out of range. Setting the sensitivity
// zeroes that word, so a caller that sets both must set word63 last.
const SettingField kFields[] = {
    {"sensitivity", "the G-sensor sensitivity", 1, 5, 3, [](const CSDConfig &c) { return c.Sensitivity(); },
     [](CSDConfig &c, quint32 v) {
         c.SetSensitivity(v);
         c.SetWord63(0);
     }},
    {"word63", "the word at 63", 0, 0xFFFFFFFFu, 0, [](const CSDConfig &c) { return c.Word63(); },
     [](CSDConfig &c, quint32 v) { c.SetWord63(v); }},
    {"audio_recording", "the sound recording", 0, 1, 1,
     [](const CSDConfig &c) { return quint32(c.AudioRecording()); },
     [](CSDConfig &c, quint32 v) { c.SetAudioRecording(quint16(v)); }},
    {"speaker_volume", "the speaker volume", 0, 3, 3, [](const CSDConfig &c) { return c.SpeakerVolume(); },
     [](CSDConfig &c, quint32 v) { c.SetSpeakerVolume(v); }},
    {"video_quality", "the video quality", 1, 2, 2, [](const CSDConfig &c) { return c.VideoQuality(); },
     [](CSDConfig &c, quint32 v) { c.SetVideoQuality(v); }},
    {"speed_flag", "the speed flag", 0, 1, 0, [](const CSDConfig &c) { return quint32(c.SpeedFlag()); },
     [](CSDConfig &c, quint32 v) { c.SetSpeedFlag(quint8(v)); }},
};

} // namespace

std::span<const SettingField> SettingFields()
{
    return kFields;
}

const SettingField *FindSettingField(QStringView key)
{
    for (const SettingField &field : kFields)
        if (key == QLatin1String(field.key))
            return &field;
    return nullptr;
}

std::vector<const SettingField *> FieldsOutOfRange(const CSDConfig &config)
{
    std::vector<const SettingField *> out;
    for (const SettingField &field : kFields) {
        const quint32 value = field.get(config);
        // Both bounds are allowed values: video quality 0 or 3 is listed, 1 and 2 are not.
        if (value < field.low || value > field.high)
            out.push_back(&field);
    }
    return out;
}

void DefaultFieldsOutOfRange(CSDConfig &config)
{
    // The list is complete before the first set, so the changes cannot disturb the loop. A
    // sensitivity of 9 becomes 3, which also zeroes the word at 63.
    for (const SettingField *field : FieldsOutOfRange(config))
        field->set(config, field->fallback);
}

QString DamageText(const CSDConfig &config)
{
    switch (config.ReadDamage()) {
    case CSDConfig::Damage::WrongSize:
        return QStringLiteral("The settings file on the card is %1 bytes long; the recorder writes %2.")
            .arg(config.ReadSize())
            .arg(CSDConfig::kBlockSize);
    case CSDConfig::Damage::BadChecksum:
        return QStringLiteral("The settings file on the card is damaged: its checksum does not match.");
    case CSDConfig::Damage::None:
        break;
    }
    return {};
}

QString OutOfRangeText(const CSDConfig &config)
{
    QStringList parts;
    // A speaker volume of 7 gives "the speaker volume is 7 (the recorder takes 0 to 3)".
    for (const SettingField *field : FieldsOutOfRange(config))
        parts << QStringLiteral("%1 is %2 (the recorder takes %3 to %4)")
                     .arg(QLatin1String(field->label))
                     .arg(field->get(config))
                     .arg(field->low)
                     .arg(field->high);
    if (parts.isEmpty())
        return {};
    return QStringLiteral("The card holds values the recorder does not know: %1.").arg(parts.join(u"; "));
}
