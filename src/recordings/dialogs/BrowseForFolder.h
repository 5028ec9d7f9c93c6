#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace recordings
{

// The desktop's folder picker with `title`, starting in `initialFolder`,
// modal over `owner` (over the application's active window when null). Only
// folders are shown; without `allowNewFolder` the picker offers no way to
// make one. Returns the chosen folder's path, or an empty text when the user
// cancels.
QString BrowseForFolder(const QString &title, const QString &initialFolder, QWidget *owner,
                        bool allowNewFolder);

// Test seam: while a hook is set it answers every BrowseForFolder in place of
// the picker (empty text = cancelled) and nothing is shown.
using FolderPickerHook =
    std::function<QString(QWidget *owner, const QString &title, const QString &initialFolder)>;
// Sets the hook (an empty function removes it) and returns the earlier one.
FolderPickerHook SetFolderPickerHook(FolderPickerHook hook);

// Sets a hook for its own lifetime and puts the earlier one back after it.
class ScopedFolderPickerHook
{
public:
    explicit ScopedFolderPickerHook(FolderPickerHook hook) : m_previous(SetFolderPickerHook(std::move(hook)))
    {
    }
    ~ScopedFolderPickerHook() { SetFolderPickerHook(std::move(m_previous)); }
    ScopedFolderPickerHook(const ScopedFolderPickerHook &) = delete;
    ScopedFolderPickerHook &operator=(const ScopedFolderPickerHook &) = delete;

private:
    FolderPickerHook m_previous;
};

} // namespace recordings
