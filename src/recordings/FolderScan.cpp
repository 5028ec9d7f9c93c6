#include "recordings/FolderScan.h"

#include <QFile>
#include <QRegularExpression>

#include <deque>
#include <set>
#include <utility>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#else
#include <filesystem>
#include <system_error>
#endif

namespace
{

// The names export gives its clips and videos ("NAME_1.0-5.0s.MP4",
// "NAME_1.0-5.0s_video.mp4"): made by this program, not by the recorder.
bool IsExportedName(const QString &name)
{
    static const QRegularExpression exported(QStringLiteral("_\\d+\\.\\d+-\\d+\\.\\d+s(_video)?\\.[^.]*$"));
    return exported.match(name).hasMatch();
}

// What a folder entry is: a folder (never through a link), a file (through a
// link only when the file lies below the scanned folder) or neither.
enum class EntryType { Folder, File, Other };

// Appends the taken files of one folder to `catalogue` and its sub-folders to
// `queue`.
class FolderReader
{
public:
    FolderReader(const QString &root, const QString &extension, const CRecordName &pattern,
                 CSortStringArray &catalogue, std::deque<QString> &queue)
        : m_extension(extension), m_pattern(pattern), m_catalogue(catalogue), m_queue(queue)
    {
#ifdef Q_OS_UNIX
        if (char *real = ::realpath(QFile::encodeName(root).constData(), nullptr)) {
            m_realRoot = real;
            std::free(real);
        }
#else
        Q_UNUSED(root);
#endif
    }

    void Read(const QString &folder);

private:
    void Take(const QString &folder, const QString &name, EntryType type)
    {
        if (type == EntryType::Folder) {
            // Hidden folders hold what is not the recorder's: half-made
            // exports, the system's trash and index.
            if (!name.startsWith(QLatin1Char('.')))
                m_queue.push_back(folder + name + QLatin1Char('/'));
            return;
        }
        if (type != EntryType::File || !name.contains(m_extension, Qt::CaseSensitive))
            return;
        if (m_pattern.IsRearName(name) || IsExportedName(name))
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
    QByteArray m_realRoot; // the scanned folder, links resolved

    EntryType TypeOf(const QString &folder, int folderFd, const char *name, unsigned char direntType) const;
    bool InsideRoot(const QString &folder, const char *name) const;
#endif
};

#ifdef Q_OS_UNIX

EntryType FolderReader::TypeOf(const QString &folder, int folderFd, const char *name,
                               unsigned char direntType) const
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
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryType::Other;
    if (S_ISDIR(info.st_mode))
        return EntryType::Folder;
    if (S_ISREG(info.st_mode))
        return EntryType::File;
    // A link: never to a folder (it may lead anywhere, "/" included), to a
    // file only when the file is on the card below the scanned folder.
    if (!S_ISLNK(info.st_mode) || ::fstatat(folderFd, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return EntryType::Other;
    return InsideRoot(folder, name) ? EntryType::File : EntryType::Other;
}

bool FolderReader::InsideRoot(const QString &folder, const char *name) const
{
    if (m_realRoot.isEmpty())
        return false;
    char *real = ::realpath((QFile::encodeName(folder) + name).constData(), nullptr);
    if (!real)
        return false;
    const QByteArray target(real);
    std::free(real);
    const QByteArray prefix = m_realRoot.endsWith('/') ? m_realRoot : m_realRoot + '/';
    return target.startsWith(prefix);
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
        const EntryType type = TypeOf(folder, fd, name, entry->d_type);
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
    FolderReader reader(root, extension, pattern, catalogue, queue);
    while (!queue.empty()) {
        const QString folder = std::move(queue.front());
        queue.pop_front();
        reader.Read(folder);
    }
}
