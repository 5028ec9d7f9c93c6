#pragma once

// Generated recordings and MP4 box surgery for the data-track tests.

#include "SampleFiles.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace datatrack
{

// Writes sample recordings (as make-sample does) into dir with the given options; the written paths (front
// file first), or none when it failed (the test then fails).
inline QStringList MakeSample(const QString &dir, const QStringList &options)
{
    return testsupport::MakeSampleFiles(QStringList{dir} + options);
}

using testsupport::ReadAll;
using testsupport::WriteAll;

struct Box {
    qsizetype offset = 0; // of the box header
    qsizetype size = 0;   // whole box
    QByteArray type;
    qsizetype body() const { return offset + 8; }
};

// The boxes directly inside [begin, end) of the file (32-bit sizes only, as
// the muxer writes them for small files).
inline std::vector<Box> Children(const QByteArray &file, qsizetype begin, qsizetype end)
{
    std::vector<Box> boxes;
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = qFromBigEndian<quint32>(file.constData() + at);
        if (size < 8 || at + size > end)
            break;
        boxes.push_back({at, size, file.mid(at + 4, 4)});
        at += size;
    }
    return boxes;
}

inline std::optional<Box> Child(const QByteArray &file, const Box &parent, const char *type,
                                int skipBytes = 0)
{
    for (const Box &b : Children(file, parent.body() + skipBytes, parent.offset + parent.size))
        if (b.type == type)
            return b;
    return std::nullopt;
}

// The sample table (stbl) of the tx3g track.
inline std::optional<Box> DataTrackTable(const QByteArray &file)
{
    for (const Box &top : Children(file, 0, file.size())) {
        if (top.type != "moov")
            continue;
        for (const Box &trak : Children(file, top.body(), top.offset + top.size)) {
            if (trak.type != "trak")
                continue;
            auto mdia = Child(file, trak, "mdia");
            auto minf = mdia ? Child(file, *mdia, "minf") : std::nullopt;
            auto stbl = minf ? Child(file, *minf, "stbl") : std::nullopt;
            auto stsd = stbl ? Child(file, *stbl, "stsd") : std::nullopt;
            // stsd: version/flags, entry count, then the first entry's size and format.
            if (stsd && file.mid(stsd->body() + 12, 4) == "tx3g")
                return stbl;
        }
    }
    return std::nullopt;
}

// Offsets (in the file) of the 32-bit fields of the data track's chunk
// offset table and sample size table.
struct DataTrackTables {
    std::vector<qsizetype> chunkOffsets;
    std::vector<qsizetype> sampleSizes;
    std::vector<size_t> chunkOfSample; // from the sample-to-chunk table
};

inline DataTrackTables FindDataTrackTables(const QByteArray &file)
{
    DataTrackTables t;
    auto stbl = DataTrackTable(file);
    if (!stbl)
        return t;
    if (auto stco = Child(file, *stbl, "stco")) {
        const quint32 n = qFromBigEndian<quint32>(file.constData() + stco->body() + 4);
        for (quint32 i = 0; i < n; ++i)
            t.chunkOffsets.push_back(stco->body() + 8 + 4 * qsizetype(i));
    }
    if (auto stsz = Child(file, *stbl, "stsz")) {
        const quint32 fixed = qFromBigEndian<quint32>(file.constData() + stsz->body() + 4);
        const quint32 n = qFromBigEndian<quint32>(file.constData() + stsz->body() + 8);
        for (quint32 i = 0; fixed == 0 && i < n; ++i)
            t.sampleSizes.push_back(stsz->body() + 12 + 4 * qsizetype(i));
    }
    if (auto stsc = Child(file, *stbl, "stsc")) {
        const quint32 n = qFromBigEndian<quint32>(file.constData() + stsc->body() + 4);
        for (quint32 e = 0; e < n; ++e) {
            const char *entry = file.constData() + stsc->body() + 8 + 12 * qsizetype(e);
            const quint32 first = qFromBigEndian<quint32>(entry);
            const quint32 perChunk = qFromBigEndian<quint32>(entry + 4);
            const quint32 next =
                e + 1 < n ? qFromBigEndian<quint32>(entry + 12) : quint32(t.chunkOffsets.size()) + 1;
            for (quint32 chunk = first; chunk < next; ++chunk)
                for (quint32 k = 0; k < perChunk && t.chunkOfSample.size() < t.sampleSizes.size(); ++k)
                    t.chunkOfSample.push_back(chunk - 1);
        }
    }
    return t;
}

inline void Put32(QByteArray &file, qsizetype at, quint32 value)
{
    qToBigEndian<quint32>(value, file.data() + at);
}

} // namespace datatrack
