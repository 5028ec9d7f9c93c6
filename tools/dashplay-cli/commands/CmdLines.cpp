#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "drivingdata/CTextParser.h"
#include "drivingdata/CV900Parser.h"

#include "platform/UserFile.h"

#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

// dashplay-cli lines [--base] [--pulse] [FILE|-]
//
// Runs data-track lines through the line parser, one record "TAG<TAB>LINE"
// per input line, and prints one JSON object per record. LINE holds the
// line's bytes, with "\xHH" for any byte and "\\" for a backslash.
namespace cli
{

namespace
{

using drivingdata::CTextParser;
using drivingdata::CV900Parser;

struct Record {
    std::int32_t tag = 0;
    QByteArray line;
};

// Returns 0 to 15 for a hex digit of either case and -1 for any other character, which Unescape
// treats as a malformed escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes the escapes of LINE; false on a malformed escape.
bool Unescape(QByteArrayView text, QByteArray &line)
{
    // On failure line keeps what was decoded so far, so it must not be used when the result is
    // false.
    line.clear();
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            line.append(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            line.append('\\');
            ++i;
            continue;
        }
        // The bound makes sure both digits exist. A cut-off escape such as \x4 at the end of the
        // row skips this branch and reaches the final return false.
        if (i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = HexDigit(text[i + 2]);
            const int low = HexDigit(text[i + 3]);
            if (high < 0 || low < 0)
                return false;
            // For \x41 this is 4 * 16 + 1 = 65, the letter A. The index then moves by 3, and the
            // loop's own step makes up the fourth character.
            line.append(static_cast<char>(high * 16 + low));
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

// The whole text must be one number: 12x stops before the end and fails, and so does a value
// beyond 32 bits. A minus sign is allowed, but from_chars takes neither a plus sign nor leading
// blanks.
bool ParseTag(QByteArrayView text, std::int32_t &tag)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, tag);
    return ec == std::errc() && ptr == end && !text.isEmpty();
}

// Shortest text that reads back as the same float, in the C locale.
QByteArray Real(float value)
{
    // JSON has no way to write NaN or infinity, so these become null.
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    char text[32];
    const auto [ptr, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    return QByteArray(text, ptr - text);
}

QByteArray Int(std::int64_t value)
{
    return QByteArray::number(static_cast<qlonglong>(value));
}

// Starts with a comma, so it may only follow a first member. Neither name nor value is escaped
// here; value must already be valid JSON.
void Field(QByteArray &json, const char *name, const QByteArray &value)
{
    json += ",\"";
    json += name;
    json += "\":";
    json += value;
}

// The G-sensor flag is asked first, then the pulse flag, and only then does a nonzero result mean
// a GPS fix. The result is printed in every case, also for kind none.
QByteArray Describe(const Record &record, std::int32_t result, const CTextParser &parser)
{
    QByteArray json = "{\"tag\":" + Int(record.tag) + ",\"result\":" + Int(result);
    if (parser.GSensorFlag()) {
        const auto &s = parser.CurrentSample();
        json += ",\"kind\":\"gsensor\"";
        Field(json, "x", Int(s.x));
        Field(json, "y", Int(s.y));
        Field(json, "z", Int(s.z));
    } else if (parser.PulseFlag()) {
        const auto &p = parser.CurrentPulse();
        json += ",\"kind\":\"pulse\"";
        Field(json, "time", Int(p.time));
        Field(json, "speed", Real(p.speed));
        Field(json, "valid", Int(p.valid));
    } else if (result != 0) {
        const auto &g = parser.CurrentFix();
        json += ",\"kind\":\"gps\"";
        Field(json, "year", Int(g.year));
        Field(json, "month", Int(g.month));
        Field(json, "day", Int(g.day));
        Field(json, "hour", Int(g.hour));
        Field(json, "minute", Int(g.minute));
        Field(json, "second", Int(g.second));
        Field(json, "valid", Int(g.valid));
        Field(json, "latitude", Real(g.latitude));
        Field(json, "longitude", Real(g.longitude));
        Field(json, "speed", Real(g.speed));
        Field(json, "course", Real(g.course));
        Field(json, "time", Int(g.time));
    } else {
        json += ",\"kind\":\"none\"";
    }
    json += "}\n";
    return json;
}

constexpr qsizetype kOutputChunk = 1 << 20;

// Checks one input line and reads it into `record`; why it is wrong, or
// empty when it is right.
QString ReadRecord(QByteArrayView row, Record &record)
{
    const qsizetype tab = row.indexOf('\t');
    if (tab < 0 || !ParseTag(row.first(tab), record.tag))
        return QStringLiteral("expected TAG<TAB>LINE with a 32-bit integer tag");
    if (!Unescape(row.sliced(tab + 1), record.line))
        return QStringLiteral("bad escape (use \\xHH or \\\\)");
    return {};
}

// The lines of a stream, without their '\n', one at a time.
class LineReader
{
public:
    explicit LineReader(std::FILE *file) : m_file(file) {}
    ~LineReader() { std::free(m_buffer); }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool Next()
    {
        const ssize_t got = ::getline(&m_buffer, &m_capacity, m_file);
        if (got < 0)
            return false;
        m_line = QByteArrayView(m_buffer, got);
        if (m_line.endsWith('\n'))
            m_line.chop(1);
        return true;
    }
    QByteArrayView Line() const { return m_line; }

private:
    std::FILE *m_file;
    char *m_buffer = nullptr;
    std::size_t m_capacity = 0;
    QByteArrayView m_line;
};

// The input, open to be read from its start again: FILE (a regular file
// only: a pipe would block, a device never end), or standard input copied
// into an unnamed temporary file. Null with the reason in `error`.
std::FILE *OpenTwice(const QString &path, QString &error)
{
    if (path != QLatin1String("-")) {
        platform::UniqueFd fd = platform::OpenRegularFile(path, error);
        if (!fd.IsValid())
            return nullptr;
        std::FILE *file = ::fdopen(fd.Get(), "rb");
        if (file)
            fd.Release();
        else
            error = QStringLiteral("cannot open %1").arg(path);
        return file;
    }
    std::FILE *copy = std::tmpfile();
    if (!copy) {
        error = QStringLiteral("no room for a temporary copy of the input");
        return nullptr;
    }
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;)
        if (std::fwrite(block, 1, got, copy) != got) {
            error = QStringLiteral("no room for a temporary copy of the input");
            std::fclose(copy);
            return nullptr;
        }
    if (std::ferror(stdin) || std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
        error = QStringLiteral("cannot read the standard input");
        std::fclose(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

int cmdLines(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("lines"), {QStringLiteral("lines [--base] [--pulse] [FILE|-]")},
        QStringLiteral("Runs data-track lines through the line parser and prints one JSON object "
                       "a line. Each input line is TAG<TAB>LINE: a 32-bit media time and the "
                       "line's bytes, with \\xHH for any byte and \\\\ for a backslash. "
                       "Reads stdin when FILE is - or missing."));
    line.AddFlag(QStringLiteral("base"),
                 QStringLiteral("Use the plain NMEA parser instead of the recorder's."));
    line.AddFlag(QStringLiteral("pulse"),
                 QStringLiteral("The vehicle has a speed-pulse input (recorder's parser)."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const bool base = line.IsSet(QStringLiteral("base"));
    const bool pulse = line.IsSet(QStringLiteral("pulse"));
    if (line.Positional().size() > 1)
        return line.UsageError(QStringLiteral("one FILE at most"));
    const QString path = line.Positional().value(0, QStringLiteral("-"));
    if (base && pulse)
        return fail(QStringLiteral("lines: --pulse applies to the model parser only, not with --base"), 2);

    // Read twice, a line at a time, so that memory stays bounded however
    // long the input: every record is checked before anything is printed,
    // then parsed and printed. Standard input is kept in an unnamed
    // temporary file for the second reading.
    QString error;
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> input(OpenTwice(path, error), std::fclose);
    if (!input)
        return fail(QStringLiteral("lines: ") + error);
    Record record;
    qint64 number = 0;
    for (LineReader reader(input.get()); reader.Next();) {
        ++number;
        if (reader.Line().isEmpty())
            continue;
        if (const QString bad = ReadRecord(reader.Line(), record); !bad.isEmpty())
            return fail(QStringLiteral("lines: line %1: %2").arg(number).arg(bad));
    }
    if (std::ferror(input.get()) || std::fseek(input.get(), 0, SEEK_SET) != 0)
        return fail(QStringLiteral("lines: cannot read %1").arg(path));

    std::unique_ptr<CTextParser> parser;
    if (base) {
        parser = std::make_unique<CTextParser>();
    } else {
        auto model = std::make_unique<CV900Parser>();
        model->SetPulseSwitch(pulse ? 1 : 0);
        parser = std::move(model);
    }
    QByteArray output;
    for (LineReader reader(input.get()); reader.Next();) {
        if (reader.Line().isEmpty() || !ReadRecord(reader.Line(), record).isEmpty())
            continue;
        const std::int32_t result = parser->ParseLine(record.tag, record.line);
        output += Describe(record, result, *parser);
        if (output.size() >= kOutputChunk) {
            out(output);
            output.clear();
        }
    }
    out(output);
    return 0;
}

} // namespace cli
