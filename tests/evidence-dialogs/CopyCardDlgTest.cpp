// The card copy dialog with the shipped skin: its buttons clicked as a user
// clicks them, the copy's progress, its outcome, and a cancel that keeps
// only whole files.

#include "SampleFiles.h"
#include "TestSupport.h"

#include "controls/CEditEx.h"
#include "controls/CTextProgressCtrl.h"
#include "evidence/dialogs/CCopyCardDlg.h"
#include "skin/CSkinPackStore.h"
#include "skin/model/ControlKind.h"

#include <QApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using evidence::CCopyCardDlg;

// Each test gets its own temporary root with a card and an archive folder. Open must run before
// Click or Box, since both reach the dialog through m_dialog.
class CopyCardDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
    }

    void SetUp() override
    {
        m_card = m_root.filePath("card");
        // "--files 2" yields four files, and the counts of 4 in the first test rest on it.
        ASSERT_EQ(testsupport::MakeSampleFiles({m_card + "/RECORD", "--seconds", "2", "--files", "2"}).size(),
                  4);
        m_archive = m_root.filePath("archive");
        ASSERT_TRUE(QDir().mkdir(m_archive));
    }

    CCopyCardDlg &Open(const QString &card)
    {
        m_dialog = std::make_unique<CCopyCardDlg>(QStringLiteral("copycard.xml"));
        m_dialog->SetCard(card);
        // This folder is never created. The box can show m_archive later only if the browse button
        // took the picker's answer.
        m_dialog->SetArchive(m_root.filePath("elsewhere"));
        // The picker answers at once and notices land in m_notices, so nothing waits for a user.
        m_dialog->SetFolderPicker([this](QWidget *, const QString &, const QString &) { return m_archive; });
        m_dialog->SetNotice([this](const QString &text, const QString &, unsigned) { m_notices << text; });
        m_dialog->show();
        QApplication::processEvents();
        return *m_dialog;
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void Click(const char *name)
    {
        QWidget *button = m_dialog->GetControl(skin::kKindImgButton, QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QString Box(const char *name) const
    {
        const auto *box = m_dialog->GetControlAs<controls::CEditEx>(skin::kKindEditBox, QLatin1String(name));
        // A missing box reads as empty text, which fails the comparison with a path instead of
        // crashing.
        return box ? box->GetWindowText() : QString();
    }

    // Declared first and so destroyed last: the folders outlive the dialog that works in them.
    QTemporaryDir m_root;
    QString m_card, m_archive;
    std::unique_ptr<CCopyCardDlg> m_dialog;
    QStringList m_notices;
};

TEST_F(CopyCardDlgTest, CopiesTheCardIntoTheChosenArchiveWithProgress)
{
    CCopyCardDlg &dialog = Open(m_card);
    EXPECT_EQ(Box("cc_card"), m_card);
    Click("cc_archive_browse");
    EXPECT_EQ(Box("cc_archive"), m_archive);
    Click("cc_start");
    EXPECT_TRUE(dialog.IsCopying());
    EXPECT_TRUE(dialog.ProgressBar()->isVisible());
    // The click returns while the copy still runs. This wait keeps the event loop turning until it
    // ends, for at most 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsCopying(), 60000);
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 1000);
    ASSERT_EQ(m_notices.size(), 1);
    const QString folder = dialog.Outcome().folder;
    EXPECT_TRUE(
        m_notices[0].startsWith("The card is copied:\n" + folder + "\n4 files copied, 0 already there."))
        << m_notices[0].toStdString();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(QFileInfo(folder).path(), m_archive);
    // The names in the list are relative, hence the cd. The folder arrives as $1, with "sh"
    // filling $0, so blanks in its path do no harm.
    const auto check =
        testsupport::Run("/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c SHA256SUMS", "sh", folder});
    EXPECT_EQ(check.status, 0) << check.out.constData() << check.err.constData();
    // The exit status covers only files that are listed; the count shows that all four are.
    EXPECT_EQ(check.out.count(": OK\n"), 4);
}

TEST_F(CopyCardDlgTest, CancelKeepsWholeFilesOnlyAndClosesNothingHalfDone)
{
    // A card large enough to be stopped on the way: many files.
    QDir().mkpath(m_card + "/EVENT");
    // Neighbouring files differ in their fill byte, so a mix-up between them would show. The byte
    // wraps: files 0 and 256 hold the same zeros.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(testsupport::WriteAll(m_card + QStringLiteral("/EVENT/%1.bin").arg(i),
                                          QByteArray(20000, char(i))));
    CCopyCardDlg &dialog = Open(m_card);
    Click("cc_archive_browse");
    Click("cc_start");
    Click("cancel");
    // Cancel may return before the copy has stopped, so the archive is looked at only after this.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsCopying(), 60000);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices[0].startsWith("The copy was stopped")) << m_notices[0].toStdString();
    EXPECT_TRUE(dialog.isVisible()); // the dialog stays for another try
    // Without QDir::Hidden the iterator would skip dot files, and the check for leftover temporary
    // files could never fail.
    QDirIterator it(m_archive, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        EXPECT_FALSE(name.startsWith('.')) << "a temporary file left: " << path.toStdString();
        const QString relative = QDir(dialog.Outcome().folder).relativeFilePath(path);
        // A file cut short by the cancel would differ from its source on the card.
        EXPECT_EQ(testsupport::ReadAll(path), testsupport::ReadAll(QDir(m_card).filePath(relative)))
            << relative.toStdString();
    }
}

} // namespace
