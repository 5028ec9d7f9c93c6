#include "sdcard/CVarokConfig.h"

#include "platform/CSafeOutputFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

QString CVarokConfig::CardPath(const QString &drive, const char *relative)
{
    return platform::ResolveCaseInsensitive(drive, QString::fromLatin1(relative));
}

QString CVarokConfig::PlainCardPath(const QString &drive, const char *relative) const
{
    const QString path = CardPath(drive, relative);
    // Every component below the root, the folder and the file itself.
    QString prefix = drive;
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    const QStringList below = path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = prefix;
    for (qsizetype i = 0; i < below.size(); ++i) {
        at = platform::JoinPath(at, below[i]);
        struct stat info {
        };
        if (::lstat(QFile::encodeName(at).constData(), &info) != 0)
            return path; // missing from here on: nothing to follow
        const bool last = i + 1 == below.size();
        const platform::FileKind kind = platform::KindOf(info.st_mode);
        if (kind == (last ? platform::FileKind::Regular : platform::FileKind::Folder))
            continue;
        ReportMessage(QStringLiteral("ERROR: %1 is %2. A recorder's card holds only plain files and folders; "
                                     "it was left as it is.")
                          .arg(at, platform::KindName(kind)));
        return QString();
    }
    return path;
}

bool CVarokConfig::Read(const QString &drive)
{
    Bytes().fill(0);
    if (drive.isEmpty())
        return false;
    const QString path = PlainCardPath(drive, kConfigFile);
    if (path.isEmpty())
        return false;
    QString error;
    const platform::UniqueFd fd = platform::OpenRegularFile(path, error, platform::Links::Refuse);
    QFile file;
    if (!fd.IsValid() || !file.open(fd.Get(), QIODevice::ReadOnly))
        return false;
    return ReadBlock(file);
}

bool CVarokConfig::WriteFile(const QString &drive, const char *relative, const QByteArray &bytes)
{
    if (drive.isEmpty())
        return false;
    const QString path = PlainCardPath(drive, relative);
    if (path.isEmpty())
        return false;
    // Written beside the file and renamed over it once flushed and closed:
    // writing straight into the target would be the only way to a card whose
    // folder refuses new files, but a half-written settings file is worse
    // than none, so that is not done.
    platform::CSafeOutputFile out(path, platform::CSafeOutputFile::Existing::Replace);
    const auto refused = [&] {
        if (out.ErrorCode() != 0)
            ReportFileError(out.ErrorCode());
        else
            ReportMessage(QStringLiteral("ERROR: ") + out.Error());
        return false;
    };
    // A card without the folder has no such file to write: that is no
    // fault to tell about.
    if (!out.Open()) {
        if (out.ErrorCode() != ENOENT)
            return refused();
        NoteOsError(ENOENT);
        return false;
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(out.Handle(), bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ReportFileError(put < 0 ? errno : ENOSPC);
            return false; // the temporary file goes with `out`
        }
        done += put;
    }
    return out.Commit() || refused();
}

bool CVarokConfig::Write(const QString &drive)
{
    StoreChecksum();
    const Block &block = Bytes();
    return WriteFile(
        drive, kConfigFile,
        QByteArray(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size())));
}

bool CVarokConfig::WriteTime(const QString &drive, const QString &text)
{
    return WriteFile(drive, kTimeFile, text.toLocal8Bit());
}

bool CVarokConfig::SetSpeedFile(const QString &drive, bool present)
{
    if (drive.isEmpty())
        return false;
    if (present) {
        const QString path = PlainCardPath(drive, kSpeedFile);
        if (path.isEmpty())
            return false;
        // An existing flag file stays as it is; a new one is created empty.
        const platform::UniqueFd fd(::open(QFile::encodeName(path).constData(),
                                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        return fd.IsValid();
    }
    // Every spelling of the name goes, so that the flag reads as off.
    for (int guard = 0; guard < 64 && HasSpeedFile(drive); ++guard) {
        const QString path = PlainCardPath(drive, kSpeedFile);
        if (path.isEmpty() || !QFile::remove(path))
            return false;
    }
    return !HasSpeedFile(drive);
}

bool CVarokConfig::HasSpeedFile(const QString &drive) const
{
    if (drive.isEmpty())
        return false;
    // Present is present, whatever it is: a link named so counts too.
    struct stat info {
    };
    return ::lstat(QFile::encodeName(CardPath(drive, kSpeedFile)).constData(), &info) == 0;
}

QString CVarokConfig::ClockText(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyy MM dd HH mm ss"));
}

bool CVarokConfig::IsClockText(const QString &text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4}) ([0-9]{2}) ([0-9]{2}) ([0-9]{2}) ([0-9]{2}) ([0-9]{2})")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    return date.isValid() && time.isValid();
}
