// Parses arbitrary text with the XML parser and writes the tree back. The
// first byte picks the text's encoding and the parse settings; the rest is the
// text (UTF-16LE code units, or UTF-8).
#include "skin/xml/CXmlNode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;

    QString text;
    if (mode & 1) {
        text.resize(static_cast<qsizetype>(size / 2));
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    }

    CXmlParseState state;
    state.trimValues = !(mode & 2);
    state.decodeReferences = !(mode & 4);
    if (mode & 8)
        state.escape = 0;

    CXmlNode root;
    const qsizetype end = root.Parse(text, state);
    Check(end >= -1 && end <= text.size());
    Check(state.errorOccurred == (state.errorCode != 0));
    Check(!state.errorOccurred || (state.errorOffset >= 0 && state.errorOffset <= text.size()));
    if (state.errorOccurred)
        Check(end == -1);

    CXmlWriteOptions options;
    options.lineBreaks = !(mode & 16);
    options.encodeReferences = !(mode & 32);
    const QString written = root.ToXmlText(options);

    // The written text must parse too (whatever it yields).
    CXmlParseState again;
    CXmlNode second;
    second.Parse(written, again);
    return 0;
}
