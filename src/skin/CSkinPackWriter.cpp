/*
 * Collects entries in memory and lays the whole pack out in one buffer, which Write then hands
 * over for saving. Entries stay in plaintext in the writer and are enciphered only in the output
 * buffer, so ToBytes can run repeatedly, for instance under another file name.
 */
#include "skin/CSkinPackWriter.h"

#include "skin/CRC4.h"
#include "skin/CSkinPackFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>

namespace
{

constexpr char kSignature[] = "Quor skin pack file.";
constexpr unsigned char kMarker = 0x1A;

// True when `name` fits a 260-unit name field with its terminating NUL.
bool FitsNameField(const QString &name)
{
    // At most 259 units pass, leaving the last of the 260 for the NUL.
    return !name.isEmpty() && name.size() < CSkinPackFile::kNameUnits && !name.contains(QChar(0));
}

// Writes no terminator: it relies on a field already zeroed and a name that passed FitsNameField.
// A longer name would run into the offset stored at byte 520 of a record.
void PutName(unsigned char *field, const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        qToLittleEndian<quint16>(name.at(i).unicode(), field + 2 * i);
}

} // namespace

CSkinPackWriter::CSkinPackWriter()
{
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
}

bool CSkinPackWriter::Add(CSkinPackStore::Table table, const QString &name, const QByteArray &data)
{
    if (!FitsNameField(name)) {
        m_error = QStringLiteral("entry name \"%1\" is empty, holds a NUL or is longer than %2 characters")
                      .arg(name)
                      .arg(CSkinPackFile::kNameUnits - 1);
        return false;
    }
    (table == CSkinPackStore::Table::Skin ? m_skins : m_pages).push_back({name, data});
    return true;
}

QByteArray CSkinPackWriter::EncodeText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(2 * (text.size() + 1));
    const auto append = [&bytes](char16_t unit) {
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    };
    // Low byte first whatever the host's byte order: "AB" becomes FF FE 41 00 42 00, and an empty
    // text still yields the two mark bytes.
    append(u'\xFEFF');
    for (const QChar c : text)
        append(c.unicode());
    return bytes;
}

QByteArray CSkinPackWriter::ToBytes(const QString &fileName)
{
    using F = CSkinPackFile;
    if (!FitsNameField(fileName)) {
        m_error = QStringLiteral("file name \"%1\" does not fit the pack header").arg(fileName);
        return {};
    }

    // Data starts right after both tables. With two skins and one page that is 592 + 3 * 536 =
    // 2200.
    const qint64 tablesEnd = F::kHeaderSize + F::kRecordSize * qint64(m_skins.size() + m_pages.size());
    qint64 length = tablesEnd;
    for (const auto *entries : {&m_skins, &m_pages})
        for (const Entry &e : *entries)
            length += e.data.size();

    // The zero fill supplies the NULs after names, the signature's padding and the fields not set
    // below.
    QByteArray pack(length, '\0');
    auto *p = reinterpret_cast<unsigned char *>(pack.data());
    std::memcpy(p + F::kSignatureOffset, kSignature, sizeof kSignature);
    p[F::kMarkerOffset] = kMarker;
    PutName(p + F::kFileNameOffset, fileName);
    qToLittleEndian<quint64>(quint64(length), p + F::kLengthOffset);
    qToLittleEndian<quint32>(quint32(m_skins.size()), p + F::kSkinCountOffset);
    qToLittleEndian<quint32>(quint32(m_pages.size()), p + F::kPageCountOffset);
    std::memcpy(p + F::kKeyOffset, m_key.data(), m_key.size());

    // One cipher object serves all entries, since Crypt rebuilds its state from the key on each
    // call.
    CRC4 cipher;
    qint64 record = F::kHeaderSize;
    qint64 data = tablesEnd;
    // Skins before pages, as in the length sum above. `record` and `data` advance together, so an
    // entry's data offset is the running total of the sizes before it; an empty entry still takes
    // a record, and shares its offset with the next one.
    for (const auto *entries : {&m_skins, &m_pages}) {
        for (const Entry &e : *entries) {
            PutName(p + record, e.name);
            qToLittleEndian<quint64>(quint64(data), p + record + F::kEntryDataOffset);
            qToLittleEndian<quint64>(quint64(e.data.size()), p + record + F::kEntrySizeOffset);
            std::memcpy(p + data, e.data.constData(), size_t(e.data.size()));
            cipher.Crypt(p + data, e.data.size(), m_key.data(), int(m_key.size()));
            record += F::kRecordSize;
            data += e.data.size();
        }
    }
    m_error.clear();
    return pack;
}

bool CSkinPackWriter::Write(const QString &path, platform::CSafeOutputFile::Existing existing,
                            const QStringList &inputs)
{
    const QByteArray pack = ToBytes(QFileInfo(path).fileName());
    // Empty can only mean failure here, as a pack without entries still has its 592-byte header.
    // ToBytes has then already set the error.
    if (pack.isEmpty())
        return false;
    return platform::WriteFileSafely(path, pack, existing, inputs, m_error);
}
