// The walk over a cut-short recording's media data: outside input, byte for
// byte. The recorder's form is learned once from the committed reference.

#include "recordings/repair/CMdatWalker.h"
#include "recordings/repair/CRecordingProfile.h"
#include "recordings/repair/CSampleTimeline.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

namespace
{

// Both objects are set up once before the first input and kept for the whole run, so learning the
// reference is not repeated for each input.
recordings::CRecordingProfile *g_profile = nullptr;
recordings::CMdatWalker *g_walker = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_log_set_level(AV_LOG_QUIET);
    const char *env = std::getenv("DASHPLAY_REPAIR_REFERENCE");
    const QString reference =
        env ? QString::fromLocal8Bit(env)
            : QStringLiteral(DASHPLAY_FUZZ_DATA "/recordings-repair/reference_single_aac.MP4");
    g_profile = new recordings::CRecordingProfile;
    QString error;
    // Without a learned profile no input could be walked, so a missing or unreadable reference
    // stops the run at once.
    if (!g_profile->Learn(reference, error))
        std::abort();
    g_walker = new recordings::CMdatWalker(*g_profile);
    if (!g_walker->Init(error))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The array borrows the fuzzer's buffer without a copy, so it is valid only during this call.
    const QByteArray media = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const recordings::WalkOutcome walk = g_walker->WalkBytes(media);
    qint64 placed = 0;
    for (const recordings::FoundSample &s : walk.samples) {
        if (s.offset < 0 || s.size <= 0 || s.offset + s.size > qint64(size))
            std::abort(); // a sample outside the bytes
        placed += s.size;
    }
    // Samples can each lie inside the input and still overlap: 0-60 and 40-100 of 100 bytes pass
    // the check above, but add up to 120 here.
    if (placed + walk.unplacedBytes + walk.tailBytes > qint64(size))
        std::abort();
    (void)recordings::CSampleTimeline().Assign(*g_profile, walk.samples);
    return 0;
}
