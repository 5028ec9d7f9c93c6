#pragma once

#include "platform/CSafeOutputFile.h"
#include "reports/COpcPackage.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

namespace reports
{

// An accident report being filled: a copy of a workbook template (an Office
// Open XML spreadsheet package) held in memory from OpenWorkbook until it is
// saved or released. Cells and the picture go into the workbook's active
// sheet; every other part of the template is written back byte for byte.
//
// Sizes are in points. Column widths and row heights are read from the sheet
// as a spreadsheet lays it out for its default font (a maximum digit width of
// 7 pixels at 96 dpi, which Calibri 11 and Arial 10 have).
class CReportWorkbook
{
public:
    CReportWorkbook();
    ~CReportWorkbook();
    CReportWorkbook(const CReportWorkbook &) = delete;
    CReportWorkbook &operator=(const CReportWorkbook &) = delete;

    // Reads the template file (or package bytes) and finds its active
    // worksheet. False, with the reason in ErrorString(), when it is no
    // workbook package; the workbook is then closed.
    [[nodiscard]] bool OpenWorkbook(const QString &templatePath);
    [[nodiscard]] bool OpenWorkbookData(const QByteArray &package);

    // Writes text into the cell at 0-based row and column of the active sheet
    // ((1, 42) is AQ2) as a text cell, keeping the cell's format. Characters
    // that XML cannot carry are dropped; text beyond a cell's 32767
    // characters is cut. False when no workbook is open.
    bool SetCellText(int row, int column, const QString &text);

    // Puts the JPEG file into the active sheet's drawing, anchored at the
    // first cell of firstCell:lastCell and sized by FitPicture (PictureFit.h)
    // within that range. The one without a range fills C35:AH54, the report's
    // picture box. False, with the reason, when the file is no JPEG picture
    // or the range has no room.
    bool InsertPicture(const QString &jpegFile, double threshold);
    bool InsertPicture(const QString &jpegFile, const QString &firstCell, const QString &lastCell,
                       double threshold);

    // Adds a worksheet of plain text after the others: `rows` from A1 on,
    // one string a cell, under the tab `title` (at most 31 characters, none
    // of []:*?/\). The active sheet stays the active one. False, with the
    // reason, when no workbook is open or the title cannot be a tab's.
    bool AddTextSheet(const QString &title, const QList<QStringList> &rows);
    // The rectangle of the cells firstCell to lastCell, measured from the
    // sheet's top-left corner. Empty for a bad cell name or no workbook.
    QRectF RangeRect(const QString &firstCell, const QString &lastCell) const;

    // Writes the package to `path` through a platform::CSafeOutputFile: an
    // existing file is replaced only as `existing` allows, none of `inputs`
    // ever, and a failure leaves any existing file as it was. The workbook
    // stays open.
    [[nodiscard]] bool
    Save(const QString &path,
         platform::CSafeOutputFile::Existing existing = platform::CSafeOutputFile::Existing::Refuse,
         const QStringList &inputs = {});
    // The package as it would be saved; empty on failure.
    QByteArray SaveData();

    // Drops the workbook; nothing is written.
    void ReleaseWorkbook();
    bool IsOpen() const;

    QString ErrorString() const { return m_error; }

private:
    struct Sheet;
    bool Fail(const QString &message);

    COpcPackage m_package;
    std::unique_ptr<Sheet> m_sheet; // the active worksheet, parsed; null while closed
    QString m_error;
};

} // namespace reports
