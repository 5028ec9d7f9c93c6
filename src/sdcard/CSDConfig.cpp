/*
 * Keeps a card's configuration as one fixed-size block in memory, with typed access to its fields.
 * ReadBlock fills the block and judges its size and checksum, the accessors work on the bytes, and
 * WriteBlock renews the checksum and writes all of it. Failures are remembered as an OS error
 * number and shown through the sink when there is one.
 */
#include "sdcard/CSDConfig.h"

#include "sdcard/CardFileError.h"
#include "sdcard/CardMessageSink.h"

#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>

// False means the device failed to read. A block of the wrong size or with a bad checksum still
// returns true, and m_readDamage tells which, so callers must look at both.
bool CSDConfig::ReadBlock(QIODevice &device)
{
    // Cleared first, so a short file leaves zeros after its last byte and nothing of the previous
    // block.
    m_block.fill(0);
    m_readSize = -1;
    m_readDamage = Damage::None;
    qint64 total = 0;
    while (total < kBlockSize) {
        // read() need not set errno, so an older value must not be taken for this failure's cause.
        errno = 0;
        const qint64 got = device.read(reinterpret_cast<char *>(m_block.data()) + total, kBlockSize - total);
        if (got < 0) {
            ReportFileError(errno, device);
            return false;
        }
        if (got == 0)
            break;
        total += got;
    }
    // The full size, not just what was read: a file longer than the block fills it completely and
    // is still WrongSize. The checksum is compared only when the size is right.
    m_readSize = device.isSequential() ? total + device.bytesAvailable() : device.size();
    if (m_readSize != kBlockSize)
        m_readDamage = Damage::WrongSize;
    else
        m_readDamage = StoredChecksum() == ComputeChecksum() ? Damage::None : Damage::BadChecksum;
    return true;
}

bool CSDConfig::WriteBlock(QIODevice &device)
{
    // Set16 and Set32 do not update the checksum, so it is computed here, after the last change
    // and just before writing.
    StoreChecksum();
    errno = 0;
    if (device.write(reinterpret_cast<const char *>(m_block.data()), kBlockSize) != kBlockSize) {
        ReportFileError(errno, device);
        return false;
    }
    return true;
}

void CSDConfig::StoreChecksum()
{
    Set32(kChecksumOffset, ComputeChecksum());
}

// Covers the first kChecksummedSize bytes. The checksum's own field must stay outside them, or
// storing it would change the value it has to match.
quint32 CSDConfig::ComputeChecksum() const
{
    const uLong initial = crc32(0L, Z_NULL, 0);
    return static_cast<quint32>(crc32(initial, m_block.data(), kChecksummedSize));
}

// The byte order is fixed whatever the host: 0x0102 is kept as 02 01 00 00. Q_ASSERT is normally
// inactive in release builds, so callers must pass offsets that fit.
quint32 CSDConfig::Get32(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kBlockSize);
    return qFromLittleEndian<quint32>(m_block.data() + offset);
}

void CSDConfig::Set32(int offset, quint32 value)
{
    Q_ASSERT(offset >= 0 && offset + 4 <= kBlockSize);
    qToLittleEndian(value, m_block.data() + offset);
}

quint16 CSDConfig::Get16(int offset) const
{
    Q_ASSERT(offset >= 0 && offset + 2 <= kBlockSize);
    return qFromLittleEndian<quint16>(m_block.data() + offset);
}

void CSDConfig::Set16(int offset, quint16 value)
{
    Q_ASSERT(offset >= 0 && offset + 2 <= kBlockSize);
    qToLittleEndian(value, m_block.data() + offset);
}

QString CSDConfig::VehicleNumber() const
{
    const char *field = reinterpret_cast<const char *>(m_block.data() + kVehicleNumberOffset);
    // A field filled to its last byte has no terminator; the search stays inside the field and its
    // full size is then the length.
    const void *zero = std::memchr(field, 0, kVehicleNumberSize);
    const qsizetype length = zero ? static_cast<const char *>(zero) - field : kVehicleNumberSize;
    return QString::fromUtf8(field, length);
}

void CSDConfig::SetVehicleNumber(const QString &number)
{
    QByteArray bytes = number.toUtf8();
    // Keep room for the terminator and never split a multi-byte character:
    // continuation bytes are 10xxxxxx.
    qsizetype length = qMin<qsizetype>(bytes.size(), kVehicleNumberSize - 1);
    // bytes[length] is the first byte dropped; while it is a continuation byte, the cut moves back
    // to the character's start. In a field of 5 bytes, "abcé" (61 62 63 C3 A9) is first cut at 4,
    // then at 3, leaving "abc".
    if (length < bytes.size()) {
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    bytes.truncate(length);
    // A zero inside the text ends it early, as it would when read back.
    std::memcpy(m_block.data() + kVehicleNumberOffset, bytes.constData(), bytes.size());
    // Bytes after the terminator keep their old values, which still count if the checksum covers
    // them.
    m_block[kVehicleNumberOffset + bytes.size()] = 0;
}

// Changes the block in memory only; WriteBlock has to follow to put it on the card.
void CSDConfig::SetDefaults()
{
    SetWord63(0);
    SetSensitivity(3);
    SetVideoQuality(2);
    SetSpeakerVolume(3);
    SetAudioRecording(1);
    SetSpeedFlag(0);
    std::memset(m_block.data() + kVehicleNumberOffset, 0, kVehicleNumberSize);
}

void CSDConfig::ReportFileError(int osError, const QIODevice &device) const
{
    m_lastOsError = osError;
    // A device that is not a file has no file error to offer, so the OS error number is then the
    // only specific clue.
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    const QString message = CardFileErrorMessage(
        ClassifyCardFileError(osError, file ? file->error() : QFileDevice::UnspecifiedError));
    if (m_sink && !message.isEmpty())
        m_sink->ShowFileError(message);
}

// For failures where there is no device to ask. The number is remembered even without a sink.
void CSDConfig::ReportFileError(int osError) const
{
    m_lastOsError = osError;
    const QString message =
        CardFileErrorMessage(ClassifyCardFileError(osError, QFileDevice::UnspecifiedError));
    if (m_sink && !message.isEmpty())
        m_sink->ShowFileError(message);
}

// Passes on a ready text and leaves the remembered OS error as it was.
void CSDConfig::ReportMessage(const QString &message) const
{
    if (m_sink && !message.isEmpty())
        m_sink->ShowFileError(message);
}
