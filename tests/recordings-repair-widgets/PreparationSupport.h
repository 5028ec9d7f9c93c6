/*
 * Runs one preparation from start to answer, so that a test can use it like a plain call that
 * returns the files.
 */
#pragma once

// The files of a pair readied as the main window readies them, waited for.

#include "recordings/repair/CReferenceFinder.h"
#include "recordings/repair/widgets/CPlaybackPreparation.h"

#include <QTest>

#include <gtest/gtest.h>

namespace repairtest
{

inline recordings::PlaybackFiles Prepared(const QString &front, const QString &rear,
                                          QWidget *parent = nullptr)
{
    recordings::CPlaybackPreparation preparation(parent);
    recordings::PlaybackFiles files;
    bool ready = false;
    // The connection is made before Start, because finished files can be answered while Start is
    // still running.
    QObject::connect(&preparation, &recordings::CPlaybackPreparation::Ready,
                     [&](const recordings::PlaybackFiles &f) {
                         files = f;
                         ready = true;
                     });
    preparation.Start(front, rear, recordings::DefaultRecordName());
    // On a timeout the failure is recorded and the files are returned unfilled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ready; }, 120000)) << "no Ready";
    return files;
}

} // namespace repairtest
