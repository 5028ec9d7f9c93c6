/*
 * Makes temporary folders of empty recording files, and finds, reads and clicks the rows of the
 * folder dialog's list. The files can be empty because the tests judge recordings by their names,
 * which DefaultPattern describes. The row helpers share one lookup, List, so the skin in use must
 * name its list "file_list". A dialog needs its pattern before it is shown, and must be shown and
 * filled before a row can be clicked.
 */
#pragma once

// A folder of recordings for the folder dialog's tests, and the dialog's
// lookups.
#include "SkinDialogDriver.h"

#include "controls/CSkinListCtrl.h"
#include "recordings/CRecordName.h"
#include "recordings/NamePatternTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace opentest
{

// The default skin's name pattern: YYYYMMDD_HHMMSS_KC.MP4.
inline CRecordName DefaultPattern()
{
    // Positions count from 0 and include both ends. In 20250222_064554_NF.MP4, 0 to 3 is 2025, 4
    // to 5 is 02, 6 to 7 is 22 and 9 to 14 is 064554. Position 17 holds F, where a rear file has
    // R.
    const QHash<QString, QString> texts = {
        {QStringLiteral("year_start"), QStringLiteral("0")},
        {QStringLiteral("year_end"), QStringLiteral("3")},
        {QStringLiteral("month_start"), QStringLiteral("4")},
        {QStringLiteral("month_end"), QStringLiteral("5")},
        {QStringLiteral("day_start"), QStringLiteral("6")},
        {QStringLiteral("day_end"), QStringLiteral("7")},
        {QStringLiteral("time_start"), QStringLiteral("9")},
        {QStringLiteral("time_end"), QStringLiteral("14")},
        {QStringLiteral("rear_start"), QStringLiteral("17")},
        {QStringLiteral("rear_end"), QStringLiteral("17")},
        {QStringLiteral("rear_check"), QStringLiteral("R")},
        {QStringLiteral("event_check"), QStringLiteral("_EF.MP4")},
        {QStringLiteral("park_check"), QStringLiteral("_PF.MP4")},
    };
    CRecordName pattern;
    // A name that is not in the table is answered with nullopt, which keeps an absent text apart
    // from an empty one.
    const bool read = ReadNamePattern(
        [&texts](const QString &name) -> std::optional<QString> {
            if (!texts.contains(name))
                return std::nullopt;
            return texts.value(name);
        },
        pattern);
    EXPECT_TRUE(read);
    return pattern;
}

// A temporary folder of (empty) recording files.
class RecordingFolder
{
public:
    // `relative` paths, folders made as needed.
    explicit RecordingFolder(const QStringList &relative)
    {
        for (const QString &path : relative) {
            const QString full = Path(path);
            QDir().mkpath(QFileInfo(full).path());
            QFile file(full);
            // EXPECT is used because the fatal ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        }
    }

    QString Root() const { return m_dir.path(); }
    QString Path(const QString &relative) const { return m_dir.filePath(relative); }

private:
    // The folder and its files are deleted with this object, so it must outlive the dialog's use
    // of them.
    QTemporaryDir m_dir;
};

inline controls::CSkinListCtrl *List(const skin::CSkinDialog &dialog)
{
    return dialog.GetControlAs<controls::CSkinListCtrl>(skin::kKindListCtrl, QStringLiteral("file_list"));
}

// The file-name column of every row, in list order.
inline QStringList ShownNames(const skin::CSkinDialog &dialog)
{
    QStringList names;
    // A dialog without the list gives an empty result, the same as a list without rows.
    if (controls::CSkinListCtrl *list = List(dialog)) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            names.append(list->GetItemText(row, 3));
    }
    return names;
}

// Clicks row `row` of the list, with Ctrl to add it to the selection.
inline void ClickRow(const skin::CSkinDialog &dialog, int row, Qt::KeyboardModifiers modifiers = {})
{
    controls::CSkinListCtrl *list = List(dialog);
    ASSERT_NE(list, nullptr);
    // visualRect answers in the coordinates of the viewport, so the click must go to the viewport
    // and not to the list itself.
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    ASSERT_TRUE(cell.isValid()) << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

inline void DoubleClickRow(const skin::CSkinDialog &dialog, int row)
{
    controls::CSkinListCtrl *list = List(dialog);
    ASSERT_NE(list, nullptr);
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    // A row that does not exist has no valid rectangle. ASSERT leaves this helper alone, and the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(cell.isValid()) << row;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace opentest
