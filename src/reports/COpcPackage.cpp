/*
 * Holds a zip package in memory as an ordered list of named parts. Read fills the list from an
 * archive's bytes, the part methods look up or change entries, and Write builds a new archive from
 * the list. Both directions go through libzip sources in memory, so no file on disk is involved.
 * Read and Write clear the error text at their start and set it when they fail.
 */
#include "reports/COpcPackage.h"

#include <zip.h>

#include <QStringList>

#include <memory>

namespace reports
{
namespace
{

// RAII owners of libzip handles. An archive opened on a source takes over the
// source's reference; zip_source_keep adds the one these handles release.
struct ArchiveDiscard {
    // Discarding closes the archive without writing changes, which suits reading as well as
    // leaving Write early.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
struct FileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;
using Source = std::unique_ptr<zip_source_t, SourceFree>;
using File = std::unique_ptr<zip_file_t, FileClose>;

// A zip_error_t that is always released.
class ZipError
{
public:
    ZipError() { zip_error_init(&m_error); }
    ~ZipError() { zip_error_fini(&m_error); }
    ZipError(const ZipError &) = delete;
    ZipError &operator=(const ZipError &) = delete;
    zip_error_t *get() { return &m_error; }
    QString text() { return QString::fromUtf8(zip_error_strerror(&m_error)); }

private:
    zip_error_t m_error;
};

const QString kContentTypes = QStringLiteral("[Content_Types].xml");

} // namespace

// The old parts go first, and entries are added as they are read. After a false return the list
// may hold the entries before the failing one, so its contents count only on true.
bool COpcPackage::Read(const QByteArray &bytes)
{
    m_parts.clear();
    m_error.clear();
    ZipError error;
    // The 0 for the free flag leaves the bytes with the caller. They must outlive the source,
    // which they do because both handles end with this function.
    Source source(zip_source_buffer_create(bytes.constData(), bytes.size(), 0, error.get()));
    if (!source) {
        m_error = error.text();
        return false;
    }
    Archive archive(zip_open_from_source(source.get(), ZIP_RDONLY, error.get()));
    if (!archive) {
        m_error = QStringLiteral("not a zip archive: ") + error.text();
        return false;
    }
    // The extra reference is taken only after a successful open. A failed open takes over nothing,
    // and Source then releases the single reference there is.
    zip_source_keep(source.get());

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > kMaxParts) {
        m_error = QStringLiteral("too many parts (%1)").arg(count);
        return false;
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            m_error = QStringLiteral("unreadable entry %1").arg(i);
            return false;
        }
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry holds no part
        total += qint64(stat.size);
        // The size is checked before memory is set aside for it. The unsigned comparison is needed
        // as well as the total: a declared size of 2^64 - 1 would add -1 to the total and pass
        // there.
        if (stat.size > quint64(kMaxUnpackedBytes) || total > kMaxUnpackedBytes) {
            m_error = QStringLiteral("the package unpacks to more than %1 bytes").arg(kMaxUnpackedBytes);
            return false;
        }
        File file(zip_fopen_index(archive.get(), i, 0));
        if (!file) {
            m_error = QStringLiteral("cannot read %1: %2")
                          .arg(name, QString::fromUtf8(zip_strerror(archive.get())));
            return false;
        }
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        // A read shorter than the declared size is a failure, since the rest of the uninitialized
        // buffer would hold garbage.
        if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size)) {
            m_error = QStringLiteral("cannot read %1: %2")
                          .arg(name, QString::fromUtf8(zip_file_strerror(file.get())));
            return false;
        }
        m_parts.append({name, data});
    }
    return true;
}

// An empty result means failure, with the reason in m_error.
QByteArray COpcPackage::Write()
{
    m_error.clear();
    ZipError error;
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, error.get()));
    if (!buffer) {
        m_error = error.text();
        return {};
    }
    Archive archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, error.get()));
    if (!archive) {
        m_error = error.text();
        return {};
    }
    zip_source_keep(buffer.get());

    // Readers look for the content types first; the rest keep their order.
    QList<const Entry *> order;
    // Two passes keep the order stable: a, [Content_Types].xml, b is written as
    // [Content_Types].xml, a, b.
    for (const Entry &e : m_parts)
        if (e.name == kContentTypes)
            order.append(&e);
    for (const Entry &e : m_parts)
        if (e.name != kContentTypes)
            order.append(&e);

    for (const Entry *e : order) {
        // The bytes stay owned by m_parts, which outlives zip_close below.
        zip_source_t *part = zip_source_buffer(archive.get(), e->bytes.constData(), e->bytes.size(), 0);
        const QByteArray name = e->name.toUtf8();
        const zip_int64_t index =
            part ? zip_file_add(archive.get(), name.constData(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                 : -1;
        if (index < 0) {
            // libzip takes over the part's source only when the add succeeds, so after a failure
            // it must be freed here.
            if (part)
                zip_source_free(part);
            m_error = QStringLiteral("cannot add %1: %2")
                          .arg(e->name, QString::fromUtf8(zip_strerror(archive.get())));
            return {};
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    // The parts are read and compressed here, not when they are added. If closing fails the
    // archive is still open, and its owner discards it on return.
    if (zip_close(archive.get()) != 0) {
        m_error = QString::fromUtf8(zip_strerror(archive.get()));
        return {};
    }
    (void)archive.release(); // zip_close freed it

    zip_stat_t stat;
    // The reference kept above lets the buffer outlive the closed archive, so the finished bytes
    // and their size can be read back from it.
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        m_error = QStringLiteral("cannot read the written archive");
        return {};
    }
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(buffer.get(), out.data(), stat.size);
    zip_source_close(buffer.get());
    if (got != zip_int64_t(stat.size)) {
        m_error = QStringLiteral("cannot read the written archive");
        return {};
    }
    return out;
}

bool COpcPackage::Contains(const QString &name) const
{
    for (const Entry &e : m_parts)
        if (e.name == name)
            return true;
    return false;
}

// An absent part and an empty one both give an empty array; Contains tells them apart.
QByteArray COpcPackage::Part(const QString &name) const
{
    for (const Entry &e : m_parts)
        if (e.name == name)
            return e.bytes;
    return {};
}

// Replacing keeps the part's place in the list, and a new name goes to the end; Names and Write
// follow that order.
void COpcPackage::SetPart(const QString &name, const QByteArray &bytes)
{
    for (Entry &e : m_parts)
        if (e.name == name) {
            e.bytes = bytes;
            return;
        }
    m_parts.append({name, bytes});
}

QStringList COpcPackage::Names() const
{
    QStringList names;
    for (const Entry &e : m_parts)
        names.append(e.name);
    return names;
}

} // namespace reports
