#pragma once

#include "recordings/CRecordName.h"

#include <QString>

#include <functional>
#include <optional>

// Looks up a skin text by name; nullopt when the skin has no such text.
using SkinTextLookup = std::function<std::optional<QString>(const QString &name)>;

// Fills the pattern of `pattern` from the skin texts that describe recording
// names. Required: "year_start", "year_end", "month_start", "month_end",
// "day_start", "day_end", "event_check", "park_check". Optional:
// "rear_check", and "rear_start" with "rear_end" (both or neither). Each
// field's length is end - start + 1. Positions are decimal integers (white
// space around them allowed).
//
// Returns false, with `error` naming the text at fault, when a required text
// is missing, a position is not a number, or only one of "rear_start" and
// "rear_end" is given; `pattern` is then unchanged.
bool ReadNamePattern(const SkinTextLookup &text, CRecordName &pattern, QString *error = nullptr);

// The recorder's own naming, "YYYYMMDD_HHMMSS_KC.MP4" (docs/recording-format.md),
// as the shipped skin describes it, with its time field: for the command
// line, which has no skin to read.
CRecordName RecorderNamePattern();
