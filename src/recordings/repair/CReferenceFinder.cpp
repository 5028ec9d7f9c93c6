/*
 * Find gathers candidate paths in two lists, first the cut file's own folder and then a wider
 * folder tree. Nearest filters and orders each list by file name alone, without opening anything.
 * IsFinished then opens the candidates one at a time, in that order, until enough have passed. The
 * finder holds nothing but the name pattern, which tells rear recordings from the others, so calls
 * do not affect each other.
 */
#include "recordings/repair/CReferenceFinder.h"

#include "platform/av/AvHandles.h"
#include "recordings/repair/CMp4TopLevel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace recordings
{

namespace
{

// A card holds a few thousand recordings; a search that meets more files
// than this is not looking at a card.
constexpr int kMaxScannedFiles = 20000;

// The file systems recorders format their cards with.
bool IsCardFileSystem(const QByteArray &type)
{
    // The reported name varies in case between systems, such as "FAT32" or "vfat", so it is
    // compared in lower case.
    const QByteArray t = type.toLower();
    return t == "vfat" || t == "exfat" || t == "msdos" || t == "fat" || t == "fat32";
}

bool SameExtension(const QString &a, const QString &b)
{
    return QFileInfo(a).suffix().compare(QFileInfo(b).suffix(), Qt::CaseInsensitive) == 0;
}

} // namespace

// Each field is a zero-based start and a length. In 20240131_101500_NR.MP4, {4, 2} is "01", {6, 2}
// is "31" and {17, 1} is "R", the rear marker.
CRecordName DefaultRecordName()
{
    CRecordName pattern;
    pattern.SetYearField({0, 4});
    pattern.SetMonthField({4, 2});
    pattern.SetDayField({6, 2});
    pattern.SetChannelField({17, 1});
    pattern.SetRearMarker(QStringLiteral("R"));
    pattern.SetEventMarker(QStringLiteral("_EF.MP4"));
    pattern.SetParkMarker(QStringLiteral("_PF.MP4"));
    return pattern;
}

bool CReferenceFinder::IsFinished(const QString &path)
{
    CMp4TopLevel top;
    top.Read(path);
    // The check of the top-level structure comes first, so an incomplete file is turned away
    // before FFmpeg opens it.
    if (top.GetState() != CMp4TopLevel::State::Complete)
        return false;
    AVFormatContext *raw = nullptr;
    // Naming the demuxer skips format probing. On failure avformat_open_input leaves nothing to
    // free; on success the handle must get its owner before any further return.
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), av_find_input_format("mov"), nullptr) <
        0)
        return false;
    platform::AvInputPtr input(raw);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *st = input->streams[i];
        // The mov demuxer fills the index from the sample tables while opening, so a video track
        // with empty tables does not count.
        if (st->codecpar->codec_id == AV_CODEC_ID_H264 && avformat_index_get_entries_count(st) > 0)
            return true;
    }
    return false;
}

QStringList CReferenceFinder::Nearest(const QString &cutPath, const QStringList &paths) const
{
    const QString cutName = QFileInfo(cutPath).fileName();
    const bool rear = m_pattern.IsRearName(cutName);
    const QString cutAbsolute = QFileInfo(cutPath).absoluteFilePath();
    QStringList names;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        if (info.absoluteFilePath() == cutAbsolute || !SameExtension(p, cutPath))
            continue;
        if (m_pattern.IsRearName(info.fileName()) != rear)
            continue;
        names << info.absoluteFilePath();
    }
    // Names carry the recorder's clock: the closest name in sort order is the
    // closest recording in time. Ties go to the earlier one.
    const auto key = [](const QString &p) { return QFileInfo(p).fileName().toUpper(); };
    const QString cutKey = cutName.toUpper();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });
    // The split is the first name not less than the cut one, and the loop below takes one from
    // each side in turn. With a cut at 1200 and names 1000, 1100 and 1300, the order is 1100,
    // 1300, 1000. A file of the same name in another folder lands on the later side.
    const auto split = std::lower_bound(names.begin(), names.end(), cutKey,
                                        [&](const QString &p, const QString &k) { return key(p) < k; });
    QStringList order;
    auto before = split, after = split;
    while (before != names.begin() || after != names.end()) {
        if (before != names.begin())
            order << *--before;
        if (after != names.end())
            order << *after++;
    }
    return order;
}

QStringList CReferenceFinder::Find(const QString &cutPath, int most) const
{
    const QFileInfo cut(cutPath);
    const QDir folder = cut.absoluteDir();
    QStringList here;
    for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
        here << f.absoluteFilePath();

    // The rest of the card: from its mount point down. Recordings copied to
    // a computer's own disk are looked for only in the folders beside theirs.
    const QStorageInfo storage(folder.absolutePath());
    QString root;
    // A root of "/" is excluded so that the search never starts from the top of the whole system.
    if (storage.isValid() && IsCardFileSystem(storage.fileSystemType()) &&
        storage.rootPath() != QLatin1String("/")) {
        root = storage.rootPath();
    } else {
        QDir parent = folder;
        root = parent.cdUp() ? parent.absolutePath() : folder.absolutePath();
    }
    QStringList card;
    QDirIterator it(root, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    // The count includes files of the cut recording's own folder, although those are skipped below
    // because the first list already has them.
    for (int n = 0; it.hasNext() && n < kMaxScannedFiles; ++n) {
        const QString p = it.next();
        if (QFileInfo(p).absolutePath() != folder.absolutePath())
            card << p;
    }

    QStringList found;
    for (const QStringList &group : {Nearest(cutPath, here), Nearest(cutPath, card)}) {
        for (const QString &p : group) {
            // Checked before the next file is opened, since IsFinished is the costly step; a
            // `most` of zero gives an empty list.
            if (found.size() >= most)
                return found;
            if (!found.contains(p) && IsFinished(p))
                found << p;
        }
    }
    return found;
}

} // namespace recordings
