/*
 * Finds where an H.264 sample, a run of length-prefixed NAL units holding one picture, ends in raw
 * bytes. Init must succeed first: it takes from the avcC record the size of the length prefix, the
 * picture size in macroblocks, the width of frame_num and the known picture parameter set ids.
 * Probe then walks unit by unit, and ReadSlice checks each slice header against those values. The
 * sample ends at the first unit that cannot belong to the same picture, so its length follows from
 * what comes after it.
 */
#include "recordings/repair/CH264Form.h"

#include <algorithm>

namespace recordings
{

namespace
{

// NAL unit types (H.264 table 7-1) that occur in recorders' streams.
enum NalType {
    kSlice = 1,
    kIdrSlice = 5,
    kSei = 6,
    kSps = 7,
    kPps = 8,
    kAccessUnitDelimiter = 9,
    kEndOfSequence = 10,
    kEndOfStream = 11,
    kFiller = 12,
};

// The slice header's fields sit in the first bytes of the NAL unit: this many
// escaped bytes hold them whatever the picture size.
constexpr int kSliceHeaderBytes = 32;

// Reads bits MSB first from an unescaped RBSP; every read fails past the end.
class BitReader
{
public:
    BitReader(const uint8_t *data, size_t size) : m_data(data), m_bits(size * 8) {}

