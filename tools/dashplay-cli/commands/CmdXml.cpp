/*
 * Parses one skin document and prints it back as the parser understood it. The text comes either
 * from a file or stdin, through readInput and DecodeDocument, or from a skin pack, through
 * GetSkinDocument; both ways then share the same parsing and printing. A parse error still leaves
 * the printed result on stdout and adds a line on stderr.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/xml/CXmlNode.h"

#include <QtEndian>

namespace cli
{

namespace
{

// A document file: UTF-16 after a byte-order mark (either order), otherwise
// UTF-8 (a UTF-8 byte-order mark is skipped).
QString DecodeDocument(const QByteArray &bytes)
{
    // Plain char may be signed, and then a comparison with 0xFF would never hold.
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool little = data[0] == 0xFF;
        // The mark's two bytes are left out and an odd last byte is dropped: 7 bytes give 2 units.
        // The loop below fills every unit, so the text can start uninitialized.
        QString text((size - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const uchar *unit = data + 2 + 2 * i;
            // The bytes 41 00 after FF FE and the bytes 00 41 after FE FF both give the letter A,
            // whatever the byte order of the machine.
            text[i] = QChar(little ? qFromLittleEndian<quint16>(unit) : qFromBigEndian<quint16>(unit));
        }
        return text;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, size - 3);
    return QString::fromUtf8(bytes);
}

} // namespace

int cmdXml(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("xml"), {QStringLiteral("xml FILE|-"), QStringLiteral("xml --pack PACK NAME")},
        QStringLiteral("Parses a skin document (UTF-8, or UTF-16 after a byte-order mark) with the "
                       "skin's XML parser and prints it back as the parser read it; a parse "
                       "error is reported with its code and offset."));
    line.AddValue(QStringLiteral("pack"), QStringLiteral("PACK"),
                  QStringLiteral("Read the skin document NAME from this skin pack."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const QStringList &files = line.Positional();
    QString text;
    if (!line.IsSet(QStringLiteral("pack")) && files.size() == 1) {
        QByteArray bytes;
        QString error;
        if (!readInput(files[0], bytes, error))
            return fail(QStringLiteral("xml: %1").arg(error));
        text = DecodeDocument(bytes);
    } else if (line.IsSet(QStringLiteral("pack")) && files.size() == 1) {
        const QString packPath = line.Value(QStringLiteral("pack"));
        CSkinPackFile pack;
        // The result is looked at only when the document is not found, to tell a pack that failed
        // to open from one that lacks the entry.
        const int result = pack.Open(packPath, CSkinPackStore::Instance());
        const char16_t *document = GetSkinDocument(files[0]);
        if (!document) {
            if (result != CSkinPackFile::Ok)
                return fail(QStringLiteral("xml: %1: %2").arg(packPath, pack.ErrorString()));
            return fail(QStringLiteral("xml: no skin entry %1 in %2").arg(files[0], packPath));
        }
        // Copies up to the terminating null, so text no longer depends on the pack, which goes out
        // of scope here.
        text = QString::fromUtf16(document);
    } else {
        return line.UsageError();
    }

    CXmlParseState state; // what every caller of the parser uses
    CXmlNode root;
    root.Parse(text, state);
    // Printed before the error check, so the output shows what the parser kept of a faulty
    // document.
    out(root.ToXmlText(CXmlWriteOptions{}));
    if (state.errorOccurred) {
        err(QStringLiteral("xml: error %1 at %2: %3")
                .arg(state.errorCode)
                .arg(state.errorOffset)
                .arg(state.errorMessage));
        return 1;
    }
    return 0;
}

} // namespace cli
