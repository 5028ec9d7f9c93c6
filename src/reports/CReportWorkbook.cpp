/*
 * Fills in an .xlsx template in memory, adding cell texts, JPEG pictures and further text sheets.
 * Opening reads the package, follows its relationships to the workbook and the active sheet, and
 * keeps that sheet parsed in m_sheet. Changes to the active sheet gather there and reach the
 * package only in SaveData, while drawings, media, relationships and added sheets are stored in
 * the package by the call that makes them. Elements are matched by local name, since a template
 * may bind its own prefixes. Sizes are reckoned in points and become EMU only when a drawing is
 * written.
 */
#include "reports/CReportWorkbook.h"

#include "reports/CellName.h"
#include "reports/PictureFit.h"

#include "platform/CSafeOutputFile.h"

#include <pugixml.hpp>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace reports
{
namespace
{

const char *const kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char *const kDrawingMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char *const kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char *const kWorksheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char *const kDrawingRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char *const kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char *const kDrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char *const kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char *const kSpreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// An inch is 914400 EMU or 72 points, hence 12700 EMU to the point.
constexpr double kEmuPerPoint = 12700;
constexpr int kMaxDigitWidthPx = 7;      // Calibri 11 and Arial 10 at 96 dpi
constexpr double kPointsPerPixel = 0.75; // 72 points in 96 pixels
constexpr int kMaxCellText = 32767;
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
constexpr int kMaxColumns = 16384;

// The box used when InsertPicture is given no cells: 32 columns by 20 rows.
const char *const kPictureBoxFirst = "C35";
const char *const kPictureBoxLast = "AH54";

// Elements of a worksheet that follow "drawing" in the schema's fixed order.
const char *const kAfterDrawing[] = {"legacyDrawing",   "legacyDrawingHF", "drawingHF",
                                     "picture",         "oleObjects",      "controls",
                                     "webPublishItems", "tableParts",      "extLst"};

// The result points into the node's own name, so it is valid only as long as that name is. "x:row"
// and "row" both give "row".
const char *LocalName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The type check keeps out text and comment nodes, which have no name of their own.
bool IsNamed(const pugi::xml_node &node, const char *local)
{
    return node.type() == pugi::node_element && std::strcmp(LocalName(node), local) == 0;
}

// Gives a null node when nothing matches or the parent is itself null. pugixml lets null nodes be
// searched and read, so calls can be nested and a missing element ends in the attribute's default
// value.
pugi::xml_node Child(const pugi::xml_node &parent, const char *local)
{
    for (pugi::xml_node n : parent.children())
        if (IsNamed(n, local))
            return n;
    return {};
}

// The attribute of that local name, whatever its prefix ("r:id", "id").
pugi::xml_attribute PrefixedAttribute(const pugi::xml_node &node, const char *local)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char *colon = std::strchr(a.name(), ':');
        // A name without a colon does not match, and neither does a declaration such as
        // "xmlns:id", where the part after the colon is a prefix being bound.
        if (colon && std::strcmp(colon + 1, local) == 0 && std::strncmp(a.name(), "xmlns:", 6) != 0)
            return a;
    }
    return {};
}

