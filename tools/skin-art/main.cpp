// skin-art: renders the pictures of the default skin from their SVG sources.
//
//   skin-art MANIFEST ART_FOLDER OUT_FOLDER
//
// Reads the manifest (see ArtManifest.h), renders every picture and every
// state of every button into OUT_FOLDER as PNG, and prints nothing unless
// something fails (then one line on stderr and exit status 1).

#include "ArtManifest.h"
#include "ArtPainter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>

#include <cstdio>

namespace
{

// The tool prints only its own errors: Qt's notes about the environment of
// a build machine (no runtime folder, no display) are not for the reader.
void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

int Fail(const QString &why)
{
    std::fprintf(stderr, "skin-art: %s\n", qPrintable(why));
    return 1;
}

// Writes `image` as OUT/NAME.png; `written` catches two jobs of one name.
bool Save(const QImage &image, const QDir &out, const QString &name, QSet<QString> &written, QString &why)
{
    const QString file = name + QStringLiteral(".png");
    if (written.contains(file.toLower())) {
        why = QStringLiteral("%1 is made twice").arg(file);
        return false;
    }
    written.insert(file.toLower());
    if (!image.save(out.filePath(file), "PNG")) {
        why = QStringLiteral("cannot write %1").arg(out.filePath(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts need a GUI application; a build machine has no display.
    qInstallMessageHandler(Quiet);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: skin-art MANIFEST ART_FOLDER OUT_FOLDER"));

    QFile manifestFile(args[0]);
    if (!manifestFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(args[0], manifestFile.errorString()));
    skinart::ArtManifest manifest;
    if (!manifest.Parse(QString::fromUtf8(manifestFile.readAll())))
        return Fail(QStringLiteral("%1:%2").arg(args[0], manifest.ErrorString()));

    const QDir out(args[2]);
    if (!QDir().mkpath(out.path()))
        return Fail(QStringLiteral("cannot make %1").arg(out.path()));

    skinart::ArtPainter painter{QDir(args[1])};
    QSet<QString> written;
    QString why;
    for (const skinart::PictureJob &job : manifest.Pictures()) {
        QImage image;
        if (!painter.RenderSvg(job.source, job.size, job.ink, image))
            return Fail(QStringLiteral("%1:%2: %3").arg(args[0]).arg(job.line).arg(painter.ErrorString()));
        if (job.key.isValid())
            image = skinart::ArtPainter::Shaped(image, job.key);
        if (!Save(image, out, job.output, written, why))
            return Fail(why);
    }
    for (const skinart::ButtonJob &job : manifest.Buttons()) {
        const skinart::ButtonStyle &style = manifest.Styles()[job.style];
        for (int state = 0; state < int(skinart::kStateNames.size()); ++state) {
            QImage image;
            if (!painter.RenderButton(style, job, state, image))
                return Fail(
                    QStringLiteral("%1:%2: %3").arg(args[0]).arg(job.line).arg(painter.ErrorString()));
            const QString name = job.output + u'_' + QLatin1String(skinart::kStateNames[state]);
            if (!Save(image, out, name, written, why))
                return Fail(why);
        }
    }
    return 0;
}
