#pragma once

#include "sdcard/CSDConfig.h"

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

// The numeric fields of the settings block that the player edits, with the
// values the recorder takes and its default for each. Keys are those of
// dashplay-cli card set.
struct SettingField {
    const char *key;
    const char *label; // for the user: what the field is
    quint32 low;
    quint32 high;
    quint32 fallback; // the recorder's default
    quint32 (*get)(const CSDConfig &);
    // Sets the field; a sensitivity level also clears the word at 63, as
    // choosing a level does.
    void (*set)(CSDConfig &, quint32);
};

std::span<const SettingField> SettingFields();
const SettingField *FindSettingField(QStringView key);

// The fields of `config` whose value the recorder does not know.
std::vector<const SettingField *> FieldsOutOfRange(const CSDConfig &config);
// Gives each of them its default; the others keep their values.
void DefaultFieldsOutOfRange(CSDConfig &config);

// One line each, for the user: why saving the card as read would be wrong,
// or empty when nothing is.
QString DamageText(const CSDConfig &config);
QString OutOfRangeText(const CSDConfig &config);
