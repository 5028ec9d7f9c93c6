// The one background job: the work runs on a thread of its own, its reports
// and its end reach the owner's thread by signal, and cancelling or
// deleting the job stops it.
#include "platform/CBackgroundJob.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using platform::CBackgroundJob;

namespace
{

TEST(BackgroundJobTest, ReportsAndTheEndComeOnTheOwnersThread)
{
    CBackgroundJob job;
    QThread *owner = QThread::currentThread();
    std::vector<int> seen;
    QThread *reportThread = nullptr;
    bool endedAfterLastReport = false;
    QObject::connect(&job, &CBackgroundJob::Progressed, [&](int value) {
        seen.push_back(value);
        reportThread = QThread::currentThread();
    });
    QSignalSpy finished(&job, &CBackgroundJob::Finished);
    QObject::connect(&job, &CBackgroundJob::Finished,
                     [&] { endedAfterLastReport = !seen.empty() && seen.back() == 1000; });

    QThread *workThread = nullptr;
    int result = 0;
    ASSERT_TRUE(job.Start([&](CBackgroundJob::Control &control) {
        workThread = QThread::currentThread();
        for (int i = 1; i <= 1000; ++i)
            control.Progress(i);
        result = 42;
    }));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start([](CBackgroundJob::Control &) {})) << "one work at a time";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(0).toBool()) << "not cancelled";
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, owner);
    EXPECT_EQ(reportThread, owner);
    EXPECT_TRUE(endedAfterLastReport) << "the last report comes before the end";
    EXPECT_LT(seen.size(), 1000u) << "a burst of reports is coalesced";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // The job runs again once it finished.
    ASSERT_TRUE(job.Start([&](CBackgroundJob::Control &) { result = 7; }));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(result, 7);
}

TEST(BackgroundJobTest, CancelStopsTheWorkWhereItLooks)
{
    CBackgroundJob job;
    QSignalSpy finished(&job, &CBackgroundJob::Finished);
    std::atomic<bool> started{false};
    job.Cancel(); // nothing runs: nothing happens
    ASSERT_TRUE(job.Start([&](CBackgroundJob::Control &control) {
        started = true;
        while (!control.Cancelled())
            QThread::msleep(1);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 5000);
    job.Cancel();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());

    // A new start is not cancelled by the old request.
    ASSERT_TRUE(job.Start([](CBackgroundJob::Control &) {}));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.at(1).at(0).toBool());
}

TEST(BackgroundJobTest, DeletingARunningJobStopsItsWork)
{
    std::atomic<bool> sawCancel{false}, started{false};
    auto job = std::make_unique<CBackgroundJob>();
    ASSERT_TRUE(job->Start([&](CBackgroundJob::Control &control) {
        started = true;
        while (!control.Cancelled())
            control.Progress(1);
        sawCancel = true;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 5000);
    job.reset(); // waits for the work
    EXPECT_TRUE(sawCancel);
    // Reports still queued for the deleted job are dropped.
    QCoreApplication::processEvents();
}

} // namespace