    bool Bits(int count, uint32_t &value)
    {
        // A refused read leaves both the position and the value unchanged. A count of 0 succeeds
        // and gives 0.
        if (count > 32 || m_pos + size_t(count) > m_bits)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++m_pos)
            value = (value << 1) | ((m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u);
        return true;
    }
    bool Flag(bool &value)
    {
        uint32_t v = 0;
        if (!Bits(1, v))
            return false;
        value = v != 0;
        return true;
    }
    // Exp-Golomb ue(v), at most 32 bits of value.
    bool Ue(uint32_t &value)
    {
        // The zeros before the first 1 tell how many bits follow it: 00101 has two zeros and the
        // rest 01, so the value is 3 + 1 = 4. More than 31 zeros would not fit the result.
        int zeros = 0;
        for (uint32_t bit = 0;;) {
            if (!Bits(1, bit))
                return false;
            if (bit)
                break;
            if (++zeros > 31)
                return false;
        }
        uint32_t rest = 0;
        if (zeros > 0 && !Bits(zeros, rest))
            return false;
        value = uint32_t((uint64_t(1) << zeros) - 1 + rest);
        return true;
    }
    bool Se(int32_t &value)
    {
        uint32_t u = 0;
        if (!Ue(u))
            return false;
        // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
        value = (u & 1) ? int32_t((u + 1) / 2) : -int32_t(u / 2);
        return true;
    }

private:
    const uint8_t *m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

// The RBSP of at most `limit` bytes of a NAL unit after its header byte:
// emulation prevention bytes (00 00 03) dropped.
std::vector<uint8_t> Unescape(const uint8_t *nal, qint64 size, qint64 limit)
{
    std::vector<uint8_t> out;
    // The limit counts escaped bytes including the header, so a limit of 32 yields at most 31
    // bytes.
    const qint64 end = std::min(size, limit);
    out.reserve(size_t(std::max<qint64>(0, end)));
    int zeros = 0;
    for (qint64 i = 1; i < end; ++i) {
        const uint8_t b = nal[i];
        // The zero count restarts after a dropped byte, so the next 00 00 03 is recognised afresh:
        // 67 00 00 03 01 becomes 00 00 01.
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    return out;
}

bool SkipScalingList(BitReader &r, int size)
{
    int32_t last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        // The values are not kept; the list is read only to reach the fields behind it. Once next
        // is 0 no more deltas are stored, so reading on would eat bits of the following field.
        // With last at 8, a delta of -8 gives (8 - 8 + 256) % 256 = 0 and ends the reading.
        if (next != 0) {
            int32_t delta = 0;
            if (!r.Se(delta) || delta < -128 || delta > 127)
                return false;
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

// Profiles whose sequence parameter set carries the chroma, bit depth and scaling fields. A wrong
// answer here would shift every field read after them.
bool HasChromaFormat(uint32_t profile)
{
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

// Whether a NAL header byte is one a recorder's sample holds: the forbidden
// bit clear, a known type, and nal_ref_idc as the type requires.
bool ValidHeader(uint8_t header)
{
    if (header & 0x80)
        return false;
    // For 0x65 the reference bits are 3 and the type is 5, a valid IDR slice; 0x05 has the same
    // type but reference bits 0 and is refused.
    const int refIdc = (header >> 5) & 3;
    switch (header & 0x1F) {
    case kSlice:
        return true;
    case kIdrSlice:
    case kSps:
    case kPps:
        return refIdc != 0;
    case kSei:
    case kAccessUnitDelimiter:
    case kEndOfSequence:
    case kEndOfStream:
    case kFiller:
        return refIdc == 0;
    default:
        return false;
    }
}

bool IsSlice(int type)
{
    return type == kSlice || type == kIdrSlice;
}

} // namespace

bool CH264Form::Init(const uint8_t *avcc, int size, QString &error)
{
    m_ppsIds.clear();
    m_mbCount = 0;
    if (!avcc || size < 7 || avcc[0] != 1) {
        error = QStringLiteral("the video track holds no H.264 configuration (avcC)");
        return false;
    }
    // The two low bits hold the prefix size less one, so 0 to 3 stand for 1 to 4 bytes.
    m_lengthSize = (avcc[4] & 3) + 1;
    if (m_lengthSize == 3) {
        error = QStringLiteral("the H.264 configuration names a 3-byte NAL length");
        return false;
    }
    int pos = 5;
    // The first pass reads the sequence parameter sets, whose count is in the low five bits, the
    // second the picture parameter sets, whose count takes the whole byte. A record that stops
    // early only breaks the loops; the check after them refuses it if either kind is missing.
    for (int pass = 0; pass < 2; ++pass) {
        if (pos >= size)
            break;
        const int count = pass == 0 ? (avcc[pos] & 0x1F) : avcc[pos];
        ++pos;
        for (int i = 0; i < count; ++i) {
            if (pos + 2 > size)
                break;
            const int length = (avcc[pos] << 8) | avcc[pos + 1];
            pos += 2;
            // A length of at least 1 is also what lets the readers look at nal[0].
            if (length < 1 || pos + length > size) {
                error = QStringLiteral("the H.264 configuration is damaged");
                return false;
            }
            const bool ok = pass == 0 ? ReadSps(avcc + pos, length, error) : ReadPps(avcc + pos, length);
            if (!ok) {
                // ReadSps may have left a more exact message, which is kept.
                if (error.isEmpty())
                    error = QStringLiteral("the H.264 configuration is damaged");
                return false;
            }
            pos += length;
        }
    }
    if (m_mbCount <= 0 || m_ppsIds.empty()) {
        error = QStringLiteral("the H.264 configuration has no parameter sets");
        return false;
    }
    return true;
}

bool CH264Form::ReadSps(const uint8_t *nal, int size, QString &error)
{
    if ((nal[0] & 0x1F) != kSps)
        return false;
    const std::vector<uint8_t> rbsp = Unescape(nal, size, size);
    BitReader r(rbsp.data(), rbsp.size());
    uint32_t profile = 0, skip = 0, id = 0;
    // The fields have variable lengths, so even the unwanted ones must be read in order to reach
    // the later ones. The 16 skipped bits are the constraint flags and the level.
    if (!r.Bits(8, profile) || !r.Bits(16, skip) || !r.Ue(id) || id > 31)
        return false;
    m_separateColourPlane = false;
    if (HasChromaFormat(profile)) {
        uint32_t chroma = 0, depth = 0;
        bool flag = false;
        if (!r.Ue(chroma) || chroma > 3)
            return false;
        if (chroma == 3 && !r.Flag(m_separateColourPlane))
            return false;
        // Both depths and the first flag are read only to pass them; what stays in flag is whether
        // scaling lists follow.
        if (!r.Ue(depth) || !r.Ue(depth) || !r.Flag(flag) || !r.Flag(flag))
            return false;
        if (flag) {
            const int lists = chroma == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                bool present = false;
                // The first six lists are 4x4 with 16 entries, the others 8x8 with 64.
                if (!r.Flag(present) || (present && !SkipScalingList(r, i < 6 ? 16 : 64)))
                    return false;
            }
        }
    }
    uint32_t log2FrameNum = 0, pocType = 0;
    // The width of frame_num is stored less 4, so 0 to 12 mean 4 to 16 bits. Order count type 2
    // has no fields of its own.
    if (!r.Ue(log2FrameNum) || log2FrameNum > 12 || !r.Ue(pocType) || pocType > 2)
        return false;
    if (pocType == 0) {
        uint32_t lsb = 0;
        if (!r.Ue(lsb))
            return false;
    } else if (pocType == 1) {
        bool flag = false;
        int32_t offset = 0;
        uint32_t cycle = 0;
        if (!r.Flag(flag) || !r.Se(offset) || !r.Se(offset) || !r.Ue(cycle) || cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle; ++i)
            if (!r.Se(offset))
                return false;
    }
    uint32_t refFrames = 0, widthMbs = 0, heightUnits = 0;
    bool gaps = false, frameMbsOnly = false;
    if (!r.Ue(refFrames) || !r.Flag(gaps) || !r.Ue(widthMbs) || !r.Ue(heightUnits) || !r.Flag(frameMbsOnly))
        return false;
    // Sizes are stored less one, and without frameMbsOnly the height counts pairs of macroblock
    // rows: 119 and 67 with the flag set give 120 * 68 = 8160, as do 119 and 33 without it.
    const qint64 mbs = qint64(widthMbs + 1) * (heightUnits + 1) * (frameMbsOnly ? 1 : 2);
    if (mbs <= 0 || mbs > 1 << 20) {
        error = QStringLiteral("the H.264 configuration names an impossible picture size");
        return false;
    }
    // Several sequence parameter sets are rare; the largest picture bounds
    // the slice headers, the shortest frame_num is the one they all fill.
    m_mbCount = std::max(m_mbCount, int(mbs));
    m_log2MaxFrameNum = int(log2FrameNum) + 4;
    m_maxFrameNum = 1 << m_log2MaxFrameNum;
    return true;
}

bool CH264Form::ReadPps(const uint8_t *nal, int size)
{
    if ((nal[0] & 0x1F) != kPps)
        return false;
    // Only the two leading ids are needed, and 16 bytes hold them easily.
    const std::vector<uint8_t> rbsp = Unescape(nal, size, 16);
    BitReader r(rbsp.data(), rbsp.size());
    uint32_t id = 0, sps = 0;
    if (!r.Ue(id) || id > 255 || !r.Ue(sps) || sps > 31)
        return false;
    m_ppsIds.push_back(id);
    return true;
}

// Expects at least one byte at nal. On failure the slice may be partly filled, so its fields count
// only when this returns true.
bool CH264Form::ReadSlice(const uint8_t *nal, qint64 size, Slice &slice) const
{
    slice.type = nal[0] & 0x1F;
    slice.refIdc = (nal[0] >> 5) & 3;
    const std::vector<uint8_t> rbsp = Unescape(nal, size, kSliceHeaderBytes);
    BitReader r(rbsp.data(), rbsp.size());
    if (!r.Ue(slice.firstMb) || slice.firstMb >= uint32_t(m_mbCount))
        return false;
    if (!r.Ue(slice.sliceType) || slice.sliceType > 9)
        return false;
    if (!r.Ue(slice.ppsId) || std::find(m_ppsIds.begin(), m_ppsIds.end(), slice.ppsId) == m_ppsIds.end())
        return false;
    uint32_t plane = 0;
    if (m_separateColourPlane && (!r.Bits(2, plane) || plane > 2))
        return false;
    if (!r.Bits(m_log2MaxFrameNum, slice.frameNum))
        return false;
    if (slice.type == kIdrSlice) {
        // An IDR picture is intra coded and starts the count again.
        const uint32_t kind = slice.sliceType % 5;
        if ((kind != 2 && kind != 4) || slice.frameNum != 0)
            return false;
    }
    return true;
}

SampleProbe CH264Form::Probe(const uint8_t *data, qint64 avail) const
{
    SampleProbe result;
    // Invariant: [0, pos) holds whole NAL units of one access unit; `first`
    // is its first slice once sawSlice is set.
    qint64 pos = 0;
    bool sawSlice = false;
    Slice first, last;
    // Called only once a slice has been seen, since the key, frame number and reference marks come
    // from `first`.
    const auto ended = [&](qint64 length) {
        result.status = SampleProbe::Complete;
        result.length = length;
        result.key = first.type == kIdrSlice;
        result.frameNum = int(first.frameNum);
        result.reference = first.refIdc != 0;
        return result;
    };
    const auto truncated = [&] {
        result.status = SampleProbe::Truncated;
        return result;
    };
    for (;;) {
        // Data that stops between units completes a sample that already has a slice; without one
        // the picture is still to come.
        if (pos == avail)
            return sawSlice ? ended(pos) : truncated();
        // Fewer bytes than a prefix and a header byte cannot be judged. Past this check nal[0] may
        // be read.
        if (avail - pos < m_lengthSize + 1)
            return sawSlice ? ended(pos) : truncated();
        qint64 length = 0;
        for (int i = 0; i < m_lengthSize; ++i)
            length = (length << 8) | data[pos + i];
        const uint8_t *nal = data + pos + m_lengthSize;
        const qint64 present = avail - pos - m_lengthSize;
        // Bytes that cannot be a unit are taken as what follows the sample when a slice came
        // before them; otherwise there is no sample here.
        if (length < 1 || pos + m_lengthSize + length > m_maxSample || !ValidHeader(nal[0]))
            return sawSlice ? ended(pos) : result;
        const int type = nal[0] & 0x1F;
        if (IsSlice(type)) {
            Slice s;
            // A slice header cut by the end of the data is read as far as
            // it goes; a header that fails there only ends the sample.
            const bool headerOk = ReadSlice(nal, std::min(length, present), s);
            if (!sawSlice) {
                if (!headerOk)
                    return length > present ? truncated() : result;
                // A picture's first slice starts at macroblock 0; any other start means the
                // beginning was missed.
                if (s.firstMb != 0)
                    return result;
                first = last = s;
                sawSlice = true;
            } else {
                // Further slices of the same picture continue the sample;
                // anything else is the next picture.
                const bool samePicture = headerOk && s.firstMb > last.firstMb && s.type == first.type &&
                                         s.frameNum == first.frameNum && s.ppsId == first.ppsId &&
                                         (s.refIdc != 0) == (first.refIdc != 0);
                // Slices starting at macroblocks 0 and 4080 can share a picture, but a second one
                // starting at 0 opens the next, which is left out of the length.
                if (!samePicture)
                    return ended(pos);
                last = s;
            }
        } else if (sawSlice) {
            // After the pictures' slices only fillers and end markers belong
            // to the sample; SEI, parameter sets and delimiters begin the next.
            if (type != kFiller && type != kEndOfSequence && type != kEndOfStream)
                return ended(pos);
        } else if (type == kAccessUnitDelimiter && pos != 0) {
            // A delimiter may stand only at the very start of a sample.
            return result;
        } else if (type == kEndOfSequence || type == kEndOfStream || type == kFiller) {
            // These units may follow slices but not open a sample. SEI and parameter sets before
            // the first slice pass on and are counted in.
            return result;
        }
        // Tested after the type checks, so a cut unit of the next picture ends this sample instead
        // of making it truncated.
        if (length > present)
            return truncated();
        // With 4-byte prefixes, units of 20, 4 and 1000 bytes move pos to 24, 32 and 1036.
        pos += m_lengthSize + length;
    }
}

} // namespace recordings
