#pragma once

#include "platform/CSafeOutputFile.h"
#include "skin/CSkinPackStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Writes skin pack files in the format CSkinPackFile reads: the header, the
// skin table, the page table, then each entry's data in table order, every
// entry enciphered on its own with RC4 under the pack's 16-byte key.
class CSkinPackWriter
{
public:
    using Key = std::array<unsigned char, 16>;

    // Starts an empty pack with a fresh key from the system's random source.
    CSkinPackWriter();

    // Replaces the key; for packs that must come out byte for byte the same.
    void SetKey(const Key &key) { m_key = key; }
    const Key &GetKey() const { return m_key; }

    // Adds an entry whose plaintext is `data` (UTF-16LE text, see EncodeText).
    // Fails when the name is empty, holds a NUL or does not fit the name field.
    [[nodiscard]] bool Add(CSkinPackStore::Table table, const QString &name, const QByteArray &data);

    // The pack as bytes, its header naming `fileName`. Fails (empty result and
    // an error string) when fileName does not fit the name field.
    QByteArray ToBytes(const QString &fileName);

    // Writes the pack to `path` atomically; the header names the file's own
    // name with extension and without folder.
    // Through a platform::CSafeOutputFile: an existing file is replaced only
    // as `existing` allows, none of `inputs` ever.
    [[nodiscard]] bool
    Write(const QString &path,
          platform::CSafeOutputFile::Existing existing = platform::CSafeOutputFile::Existing::Refuse,
          const QStringList &inputs = {});

    QString ErrorString() const { return m_error; }

    // Text as an entry stores it: UTF-16LE, starting with the byte-order mark.
    static QByteArray EncodeText(const QString &text);

private:
    struct Entry {
        QString name;
        QByteArray data;
    };

    std::vector<Entry> m_skins;
    std::vector<Entry> m_pages;
    Key m_key{};
    QString m_error;
};
