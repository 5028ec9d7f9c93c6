// Feeds arbitrary bytes to the skin pack reader. Each input is read twice: as
// it stands, and with its length field and file name made to describe the
// buffer, so that the entry tables are reached even though the header checks
// would turn nearly every random input away.
#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"

#include <QByteArray>
#include <QStringView>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace
{

void ReadBack(const CSkinPackStore &store)
{
    volatile char16_t sink = 0;
    for (const CSkinPackStore::Table table : {CSkinPackStore::Table::Skin, CSkinPackStore::Table::Page})
        for (const QString &name : store.Names(table))
            for (const QChar unit : QStringView(store.Find(table, name)))
                sink = sink ^ unit.unicode();
}

QString HeaderName(const QByteArray &bytes)
{
    QString name;
    for (int i = 0; i < CSkinPackFile::kNameUnits; ++i) {
        const char16_t unit =
            qFromLittleEndian<quint16>(bytes.constData() + CSkinPackFile::kFileNameOffset + 2 * i);
        if (!unit)
            break;
        name.append(QChar(unit));
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        CSkinPackStore store;
        CSkinPackFile file;
        (void)file.Open(bytes, QStringLiteral("fuzz.qor"), store);
        ReadBack(store);
    }
    if (bytes.size() >= CSkinPackFile::kHeaderSize) {
        qToLittleEndian<quint64>(quint64(bytes.size()), bytes.data() + CSkinPackFile::kLengthOffset);
        CSkinPackStore store;
        CSkinPackFile file;
        (void)file.Open(bytes, HeaderName(bytes), store);
        ReadBack(store);
    }
    return 0;
}
