/*
 * Recognises samples of the data track by their length prefix and the line behind it. Probe reads
 * the length, then hands a whole line to IsLine, which picks the check by the first letter, or a
 * cut one to CouldBeginLine, which only asks whether the bytes so far could open a line. Nothing
 * passes from one probe to the next; only the setting for empty samples is kept.
 */
#include "recordings/repair/CDataLineForm.h"

#include "drivingdata/CGps.h"
#include "drivingdata/CV900Parser.h"

#include <algorithm>

namespace recordings
{

namespace
{

constexpr int kGSensorLength = 4;
constexpr int kPulseLength = 22;
constexpr int kMaxLine = 1023;
constexpr char kRmc[] = "G$GPRMC,";

bool Printable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (Digit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// NMEA 0183: the XOR of the characters between '$' and '*', in two hex digits.
bool ChecksumFits(QByteArrayView line)
{
    // The star must have exactly two characters after it, the last of the line. The sum starts at
    // index 2, past the leading letter and '$': for "G$A*41" it is 0x41, which equals 4 * 16 + 1.
    const qsizetype star = line.lastIndexOf('*');
    if (star < 2 || star + 3 != line.size())
        return false;
    const int high = HexValue(line[star + 1]);
    const int low = HexValue(line[star + 2]);
    if (high < 0 || low < 0)
        return false;
    int sum = 0;
    for (qsizetype i = 2; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    return sum == high * 16 + low;
}

bool IsRmc(QByteArrayView line)
{
    if (!line.startsWith(QByteArrayView(kRmc)) || !std::all_of(line.begin(), line.end(), Printable))
        return false;
    if (!ChecksumFits(line))
        return false;
    drivingdata::CGps fix;
    return fix.ParseRmc(0, line) == 1;
}

// "P$ddmmyy?hhmmss?sss.ss": date and time digits, the speed as "%06.2f".
bool IsPulse(QByteArrayView line)
{
    if (line.size() != kPulseLength || line[0] != 'P' || line[1] != '$')
        return false;
    for (int i = 2; i < kPulseLength; ++i) {
        const char c = line[i];
        // Indexes 2 to 7 are the date, 9 to 14 the time and 16 to 21 the speed, with any printable
        // separator at 8 and 15, as in "P$311299 235959 060.00".
        const bool ok =
            (i == 8 || i == 15) ? Printable(c) : (i >= 16 ? (Digit(c) || c == '.' || c == ' ') : Digit(c));
        if (!ok)
            return false;
    }
    drivingdata::CV900Parser parser;
    parser.SetPulseSwitch(1);
    return parser.ParseLine(0, line) != 0 && parser.PulseFlag() && parser.CurrentPulse().valid;
}

} // namespace

bool CDataLineForm::IsLine(QByteArrayView line)
{
    if (line.isEmpty())
        return false;
    switch (line[0]) {
    case 'M':
        // The three bytes after 'M' are raw, so only the length can be checked.
        return line.size() == kGSensorLength;
    case 'G':
        return IsRmc(line);
    case 'P':
        return IsPulse(line);
    default:
        return false;
    }
}

bool CDataLineForm::CouldBeginLine(QByteArrayView start)
{
    if (start.isEmpty())
        return true;
    switch (start[0]) {
    case 'M':
        return true;
    case 'G': {
        const QByteArrayView rmc(kRmc);
        // Compares as far as both reach: "G$GP" is held against the first four characters only.
        const qsizetype n = std::min(start.size(), rmc.size());
        return start.first(n) == rmc.first(n) && std::all_of(start.begin(), start.end(), Printable);
    }
    case 'P':
        return start.size() < 2 || start[1] == '$';
    default:
        return false;
    }
}

SampleProbe CDataLineForm::Probe(const uint8_t *data, qint64 avail) const
{
    SampleProbe result;
    if (avail < 2) {
        result.status = SampleProbe::Truncated;
        return result;
    }
    const int length = (data[0] << 8) | data[1];
    if (length == 0) {
        // A zero length counts as a sample only after SetEmptySamples(true).
        if (m_empty) {
            result.status = SampleProbe::Complete;
            result.length = 2;
        }
        return result;
    }
    if (length > kMaxLine)
        return result;
    const auto *text = reinterpret_cast<const char *>(data + 2);
    if (2 + length > avail) {
        if (CouldBeginLine(QByteArrayView(text, avail - 2)))
            result.status = SampleProbe::Truncated;
        return result;
    }
    const QByteArrayView line(text, length);
    if (!IsLine(line))
        return result;
    result.status = SampleProbe::Complete;
    // The length includes the prefix: 00 04, 'M' and three raw bytes give 6.
    result.length = 2 + length;
    result.key = true;
    result.lineKind = line[0];
    return result;
}

} // namespace recordings
