/*
 * Reads a skin pack into a CSkinPackStore, taking offsets and sizes from the file only after
 * checking them against its length. The path and memory overloads of Open wrap their source in a
 * QIODevice and pass it to the device overload, which checks the header and then has ReadTable go
 * through the skin entries and the page entries. Each entry is located, bounded, read, deciphered
 * and moved into the store in turn. An error in a later entry therefore leaves the earlier ones in
 * the store.
 */
#include "skin/CSkinPackFile.h"

#include "skin/CRC4.h"

#include "platform/UserFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace
{

// The conversion works at any address, so a field needs no alignment; the caller must make sure
// that its bytes are there.
quint32 ReadU32(const unsigned char *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint64 ReadU64(const unsigned char *p)
{
    return qFromLittleEndian<quint64>(p);
}

// A name field: up to kNameUnits UTF-16LE code units, ending at the first NUL.
// A field without a NUL is taken whole.
QString ReadName(const unsigned char *p)
{
    QString name;
    for (int i = 0; i < CSkinPackFile::kNameUnits; ++i) {
        // Two bytes a unit, so a full field takes 520 bytes: in a record it ends where
        // kEntryDataOffset begins, in the header (32 + 520) at kLengthOffset.
        const char16_t unit = qFromLittleEndian<quint16>(p + 2 * i);
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return name;
}

// Reads exactly `size` bytes unless the device ends or fails first; returns
// the number of bytes read.
qint64 ReadFully(QIODevice &device, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = device.read(data + done, size - done);
        // 0 means the end and -1 an error. Both stop the loop, and callers notice by comparing the
        // count with what they asked for.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

const char *TableName(CSkinPackStore::Table table)
{
    return table == CSkinPackStore::Table::Skin ? "skin" : "page";
}

} // namespace

// Keeps the reason and hands the code back, so that a caller can fail in one return statement.
int CSkinPackFile::Fail(int result, const QString &why)
{
    m_error = why;
    return result;
}

int CSkinPackFile::Open(const QString &path, CSkinPackStore &store)
{
    // A pipe or a device named as the pack is refused before it is read.
    QString why;
    const platform::UniqueFd fd = platform::OpenRegularFile(path, why);
    QFile file;
    if (!fd.IsValid())
        return Fail(CannotOpen, QStringLiteral("cannot open %1").arg(why));
    // A QFile opened on a descriptor does not close it by default. `file` is declared after `fd`
    // and so is destroyed first.
    if (!file.open(fd.Get(), QIODevice::ReadOnly))
        return Fail(CannotOpen, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    return Open(file, QFileInfo(path).fileName(), store);
}

int CSkinPackFile::Open(const QByteArray &bytes, const QString &fileName, CSkinPackStore &store)
{
    QBuffer buffer;
    // QBuffer takes new data only while closed, so this comes before open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return Open(buffer, fileName, store);
}

int CSkinPackFile::Open(QIODevice &device, const QString &fileName, CSkinPackStore &store)
{
    // A reader may be used again, so nothing of an earlier pack may show through when this call
    // fails early.
    m_header.fill(0);
    m_skinTableOffset = m_pageTableOffset = m_fileLength = 0;
    m_headerMatches = false;
    m_error.clear();

    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return Fail(CannotOpen, QStringLiteral("cannot open %1: %2").arg(fileName, device.errorString()));
    // The tables and the data are reached by seeking, which a sequential device cannot do.
    if (!device.isReadable() || device.isSequential())
        return Fail(CannotOpen,
                    QStringLiteral("cannot open %1: not a readable, seekable file").arg(fileName));

    if (!device.seek(0) ||
        ReadFully(device, reinterpret_cast<char *>(m_header.data()), kHeaderSize) != kHeaderSize)
        return Fail(ReadError, QStringLiteral("header is shorter than %1 bytes").arg(kHeaderSize));

    const quint32 skinCount = ReadU32(m_header.data() + kSkinCountOffset);
    const quint32 pageCount = ReadU32(m_header.data() + kPageCountOffset);
    // 592 + 536 * 2^32 fits easily in 64 bits.
    m_skinTableOffset = kHeaderSize;
    // The page table follows the last skin record directly: with 3 skins it begins at 592 + 3 *
    // 536 = 2200.
    m_pageTableOffset = kHeaderSize + quint64(kRecordSize) * skinCount;

    m_fileLength = quint64(device.size());
    const quint64 headerLength = ReadU64(m_header.data() + kLengthOffset);
    if (headerLength != m_fileLength)
        return Fail(NotThisFile, QStringLiteral("the file is %1 bytes long, its header says %2")
                                     .arg(m_fileLength)
                                     .arg(headerLength));
    const QString headerName = ReadName(m_header.data() + kFileNameOffset);
    // The comparison is exact, so a pack that was renamed, even in case alone, is refused.
    if (headerName != fileName)
        return Fail(NotThisFile,
                    QStringLiteral("the header names the file \"%1\", not \"%2\"").arg(headerName, fileName));
    m_headerMatches = true;

    // Reset here and not in ReadTable, because the limit on the total covers both tables together.
    m_entryBytes = 0;
    const int skins = ReadTable(device, CSkinPackStore::Table::Skin, m_skinTableOffset, skinCount, store);
    if (skins != Ok)
        return skins;
    return ReadTable(device, CSkinPackStore::Table::Page, m_pageTableOffset, pageCount, store);
}

int CSkinPackFile::ReadTable(QIODevice &device, CSkinPackStore::Table table, quint64 tableOffset,
                             quint32 count, CSkinPackStore &store)
{
    CRC4 cipher;
    const unsigned char *key = m_header.data() + kKeyOffset;
    unsigned char record[kRecordSize];

    for (quint32 i = 0; i < count; ++i) {
        const auto where = [&](const QString &what) {
            return QStringLiteral("%1 entry %2: %3").arg(QLatin1String(TableName(table))).arg(i).arg(what);
        };
        const quint64 recordOffset = tableOffset + quint64(kRecordSize) * i;
        // The count comes from the file and may be as high as 2^32 - 1; the first record past the
        // end stops the loop. The bound also keeps the offset within qint64 for seek.
        if (recordOffset > m_fileLength || !device.seek(qint64(recordOffset)) ||
            ReadFully(device, reinterpret_cast<char *>(record), kRecordSize) != kRecordSize)
            return Fail(ReadError, where(QStringLiteral("record is cut short")));

        // The range check below subtracts instead of adding, as offset plus size could wrap
        // around. In a file of 1000 bytes, offset 900 leaves room for 100: a size of 100 passes,
        // 200 is refused.
        const quint64 dataOffset = ReadU64(record + kEntryDataOffset);
        const quint64 size = ReadU64(record + kEntrySizeOffset);
        if (size >> 32)
            return Fail(ReadError, where(QStringLiteral("size %1 does not fit in 32 bits").arg(size)));
        // Sizes come from the file: check them against its length before
        // allocating anything.
        if (dataOffset > m_fileLength || size > m_fileLength - dataOffset)
            return Fail(ReadError, where(QStringLiteral("data at offset %1, %2 bytes, lies beyond the end "
                                                        "of the file (%3 bytes)")
                                             .arg(dataOffset)
                                             .arg(size)
                                             .arg(m_fileLength)));
        // Entries of a pack do not share their data: all of them together
        // fit in the file. Records that name one stretch of the file over and
        // over would otherwise make a copy each.
        m_entryBytes += size;
        // The sum cannot wrap: before the addition it was at most the file length, and so is each
        // size. In a file of 10,000 bytes, three entries of 4000 reach 12,000 and the third is
        // refused before its buffer is allocated.
        if (m_entryBytes > m_fileLength)
            return Fail(ReadError, where(QStringLiteral("the entries up to this one hold %1 bytes, more than "
                                                        "the whole file (%2 bytes): their data overlaps")
                                             .arg(m_entryBytes)
                                             .arg(m_fileLength)));

        // The text plus one whole zero code unit, also when the size is odd.
        std::vector<char16_t> units(size_t((size + 1) / 2 + 1), u'\0');
        // For 5 bytes there are (5 + 1) / 2 + 1 = 4 units, or 8 bytes. Reading and deciphering
        // touch just the first 5, so the rest stays zero and ends the text.
        char *bytes = reinterpret_cast<char *>(units.data());
        if (!device.seek(qint64(dataOffset)) || ReadFully(device, bytes, qint64(size)) != qint64(size))
            return Fail(ReadError, where(QStringLiteral("data is cut short")));
        cipher.Crypt(reinterpret_cast<unsigned char *>(bytes), qint64(size), key, kKeySize);
        // The text is little-endian in the file. The swap must follow the deciphering, which works
        // on the bytes in file order.
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (char16_t &unit : units)
                unit = qFromLittleEndian(unit);
        }
        store.Put(table, ReadName(record), std::move(units));
    }
    return Ok;
}
