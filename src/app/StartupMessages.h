#pragma once

#include <QString>

namespace app
{

// Installation faults, shown in plain message boxes with the caption
// kErrorCaption: the skin that would give the texts is what is missing.
inline constexpr const char *kErrorCaption = "Error";
inline constexpr const char *kDescriptionMissingText = "Fail to load xml file.\nReinstall program, please.";
inline constexpr const char *kSkinMissingText = "Fail to load skin(qor) file.\nReinstall program, please.";
// A skin pack the user named by an absolute "\Skin" path (%1) that does not
// load, with the reason (%2) and the settings file holding the setting (%3).
inline constexpr const char *kUserSkinPackFailedText =
    "The skin pack %1 named by the Skin setting could not be loaded:\n%2\n\n"
    "Correct the Skin line of %3, or remove it to use the installed skin.";
// A skin pack (%1) that loaded while the pictures its skin names are not
// beside it (in %2): its windows would be drawn black.
inline constexpr const char *kSkinPicturesMissingText =
    "The skin pack %1 was loaded, but its pictures were not found in %2, so its windows cannot be "
    "drawn.\n\nKeep the pack's pictures beside it, or correct the Skin line of %3 (remove it to use "
    "the installed skin).";
// A recording that plays from a rebuilt copy ({name}, copy kept in
// {folder}), when the skin has no "cut_short_msg" of its own.
inline constexpr const char *kCutShortText =
    "{name} was cut short: the recorder stopped before it had finished the file.\n"
    "It plays from a rebuilt copy kept in {folder}. The file on the card is left as it was.";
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
