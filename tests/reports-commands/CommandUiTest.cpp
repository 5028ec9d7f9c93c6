// The real save dialog of the photo and report commands: where it starts.
#include "reports/commands/CommandUi.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Runs `act` on the file dialog once it is up.
void WhenDialogShown(std::function<void(QFileDialog &)> act)
{
    // GetSaveFileName() does not return until the dialog closes, so the action has to be set up
    // before the call and run from a timer that fires inside the dialog's own event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that no later tick can run `act` twice; the timer has no
            // parent and deletes itself.
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(10);
}

TEST(CommandUi, TheSaveDialogStartsWhereTheLastSaveWentNotInTheWorkingFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString photo = QDir(folder.path()).filePath(QStringLiteral("photo.jpg"));
    reports::ICommandUi &ui = reports::CommandUi();

    QString firstStart;
    WhenDialogShown([&](QFileDialog &dialog) {
        firstStart = dialog.directory().absolutePath();
        dialog.selectFile(photo);
        static_cast<QDialog &>(dialog).accept(); // protected in QFileDialog
    });
    // An empty file name gives the dialog no folder, which is where the working folder could slip
    // in.
    EXPECT_EQ(ui.GetSaveFileName(nullptr, QString(), QStringLiteral("JPEG (*.jpg)")), photo);
    EXPECT_NE(firstStart, QDir::currentPath()) << "a bare name is not taken from the working folder";

    QString secondStart;
    QStringList secondName;
    WhenDialogShown([&](QFileDialog &dialog) {
        secondStart = dialog.directory().absolutePath();
        secondName = dialog.selectedFiles();
        dialog.reject();
    });
    EXPECT_TRUE(ui.GetSaveFileName(nullptr, QStringLiteral("Accidents_report"), QString()).isEmpty());
    // The second call passes a bare name, so the folder can only come from the save accepted
    // before it.
    EXPECT_EQ(secondStart, QDir(folder.path()).absolutePath());
    ASSERT_EQ(secondName.size(), 1);
    EXPECT_EQ(secondName[0], QDir(folder.path()).filePath(QStringLiteral("Accidents_report")));
}

} // namespace
