/*
 * Builds skin packs from a folder of text files, lists their entries and prints single ones.
 * cmdPack parses the options once and hands the remaining arguments to Build, List or Cat, whose
 * return value becomes the command's status. Build gathers all entries in a writer before it
 * writes anything, so a bad source file stops it with no pack written. List and Cat open a pack
 * into a store and read the entries back from there.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"

#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/CSkinPackWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringView>

namespace cli
{

namespace
{

using Table = CSkinPackStore::Table;

// Adds every file of DIR/sub matching `pattern` to the table, in name order.
// Returns an empty string on success, else the reason.
QString AddFolder(CSkinPackWriter &writer, Table table, const QDir &dir, const QString &sub,
                  const QString &pattern)
{
    const QDir folder(dir.filePath(sub));
    // A missing subfolder counts as empty, so a DIR with only skins or only pages still builds.
    if (!folder.exists())
        return {};
    const QFileInfoList files = folder.entryInfoList({pattern}, QDir::Files, QDir::Name);
    QStringList lowerNames;
    for (const QFileInfo &info : files) {
        // Main.xml and main.xml both become main.xml here, so the second one stops the build. The
        // list is local to the call: a skin is never compared with a page.
        const QString lower = info.fileName().toLower();
        if (lowerNames.contains(lower))
            return QStringLiteral("%1: another file's name differs only in case").arg(info.filePath());
        lowerNames.append(lower);

        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot open %1: %2").arg(info.filePath(), file.errorString());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(file.readAll());
        if (utf8.hasError())
            return QStringLiteral("%1: not valid UTF-8").arg(info.filePath());
        // The entry is added under the full file name, extension included.
        if (!writer.Add(table, info.fileName(), CSkinPackWriter::EncodeText(text)))
            return writer.ErrorString();
    }
    return {};
}

int Build(const CommandLine &line, const QStringList &args)
{
    if (args.size() != 2)
        return line.UsageError(QStringLiteral("build takes DIR and OUT"));
    const QDir dir(args[0]);
    const bool force = line.IsSet(QStringLiteral("force"));
    // Without this check a mistyped DIR would look like two absent subfolders, which AddFolder
    // accepts.
    if (!dir.exists())
        return fail(QStringLiteral("pack build: no folder %1").arg(args[0]));
    CSkinPackWriter writer;
    // Both calls run, skins first, before the loop looks at either result. If both fail, only the
    // skins' reason is reported.
    for (const QString &why :
         {AddFolder(writer, Table::Skin, dir, QStringLiteral("skins"), QStringLiteral("*.xml")),
          AddFolder(writer, Table::Page, dir, QStringLiteral("pages"), QStringLiteral("*.html"))})
        if (!why.isEmpty())
            return fail(QStringLiteral("pack build: %1").arg(why));
    // The pack is never written over one of its sources.
    if (!writer.Write(args[1], Replacing(force), FilesUnder(dir.path())))
        return fail(QStringLiteral("pack build: %1").arg(WithForceHint(writer.ErrorString(), force)));
    return 0;
}

int List(const CommandLine &line, const QStringList &args)
{
    if (args.size() != 1)
        return line.UsageError(QStringLiteral("list takes one PACK"));
    CSkinPackStore store;
    CSkinPackFile pack;
    // The result is kept, not acted on yet: whatever entries reached the store are printed first,
    // then a failed open is reported with its code as the status.
    const int result = pack.Open(args[0], store);
    QString lines;
    for (const Table table : {Table::Skin, Table::Page}) {
        const QString kind = table == Table::Skin ? QStringLiteral("skin") : QStringLiteral("page");
        // The third column counts UTF-16 units, not bytes: "é" counts as 1 though it takes two
        // bytes in UTF-8, and a character outside the basic plane counts as 2.
        for (const QString &name : store.Names(table))
            lines += QStringLiteral("%1\t%2\t%3\n")
                         .arg(kind, name)
                         .arg(QStringView(store.Find(table, name)).size());
    }
    out(lines);
    if (result != CSkinPackFile::Ok)
        return fail(QStringLiteral("pack list: error %1: %2").arg(result).arg(pack.ErrorString()), result);
    return 0;
}

int Cat(const CommandLine &line, const QStringList &args)
{
    const bool page = line.IsSet(QStringLiteral("page"));
    if (args.size() != 2)
        return line.UsageError(QStringLiteral("cat takes PACK and NAME"));
    CSkinPackFile pack;
    // The two lookups below take a name and no store, so the pack is opened into the shared
    // instance, unlike in List. A failed open is mentioned only when the entry is not found.
    const int result = pack.Open(args[0], CSkinPackStore::Instance());
    const char16_t *text = page ? GetPageDocument(args[1]) : GetSkinDocument(args[1]);
    if (!text) {
        if (result != CSkinPackFile::Ok)
            err(QStringLiteral("pack cat: error %1: %2").arg(result).arg(pack.ErrorString()));
        return fail(QStringLiteral("pack cat: no %1 entry \"%2\"")
                        .arg(page ? QStringLiteral("page") : QStringLiteral("skin"), args[1]));
    }
    // No newline is added after the entry's text.
    out(QStringView(text).toString());
    return 0;
}

} // namespace

int cmdPack(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("pack"),
        {QStringLiteral("pack build DIR OUT [--force]"), QStringLiteral("pack list PACK"),
         QStringLiteral("pack cat PACK NAME [--page]")},
        QStringLiteral("Builds a skin pack from DIR/skins/*.xml and DIR/pages/*.html, lists a pack's "
                       "entries (kind, name, length) or prints one entry."));
    // Flags are declared for all three actions together, because parsing comes before the action
    // is chosen.
    line.AddFlag(QStringLiteral("page"), QStringLiteral("cat: the entry is a page, not a skin document."));
    line.AddFlag(QStringLiteral("force"), QStringLiteral("build: replace OUT when it exists."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    return line.RunAction(
        {{QLatin1String("build"), Build}, {QLatin1String("list"), List}, {QLatin1String("cat"), Cat}});
}

} // namespace cli
