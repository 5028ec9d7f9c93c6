#include "recordings/FolderScan.h"

#include <QFile>

#include <deque>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{

fs::path ToFsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromFsName(const fs::path &name)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.native()));
#endif
}

// Remembers the folders already read, by identity rather than by path, so a
// folder reached again through a link is not read twice.
class VisitedFolders
{
public:
    // True the first time `folder` is seen. A folder whose identity cannot be
    // read counts as new; it is skipped when it is a link (see ScanFolder).
    bool FirstVisit(const fs::path &folder)
    {
#ifdef Q_OS_UNIX
        struct stat info {
        };
        if (::stat(folder.c_str(), &info) != 0)
            return true;
        return m_seen.emplace(info.st_dev, info.st_ino).second;
#else
        Q_UNUSED(folder);
        return true;
#endif
    }

private:
#ifdef Q_OS_UNIX
    std::set<std::pair<dev_t, ino_t>> m_seen;
#endif
};

struct QueuedFolder {
    fs::path path;
    QString text; // as the catalogue shows it, ending in '/'
};

} // namespace

void ScanFolder(const QString &root, const QString &extension, CRecordName &pattern,
                CSortStringArray &catalogue)
{
    catalogue.clear();
    if (root.isEmpty())
        return;
    VisitedFolders visited;
    std::deque<QueuedFolder> queue;
    QString rootText = root;
    if (!rootText.endsWith(QLatin1Char('/')))
        rootText += QLatin1Char('/');
    queue.push_back({ToFsPath(root), rootText});

    while (!queue.empty()) {
        const QueuedFolder folder = std::move(queue.front());
        queue.pop_front();
        if (!visited.FirstVisit(folder.path))
            continue;
        std::error_code error;
        fs::directory_iterator it(folder.path, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry &entry = *it;
            std::error_code typeError;
            const bool link = entry.is_symlink(typeError);
            // is_directory and is_regular_file follow links; the cached
            // directory entry type answers them without a stat for plain
            // entries.
            if (entry.is_directory(typeError)) {
#ifndef Q_OS_UNIX
                if (link)
                    continue; // no folder identity to stop a loop with
#else
                Q_UNUSED(link);
#endif
                const QString name = FromFsName(entry.path().filename());
                queue.push_back({entry.path(), folder.text + name + QLatin1Char('/')});
                continue;
            }
            if (!entry.is_regular_file(typeError))
                continue;
            const QString name = FromFsName(entry.path().filename());
            if (!name.contains(extension, Qt::CaseSensitive))
                continue;
            const QString path = folder.text + name;
            pattern.SetPath(path);
            if (!pattern.IsRear())
                catalogue.append(path);
        }
    }
}
