#pragma once

#include "skin/CSkinPackStore.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

class QIODevice;

// Reader of a skin pack file: a 592-byte header, a table of skin entries and a
// table of page entries (536-byte records), and the entries' data, each
// enciphered on its own with RC4 under the header's 16-byte key. All integers
// are little-endian. A reader lives only while one pack is read.
class CSkinPackFile
{
public:
    // Result of Open.
    enum Result {
        Ok = 0,          // every entry was read into the store
        CannotOpen = 1,  // the file could not be opened; the store is untouched
        ReadError = 2,   // the header or an entry could not be read (short, or out of the file's bounds)
        NotThisFile = 3, // the header's length or file name does not describe this file
    };

    static constexpr qint64 kHeaderSize = 592;
    static constexpr qint64 kRecordSize = 536;
    static constexpr int kNameUnits = 260; // UTF-16 code units of a name field, NUL included
    static constexpr int kKeySize = 16;

    // Header field offsets.
    static constexpr int kSignatureOffset = 0; // "Quor skin pack file." NUL-padded to 30 bytes
    static constexpr int kMarkerOffset = 30;   // 0x1A
    static constexpr int kFileNameOffset = 32;
    static constexpr int kLengthOffset = 552; // total file length, 64-bit
    static constexpr int kSkinCountOffset = 564;
    static constexpr int kPageCountOffset = 568;
    static constexpr int kKeyOffset = 572;
    // Entry record field offsets.
    static constexpr int kEntryDataOffset = 520; // 64-bit offset of the data from the start of the file
    static constexpr int kEntrySizeOffset = 528; // 64-bit size; the upper 32 bits must be 0

    // Reads the pack at `path` into `store`. The header must name the file by
    // its own name (with extension, without folder), case included.
    [[nodiscard]] int Open(const QString &path, CSkinPackStore &store);
    // Reads a pack from an open, seekable device; `fileName` is the name the
    // header must carry.
    [[nodiscard]] int Open(QIODevice &device, const QString &fileName, CSkinPackStore &store);
    // Reads a pack held in memory.
    [[nodiscard]] int Open(const QByteArray &bytes, const QString &fileName, CSkinPackStore &store);

    // Why the last Open failed, for people; empty after success.
    QString ErrorString() const { return m_error; }

    // True when the header read by the last Open describes the file (its
    // length and name fields match).
    bool HeaderMatches() const { return m_headerMatches; }

    // The header as read by the last Open (zeros before one).
    const std::array<unsigned char, kHeaderSize> &Header() const { return m_header; }

private:
    int ReadTable(QIODevice &device, CSkinPackStore::Table table, quint64 tableOffset, quint32 count,
                  CSkinPackStore &store);
    int Fail(int result, const QString &why);

    std::array<unsigned char, kHeaderSize> m_header{};
    quint64 m_skinTableOffset = 0;
    quint64 m_pageTableOffset = 0;
    quint64 m_fileLength = 0;
    quint64 m_entryBytes = 0;     // data of the entries read so far
    bool m_headerMatches = false; // length and name of the header describe the file
    QString m_error;
};
