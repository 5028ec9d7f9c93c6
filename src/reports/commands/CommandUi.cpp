#include "reports/commands/CommandUi.h"

#include <QDesktopServices>
#include <QFileDialog>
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
        return QFileDialog::getSaveFileName(owner, QString(), fileName, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    bool OpenFile(const QString &path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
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
