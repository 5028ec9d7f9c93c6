// Feeds arbitrary bytes to the settings block reader, reads every field and
// writes the block back, checking what a save must keep.
#include "sdcard/CVarokConfig.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    CVarokConfig config;
    if (!config.ReadBlock(in))
        std::abort();

    const size_t used = size < 256 ? size : 256;
    if (std::memcmp(config.Bytes().data(), data, used) != 0)
        std::abort();
    for (size_t i = used; i < 256; ++i)
        if (config.Bytes()[i] != 0)
            std::abort();

    // Every field the settings dialog shows.
    const QString number = config.VehicleNumber();
    volatile quint64 sink = config.Word63() + config.Sensitivity() + config.AudioRecording() +
                            config.SpeakerVolume() + config.VideoQuality() + config.SpeedFlag() +
                            config.StoredChecksum();
    (void)sink;

    // Storing the number it shows leaves a field that reads back as the same
    // text when the text survives UTF-8 unchanged and fits.
    const CSDConfig::Block before = config.Bytes();
    config.SetVehicleNumber(number);
    if (number.toUtf8().size() <= 15 && !number.contains(QChar::ReplacementCharacter) &&
        config.VehicleNumber() != number)
        std::abort();
    for (int i = 0; i < 256; ++i) {
        const bool inField = i >= CSDConfig::kVehicleNumberOffset &&
                             i < CSDConfig::kVehicleNumberOffset + CSDConfig::kVehicleNumberSize;
        if (!inField && config.Bytes()[i] != before[i])
            std::abort();
    }
    if (config.Bytes()[CSDConfig::kVehicleNumberOffset + CSDConfig::kVehicleNumberSize - 1] != 0 &&
        std::memchr(config.Bytes().data() + CSDConfig::kVehicleNumberOffset, 0, CSDConfig::kVehicleNumberSize) ==
            nullptr)
        std::abort();

    // A save keeps bytes 0-251 and adds the checksum.
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!config.WriteBlock(out) || written.size() != 256)
        std::abort();
    if (std::memcmp(written.constData(), config.Bytes().data(), 252) != 0 ||
        config.StoredChecksum() != config.ComputeChecksum())
        std::abort();
    return 0;
}
