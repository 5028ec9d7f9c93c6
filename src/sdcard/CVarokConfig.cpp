#include "sdcard/CVarokConfig.h"

#include "platform/CaseInsensitivePath.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

QString CVarokConfig::CardPath(const QString &drive, const char *relative)
{
    return platform::ResolveCaseInsensitive(drive, QString::fromLatin1(relative));
}

bool CVarokConfig::Read(const QString &drive)
{
    Bytes().fill(0);
    if (drive.isEmpty())
        return false;
    QFile file(CardPath(drive, kConfigFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadBlock(file);
}

bool CVarokConfig::WriteFile(const QString &drive, const char *relative, const QByteArray &bytes)
{
    if (drive.isEmpty())
        return false;
    QSaveFile file(CardPath(drive, relative));
    // Writing straight into the target would be the only way to a card whose
    // folder refuses new files; a half-written settings file is worse than
    // none, so that is not done.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() renames the temporary file even when its final flush failed
    // (a full card leaves a short file), so the flush is checked here; the
    // temporary file is removed when `file` goes.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        ReportFileError(errno, file);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        ReportFileError(errno, file);
        return false;
    }
    return true;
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
        QFile file(CardPath(drive, kSpeedFile));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // Every spelling of the name goes, so that the flag reads as off.
    for (int guard = 0; guard < 64 && HasSpeedFile(drive); ++guard) {
        if (!QFile::remove(CardPath(drive, kSpeedFile)))
            return false;
    }
    return !HasSpeedFile(drive);
}

bool CVarokConfig::HasSpeedFile(const QString &drive) const
{
    if (drive.isEmpty())
        return false;
    return QFile::exists(CardPath(drive, kSpeedFile));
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
