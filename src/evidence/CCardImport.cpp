/*
 * Copies the regular files of a memory card into one folder of an archive and leaves a record with
 * their hashes beside them. CCardImport::Run hands its arguments to a short-lived ImportRun, which
 * lists the card, names the folder from that list, loads the record of earlier runs, copies what
 * the folder lacks and writes the new record. These steps share m_files, m_folder and m_archived,
 * so their order is fixed. Trouble with one card file goes to outcome.failed and the run goes on;
 * trouble with the archive, or a cancel, sets the error text and stops the run.
 */
#include "evidence/CCardImport.h"

#include "evidence/Sha256Sums.h"
#include "platform/CSafeOutputFile.h"
#include "platform/UserFile.h"
#include "sdcard/CVarokConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace evidence
{

namespace
{

// Bytes read, hashed and written at a time (1 MiB); also how often the progress callback is asked,
// so a cancel waits for one piece at most.
constexpr qsizetype kPiece = 1 << 20;
const QString kSums = QStringLiteral("SHA256SUMS");
const QString kRecord = QStringLiteral("import.json");

// The size is the one seen while listing. It feeds the progress figures; CopyFile measures the
// opened file again before relying on a size.
struct CardFile {
    QString relative;
    qint64 size = 0;
};

struct Copied {
    qint64 size = 0;
    QString modified; // ISO 8601, UTC
    // As hex text, not the 32 raw bytes: it goes as it is into import.json and SHA256SUMS.
    QByteArray sha256;
};

// "yyyyMMdd_HHmmss" at the start of a recording's name: the recorder's clock.
QString ClockStamp(const QString &fileName)
{
    // "20240102_080000.avi" gives "20240102_080000". Digits are checked, not ranges, so month 13
    // would pass.
    if (fileName.size() < 15 || fileName.at(8) != QLatin1Char('_'))
        return {};
    for (int i = 0; i < 15; ++i)
        if (i != 8 && !fileName.at(i).isDigit())
            return {};
    return fileName.left(15);
}

// A label as one folder-name part: no separators, no dots at the start.
QString NamePart(QString label)
{
    // A label "..a/b" becomes "..a_b" and then "a_b". A label of dots alone ends up empty, which
    // FolderName replaces with "card".
    label.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\0'), QLatin1Char('_'));
    while (label.startsWith(QLatin1Char('.')))
        label.remove(0, 1);
    return label.trimmed();
}

// Loops because write may take fewer bytes than offered; a call interrupted by a signal is
// repeated from the same place.
bool WriteAllTo(int fd, const char *data, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Returns the bytes read, 0 at the end of the file, or a negative value with errno still set for
// the caller's message.
ssize_t ReadSome(int fd, char *data, qsizetype size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

class ImportRun
{
public:
    // The card path is made absolute and clean, since the relative names are cut from it and it is
    // recorded as the source. The progress, outcome and error arguments are kept as references and
    // must outlive the object.
    ImportRun(const QString &card, const QString &archive, const CCardImport::Progress &progress,
              ImportOutcome &outcome, QString &error)
        : m_card(QDir::cleanPath(QFileInfo(card).absoluteFilePath())), m_archive(archive),
          m_progress(progress), m_outcome(outcome), m_error(error)
    {
    }
    bool Run();
    bool Cancelled() const { return m_cancelled; }

private:
    // Ends the whole import: a non-empty m_error is also what CopyFile looks at to tell a fatal
    // failure from a bad card file.
    bool Fail(const QString &message)
    {
        m_error = message;
        return false;
    }
    bool ListCard();
    QString FolderName() const;
    void ReadEarlierRecord();
    bool CopyFile(const CardFile &file);
    bool CopyContent(int from, int to, const QString &relative, QByteArray &sha256, qint64 &bytes);
    bool WriteRecord(const QDateTime &started);
    QJsonValue CardSettings() const;

    QString m_card, m_archive;
    const CCardImport::Progress &m_progress;
    ImportOutcome &m_outcome;
    QString &m_error;
    bool m_cancelled = false;
    std::vector<CardFile> m_files;
    // Bytes, for the progress callback. Files that are already there or cannot be opened are added
    // to m_done too, so that it keeps moving towards m_total.
    std::int64_t m_total = 0, m_done = 0;
    // Valid once Run has set it from FolderName; the methods that read, copy and record all build
    // their paths on it.
    QDir m_folder;
    std::map<QString, Copied> m_archived; // every file of the folder by its relative name
    QJsonArray m_runs;
};

bool ImportRun::ListCard()
{
    const QFileInfo card(m_card);
    if (!card.isDir())
        return Fail(QStringLiteral("%1 is no folder").arg(m_card));
    QDirIterator it(m_card, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories); // a link to a folder is not descended into
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(m_card).relativeFilePath(path);
        // lstat looks at the entry itself, so a link is seen as a link and reported, not taken for
        // the file it points to.
        struct stat st {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            m_outcome.failed << relative + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        if (S_ISDIR(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode)) {
            m_outcome.failed << relative + QStringLiteral(": is %1, not copied")
                                               .arg(platform::KindName(S_ISLNK(st.st_mode)
                                                                           ? platform::FileKind::Link
                                                                           : platform::KindOf(st.st_mode)));
            continue;
        }
        m_files.push_back({relative, qint64(st.st_size)});
        m_total += st.st_size;
    }
    // The iterator gives no fixed order; sorting makes the copying order and the lists in the
    // outcome repeatable.
    std::sort(m_files.begin(), m_files.end(),
              [](const CardFile &a, const CardFile &b) { return a.relative < b.relative; });
    return true;
}

QString ImportRun::FolderName() const
{
    QString first;
    for (const CardFile &f : m_files) {
        const QString stamp = ClockStamp(QFileInfo(f.relative).fileName());
        // The stamps have a fixed width with the largest unit first, so comparing text compares
        // time: "20240102_080000" comes before "20240102_093000". The same card leads to the same
        // folder while its earliest stamp and its label stay the same, and that is how a later
        // import finds the earlier record.
        if (!stamp.isEmpty() && (first.isEmpty() || stamp < first))
            first = stamp;
    }
    const QString label = NamePart(CCardImport::VolumeLabel(m_card));
    return (first.isEmpty() ? QStringLiteral("undated") : first) + QLatin1Char('_') +
           (label.isEmpty() ? QStringLiteral("card") : label);
}

// What an earlier import of this card wrote: its runs and the files' hashes
// (taken as they were recorded, not read again).
void ImportRun::ReadEarlierRecord()
{
    QFile file(m_folder.filePath(kRecord));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    // At most 64 MiB are read. Text that does not parse gives an empty object, hence no runs and
    // no files, and Run then hashes the files it finds in the folder itself.
    const QJsonObject record = QJsonDocument::fromJson(file.read(64 << 20)).object();
    m_runs = record.value(QStringLiteral("imports")).toArray();
    for (const QJsonValue &v : record.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        const QString name = f.value(QStringLiteral("name")).toString();
        // An entry whose file has gone from the folder is dropped; otherwise Run would count it as
        // already there and not copy it again.
        if (!name.isEmpty() && QFileInfo(m_folder.filePath(name)).isFile())
            m_archived[name] = {qint64(f.value(QStringLiteral("size")).toDouble()),
                                f.value(QStringLiteral("modified")).toString(),
                                f.value(QStringLiteral("sha256")).toString().toLatin1()};
    }
}

// Hashes the very bytes it writes, so the card is read once. False has two meanings: a read error
// is listed in the outcome and leaves m_error empty, while a write error or a cancel sets it
// through Fail.
bool ImportRun::CopyContent(int from, int to, const QString &relative, QByteArray &sha256, qint64 &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kPiece, Qt::Uninitialized);
    bytes = 0;
    for (;;) {
        const ssize_t n = ReadSome(from, buffer.data(), buffer.size());
        if (n < 0) {
            m_outcome.failed << relative + QStringLiteral(": cannot be read: ") +
                                    QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (!WriteAllTo(to, buffer.constData(), n))
            return Fail(QStringLiteral("cannot write in %1: %2")
                            .arg(m_folder.path(), QString::fromLocal8Bit(std::strerror(errno))));
        bytes += n;
        m_done += n;
        // Asked after the piece is written and counted. An empty file never gets here, so it makes
        // no call.
        if (m_progress && !m_progress(m_done, m_total, relative)) {
            m_cancelled = true;
            return Fail(QStringLiteral("cancelled"));
        }
    }
    sha256 = hash.result().toHex();
    return true;
}

// False only when the import cannot go on (the archive cannot be written,
// or it was cancelled); a card file that fails is listed in the outcome.
bool ImportRun::CopyFile(const CardFile &file)
{
    // The relative name is kept whole, so "SETTING/a.txt" lands in a SETTING folder below
    // m_folder.
    const QString target = m_folder.filePath(file.relative);
    QString problem;
    platform::UniqueFd in =
        platform::OpenRegularFile(QDir(m_card).filePath(file.relative), problem, platform::Links::Refuse);
    struct stat before {
    }, after{};
    // The file may have changed or gone since ListCard saw it, hence the second look through the
    // open descriptor. Its listed size still counts as done.
    if (!in.IsValid() || ::fstat(in.Get(), &before) != 0) {
        m_outcome.failed << file.relative + QStringLiteral(": ") + problem;
        m_done += file.size;
        return true;
    }
    if (!QDir().mkpath(QFileInfo(target).path()))
        return Fail(QStringLiteral("cannot make the folder %1").arg(QFileInfo(target).path()));
    platform::CSafeOutputFile out(target);
    if (!out.Open())
        return Fail(out.Error());
    QByteArray sha256;
    qint64 bytes = 0;
    // True after a read error, so the next file gets its turn; false after a write error or a
    // cancel. This relies on m_error being empty when the import starts, which CCardImport::Run
    // sees to.
    if (!CopyContent(in.Get(), out.Handle(), file.relative, sha256, bytes))
        return !m_cancelled && m_error.isEmpty();
    // The card's file must be the one that was read: same size, same time.
    if (::fstat(in.Get(), &after) != 0 || after.st_size != bytes || after.st_size != before.st_size ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
        m_outcome.failed << file.relative + QStringLiteral(": changed while it was copied; not copied");
        return true;
    }
    // The order matters: times are set after the last write, which would change them again, and
    // fsync comes before the cache advice because pages not yet written out are not dropped. The
    // hash below then has a chance to come from the medium.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(out.Handle(), times);
    ::fsync(out.Handle());
    // The copy read back from the medium it lies on (as far as the cache lets).
    ::posix_fadvise(out.Handle(), 0, 0, POSIX_FADV_DONTNEED);
    if (FileSha256(out.TemporaryPath(), {}, platform::Links::Refuse) != sha256) {
        m_outcome.failed << file.relative +
                                QStringLiteral(": the copy does not read back as the card's file");
        return true;
    }
    // Up to here the data lies under the temporary name; each return above leaves the final name
    // untaken, so a doubtful copy is not mistaken for a whole one by the next import.
    if (!out.Commit())
        return Fail(out.Error());
    // Entered after the commit, so the record lists no file that lacks its final name. The
    // nanoseconds are cut to milliseconds: 123456789 becomes 123.
    m_archived[file.relative] = {bytes,
                                 QDateTime::fromSecsSinceEpoch(before.st_mtim.tv_sec, Qt::UTC)
                                     .addMSecs(before.st_mtim.tv_nsec / 1000000)
                                     .toString(Qt::ISODateWithMs),
                                 sha256};
    m_outcome.copied << file.relative;
    return true;
}

// The recorder's settings as its settings dialog shows them, read from the
// copy (the card's file is read once, by the copy); null without a settings file.
QJsonValue ImportRun::CardSettings() const
{
    // Needs the settings files already in m_folder, so it is called from WriteRecord, after the
    // copying.
    CVarokConfig config;
    if (!config.Read(m_folder.path()))
        return QJsonValue();
    return QJsonObject{
        {QStringLiteral("vehicle_number"), config.VehicleNumber()},
        {QStringLiteral("sensitivity"), double(config.Sensitivity())},
        {QStringLiteral("audio_recording"), double(config.AudioRecording())},
        {QStringLiteral("speaker_volume"), double(config.SpeakerVolume())},
        {QStringLiteral("video_quality"), double(config.VideoQuality())},
        {QStringLiteral("speed_flag"), double(config.SpeedFlag())},
        {QStringLiteral("checksum_holds"), config.StoredChecksum() == config.ComputeChecksum()}};
}

bool ImportRun::WriteRecord(const QDateTime &started)
{
    QByteArray sums;
    QJsonArray files;
    QJsonArray settings;
    // m_archived holds earlier files as well as new ones, so both lists cover the whole folder,
    // and the map keeps them sorted by name.
    for (const auto &[name, f] : m_archived) {
        sums += Sha256SumsLine(f.sha256, name);
        files.append(QJsonObject{{QStringLiteral("name"), name},
                                 {QStringLiteral("size"), double(f.size)},
                                 {QStringLiteral("modified"), f.modified},
                                 {QStringLiteral("sha256"), QString::fromLatin1(f.sha256)}});
        // Card names may come in either case: "setting/a.txt" counts as well.
        if (name.startsWith(QLatin1String("SETTING/"), Qt::CaseInsensitive) ||
            name.compare(QLatin1String("speed_cancel.txt"), Qt::CaseInsensitive) == 0)
            settings.append(name);
    }
    QString label = CCardImport::VolumeLabel(m_card);
    // Added to the runs ReadEarlierRecord loaded, so replacing import.json keeps their history.
    m_runs.append(
        QJsonObject{{QStringLiteral("started"), started.toString(Qt::ISODateWithMs)},
                    {QStringLiteral("finished"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                    {QStringLiteral("from"), m_card},
                    {QStringLiteral("label"), label},
                    {QStringLiteral("copied"), QJsonArray::fromStringList(m_outcome.copied)},
                    {QStringLiteral("failed"), QJsonArray::fromStringList(m_outcome.failed)}});
    const QJsonObject record{{QStringLiteral("program"), QStringLiteral("dashplay")},
                             {QStringLiteral("version"), QStringLiteral(DASHPLAY_VERSION)},
                             {QStringLiteral("imports"), m_runs},
                             {QStringLiteral("settings_files"), settings},
                             {QStringLiteral("card_settings"), CardSettings()},
                             {QStringLiteral("files"), files}};
    QString problem;
    using platform::CSafeOutputFile;
    // Both files are replaced on each import. If import.json cannot be written, SHA256SUMS is not
    // tried and keeps its former content.
    if (!platform::WriteFileSafely(m_folder.filePath(kRecord), QJsonDocument(record).toJson(),
                                   CSafeOutputFile::Existing::Replace, {}, problem) ||
        !platform::WriteFileSafely(m_folder.filePath(kSums), sums, CSafeOutputFile::Existing::Replace, {},
                                   problem))
        return Fail(problem);
    return true;
}

bool ImportRun::Run()
{
    const QDateTime started = QDateTime::currentDateTimeUtc();
    if (!QFileInfo(m_archive).isDir())
        return Fail(QStringLiteral("the archive folder %1 does not exist").arg(m_archive));
    // The card is only read: an archive on it would be written to it, and
    // copied into itself the next time.
    const QString card = QFileInfo(m_card).canonicalFilePath();
    const QString archive = QFileInfo(m_archive).canonicalFilePath();
    if (!card.isEmpty() && (archive == card || archive.startsWith(card + QLatin1Char('/'))))
        return Fail(
            QStringLiteral("the archive folder %1 lies on the card; choose one elsewhere").arg(m_archive));
    if (!ListCard())
        return false;
    // Must follow ListCard, as the name is derived from m_files.
    m_folder = QDir(QDir(m_archive).filePath(FolderName()));
    m_outcome.folder = m_folder.path();
    if (!QFileInfo(m_folder.path()).isDir() && !QDir().mkdir(m_folder.path()))
        return Fail(QStringLiteral("cannot make %1").arg(m_folder.path()));
    ReadEarlierRecord();
    for (const CardFile &file : m_files) {
        // Only at the top of the card do these names collide with what WriteRecord writes;
        // "sub/SHA256SUMS" is copied like any other file.
        if (file.relative == kSums || file.relative == kRecord) {
            m_outcome.failed << file.relative + QStringLiteral(": the archive's own name; not copied");
            continue;
        }
        // Decided by name alone; the card's file is not opened or compared. The first test knows
        // recorded files, the second those without a record, whose size, time and hash are then
        // taken from the archived copy.
        if (m_archived.count(file.relative) || QFileInfo::exists(m_folder.filePath(file.relative))) {
            ++m_outcome.alreadyThere;
            m_done += file.size;
            if (!m_archived.count(file.relative)) // copied before a run was cut short
                m_archived[file.relative] = {
                    QFileInfo(m_folder.filePath(file.relative)).size(),
                    QFileInfo(m_folder.filePath(file.relative))
                        .lastModified()
                        .toUTC()
                        .toString(Qt::ISODateWithMs),
                    FileSha256(m_folder.filePath(file.relative), {}, platform::Links::Refuse)};
            continue;
        }
        // Stops without a record. Files already committed stay, and the next import picks them up
        // through the branch above.
        if (!CopyFile(file))
            return false;
    }
    // The record is written even when some files failed, and it names them; the result is then
    // false with an empty error.
    return WriteRecord(started) && m_outcome.failed.isEmpty();
}

} // namespace

bool CCardImport::Run(const QString &card, const QString &archive, const Progress &progress,
                      ImportOutcome &outcome, QString &error)
{
    // Cleared before the run, because the references go straight into ImportRun and leftovers of
    // an earlier call would be read as its own.
    outcome = {};
    error.clear();
    ImportRun run(card, archive, progress, outcome, error);
    const bool ok = run.Run();
    m_cancelled = run.Cancelled();
    return ok;
}

QString CCardImport::VolumeLabel(const QString &folder)
{
    struct stat target {
    };
    if (::stat(QFile::encodeName(folder).constData(), &target) != 0)
        return {};
    // udev names each labelled file system's device there, with blanks and
    // the like as \xNN.
    QDirIterator it(QStringLiteral("/dev/disk/by-label"),
                    QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString link = it.next();
        struct stat device {
        };
        // A device node carries its own number in st_rdev; a file carries that of the file
        // system's device in st_dev. Equal numbers mean the folder lies on that device.
        if (::stat(QFile::encodeName(link).constData(), &device) != 0 || !S_ISBLK(device.st_mode) ||
            device.st_rdev != target.st_dev)
            continue;
        QByteArray name = QFile::encodeName(it.fileName()), label;
        for (qsizetype i = 0; i < name.size(); ++i) {
            // "MY\x20CARD" becomes "MY CARD". Here i moves 3 on and the loop adds 1, which skips
            // the four characters of the escape; the bound makes sure both hex digits are there.
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
                label += char(name.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                label += name[i];
            }
        }
        // Decoded after the loop, because one UTF-8 character may be spread over several escapes.
        return QString::fromUtf8(label);
    }
    return {};
}

} // namespace evidence
