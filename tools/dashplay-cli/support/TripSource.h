#pragma once

#include "support/TrackSource.h"

#include "recordings/CTripCatalogue.h"

#include <QString>
#include <QStringList>

namespace cli
{

// The trips of the recordings below dir (the recorder's naming), each
// recording's duration from its index. False with the one-line reason when
// dir is no folder.
bool FindTrips(const QString &dir, int gapSeconds, CTripCatalogue &trips, QString &error);

// A trip's data track on the trip's one clock: each recording's lines moved
// by where it starts in the trip. A recording that cannot be read adds its
// reason to problems and nothing else.
Collected CollectTrip(const Trip &trip, bool pulse, QStringList &problems);

// The front files of the recordings after `recording` in its trip (the
// trips of its folder), in order; none when it is the last or in no trip.
QStringList FollowingInTrip(const QString &recording, int gapSeconds = CTripCatalogue::kDefaultGapSeconds);

// Reads the --gap value: whole seconds, 0 or more.
bool ReadGap(const QString &text, int &seconds);

} // namespace cli