// The element's prefix with its colon ("x:"), or empty for the default namespace.
std::string PrefixOf(const pugi::xml_node &node)
{
    const std::string name = node.name();
    const auto colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

// Keeps the closing slash, so "xl/workbook.xml" gives "xl/" and a file name can be appended
// directly. A name without a folder gives an empty string.
QString FolderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// The part a relationship of `source` points to: targets are relative to the
// source's folder unless they start with "/".
QString ResolveTarget(const QString &source, const QString &target)
{
    QStringList parts;
    const QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : FolderOf(source) + target;
    // From "xl/worksheets/sheet1.xml", the target "../drawings/drawing1.xml" joins to
    // "xl/worksheets/../drawings/drawing1.xml", and ".." then takes "worksheets" off again,
    // leaving "xl/drawings/drawing1.xml". A ".." above the package root is ignored.
    for (const QString &p : joined.split(QLatin1Char('/'))) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!p.isEmpty() && p != QLatin1String(".")) {
            parts.append(p);
        }
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty name gives "_rels/.rels", which
// holds the relationships of the package itself.
QString RelsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A target relative to the folder of the part that points to it.
QString RelativeTarget(const QString &source, const QString &target)
{
    QStringList from = FolderOf(source).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList to = target.split(QLatin1Char('/'));
    // Drops the folders both names share. From "xl/worksheets/sheet1.xml" to
    // "xl/drawings/drawing1.xml" only "worksheets" is left to climb out of, giving
    // "../drawings/drawing1.xml". The size check keeps the target's file name from being dropped.
    while (!from.isEmpty() && to.size() > 1 && from.first() == to.first()) {
        from.removeFirst();
        to.removeFirst();
    }
    QString up;
    for (qsizetype i = 0; i < from.size(); ++i)
        up += QStringLiteral("../");
    return up + to.join(QLatin1Char('/'));
}

bool ParseXml(const QByteArray &bytes, pugi::xml_document &doc)
{
    // By default pugixml drops the declaration and text made only of whitespace. The added flags
    // keep the declaration for writing back, and keep such text where it is an element's only
    // child, as in a cell holding a single space.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    // Empty bytes do not parse, so a part that is absent from the package fails here too and
    // callers need no separate check. load_buffer works on its own copy, so the bytes need not
    // outlive the call.
    return doc.load_buffer(bytes.constData(), size_t(bytes.size()), flags, pugi::encoding_utf8) &&
           doc.document_element();
}

QByteArray WriteXml(const pugi::xml_document &doc)
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so writing puts no new whitespace between
    // elements.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

void AddDeclaration(pugi::xml_document &doc)
{
    // Prepended because an XML declaration must come before everything else in the document.
    pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
}

// Text a spreadsheet cell can hold: XML 1.0 characters only, within the
// cell limit.
std::string CellText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters other than tab, line feed and carriage return cannot appear in XML
        // 1.0 even when escaped, so they are dropped.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        clean.append(c);
    }
    // The limit is counted in UTF-16 units. If the cut falls inside a surrogate pair, the half
    // left at the end goes too, and the text ends up 32766 units long.
    if (clean.size() > kMaxCellText) {
        clean.truncate(kMaxCellText);
        if (clean.back().isHighSurrogate())
            clean.chop(1);
    }
    // toUtf8 replaces an unpaired surrogate, which XML cannot carry either.
    return clean.toStdString();
}

// A relationships part, parsed, or a new empty one.
class CRelationships
{
public:
    // An empty sourcePart stands for the package itself. The part is read once, here; later
    // additions live only in this object until Store, so two objects for the same source do not
    // see each other's. The package is held by reference and must outlive the object.
    CRelationships(COpcPackage &package, const QString &sourcePart)
        : m_package(package), m_source(sourcePart), m_name(RelsPartOf(sourcePart))
    {
        if (!m_package.Contains(m_name) || !ParseXml(m_package.Part(m_name), m_doc)) {
            // A failed parse can leave nodes behind, so the document is emptied before the new
            // root goes in.
            m_doc.reset();
            AddDeclaration(m_doc);
            m_doc.append_child("Relationships").append_attribute("xmlns") = kPackageRelsNs;
        }
    }

    // The part that the relationship of that id points to; empty when none.
    QString TargetOf(const QString &id) const
    {
        // External relationships are passed over because their targets lie outside the package and
        // name no part of it.
        for (pugi::xml_node r : m_doc.document_element().children())
            if (IsNamed(r, "Relationship") && QString::fromUtf8(r.attribute("Id").value()) == id &&
                std::strcmp(r.attribute("TargetMode").value(), "External") != 0)
                return ResolveTarget(m_source, QString::fromUtf8(r.attribute("Target").value()));
        return {};
    }

    // The first relationship of the type wins. This is how the workbook is found, as its part name
    // is not fixed.
    QString TargetOfType(const char *type) const
    {
        for (pugi::xml_node r : m_doc.document_element().children())
            if (IsNamed(r, "Relationship") && std::strcmp(r.attribute("Type").value(), type) == 0)
                return ResolveTarget(m_source, QString::fromUtf8(r.attribute("Target").value()));
        return {};
    }

    // Adds a relationship to the part `target` and returns its new id.
    QString Add(const char *type, const QString &target)
    {
        QString id;
        // Takes the lowest free number, so with rId1 and rId3 present the new id is rId2. Ids need
        // to be unique only within this one relationships part.
        for (int n = 1; id.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("rId%1").arg(n);
            bool used = false;
            for (pugi::xml_node r : m_doc.document_element().children())
                used = used || QString::fromUtf8(r.attribute("Id").value()) == candidate;
            if (!used)
                id = candidate;
        }
        pugi::xml_node r = m_doc.document_element().append_child("Relationship");
        r.append_attribute("Id") = id.toUtf8().constData();
        r.append_attribute("Type") = type;
        r.append_attribute("Target") = RelativeTarget(m_source, target).toUtf8().constData();
        return id;
    }

    // Until this runs, relationships made by Add are unknown to the package.
    void Store() { m_package.SetPart(m_name, WriteXml(m_doc)); }

private:
    COpcPackage &m_package;
    QString m_source;
    QString m_name;
    pugi::xml_document m_doc;
};

