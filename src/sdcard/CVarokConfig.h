#pragma once

#include "sdcard/CSDConfig.h"

#include <QDateTime>
#include <QString>

// The settings files of this recorder's card, below its root folder:
// "SETTING/config.cfg" (the settings block), "SETTING/Time.cfg" (a clock time
// for the recorder to take) and "speed_cancel.txt" (a flag by presence). On a
// case-sensitive file system an existing folder or file whose name differs
// only in letter case is used.
//
// Writes never leave a half-written file: the new contents go to a temporary
// file in the same folder, which then replaces the old one. The "SETTING"
// folder is never created; without it saving fails.
//
// A recorder's card holds only plain files and folders. A card file (or the
// "SETTING" folder) that is a symbolic link, a named pipe or a device is
// neither read nor written nor removed: the operation fails with a message
// that says what it is, and it is left as it is.
class CVarokConfig : public CSDConfig
{
public:
    static constexpr const char *kConfigFile = "SETTING/config.cfg";
    static constexpr const char *kTimeFile = "SETTING/Time.cfg";
    static constexpr const char *kSpeedFile = "speed_cancel.txt";

    using CSDConfig::CSDConfig;

    // False without a message when `drive` is empty or the file cannot be
    // opened; false with a message (see CardFileError) when reading fails.
    // The block is zeroed first, so nothing of an earlier card survives.
    bool Read(const QString &drive) override;
    // False without a message when `drive` is empty or the file cannot be
    // created; false with a message when writing fails.
    bool Write(const QString &drive) override;
    // Writes `text` as the clock file, in the locale's 8-bit encoding, with no
    // line end. Results as for Write.
    bool WriteTime(const QString &drive, const QString &text);
    // Creates the empty speed file when `present`, otherwise deletes it (a
    // missing file is no error). False only for an empty `drive` or a failed
    // creation or deletion; a message only when the file is not a plain one.
    bool SetSpeedFile(const QString &drive, bool present);
    bool HasSpeedFile(const QString &drive) const;

    // The path a card file has below `drive` (see the letter case rule above).
    static QString CardPath(const QString &drive, const char *relative);

    // The clock file's text for a local time: "YYYY MM DD HH MM SS".
    static QString ClockText(const QDateTime &localTime);
    // Whether `text` has the clock file's form and names a valid date and time.
    static bool IsClockText(const QString &text);

private:
    // The card file's path when it and the folders below `drive` that lead
    // to it are plain (or the file is still missing); otherwise empty, after
    // telling the sink.
    QString PlainCardPath(const QString &drive, const char *relative) const;
    bool WriteFile(const QString &drive, const char *relative, const QByteArray &bytes);
};
