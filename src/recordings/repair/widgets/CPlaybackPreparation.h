#pragma once

#include "platform/CBackgroundJob.h"
#include "recordings/CRecordName.h"
#include "recordings/repair/CRepairCache.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace recordings
{

// The files to hand to the player for one recording.
struct PlaybackFiles {
    enum Outcome {
        Play,      // open front and rear (originals, or rebuilt copies)
        Cancelled, // the user cancelled a rebuild: open nothing, say nothing
        Failed,    // open nothing; tell the user `message`
    };
    Outcome outcome = Play;
    QString front;
    QString rear;         // empty when the rear file cannot be played
    QString message;      // Failed: why, in plain words
    QString note;         // Play: what the user may like to know (the rear left out)
    bool rebuilt = false; // one of the files is a rebuilt copy
};

// Readies a pair for the player. A file that power loss cut short (its index
// never written) is rebuilt from the nearest finished recording of the same
// camera into the user's cache, once, on a background job behind a
// cancellable progress dialog over the parent window; later preparations
// find the copy at once. Files that play as they are come back unchanged. A
// rear file that cannot be rebuilt is left out (the front plays alone,
// `note` says so); a front one fails the pair. After a rebuild the cache is
// kept within its limit, its oldest copies going first (never the two about
// to play).
class CPlaybackPreparation : public QObject
{
    Q_OBJECT
public:
    explicit CPlaybackPreparation(QWidget *parent);
    ~CPlaybackPreparation() override;

    // Prepares the pair; Ready follows, within this call when nothing needs
    // a rebuild, else when the rebuild ends. A preparation still under way
    // is cancelled first (its Ready does not come).
    void Start(const QString &front, const QString &rear, const CRecordName &pattern,
               quint32 cacheLimitMB = CRepairCache::kDefaultLimitMB);
    // Cancels a rebuild under way: Ready comes with Cancelled.
    void Cancel();
    bool IsBusy() const { return m_job.IsRunning(); }

signals:
    void Ready(const recordings::PlaybackFiles &files);

private:
    void ShowProgress(int value);
    void OnFinished();

    QWidget *m_parent;
    platform::CBackgroundJob m_job;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::array<QString, 2> m_names; // the front and rear file names, for the dialog
    int m_shownFile = -1;
    bool m_superseded = false; // a newer Start cancelled the running job
    // A rebuild asked for while the superseded one still ends.
    struct Request {
        QString front, rear;
        CRecordName pattern;
        quint32 cacheLimitMB;
    };
    std::optional<Request> m_waiting;
    PlaybackFiles m_result; // the job's, read after it finished
};

} // namespace recordings
