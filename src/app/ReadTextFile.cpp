#include "app/ReadTextFile.h"

#include <QFile>
#include <QtEndian>

qsizetype ReadTextFile(const QString &path, QString &text)
{
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();

    if (bytes.size() >= 2 && static_cast<uchar>(bytes[0]) == 0xFF && static_cast<uchar>(bytes[1]) == 0xFE) {
        const qsizetype units = (bytes.size() - 2) / 2; // a final odd byte is dropped
        text.resize(units);
        const uchar *data = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
        return text.size();
    }

    // 8-bit text: each byte is the character of the same code; every line,
    // the last one too, ends in CR LF. "\r\n" and "\n" end a line.
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        text.append(QLatin1StringView(bytes.constData() + start, end - start));
        text.append(u"\r\n");
        start = next;
    }
    return text.size();
}
