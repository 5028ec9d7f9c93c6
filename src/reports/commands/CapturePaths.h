#pragma once

#include <QString>

#include <cstdint>

namespace reports
{

// The extension a snapshot gets when the chosen name has none and the skin's
// "capture_ext" is not usable as one.
inline constexpr const char *kDefaultCaptureExtension = "jpg";

// Whether text can serve as a file extension: one or more ASCII letters and
// digits, so that it can never add a separator, a dot or a path.
bool IsCaptureExtension(const QString &text);

// The file a snapshot is written to for the name chosen in the save dialog:
// the name itself when it has an extension ("shot.png"), otherwise the name
// with captureExt, or "jpg" when captureExt is not an extension ("shot" gives
// "shot.jpg"). A dot at the end of the name counts as no extension.
QString PhotoPath(const QString &chosen, const QString &captureExt);

// The name the photo's Save As proposes: the recording's name without its
// extension, "_at_", the whole seconds into it, and the capture extension
// (RECORDING_at_12.jpg); empty without a recording.
QString ProposedPhotoName(const QString &recording, std::int64_t positionMs, const QString &captureExt);

// A file filter in the skins' notation, "JPEG (*.jpg)|*.jpg|All (*.*)|*.*||"
// (description and patterns in turn, patterns separated by ";"), turned into
// the file dialog's: "JPEG (*.jpg);;All (*)". A text without "|" is taken to
// be in the dialog's notation already.
QString FileDialogFilter(const QString &skinFilter);

} // namespace reports
