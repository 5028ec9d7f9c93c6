#include "app/CommandLine.h"
#include "app/kinds/DomainControlKinds.h"
#include "app/ui/CVANTO900App.h"
#include "platform/ToolkitLog.h"
#include "platform/graphics/Compositing.h"
#include "platform/graphics/WebEngineProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{

QStringList RawArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int Print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    return 0;
}

// --help, --version and wrong arguments: answered without a window.
int AnswerWithoutWindow(const app::CommandLine &line)
{
    if (!line.error.isEmpty()) {
        Print(stderr, QStringLiteral("dashplay: %1\n%2").arg(line.error, app::UsageText(u"dashplay"_qs)));
        return 2;
    }
    if (line.help)
        return Print(stdout, app::UsageText(u"dashplay"_qs));
    return Print(stdout, QStringLiteral("dashplay %1\n").arg(QStringLiteral(DASHPLAY_VERSION)));
}

// A path that names neither a folder nor a regular file (a recording) ends
// the program before any window shows.
bool CheckPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir() || info.isFile())
        return true;
    Print(stderr, QStringLiteral("dashplay: not a folder or a file: %1\n").arg(path));
    return false;
}

// A folder starts listed; a file starts with its folder listed and itself
// playing.
void StartWith(const QString &path, app::MainWindowOptions &options)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir()) {
        options.startFolder = QDir::cleanPath(info.absoluteFilePath());
        return;
    }
    options.startFile = QDir::cleanPath(info.absoluteFilePath());
    options.startFolder = QDir::cleanPath(info.absolutePath());
}

// Qt answers a window system it cannot reach with an abort and a list of
// its platform plugins. While the application object is made, its
// platform messages are held back and a fatal one becomes one line and
// status 1.
void OnStartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            Print(stderr,
                  QStringLiteral("dashplay: no display to show the window on (DISPLAY is not set)\n"));
        else
            Print(stderr,
                  QStringLiteral("dashplay: cannot open the display %1\n")
                      .arg(QString::fromLocal8Bit(display.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : display)));
        std::_Exit(1);
    }
    if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
        return;
    Print(stderr, qFormatLogMessage(type, context, message) + u'\n');
}

class PlatformStartMessages
{
public:
    PlatformStartMessages() : m_previous(qInstallMessageHandler(OnStartupMessage)) {}
    ~PlatformStartMessages() { qInstallMessageHandler(m_previous); }
    PlatformStartMessages(const PlatformStartMessages &) = delete;
    PlatformStartMessages &operator=(const PlatformStartMessages &) = delete;

private:
    QtMessageHandler m_previous;
};

} // namespace

int main(int argc, char **argv)
{
    const QStringList raw = RawArguments(argc, argv);
    if (app::AnsweredWithoutWindow(raw))
        return AnswerWithoutWindow(app::ParseCommandLine(raw));
    if (const app::CommandLine early = app::ParseCommandLine(raw);
        early.error.isEmpty() && !CheckPath(early.path))
        return 2;

    // Before the application: whether its windows load OpenGL at all. When
    // they do, the map's web engine shares its OpenGL contexts with the
    // widgets.
    if (!platform::ChooseGlIntegration())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::LimitWebEngineRenderers();
    std::optional<PlatformStartMessages> quietStart(std::in_place);
    app::CVANTO900App application(argc, argv);
    quietStart.reset();
    platform::RouteToolkitChatterToLog();
    // Before the first window: the map's web view decides how it is drawn.
    platform::ChooseWebViewCompositing();
    const app::CommandLine line = app::ParseCommandLine(QCoreApplication::arguments().mid(1));
    if (!line.error.isEmpty() || line.help || line.version)
        return AnswerWithoutWindow(line);

    app::RegisterDomainKinds();
    app::MainWindowOptions options;
    if (!CheckPath(line.path))
        return 2;
    StartWith(line.path, options);
    return application.Run(options);
}
