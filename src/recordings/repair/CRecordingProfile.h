#pragma once

#include "platform/av/AvHandles.h"

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

namespace recordings
{

// How one track's samples are recognised in the media data.
enum class SampleForm {
    H264,      // length-prefixed NAL units
    Aac,       // raw AAC frames
    Pcm,       // fixed-size runs of PCM bytes
    DataLines, // length-prefixed data-track lines
};

// When the lines of one kind fall: at first + k x period ms for the k-th line
// of the kind. A period of 0 means the kind keeps no regular time.
struct LineGrid {
    int64_t firstMs = 0;
    int64_t periodMs = 0;
};

// What a recorder writes for one track, as learned from a finished recording.
struct TrackProfile {
    int streamIndex = -1; // in the reference
    SampleForm form = SampleForm::H264;
    platform::AvParametersPtr par; // the codec settings the rebuilt track carries
    AVRational timeBase{1, 1};
    int64_t firstDts = 0;    // the first sample's decoding time, in timeBase
    int64_t sampleTicks = 0; // one sample's duration, in timeBase
    qint64 minSize = 0;      // sample sizes seen
    qint64 maxSize = 0;
    qint64 pcmUnit = 0; // PCM: the bytes of one taken sample
    QByteArray name;    // "video", "audio" or "data"

    // The chunk pattern: how many samples a chunk of this track holds, how
    // often each track's chunk follows one of this track, and how often this
    // track's chunk opens the media data.
    std::map<int, int> chunkSizes;
    int maxPerChunk = 0;
    std::vector<int> followers;
    int opens = 0;
    int chunks = 0;

    // Video: frames from one key frame to the next when that never varies
    // (0 otherwise), and whether frame_num counts the frames since the last
    // key frame.
    int keyInterval = 0;
    bool frameNumCounts = false;
    int maxFrameNum = 0; // frame_num counts modulo this

    // How far a chunk's first sample runs ahead of the first video track's
    // pictures stored after it, in seconds (the median over the reference).
    double leadSeconds = 0;
    bool hasLead = false;
    // Samples of this track stored before each picture of the first video
    // track, picture by picture: the recorder's interleaving schedule.
    std::vector<int64_t> storedBeforePicture;

    // Video: for a chunk of another video track stored right after one of
    // this track, how many frames its first picture lies after this one's
    // last (two cameras' pictures look alike; their order tells them apart).
    // kNoStep where no such chunk follows.
    static constexpr int kNoStep = INT_MIN;
    std::vector<int> pictureStep;

    // AAC: the first bytes its frames begin with.
    std::vector<uint8_t> firstBytes;

    // Data lines: the times of each line kind; whether empty samples occur.
    std::map<char, LineGrid> grids;
    bool emptySamples = false;

    // Probability that a chunk holding n samples holds more.
    double ContinueChance(int n) const;
};

// What a recorder writes, learned from one of its finished recordings: the
// tracks with their codec settings, time bases and sample durations, the
// chunk pattern of the media data, and the timing of the data lines.
class CRecordingProfile
{
public:
    // False, with a message for the user in error, when the file is not a
    // finished recording this rebuild can learn from.
    bool Learn(const QString &referencePath, QString &error);

    std::vector<TrackProfile> &Tracks() { return m_tracks; }
    const std::vector<TrackProfile> &Tracks() const { return m_tracks; }
    // The track whose pictures set the clock the other tracks keep step
    // with: the first video track.
    int ClockTrack() const { return m_clock; }
    QByteArray MajorBrand() const { return m_brand; }
    // libavformat muxer that writes the same flavour of file ("mp4", "mov").
    const char *MuxerName() const { return m_brand == "qt  " ? "mov" : "mp4"; }
    // Media bytes per second of recording.
    double BytesPerSecond() const { return m_bytesPerSecond; }

private:
    struct Entry {
        int64_t pos;
        int64_t size;
        int track;
        int64_t dts;
        bool key;
    };
    bool AddTrack(const AVStream *st, QString &error);
    void LearnChunks(std::vector<Entry> &entries);
    bool CheckForms(const QString &path, const std::vector<Entry> &entries, QString &error);
    void LearnLineTimes(const std::vector<std::pair<char, int64_t>> &lines, TrackProfile &track);

    std::vector<TrackProfile> m_tracks;
    int m_clock = -1;
    QByteArray m_brand;
    double m_bytesPerSecond = 0;
};

} // namespace recordings
