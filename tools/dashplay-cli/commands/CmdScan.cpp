#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "recordings/CSortStringArray.h"
#include "recordings/FolderScan.h"
#include "recordings/NamePatternTexts.h"
#include "recordings/RecordingRows.h"
#include "skin/CSkinPackStore.h"
#include "skin/xml/CXmlNode.h"

#include <QFileInfo>
#include <QHash>
#include <QStringView>

// dashplay-cli scan DIR (--pattern PATTERN | --pack PACK --skin NAME) [--ext TEXT] [--events]
//
// Scans DIR as the recording folder dialog does and prints one row per
// recording in list order: LETTER<TAB>DATE<TAB>FILENAME<TAB>PATH. PATTERN gives
// the name-pattern skin texts as name=value pairs separated by commas; with
// --pack they come from the skin document's "text" elements. The extension is
// --ext, or else the "video_ext" text. --events keeps only event and parking
// recordings.
namespace cli
{

namespace
{

using Texts = QHash<QString, QString>;

const char *const kPatternTexts[] = {
    "year_start", "year_end", "month_start", "month_end",  "day_start",  "day_end",
    "rear_start", "rear_end", "event_check", "park_check", "rear_check", "video_ext",
};

bool IsPatternText(const QString &name)
{
    for (const char *known : kPatternTexts)
        if (name == QLatin1String(known))
            return true;
    return false;
}

bool ParsePattern(const QString &pattern, Texts &texts, QString &error)
{
    for (const QString &pair : pattern.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(eq).trimmed();
        if (eq < 0 || !IsPatternText(name)) {
            error = QStringLiteral("scan: not a name-pattern text: \"%1\"").arg(pair);
            return false;
        }
        texts.insert(name, pair.mid(eq + 1));
    }
    return true;
}

// The "text" elements of an element and, after them, of its groups, depth
// first, as the skin loader walks them: a later text of the same name wins.
void CollectTexts(const CXmlNode &element, Texts &texts)
{
    for (const CXmlNode *text : element.FindChildren(u"text")) {
        QString value = text->Value();
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        texts.insert(text->AttributeText(u"name"), value);
    }
    for (const CXmlNode *group : element.FindChildren(u"group"))
        CollectTexts(*group, texts);
}

bool ReadPackTexts(const QString &pack, const QString &skin, Texts &texts, QString &error)
{
    if (!QFileInfo(pack).isFile() || !LoadSkinPack(pack)) {
        error = QStringLiteral("scan: cannot read skin pack %1").arg(pack);
        return false;
    }
    const char16_t *document = GetSkinDocument(skin);
    if (!document) {
        error = QStringLiteral("scan: skin pack %1 has no skin document \"%2\"").arg(pack, skin);
        return false;
    }
    CXmlNode root;
    CXmlParseState state;
    root.Parse(QStringView(document), state);
    CollectTexts(root, texts);
    return true;
}

// The rows of the list as RowTexts makes them (the path upper-cased unit by
// unit, split by the pattern, the date in the user's form), built for many
// paths at once: a folder's upper case is made once for all its files and a
// day's date text once for all recordings of the day; the time of day, which
// scan does not print, is not made at all.
class ScanRows
{
public:
    explicit ScanRows(CRecordName &pattern) : m_pattern(pattern) {}

    // Splits path with the pattern; its kind.
    RecordingKind Split(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/')) + 1;
        const QStringView folder = QStringView(path).first(slash);
        if (folder != m_folder) {
            m_folder = folder.toString();
            m_folderUpper = UpperSameLength(m_folder);
        }
        m_pattern.SetPath(m_folderUpper + UpperSameLength(path.mid(slash)));
        return m_pattern.GetKind();
    }