// A part name "folder/stemN.ext" not yet in the package, N from 1.
QString FreePartName(const COpcPackage &package, const QString &folder, const QString &stem,
                     const QString &ext)
{
    // With image1.jpeg and image2.jpeg present the result is image3.jpeg. The name is not
    // reserved: a second call before the part is stored gives the same one.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1%2%3.%4").arg(folder, stem).arg(n).arg(ext);
        if (!package.Contains(name))
            return name;
    }
}

// A width of 9.140625 becomes (2340 + 18) / 256 * 7 = 64.48, so 64 whole pixels or 48 points.
double ColumnWidthToPoints(double width)
{
    // How a spreadsheet turns a width in characters into whole pixels.
    const double pixels =
        std::floor((256 * width + std::floor(128.0 / kMaxDigitWidthPx)) / 256 * kMaxDigitWidthPx);
    return std::max(0.0, pixels) * kPointsPerPixel;
}

} // namespace

// The active worksheet: its part name, the parsed sheet and the prefix of its
// elements (empty for the usual default namespace).
struct CReportWorkbook::Sheet {
    QString part;
    pugi::xml_document doc;
    std::string prefix;

    pugi::xml_node Root() const { return doc.document_element(); }
    // New elements must carry the sheet's own prefix, or they would not belong to the spreadsheet
    // namespace and would not be read as rows or cells.
    std::string Name(const char *local) const { return prefix + local; }

    // The 1-based number of every row element, counting on from the previous
    // row where one has no "r".
    template <typename F> void ForEachRow(F &&f) const
    {
        int number = 0;
        for (pugi::xml_node row : Child(Root(), "sheetData").children()) {
            if (!IsNamed(row, "row"))
                continue;
            // Rows marked 3, unmarked and 7 are numbered 3, 4 and 7. The callback ends the walk by
            // returning false.
            const int r = row.attribute("r").as_int(0);
            number = r > 0 ? r : number + 1;
            if (!f(row, number))
                return;
        }
    }

    double ColumnWidth(int column) const // 0-based, in points
    {
        for (pugi::xml_node col : Child(Root(), "cols").children()) {
            if (!IsNamed(col, "col"))
                continue;
            // min and max are 1-based and inclusive while column is 0-based, so column 2 falls in
            // an entry with min 3.
            if (column + 1 < col.attribute("min").as_int() || column + 1 > col.attribute("max").as_int())
                continue;
            if (col.attribute("hidden").as_bool())
                return 0;
            if (col.attribute("width"))
                return ColumnWidthToPoints(col.attribute("width").as_double());
            // The entry covering this column states no width, so the sheet's default applies.
            break;
        }
        const pugi::xml_node format = Child(Root(), "sheetFormatPr");
        if (format.attribute("defaultColWidth"))
            return ColumnWidthToPoints(format.attribute("defaultColWidth").as_double());
        // A base width in characters gets 5 pixels of padding and grows to
        // whole multiples of 8 pixels.
        const double base = format.attribute("baseColWidth").as_double(8);
        // The usual base of 8 gives 8 * 7 + 5 = 61 pixels, which grows to 64, or 48 points.
        const double pixels = std::ceil((base * kMaxDigitWidthPx + 5) / 8) * 8;
        return pixels * kPointsPerPixel;
    }

    // Holds only rows that are hidden or state a height. A row not in the result has the default
    // height, which the caller must supply from DefaultRowHeight.
    QHash<int, double> RowHeights() const // 1-based row number to points
    {
        QHash<int, double> heights;
        ForEachRow([&](const pugi::xml_node &row, int number) {
            if (row.attribute("hidden").as_bool())
                heights.insert(number, 0);
            else if (row.attribute("ht"))
                heights.insert(number, row.attribute("ht").as_double());
            return true;
        });
        return heights;
    }

    double DefaultRowHeight() const
    {
        const pugi::xml_node format = Child(Root(), "sheetFormatPr");
        // With zeroHeight set, rows that state nothing of their own are hidden and take up no
        // room.
        if (format.attribute("zeroHeight").as_bool())
            return 0;
        return format.attribute("defaultRowHeight").as_double(15);
    }
};

CReportWorkbook::CReportWorkbook() = default;
CReportWorkbook::~CReportWorkbook() = default;

// Returns false so that a failing method can record its message and leave in one statement.
bool CReportWorkbook::Fail(const QString &message)
{
    m_error = message;
    return false;
}

// m_sheet is set as the last step of a successful open, so it alone tells whether there is a
// workbook to edit.
bool CReportWorkbook::IsOpen() const
{
    return m_sheet != nullptr;
}

// Discards edits that were not saved. m_error is left alone, so an earlier message can still be
// read.
void CReportWorkbook::ReleaseWorkbook()
{
    m_sheet.reset();
    m_package.Clear();
}

