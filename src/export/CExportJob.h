#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace exporting
{

// What to hand over from one recording.
struct ExportRequest {
    QString recording;       // the front file, or the recording's one file
    QString rearFile;        // the rear file of separate files; empty for none
    std::int64_t fromMs = 0; // the range, in the recording's media time
    std::int64_t toMs = 0;
    QString outDir;         // made when missing
    bool video = false;     // also the playable MP4 with the telemetry drawn in
    bool package = false;   // the evidence package instead of loose files
    QString addressUrl;     // the report's street-address lookup; empty for none
    QString reportTemplate; // the report template; empty: "Report.src" beside the program
    bool mph = false;       // the video's speed unit
    QString signingKey;     // the package's signing key file; empty: the user's own
    QString tsaUrl;         // the RFC 3161 time-stamping authority; empty: no stamp
    // The files the recording was joined from (front and rear of each), when
    // it was: the package lists these as its originals. Empty: the recording
    // and its rear file are the originals.
    QStringList originals;
    QString exportedBy;     // who hands the package over, for its custody record
    QString notes;          // the sender's notes on the package
};

struct ExportOutcome {
    std::int64_t startMs = 0;  // where the clip starts: the key frame at or before fromMs
    std::int64_t toMs = 0;     // where it ends (the range's end, at most the recording's)
    std::int64_t momentMs = 0; // the strongest jolt of the range, or its middle
    bool joltFound = false;
    QStringList written;  // what now lies in outDir: the clips and the video, or the package folder
    QStringList warnings; // what the export went on without (the street address, the time stamp)
    QString signer;       // the package's signing key, by its fingerprint
    bool stamped = false; // the package's checksums carry a time stamp
};

// Runs one export. Everything is built in a staging folder of its own (inside
// outDir, or beside it when outDir does not exist yet) and moved into place
// only when all of it is complete, so a failed or cancelled export leaves
// nothing behind; nothing that exists is replaced, and the recording's files
// are only read.
class CExportJob
{
public:
    // The share done (0 to 1000) and what is being done; false cancels.
    using Progress = std::function<bool(int permille, const QString &step)>;

    bool Run(const ExportRequest &request, const Progress &progress, ExportOutcome &outcome, QString &error);
    bool Cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

} // namespace exporting
