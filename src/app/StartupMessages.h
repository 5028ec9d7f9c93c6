#pragma once

#include <QString>

namespace app
{

// Installation faults, shown in plain message boxes with the caption
// kErrorCaption: the skin that would give the texts is what is missing.
inline constexpr const char *kErrorCaption = "Error";
inline constexpr const char *kDescriptionMissingText = "Fail to load xml file.\nReinstall program, please.";
inline constexpr const char *kSkinMissingText = "Fail to load skin(qor) file.\nReinstall program, please.";
// A recording that does not open, with its caption.
inline constexpr const char *kInvalidVideoText = "Invalid video file.";
inline constexpr const char *kInvalidVideoCaption = "File Error";

// The skin text that names a missing media component, from the player's
// probe result: -1 demuxer or data-track reader, -2 video decoder, -3 audio
// decoder. Empty for every other result (nothing is shown).
QString ComponentErrorTextName(int probeResult);

// The application description's file name for an executable: its base name
// with ".xml" ("dashplay" -> "dashplay.xml").
QString DescriptionFileName(const QString &executablePath);

} // namespace app
