#include "reports/commands/CommandUi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace reports
{
namespace
{

class DesktopUi : public ICommandUi
{
public:
    QString GetSaveFileName(QWidget *owner, const QString &fileName, const QString &filter) override
    {
        // A bare name would start in the process's working folder: both
        // commands start in the folder the user last saved into, else the
        // user's documents.
        const QString start = QDir(StartFolder()).filePath(fileName);
        const QString chosen = QFileDialog::getSaveFileName(owner, QString(), start, filter, nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            m_folder = QFileInfo(chosen).absolutePath();
        return chosen;
    }
    bool OpenFile(const QString &path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

private:
    QString StartFolder() const
    {
        if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
            return m_folder;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }

    QString m_folder; // where the last save went, in this run
};

ICommandUi *g_standIn = nullptr;

} // namespace

ICommandUi &CommandUi()
{
    static DesktopUi desktop;
    return g_standIn ? *g_standIn : desktop;
}

ICommandUi *SetCommandUi(ICommandUi *ui)
{
    ICommandUi *previous = g_standIn;
    g_standIn = ui;
    return previous;
}

} // namespace reports
