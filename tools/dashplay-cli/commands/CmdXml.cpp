#include "commands/Commands.h"
#include "support/Cli.h"

#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/xml/CXmlNode.h"

#include <QtEndian>

namespace cli
{

namespace
{

const char kUsage[] = "usage: dashplay-cli xml FILE | xml --pack PACK NAME";

// A document file: UTF-16 after a byte-order mark (either order), otherwise
// UTF-8 (a UTF-8 byte-order mark is skipped).
QString DecodeDocument(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool little = data[0] == 0xFF;
        QString text((size - 2) / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const uchar *unit = data + 2 + 2 * i;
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
    QString text;
    if (args.size() == 1 && !args[0].startsWith(QLatin1String("--"))) {
        QByteArray bytes;
        QString error;
        if (!readInput(args[0], bytes, error))
            return fail(QStringLiteral("xml: %1").arg(error));
        text = DecodeDocument(bytes);
    } else if (args.size() == 3 && args[0] == QLatin1String("--pack")) {
        CSkinPackFile pack;
        const int result = pack.Open(args[1], CSkinPackStore::Instance());
        const char16_t *document = GetSkinDocument(args[2]);
        if (!document) {
            if (result != CSkinPackFile::Ok)
                return fail(QStringLiteral("xml: %1: %2").arg(args[1], pack.ErrorString()));
            return fail(QStringLiteral("xml: no skin entry %1 in %2").arg(args[2], args[1]));
        }
        text = QString::fromUtf16(document);
    } else {
        return fail(QString::fromLatin1(kUsage), 2);
    }

    CXmlParseState state; // what every caller of the parser uses
    CXmlNode root;
    root.Parse(text, state);
    out(root.ToXmlText(CXmlWriteOptions{}));
    if (state.errorOccurred) {
        err(QStringLiteral("error %1 at %2: %3")
                .arg(state.errorCode)
                .arg(state.errorOffset)
                .arg(state.errorMessage));
        return 1;
    }
    return 0;
}

} // namespace cli
