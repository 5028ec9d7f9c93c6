#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace reports
{

// An Open Packaging Conventions package (the zip container of an .xlsx) held
// in memory: its parts by name, in the order they were read or added. Part
// names carry no leading slash ("xl/workbook.xml").
class COpcPackage
{
public:
    // Limits on what a package may unpack to, so a hostile file cannot make
    // the reader allocate without bound.
    static constexpr int kMaxParts = 4096;
    static constexpr qint64 kMaxUnpackedBytes = 256 * 1024 * 1024;

    // Replaces the parts with those of the zip archive in `bytes`. False, with
    // the reason in ErrorString(), when it is no archive or breaks a limit.
    [[nodiscard]] bool Read(const QByteArray &bytes);
    // The archive of every part, "[Content_Types].xml" first, deflated. An
    // empty result, with the reason in ErrorString(), on failure.
    QByteArray Write();

    bool Contains(const QString &name) const;
    // The part's bytes; empty when there is no such part.
    QByteArray Part(const QString &name) const;
    // Adds the part or replaces its bytes in place.
    void SetPart(const QString &name, const QByteArray &bytes);
    QStringList Names() const;
    void Clear() { m_parts.clear(); }

    QString ErrorString() const { return m_error; }

private:
    struct Entry {
        QString name;
        QByteArray bytes;
    };
    QList<Entry> m_parts;
    QString m_error;
};

} // namespace reports
