/*
 * Draws a skin document to a PNG or checks documents for faults, both working from one skin pack.
 * Each action first judges its arguments, then silences output with a QuietOutput, reads the pack
 * through OpenPack into the shared CSkinPackStore and asks WebEngineProblem before it goes on with
 * a document. From then on an error path has to release the QuietOutput before it calls fail.
 * cmdSkin parses the options for both actions and hands over to the one named on the command line.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"
#include "support/QuietOutput.h"
#include "support/WebEngineCheck.h"

#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/loader/CMonitor.h"
#include "skin/loader/CSkinLint.h"
#include "skin/loader/SkinRender.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QStringView>

namespace cli
{

namespace
{

// Reads the pack into the store and makes its folder the skin folder.
// Returns an empty string, or why it could not be read.
QString OpenPack(const QString &path)
{
    // The store is one object for the whole process, so OpenPack must succeed before
    // WebEngineProblem or Lint looks a name up in it. The folder is made absolute: with /home/u as
    // working directory, "packs/a" gives /home/u/packs.
    CSkinPackStore &store = CSkinPackStore::Instance();
    store.SetFolder(QFileInfo(path).absolutePath());
    CSkinPackFile pack;
    const int result = pack.Open(path, store);
    if (result == CSkinPackFile::Ok)
        return {};
    return QStringLiteral("cannot read %1 (error %2: %3)").arg(path).arg(result).arg(pack.ErrorString());
}

// Why the document `name` of the open pack cannot be loaded here, in the
// words of `command`: a map in it would start the web engine, which cannot
// start in this process. Empty when it can be loaded.
QString WebEngineProblem(const QString &command, const QString &name)
{
    // A name the pack lacks also gives an empty answer, so the callers report it themselves:
    // Render when LoadSkin fails, Lint by its own Find beforehand.
    const char16_t *text = CSkinPackStore::Instance().Find(CSkinPackStore::Table::Skin, name);
    if (!text || !SkinDocumentNeedsWebEngine(QStringView(text)))
        return {};
    return WebEngineStartProblem(command);
}

int Render(const CommandLine &line, const QStringList &args)
{
    // Stays an empty size without --screen, which later leaves CMonitor without an override.
    QSize screen;
    if (line.IsSet(QStringLiteral("screen"))) {
        // Five digits at most keep both numbers within an int. "1920x1080" passes, "100000x10"
        // does not match, and "0x600" matches but is refused by the zero test.
        static const QRegularExpression size(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
        const QRegularExpressionMatch match = size.match(line.Value(QStringLiteral("screen")));
        if (!match.hasMatch() || match.captured(1).toInt() == 0 || match.captured(2).toInt() == 0)
            return line.UsageError(QStringLiteral("--screen takes WxH"));
        screen = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (args.size() != 3)
        return line.UsageError(QStringLiteral("render takes PACK, NAME and OUT.png"));
    const QString &packPath = args[0];
    const QString &name = args[1];
    const QString &outPath = args[2];

    QuietOutput quiet;
    if (const QString why = OpenPack(packPath); !why.isEmpty()) {
        quiet.Release();
        return fail(QStringLiteral("skin render: %1").arg(why));
    }
    if (const QString why = WebEngineProblem(QStringLiteral("skin render"), name); !why.isEmpty()) {
        quiet.Release();
        return fail(why);
    }
    // Has to come before the dialog loads the skin, since the layout is made for this screen size.
    if (!screen.isEmpty())
        skin::CMonitor::SetOverrideSize(screen);
    QImage picture;
    QStringList inputs{packPath}; // the pack and every file the skin read
    {
        // The dialog lives only in this block. The picture and the list of files it read are taken
        // out before it goes, and encoding needs nothing else of it.
        skin::CSkinDialog dialog;
        if (!dialog.LoadSkin(name)) {
            quiet.Release();
            return fail(QStringLiteral("skin render: no skin document \"%1\" in %2").arg(name, packPath));
        }
        // One side of zero is enough to refuse: a PNG has no form for a picture without width or
        // height.
        if (dialog.WindowInfo().rect.width() <= 0 || dialog.WindowInfo().rect.height() <= 0) {
            quiet.Release();
            return fail(
                QStringLiteral("skin render: the window of \"%1\" is empty (no size and no background)")
                    .arg(name));
        }
        picture = skin::RenderSkinWindow(dialog);
        inputs << dialog.Skin().ResolvedFiles();
    }
    // Encoded in memory first, so a picture that cannot be encoded never touches OUT.png.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    QString error;
    const bool force = line.IsSet(QStringLiteral("force"));
    // Both failures meet below with their reason in error: the encoder's is put there by hand, the
    // file's by WriteFileSafely. Success prints nothing.
    if (!writer.write(picture))
        error = QStringLiteral("%1 cannot be written: %2").arg(outPath, writer.errorString());
    else if (platform::WriteFileSafely(outPath, encoded.data(), Replacing(force), inputs, error))
        return 0;
    quiet.Release();
    return fail(QStringLiteral("skin render: ") + WithForceHint(error, force));
}

int Lint(const CommandLine &line, const QStringList &args)
{
    if (args.isEmpty() || args.size() > 2 || line.IsSet(QStringLiteral("screen")))
        return line.UsageError(QStringLiteral("lint takes PACK and at most one NAME"));
    const QString &packPath = args[0];
    QuietOutput quiet;
    if (const QString why = OpenPack(packPath); !why.isEmpty()) {
        quiet.Release();
        return fail(QStringLiteral("skin lint: %1").arg(why));
    }
    const CSkinPackStore &store = CSkinPackStore::Instance();
    // Without NAME every document in the store's skin table is checked.
    const QStringList names =
        args.size() == 2 ? QStringList{args[1]} : store.Names(CSkinPackStore::Table::Skin);
    QString lines;
    for (const QString &name : names) {
        // A missing document, or one that needs the web engine when it cannot start, ends the
        // whole run; rows gathered for earlier documents are then not printed.
        const char16_t *text = store.Find(CSkinPackStore::Table::Skin, name);
        if (!text) {
            quiet.Release();
            return fail(QStringLiteral("skin lint: no skin document \"%1\" in %2").arg(name, packPath));
        }
        if (const QString why = WebEngineProblem(QStringLiteral("skin lint"), name); !why.isEmpty()) {
            quiet.Release();
            return fail(why);
        }
        for (const skin::CSkinLint::Issue &issue : skin::CSkinLint::Check(QStringView(text)))
            lines += QStringLiteral("%1:%2: %3\n").arg(name).arg(issue.offset).arg(issue.reason);
    }
    quiet.Release();
    out(lines);
    // Status 1 means at least one row was printed, so a script can test for faults without reading
    // the rows.
    return lines.isEmpty() ? 0 : 1;
}

} // namespace

int cmdSkin(const QStringList &args)
{
    CommandLine line(QStringLiteral("skin"),
                     {QStringLiteral("skin render PACK NAME OUT.png [--screen WxH] [--force]"),
                      QStringLiteral("skin lint PACK [NAME]")},
                     QStringLiteral("render loads the skin document NAME of PACK into a skinned window "
                                    "(offscreen) and saves it as a PNG with transparency outside its shape; "
                                    "lint checks the documents of PACK (or NAME) and prints one line a "
                                    "fault, NAME:OFFSET: REASON (status 1 when there is one)."));
    line.AddValue(QStringLiteral("screen"), QStringLiteral("WxH"),
                  QStringLiteral("render: the screen size the skin lays out for."));
    line.AddFlag(QStringLiteral("force"), QStringLiteral("render: replace OUT.png when it exists."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    // The options are parsed before the action is known, so an action must refuse one that is not
    // its own, as Lint does with --screen.
    return line.RunAction({{QLatin1String("render"), Render}, {QLatin1String("lint"), Lint}});
}

} // namespace cli