bool CReportWorkbook::OpenWorkbook(const QString &templatePath)
{
    // The former workbook goes first, so a failed open leaves none open rather than the old one.
    ReleaseWorkbook();
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(templatePath, file.errorString()));
    // Checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > COpcPackage::kMaxUnpackedBytes)
        return Fail(QStringLiteral("%1: too large for a workbook").arg(templatePath));
    if (!OpenWorkbookData(file.readAll())) {
        // OpenWorkbookData knows no file name, so the path is put in front of its message here.
        m_error = QStringLiteral("%1: %2").arg(templatePath, m_error);
        return false;
    }
    return true;
}

bool CReportWorkbook::OpenWorkbookData(const QByteArray &package)
{
    ReleaseWorkbook();
    if (!m_package.Read(package))
        return Fail(m_package.ErrorString());

    const QString workbookPart = CRelationships(m_package, QString()).TargetOfType(kOfficeDocumentRel);
    pugi::xml_document workbook;
    if (workbookPart.isEmpty() || !ParseXml(m_package.Part(workbookPart), workbook)) {
        m_package.Clear();
        return Fail(QStringLiteral("no workbook in the package"));
    }
    const pugi::xml_node root = workbook.document_element();
    // activeTab counts sheets from 0, and a workbook that does not state it opens on its first
    // sheet.
    const int activeTab = Child(Child(root, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    int index = 0;
    QString sheetPart;
    for (pugi::xml_node sheet : Child(root, "sheets").children()) {
        // The count moves on only for sheet elements, because the first test skips other nodes
        // before index++ is reached. With activeTab 1 the second sheet is taken; a tab beyond the
        // list leaves sheetPart empty and fails below.
        if (!IsNamed(sheet, "sheet") || index++ != activeTab)
            continue;
        const QString id = QString::fromUtf8(PrefixedAttribute(sheet, "id").value());
        sheetPart = CRelationships(m_package, workbookPart).TargetOf(id);
    }
    auto sheet = std::make_unique<Sheet>();
    // The active tab may be something other than a grid of cells, such as a chart sheet, whose
    // root element differs. sheetData is required because SetCellText puts its rows there.
    if (sheetPart.isEmpty() || !ParseXml(m_package.Part(sheetPart), sheet->doc) ||
        !IsNamed(sheet->doc.document_element(), "worksheet") || !Child(sheet->Root(), "sheetData")) {
        m_package.Clear();
        return Fail(QStringLiteral("the active sheet is no worksheet"));
    }
    sheet->part = sheetPart;
    sheet->prefix = PrefixOf(sheet->Root());
    m_sheet = std::move(sheet);
    m_error.clear();
    return true;
}

// Row and column count from 0, so B3 is row 2, column 1. The change is made in the parsed sheet
// only and reaches the package with SaveData.
bool CReportWorkbook::SetCellText(int row, int column, const QString &text)
{
    if (!m_sheet)
        return Fail(QStringLiteral("no workbook is open"));
    if (row < 0 || column < 0 || column >= kMaxColumns)
        return Fail(QStringLiteral("no such cell"));
    const Sheet &s = *m_sheet;
    pugi::xml_node sheetData = Child(s.Root(), "sheetData");

    // The row, or a new one in its place among the rows in ascending order.
    pugi::xml_node rowNode, nextRow;
    // A sheet lists only the rows it needs, so the wanted one may be absent. With rows 1, 3 and 5
    // stored and row 4 wanted, the walk stops at 5 and the new row goes in before it. Rows out of
    // ascending order may make a spreadsheet reject the file.
    s.ForEachRow([&](const pugi::xml_node &r, int number) {
        if (number == row + 1)
            rowNode = r;
        else if (number > row + 1)
            nextRow = r;
        return !rowNode && !nextRow;
    });
    if (!rowNode) {
        rowNode = nextRow ? sheetData.insert_child_before(s.Name("row").c_str(), nextRow)
                          : sheetData.append_child(s.Name("row").c_str());
        rowNode.append_attribute("r") = row + 1;
    }

    // The cell, likewise among the row's cells in column order.
    pugi::xml_node cell, nextCell;
    int columnNumber = -1;
    for (pugi::xml_node c : rowNode.children()) {
        if (!IsNamed(c, "c"))
            continue;
        int r = 0, col = 0;
        // A cell without a readable name takes the column after the one before it. With A4 and D4
        // stored and column 2 wanted, the loop stops at D4 and C4 is created in front of it.
        columnNumber =
            ParseCellName(QString::fromUtf8(c.attribute("r").value()), r, col) ? col : columnNumber + 1;
        if (columnNumber == column) {
            cell = c;
            break;
        }
        if (columnNumber > column) {
            nextCell = c;
            break;
        }
    }
    if (!cell) {
        cell = nextCell ? rowNode.insert_child_before(s.Name("c").c_str(), nextCell)
                        : rowNode.append_child(s.Name("c").c_str());
        cell.append_attribute("r") = CellName(row, column).toUtf8().constData();
        // A new cell takes its column's format, as a spreadsheet gives it.
        for (pugi::xml_node col : Child(s.Root(), "cols").children())
            if (IsNamed(col, "col") && column + 1 >= col.attribute("min").as_int() &&
                column + 1 <= col.attribute("max").as_int() && col.attribute("style"))
                cell.append_attribute("s") = col.attribute("style").value();
    }

    // Removes whatever the cell held, formula and cached value included; a formula left in place
    // would compete with the new text.
    while (cell.first_child())
        cell.remove_child(cell.first_child());
    // These attributes describe the old value, and "t" is set afresh below. "s" is not among them,
    // so an existing cell keeps its format.
    for (const char *stale : {"t", "cm", "vm", "ph"})
        cell.remove_attribute(stale);
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child(s.Name("is").c_str()).append_child(s.Name("t").c_str());
    // Without this, leading and trailing spaces of the text could be lost when the file is read.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(CellText(text).c_str());
    return true;
}

// The range in points, measured from the sheet's top-left corner. The two cells may be any
// opposite corners; with no open workbook or an unreadable cell name the result is an empty
// rectangle.
QRectF CReportWorkbook::RangeRect(const QString &firstCell, const QString &lastCell) const
{
    int r1, c1, r2, c2;
    if (!m_sheet || !ParseCellName(firstCell, r1, c1) || !ParseCellName(lastCell, r2, c2))
        return {};
    if (r2 < r1)
        std::swap(r1, r2);
    if (c2 < c1)
        std::swap(c1, c2);
    double left = 0, width = 0;
    // One pass gives both sums: columns before the range add to left, those in it to width. For C
    // to D with 48-point columns, A and B make left 96 and C and D make width 96.
    for (int c = 0; c <= c2; ++c)
        (c < c1 ? left : width) += m_sheet->ColumnWidth(c);
    const QHash<int, double> heights = m_sheet->RowHeights();
    const double fallback = m_sheet->DefaultRowHeight();
    double top = 0, height = 0;
    // The heights are keyed by 1-based row number, hence r + 1. With every row 15 points high,
    // rows 35 to 54 start at 34 * 15 = 510 and are 20 * 15 = 300 high.
    for (int r = 0; r <= r2; ++r)
        (r < r1 ? top : height) += heights.value(r + 1, fallback);
    return {left, top, width, height};
}

bool CReportWorkbook::InsertPicture(const QString &jpegFile, double threshold)
{
    return InsertPicture(jpegFile, QLatin1String(kPictureBoxFirst), QLatin1String(kPictureBoxLast),
                         threshold);
}

// Each check that can fail comes before the first change to the sheet or the package, so a refused
// picture leaves the workbook as it was. Keep that order when adding steps.
bool CReportWorkbook::InsertPicture(const QString &jpegFile, const QString &firstCell,
                                    const QString &lastCell, double threshold)
{
    if (!m_sheet)
        return Fail(QStringLiteral("no workbook is open"));
    QFile file(jpegFile);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(jpegFile, file.errorString()));
    if (file.size() > kMaxPictureBytes)
        return Fail(QStringLiteral("%1: too large for a picture").arg(jpegFile));
    const QByteArray jpeg = file.readAll();
    QBuffer buffer;
    buffer.setData(jpeg);
    // The reader serves only to confirm the format and get the pixel size. The file's bytes go
    // into the package as they are, with no loss from encoding again.
    QImageReader reader(&buffer, "jpeg");
    const QSize pixels = reader.size();
    if (!reader.canRead() || !pixels.isValid())
        return Fail(QStringLiteral("%1: not a JPEG picture").arg(jpegFile));

    const QRectF place = FitPicture(RangeRect(firstCell, lastCell), pixels, threshold);
    if (place.isEmpty())
        return Fail(QStringLiteral("no room for the picture in %1:%2").arg(firstCell, lastCell));

    // The cell that holds the picture's top-left corner, and the offset in it.
    int column = 0, row = 0;
    double x = place.left(), y = place.top();
    // Walks right, taking off each column's width. With 48-point columns a left edge at 110 ends
    // in column 2 with 14 points left over. An edge exactly on a border belongs to the next
    // column, and hidden columns, 0 wide, are stepped over.
    for (double w; column < kMaxColumns - 1 && x >= (w = m_sheet->ColumnWidth(column)); ++column)
        x -= w;
    {
        const QHash<int, double> heights = m_sheet->RowHeights();
        const double fallback = m_sheet->DefaultRowHeight();
        constexpr int kMaxRows = 1048576;
        // The same walk downwards: with 15-point rows a top edge at 520 ends in row 34 with 10
        // points left over.
        for (double h; row < kMaxRows - 1 && y >= (h = heights.value(row + 1, fallback)); ++row)
            y -= h;
    }

    Sheet &s = *m_sheet;
    CRelationships sheetRels(m_package, s.part);

    // The sheet's drawing: the template's own, or a new one.
    pugi::xml_document drawing;
    QString drawingPart;
    const pugi::xml_node drawingRef = Child(s.Root(), "drawing");
    if (drawingRef) {
        // The drawing element holds only a relationship id; the part's name comes from the sheet's
        // relationships.
        drawingPart = sheetRels.TargetOf(QString::fromUtf8(PrefixedAttribute(drawingRef, "id").value()));
        // Starting a new drawing here instead would lose the shapes the template already has, so
        // an unreadable one is an error.
        if (drawingPart.isEmpty() || !ParseXml(m_package.Part(drawingPart), drawing))
            return Fail(QStringLiteral("the sheet's drawing cannot be read"));
    } else {
        drawingPart = FreePartName(m_package, QStringLiteral("xl/drawings/"), QStringLiteral("drawing"),
                                   QStringLiteral("xml"));
        AddDeclaration(drawing);
        pugi::xml_node root = drawing.append_child("xdr:wsDr");
        root.append_attribute("xmlns:xdr") = kDrawingNs;
        root.append_attribute("xmlns:a") = kDrawingMainNs;
    }
    pugi::xml_node drawingRoot = drawing.document_element();

    const QString mediaPart =
        FreePartName(m_package, QStringLiteral("xl/media/"), QStringLiteral("image"), QStringLiteral("jpeg"));
    CRelationships drawingRels(m_package, drawingPart);
    // The id is valid only within the drawing's relationships, which is where the picture's
    // r:embed is looked up.
    const QString imageId = drawingRels.Add(kImageRel, mediaPart);

    int shapeId = 1;
    // Shape ids must be unique in a drawing, so the new one follows the highest, shapes nested in
    // groups included. In an empty drawing the picture gets id 2 and the name "Picture 1".
    for (pugi::xpath_node n : drawingRoot.select_nodes("//*[local-name()='cNvPr']"))
        shapeId = std::max(shapeId, n.node().attribute("id").as_int());
    ++shapeId;

    // Offsets and sizes are whole EMU: 14 points become 177800.
    const auto emu = [](double points) {
        return static_cast<long long>(std::llround(points * kEmuPerPoint));
    };
    // Namespaces are declared on the anchor itself, so it means the same in
    // a template drawing that binds other prefixes.
    pugi::xml_node anchor = drawingRoot.append_child("xdr:oneCellAnchor");
    anchor.append_attribute("xmlns:xdr") = kDrawingNs;
    anchor.append_attribute("xmlns:a") = kDrawingMainNs;
    anchor.append_attribute("xmlns:r") = kRelationshipsNs;
    // Columns and rows count from 0 here, so C35 is column 2, row 34. Only the corner is tied to a
    // cell; the size is given outright in ext, so resizing columns later moves the picture but
    // does not stretch it. The schema fixes the order of from, ext, pic and clientData.
    pugi::xml_node from = anchor.append_child("xdr:from");
    from.append_child("xdr:col").text().set(column);
    from.append_child("xdr:colOff").text().set(emu(x));
    from.append_child("xdr:row").text().set(row);
    from.append_child("xdr:rowOff").text().set(emu(y));
    pugi::xml_node ext = anchor.append_child("xdr:ext");
    ext.append_attribute("cx") = emu(place.width());
    ext.append_attribute("cy") = emu(place.height());
    pugi::xml_node pic = anchor.append_child("xdr:pic");
    pugi::xml_node nv = pic.append_child("xdr:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("xdr:cNvPr");
    cNvPr.append_attribute("id") = shapeId;
    cNvPr.append_attribute("name") = QStringLiteral("Picture %1").arg(shapeId - 1).toUtf8().constData();
    cNvPr.append_attribute("descr") = "Snapshot";
    nv.append_child("xdr:cNvPicPr").append_child("a:picLocks").append_attribute("noChangeAspect") = 1;
    pugi::xml_node blipFill = pic.append_child("xdr:blipFill");
    blipFill.append_child("a:blip").append_attribute("r:embed") = imageId.toUtf8().constData();
    blipFill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node spPr = pic.append_child("xdr:spPr");
    pugi::xml_node xfrm = spPr.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    // Unlike the anchor's offsets, which start at the cell, these are measured from the sheet's
    // corner.
    off.append_attribute("x") = emu(place.left());
    off.append_attribute("y") = emu(place.top());
    pugi::xml_node size = xfrm.append_child("a:ext");
    size.append_attribute("cx") = emu(place.width());
    size.append_attribute("cy") = emu(place.height());
    pugi::xml_node geometry = spPr.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");
    anchor.append_child("xdr:clientData");

    // Content types: JPEG files by their extension; a new drawing by name.
    pugi::xml_document types;
    const QString typesPart = QStringLiteral("[Content_Types].xml");
    if (!ParseXml(m_package.Part(typesPart), types))
        return Fail(QStringLiteral("the package lists no content types"));
    pugi::xml_node typesRoot = types.document_element();
    bool hasJpeg = false;
    // The extension is compared without regard to case. An entry for "jpg" does not count, since
    // the picture's part name ends in ".jpeg".
    for (pugi::xml_node d : typesRoot.children())
        hasJpeg = hasJpeg || (IsNamed(d, "Default") &&
                              QString::fromUtf8(d.attribute("Extension").value()).toLower() == "jpeg");
    if (!hasJpeg) {
        pugi::xml_node d = typesRoot.prepend_child("Default");
        d.append_attribute("Extension") = "jpeg";
        d.append_attribute("ContentType") = "image/jpeg";
    }

    if (!drawingRef) {
        pugi::xml_node o = typesRoot.append_child("Override");
        // Content types name parts with a leading slash, which the package's own part names do not
        // have.
        o.append_attribute("PartName") = ("/" + drawingPart).toUtf8().constData();
        o.append_attribute("ContentType") = kDrawingContentType;

        // The sheet's reference to its drawing, in its place in the schema's order.
        std::string relPrefix;
        // Looks for the prefix the sheet already binds to the relationships namespace; adding 6
        // skips "xmlns:", so "xmlns:r" yields "r". If several are bound, the last one is used.
        for (pugi::xml_attribute a : s.Root().attributes())
            if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), kRelationshipsNs) == 0)
                relPrefix = a.name() + 6;
        if (relPrefix.empty()) {
            relPrefix = "r";
            s.Root().append_attribute("xmlns:r") = kRelationshipsNs;
        }
        // Ends up as the first child that must come after the drawing. In a sheet with pageSetup
        // and then tableParts the reference goes between the two; without such a child it goes
        // last.
        pugi::xml_node before;
        for (pugi::xml_node n : s.Root().children())
            for (const char *name : kAfterDrawing)
                if (!before && IsNamed(n, name))
                    before = n;
        pugi::xml_node ref = before ? s.Root().insert_child_before(s.Name("drawing").c_str(), before)
                                    : s.Root().append_child(s.Name("drawing").c_str());
        const QString drawingId = sheetRels.Add(kDrawingRel, drawingPart);
        ref.append_attribute((relPrefix + ":id").c_str()) = drawingId.toUtf8().constData();
        // Needed only for a new drawing: one from the template is already among the sheet's
        // relationships.
        sheetRels.Store();
    }

    m_package.SetPart(mediaPart, jpeg);
    // Stored now rather than on saving, because the next InsertPicture reads the drawing back from
    // the package and appends to it. The sheet's own reference waits in m_sheet for SaveData.
    m_package.SetPart(drawingPart, WriteXml(drawing));
    drawingRels.Store();
    m_package.SetPart(typesPart, WriteXml(types));
    return true;
}

