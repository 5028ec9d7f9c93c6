#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>

class CardMessageSink;
class QIODevice;

// The recorder's settings block: the 256-byte image of the card's settings
// file, packed little-endian. The fields below are read and written through
// byte copies (several 32-bit fields lie at odd offsets); every other byte is
// carried through unchanged from the last read. The block is zero on
// construction.
class CSDConfig
{
public:
    static constexpr int kBlockSize = 256;
    static constexpr int kVehicleNumberOffset = 42; // UTF-8, zero-terminated
    static constexpr int kVehicleNumberSize = 16;
    static constexpr int kWord63Offset = 63;       // u32, 0 whenever a sensitivity level is chosen
    static constexpr int kSensitivityOffset = 67;  // u32, G-sensor level 1 to 5
    static constexpr int kAudioOffset = 79;        // u16, 1 on, 0 off
    static constexpr int kVolumeOffset = 81;       // u32, 0 mute, 1 low, 2 medium, 3 high
    static constexpr int kVideoQualityOffset = 89; // u32, 1 normal, 2 good
    static constexpr int kSpeedFlagOffset = 233;   // u8, 0 or 1; mirrors the speed file on loading
    static constexpr int kChecksumOffset = 252;    // u32, CRC-32 of bytes 0 to 251
    static constexpr int kChecksummedSize = kChecksumOffset;

    using Block = std::array<unsigned char, kBlockSize>;

    // What was wrong with the settings file as it was last read, before any
    // change: nothing, its size (the recorder writes exactly 256 bytes) or
    // its stored checksum. A file in either state may hold anything, and
    // saving it would sign that as the recorder's settings.
    enum class Damage { None, WrongSize, BadChecksum };

    // `sink` receives file error messages; it may be null (silent) and is not owned.
    explicit CSDConfig(CardMessageSink *sink = nullptr) : m_sink(sink) {}
    virtual ~CSDConfig() = default;

    void SetMessageSink(CardMessageSink *sink) { m_sink = sink; }
    CardMessageSink *MessageSink() const { return m_sink; }
    // The system's error number of the last failed read or write, also when
    // the failure had no message for the user (a full card); 0 for none.
    int LastOsError() const { return m_lastOsError; }

    // Reads the card's settings below `drive` (the card's root folder) into
    // the block; false when `drive` is empty or the file cannot be read.
    virtual bool Read(const QString &drive) = 0;
    // Writes the block, with a fresh checksum, below `drive`.
    virtual bool Write(const QString &drive) = 0;

    const Block &Bytes() const { return m_block; }
    Block &Bytes() { return m_block; }

    // Zeroes the block, then fills it from `device` up to 256 bytes; a shorter
    // input fills only the bytes it has. False, with the message for the
    // cause sent to the sink, when reading fails. Notes the device's size
    // and whether the stored checksum matched (ReadDamage).
    bool ReadBlock(QIODevice &device);
    Damage ReadDamage() const { return m_readDamage; }
    // The size of the file last read (-1 before a read).
    qint64 ReadSize() const { return m_readSize; }
    // Forgets a damage found on reading (the block was replaced as a whole).
    void ClearReadDamage() { m_readDamage = Damage::None; }
    // Puts the checksum into bytes 252 to 255 and writes the 256 bytes. False,
    // with the message for the cause, when writing fails.
    bool WriteBlock(QIODevice &device);
    // Puts the checksum of bytes 0 to 251 into bytes 252 to 255.
    void StoreChecksum();

    // Little-endian fields at any offset.
    quint32 Get32(int offset) const;
    void Set32(int offset, quint32 value);
    quint16 Get16(int offset) const;
    void Set16(int offset, quint16 value);

    // The vehicle number: the bytes up to the first zero byte, 16 at most,
    // decoded from UTF-8.
    QString VehicleNumber() const;
    // Writes the UTF-8 form and its terminating zero at offset 42; bytes after
    // the terminator keep their values. A text longer than 15 bytes is cut at
    // the last whole character that fits, so the field always ends in zero;
    // callers refuse such texts first (FitsVehicleNumber).
    void SetVehicleNumber(const QString &number);
    static constexpr int kVehicleNumberMaxBytes = kVehicleNumberSize - 1;
    static bool FitsVehicleNumber(const QString &number)
    {
        return number.toUtf8().size() <= kVehicleNumberMaxBytes;
    }

    quint32 Word63() const { return Get32(kWord63Offset); }
    void SetWord63(quint32 value) { Set32(kWord63Offset, value); }
    quint32 Sensitivity() const { return Get32(kSensitivityOffset); }
    void SetSensitivity(quint32 level) { Set32(kSensitivityOffset, level); }
    quint16 AudioRecording() const { return Get16(kAudioOffset); }
    void SetAudioRecording(quint16 value) { Set16(kAudioOffset, value); }
    quint32 SpeakerVolume() const { return Get32(kVolumeOffset); }
    void SetSpeakerVolume(quint32 value) { Set32(kVolumeOffset, value); }
    quint32 VideoQuality() const { return Get32(kVideoQualityOffset); }
    void SetVideoQuality(quint32 value) { Set32(kVideoQualityOffset, value); }
    quint8 SpeedFlag() const { return m_block[kSpeedFlagOffset]; }
    void SetSpeedFlag(quint8 value) { m_block[kSpeedFlagOffset] = value; }

    quint32 StoredChecksum() const { return Get32(kChecksumOffset); }
    // CRC-32 (zlib, IEEE 802.3) of bytes 0 to 251.
    quint32 ComputeChecksum() const;

    // The recorder's defaults: word at 63 := 0, sensitivity 3, video quality
    // 2, speaker volume 3, audio recording 1, speed flag 0, the 16 bytes of
    // the vehicle number zero. Other bytes are kept.
    void SetDefaults();

protected:
    // Sends the message for an I/O failure (the cause taken from errno and the
    // device's error) to the sink, when the cause has one.
    void ReportFileError(int osError, const QIODevice &device) const;
    // The same for a failure known only by its system error number.
    void ReportFileError(int osError) const;
    // Keeps the error number of a failure that has no message.
    void NoteOsError(int osError) const { m_lastOsError = osError; }
    // Sends a message of the caller's own to the sink.
    void ReportMessage(const QString &message) const;

private:
    Block m_block{};
    qint64 m_readSize = -1;
    Damage m_readDamage = Damage::None;
    CardMessageSink *m_sink = nullptr;
    mutable int m_lastOsError = 0;
};