    // The date text of the path last split.
    const QString &Date()
    {
        const QString ymd = m_pattern.GetYear() + QLatin1Char('-') + m_pattern.GetMonth() + QLatin1Char('-') +
                            m_pattern.GetDay();
        auto it = m_dates.constFind(ymd);
        if (it == m_dates.constEnd())
            it = m_dates.insert(ymd, FormatLocalDate(ymd, LocalDateKind::Date));
        return *it;
    }

private:
    CRecordName &m_pattern;
    QString m_folder;
    QString m_folderUpper;
    QHash<QString, QString> m_dates;
};

} // namespace

int cmdScan(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("scan"),
        {QStringLiteral("scan DIR (--pattern PATTERN | --pack PACK --skin NAME) [--ext TEXT] [--events]")},
        QStringLiteral("Scans DIR as the recording folder dialog does and prints one row a recording "
                       "in list order: LETTER<TAB>DATE<TAB>FILENAME<TAB>PATH."));
    line.AddValue(QStringLiteral("pattern"), QStringLiteral("PATTERN"),
                  QStringLiteral("The name-pattern texts as name=value pairs separated by commas."));
    line.AddValue(QStringLiteral("pack"), QStringLiteral("PACK"),
                  QStringLiteral("Take the name-pattern texts from a skin document of this pack..."));
    line.AddValue(QStringLiteral("skin"), QStringLiteral("NAME"), QStringLiteral("... this one."));
    line.AddValue(QStringLiteral("ext"), QStringLiteral("TEXT"),
                  QStringLiteral("The recordings' extension (default: the \"video_ext\" text)."));
    line.AddFlag(QStringLiteral("events"), QStringLiteral("Keep only event and parking recordings."));
    QStringList names;
    for (const char *known : kPatternTexts)
        names << QString::fromLatin1(known);
    line.SetNotes(QStringLiteral("Name-pattern texts: ") + names.join(QStringLiteral(", ")) +
                  QLatin1Char('.'));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const bool hasPattern = line.IsSet(QStringLiteral("pattern"));
    const bool hasPack = line.IsSet(QStringLiteral("pack"));
    const bool hasSkin = line.IsSet(QStringLiteral("skin"));
    const bool hasExt = line.IsSet(QStringLiteral("ext"));
    const bool events = line.IsSet(QStringLiteral("events"));
    const QString patternText = line.Value(QStringLiteral("pattern"));
    const QString pack = line.Value(QStringLiteral("pack"));
    const QString skin = line.Value(QStringLiteral("skin"));
    QString ext = line.Value(QStringLiteral("ext"));
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("one DIR"));
    const QString dir = line.Positional().front();
    if (hasPattern == hasPack || hasPack != hasSkin)
        return line.UsageError(QStringLiteral("either --pattern or --pack with --skin"));

    Texts texts;
    QString error;
    if (hasPattern ? !ParsePattern(patternText, texts, error) : !ReadPackTexts(pack, skin, texts, error))
        return fail(error);
    CRecordName pattern;
    const SkinTextLookup lookup = [&texts](const QString &name) -> std::optional<QString> {
        const auto it = texts.constFind(name);
        if (it == texts.constEnd())
            return std::nullopt;
        return *it;
    };
    if (!ReadNamePattern(lookup, pattern, &error))
        return fail(QStringLiteral("scan: ") + error);
    if (!hasExt) {
        if (!texts.contains(QStringLiteral("video_ext")))
            return fail(QStringLiteral("scan: no extension text: give --ext or a \"video_ext\" text"));
        ext = texts.value(QStringLiteral("video_ext"));
    }
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("scan: not a folder: %1").arg(dir));

    CSortStringArray catalogue;
    ScanFolder(dir, ext, pattern, catalogue);
    catalogue.Sort();
    ScanRows rows(pattern);
    QString text;
    text.reserve(catalogue.size() * 96);
    for (const QString &path : std::as_const(catalogue)) {
        const RecordingKind kind = rows.Split(path);
        if (events && kind == RecordingKind::Normal)
            continue;
        // Piece by piece: no temporary string a row.
        text += TypeLetter(kind);
        text += QLatin1Char('\t');
        text += rows.Date();
        text += QLatin1Char('\t');
        text += pattern.GetFileName();
        text += QLatin1Char('\t');
        text += path;
        text += QLatin1Char('\n');
    }
    out(text);
    return 0;
}

} // namespace cli