// Appends a sheet after the existing ones and leaves the active sheet alone. The workbook part is
// parsed afresh from the package, so sheets added by earlier calls are seen. Nothing is stored
// until every check has passed, so a failure changes nothing.
bool CReportWorkbook::AddTextSheet(const QString &title, const QList<QStringList> &rows)
{
    if (!m_sheet)
        return Fail(QStringLiteral("no workbook is open"));
    static const QString kNotInTitle = QStringLiteral("[]:*?/\\");
    // Spreadsheets allow a sheet name at most 31 characters and none of those in kNotInTitle.
    if (title.isEmpty() || title.size() > 31 ||
        std::any_of(title.begin(), title.end(), [](QChar c) { return kNotInTitle.contains(c); }))
        return Fail(QStringLiteral("\"%1\" cannot be a sheet's name").arg(title));
    const QString workbookPart = CRelationships(m_package, QString()).TargetOfType(kOfficeDocumentRel);
    pugi::xml_document workbook, types;
    const QString typesPart = QStringLiteral("[Content_Types].xml");
    if (!ParseXml(m_package.Part(workbookPart), workbook) || !ParseXml(m_package.Part(typesPart), types))
        return Fail(QStringLiteral("no workbook in the package"));
    pugi::xml_node root = workbook.document_element();
    pugi::xml_node sheets = Child(root, "sheets");
    if (!sheets)
        return Fail(QStringLiteral("the workbook lists no sheets"));

    // The sheet: inline strings, so the shared-string table stays as it was.
    const QString part = FreePartName(m_package, FolderOf(workbookPart) + QStringLiteral("worksheets/"),
                                      QStringLiteral("sheet"), QStringLiteral("xml"));
    pugi::xml_document sheet;
    AddDeclaration(sheet);
    pugi::xml_node worksheet = sheet.append_child("worksheet");
    worksheet.append_attribute("xmlns") = kSpreadsheetNs;
    pugi::xml_node data = worksheet.append_child("sheetData");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        pugi::xml_node row = data.append_child("row");
        // Rows are numbered from 1 in the file. An empty list still writes its row element, so
        // later rows keep their places.
        row.append_attribute("r") = int(r + 1);
        // Values beyond the last column a sheet can have are left out.
        for (qsizetype c = 0; c < rows[r].size() && c < kMaxColumns; ++c) {
            pugi::xml_node cell = row.append_child("c");
            cell.append_attribute("r") = CellName(int(r), int(c)).toUtf8().constData();
            cell.append_attribute("t") = "inlineStr";
            pugi::xml_node text = cell.append_child("is").append_child("t");
            text.append_attribute("xml:space") = "preserve";
            text.text().set(CellText(rows[r][c]).c_str());
        }
    }

    // The workbook's list of sheets, with the prefixes it already uses.
    CRelationships rels(m_package, workbookPart);
    // Added to the parsed relationships only; a title clash found below returns before Store and
    // so leaves no stray entry.
    const QString id = rels.Add(kWorksheetRel, part);
    std::string relPrefix;
    for (pugi::xml_attribute a : root.attributes())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), kRelationshipsNs) == 0)
            relPrefix = a.name() + 6;
    if (relPrefix.empty()) {
        relPrefix = "r";
        root.append_attribute("xmlns:r") = kRelationshipsNs;
    }
    // Sheet ids are independent of the order of the tabs, so the new one follows the highest: with
    // ids 1 and 4 in use it is 5.
    unsigned sheetId = 0;
    for (pugi::xml_node s : sheets.children()) {
        if (!IsNamed(s, "sheet"))
            continue;
        sheetId = std::max(sheetId, s.attribute("sheetId").as_uint());
        // Spreadsheets treat names that differ only in case as the same, so "Log" clashes with
        // "LOG".
        if (QString::fromUtf8(s.attribute("name").value()).compare(title, Qt::CaseInsensitive) == 0)
            return Fail(QStringLiteral("the workbook has a sheet \"%1\" already").arg(title));
    }
    // The entry takes the prefix of the workbook's root so that it lands in the same namespace as
    // the entries beside it.
    pugi::xml_node entry = sheets.append_child((PrefixOf(root) + "sheet").c_str());
    entry.append_attribute("name") = title.toUtf8().constData();
    entry.append_attribute("sheetId") = sheetId + 1;
    entry.append_attribute((relPrefix + ":id").c_str()) = id.toUtf8().constData();

    pugi::xml_node o = types.document_element().append_child("Override");
    o.append_attribute("PartName") = ("/" + part).toUtf8().constData();
    o.append_attribute("ContentType") = kWorksheetContentType;

    // The new part, its entry in the workbook, its content type and its relationship belong
    // together; with one of them missing a spreadsheet could not open the sheet.
    m_package.SetPart(part, WriteXml(sheet));
    m_package.SetPart(workbookPart, WriteXml(workbook));
    m_package.SetPart(typesPart, WriteXml(types));
    rels.Store();
    return true;
}

// Writes the parsed sheet back into the package and packs the whole. The workbook stays open, so
// editing and saving can go on afterwards.
QByteArray CReportWorkbook::SaveData()
{
    if (!m_sheet) {
        Fail(QStringLiteral("no workbook is open"));
        return {};
    }
    m_package.SetPart(m_sheet->part, WriteXml(m_sheet->doc));
    QByteArray bytes = m_package.Write();
    // An empty result is the package's sign of failure, and its reason is passed on as this
    // object's own.
    if (bytes.isEmpty())
        Fail(m_package.ErrorString());
    return bytes;
}

bool CReportWorkbook::Save(const QString &path, platform::CSafeOutputFile::Existing existing,
                           const QStringList &inputs)
{
    // The whole archive is built in memory before the output path is touched, so a failure to
    // build it leaves an existing file alone. SaveData has then already set the message.
    const QByteArray bytes = SaveData();
    if (bytes.isEmpty())
        return false;
    QString error;
    if (!platform::WriteFileSafely(path, bytes, existing, inputs, error))
        return Fail(error);
    return true;
}

} // namespace reports
