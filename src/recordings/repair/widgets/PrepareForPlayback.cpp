/*
 * Readies a front and rear recording for the player and returns only once both are settled.
 * PrepareForPlayback lets PrepareFiles settle the pair, then passes the outcome through
 * KeepCacheBounded, which trims the cache after a rebuild. The front goes first, and the rear is
 * looked at only when the front can play. A rebuild runs on a worker thread while a local event
 * loop keeps the dialog alive, so the caller blocks but the window does not freeze.
 */
#include "recordings/repair/widgets/PrepareForPlayback.h"

#include "recordings/repair/CPlayableCopy.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace recordings
{

namespace
{

// Steps of the progress bar.
constexpr int kSteps = 1000;
// How often the dialog looks at the rebuild, and how long a rebuild runs
// before the dialog shows at all.
constexpr int kPollMs = 30;
constexpr int kShowAfterMs = 400;

// Rebuilds one file on a worker thread while a progress dialog over parent
// keeps the window alive and offers to cancel.
PlayableFile RebuildWithDialog(const CPlayableCopy &copies, const QString &path, QWidget *parent)
{
    // Held jointly by the worker's closures and this function. Both threads touch step and cancel
    // during the rebuild, so those are atomic; result is plain because it is read only after
    // wait() has joined the worker.
    struct Shared {
        std::atomic<int> step{0};
        std::atomic<bool> cancel{false};
        PlayableFile result;
    };
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<QThread> worker(QThread::create([shared, copies, path] {
        shared->result = copies.Prepare(path, [shared](double done) {
            shared->step = int(done * kSteps);
            return !shared->cancel.load();
        });
    }));

    QProgressDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Rebuilding a recording"));
    dialog.setLabelText(
        QStringLiteral("%1 was cut short when the power failed.\nRebuilding a playable copy...")
            .arg(QFileInfo(path).fileName()));
    dialog.setRange(0, kSteps);
    dialog.setMinimumDuration(kShowAfterMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setValue(0);

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Cancelling only raises the flag. The loop runs on until the worker has seen it at a progress
    // report and ended.
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [shared] { shared->cancel = true; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog,
                     [&] { dialog.setValue(std::min(shared->step.load(), kSteps - 1)); });
    poll.start(kPollMs);
    worker->start();
    // A worker that ends between this check and exec() still stops the loop: finished comes from
    // the worker's thread, so quit is queued and exec() delivers it.
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    poll.stop();
    dialog.reset();
    return shared->result;
}

} // namespace

namespace
{

PlaybackFiles KeepCacheBounded(const PlaybackFiles &files, quint32 limitMB)
{
    // Widened before multiplying: in 32 bits a limit of 4096 MB would wrap to 0 bytes. A pair
    // cancelled at the rear still gets here with rebuilt set if its front was rebuilt.
    if (files.rebuilt)
        CRepairCache().Trim(qint64(limitMB) * 1024 * 1024, {files.front, files.rear});
    return files;
}

PlaybackFiles PrepareFiles(const QString &front, const QString &rear, const CRecordName &pattern,
                           QWidget *parent);

} // namespace

PlaybackFiles PrepareForPlayback(const QString &front, const QString &rear, const CRecordName &pattern,
                                 QWidget *parent, quint32 cacheLimitMB)
{
    return KeepCacheBounded(PrepareFiles(front, rear, pattern, parent), cacheLimitMB);
}

namespace
{

PlaybackFiles PrepareFiles(const QString &front, const QString &rear, const CRecordName &pattern,
                           QWidget *parent)
{
    PlaybackFiles files;
    files.front = front;
    files.rear = rear;
    const CPlayableCopy copies(pattern);
    // Only a file that needs a rebuild gets a thread and a dialog; others are settled directly on
    // the calling thread.
    const auto prepare = [&](const QString &path) {
        return copies.NeedsRebuild(path) ? RebuildWithDialog(copies, path, parent) : copies.Prepare(path);
    };

    const PlayableFile f = prepare(front);
    switch (f.outcome) {
    case PlayableFile::Cancelled:
        files.outcome = PlaybackFiles::Cancelled;
        return files;
    case PlayableFile::Failed:
        files.outcome = PlaybackFiles::Failed;
        files.message = f.message;
        return files;
    case PlayableFile::Rebuilt:
        files.rebuilt = true;
        files.front = f.path;
        break;
    case PlayableFile::Original:
        break;
    }
    if (rear.isEmpty() || !QFileInfo(rear).isFile())
        return files;
    const PlayableFile r = prepare(rear);
    switch (r.outcome) {
    case PlayableFile::Cancelled:
        files.outcome = PlaybackFiles::Cancelled;
        return files;
    case PlayableFile::Failed:
        files.rear.clear();
        files.note = r.message + QStringLiteral(" The front camera plays alone.");
        break;
    case PlayableFile::Rebuilt:
        files.rebuilt = true;
        files.rear = r.path;
        break;
    case PlayableFile::Original:
        break;
    }
    return files;
}

} // namespace

} // namespace recordings
