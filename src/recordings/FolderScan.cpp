#include "recordings/FolderScan.h"

#include <QFile>

#include <deque>
#include <set>
#include <utility>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace
{

// What a folder entry is, links followed.
enum class EntryType { Folder, File, Other };

// Appends the taken files of one folder to `catalogue` and its sub-folders to
// `queue`.
class FolderReader
{
public:
    FolderReader(const QString &extension, const CRecordName &pattern, CSortStringArray &catalogue,
                 std::deque<QString> &queue)
        : m_extension(extension), m_pattern(pattern), m_catalogue(catalogue), m_queue(queue)
    {
    }

    void Read(const QString &folder);

private:
    void Take(const QString &folder, const QString &name, EntryType type)
    {
        if (type == EntryType::Folder) {
            m_queue.push_back(folder + name + QLatin1Char('/'));
            return;
        }
        if (type != EntryType::File || !name.contains(m_extension, Qt::CaseSensitive))
            return;
        if (m_pattern.IsRearName(name))
            return;
        m_catalogue.append(folder + name);
    }

    const QString &m_extension;
    const CRecordName &m_pattern;
    CSortStringArray &m_catalogue;
    std::deque<QString> &m_queue;
#ifdef Q_OS_UNIX
    // Folders already read, by device and inode, so a folder reached again
    // through a link is not read twice and a link back up the tree cannot loop.
    std::set<std::pair<dev_t, ino_t>> m_seen;
#endif
};

#ifdef Q_OS_UNIX

EntryType TypeOf(int folderFd, const char *name, unsigned char direntType)
{
    switch (direntType) {
    case DT_DIR:
        return EntryType::Folder;
    case DT_REG:
        return EntryType::File;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return EntryType::Other;
    }
    struct stat info {
    };
    if (::fstatat(folderFd, name, &info, 0) != 0) // follows links
        return EntryType::Other;
    if (S_ISDIR(info.st_mode))
        return EntryType::Folder;
    return S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
}

void FolderReader::Read(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !m_seen.emplace(info.st_dev, info.st_ino).second) {
        ::closedir(dir);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const EntryType type = TypeOf(fd, name, entry->d_type);
        if (type != EntryType::Other)
            Take(folder, QFile::decodeName(name), type);
    }
    ::closedir(dir);
}

#else

void FolderReader::Read(const QString &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder.toStdWString()), fs::directory_options::skip_permission_denied,
                              error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // Without a folder identity to stop a loop with, linked folders are
        // not followed.
        EntryType type = EntryType::Other;
        if (it->is_directory(typeError))
            type = it->is_symlink(typeError) ? EntryType::Other : EntryType::Folder;
        else if (it->is_regular_file(typeError))
            type = EntryType::File;
        if (type != EntryType::Other)
            Take(folder, QString::fromStdWString(it->path().filename().native()), type);
    }
}

#endif

} // namespace

void ScanFolder(const QString &root, const QString &extension, const CRecordName &pattern,
                CSortStringArray &catalogue)
{
    catalogue.clear();
    if (root.isEmpty())
        return;
    std::deque<QString> queue;
    // Folders still to be read, as the catalogue shows their paths, ending in '/'.
    queue.push_back(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    FolderReader reader(extension, pattern, catalogue, queue);
    while (!queue.empty()) {
        const QString folder = std::move(queue.front());
        queue.pop_front();
        reader.Read(folder);
    }
}
