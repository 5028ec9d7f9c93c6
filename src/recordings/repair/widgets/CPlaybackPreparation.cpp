#include "recordings/repair/widgets/CPlaybackPreparation.h"

#include "recordings/repair/CPlayableCopy.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <functional>
#include <utility>

namespace recordings
{

namespace
{

// Steps of the progress bar, for each file; the job reports the file's
// index (0 front, 1 rear) times kSteps plus its step.
constexpr int kSteps = 1000;
// How long a rebuild runs before the dialog shows at all.
constexpr int kShowAfterMs = 400;

// The pair's outcome from each file's: a front that does not play fails the
// pair, a rear that does not is left out.
PlaybackFiles Combine(const QString &front, const QString &rear,
                      const std::function<PlayableFile(int index, const QString &path)> &prepare)
{
    PlaybackFiles files;
    files.front = front;
    files.rear = rear;
    const PlayableFile f = prepare(0, front);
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
    const PlayableFile r = prepare(1, rear);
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

CPlaybackPreparation::CPlaybackPreparation(QWidget *parent) : QObject(parent), m_parent(parent)
{
    connect(&m_job, &platform::CBackgroundJob::Progressed, this, &CPlaybackPreparation::ShowProgress);
    connect(&m_job, &platform::CBackgroundJob::Finished, this, &CPlaybackPreparation::OnFinished);
}

// The job, a member, stops a rebuild under way (the copy's part file is
// removed) and waits for it.
CPlaybackPreparation::~CPlaybackPreparation() = default;

void CPlaybackPreparation::Start(const QString &front, const QString &rear, const CRecordName &pattern,
                                 quint32 cacheLimitMB)
{
    const CPlayableCopy copies(pattern);
    const bool frontCut = copies.NeedsRebuild(front);
    const bool rearCut = !rear.isEmpty() && QFileInfo(rear).isFile() && copies.NeedsRebuild(rear);
    m_waiting.reset();
    if (m_job.IsRunning()) {
        m_superseded = true;
        m_job.Cancel();
    }
    if (!frontCut && !rearCut) {
        emit Ready(Combine(front, rear, [&](int, const QString &path) { return copies.Prepare(path); }));
        return;
    }
    if (m_job.IsRunning()) {
        // The earlier rebuild ends first (it removes what it made); this one
        // starts after it, unless a newer one comes meanwhile.
        m_waiting = Request{front, rear, pattern, cacheLimitMB};
        return;
    }
    m_superseded = false;
    m_names = {QFileInfo(front).fileName(), QFileInfo(rear).fileName()};
    m_shownFile = -1;
    m_dialog = std::make_unique<QProgressDialog>(m_parent);
    m_dialog->setWindowTitle(QStringLiteral("Rebuilding a recording"));
    m_dialog->setRange(0, kSteps);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::WindowModal);
    connect(m_dialog.get(), &QProgressDialog::canceled, this, &CPlaybackPreparation::Cancel);
    ShowProgress(frontCut ? 0 : kSteps);
    m_job.Start([this, copies, front, rear, cacheLimitMB](platform::CBackgroundJob::Control &control) {
        m_result = Combine(front, rear, [&](int index, const QString &path) {
            if (!copies.NeedsRebuild(path))
                return copies.Prepare(path);
            return copies.Prepare(path, [&control, index](double done) {
                control.Progress(index * kSteps + std::clamp(int(done * kSteps), 0, kSteps - 1));
                return !control.Cancelled();
            });
        });
        if (m_result.rebuilt)
            CRepairCache().Trim(qint64(cacheLimitMB) * 1024 * 1024, {m_result.front, m_result.rear});
    });
}

void CPlaybackPreparation::Cancel()
{
    m_job.Cancel(); // the rebuild stops at its next report and removes what it made
}

void CPlaybackPreparation::ShowProgress(int value)
{
    if (!m_dialog)
        return;
    const int file = std::clamp(value / kSteps, 0, 1);
    if (file != m_shownFile) {
        m_shownFile = file;
        m_dialog->setLabelText(
            QStringLiteral("%1 was cut short when the power failed.\nRebuilding a playable copy...")
                .arg(m_names[size_t(file)]));
    }
    m_dialog->setValue(value % kSteps);
}

void CPlaybackPreparation::OnFinished()
{
    m_dialog.reset();
    if (!m_superseded) {
        emit Ready(m_result);
        return;
    }
    // A newer preparation took this one's place.
    if (const std::optional<Request> next = std::exchange(m_waiting, std::nullopt))
        Start(next->front, next->rear, next->pattern, next->cacheLimitMB);
}

} // namespace recordings
