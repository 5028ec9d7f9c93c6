/*
 * Asks for a folder through Qt's directory dialog, or through a hook that takes the dialog's place
 * while one is set.
 */
#include "recordings/dialogs/BrowseForFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace recordings
{

namespace
{

FolderPickerHook &Hook()
{
    static FolderPickerHook hook;
    return hook;
}

} // namespace

FolderPickerHook SetFolderPickerHook(FolderPickerHook hook)
{
    // Hands back the previous hook, so that a caller can restore it afterwards.
    return std::exchange(Hook(), std::move(hook));
}

QString BrowseForFolder(const QString &title, const QString &initialFolder, QWidget *owner,
                        bool allowNewFolder)
{
    if (!owner)
        owner = QApplication::activeWindow();
    // The owner is settled before this, so the hook gets the active window too. Its answer is
    // returned unchanged, without the separator conversion below.
    if (const FolderPickerHook &hook = Hook())
        return hook(owner, title, initialFolder);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    // A read-only picker has its "new folder" button disabled.
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly;
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, initialFolder, options);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

} // namespace recordings
