// The peer of the player's start-up benchmark (bench/dashplay-startup-vs-webview.sh):
// a process that does nothing but show one QWebEngineView with a page written
// into it, as the route map writes its page.
//
//   bench_BareWebView PAGE.html [--size WxH] [--quit-after-load]
//
// The window is titled "bare web view". When the page has loaded, one line
// goes to standard output:
//   loaded REALTIME_NS MS_SINCE_START
// the wall clock (CLOCK_REALTIME, nanoseconds) at loadFinished, for a caller
// that took the time before starting this process, and the milliseconds
// since the kernel started it (10 ms steps). --quit-after-load ends the
// program there; otherwise it runs until it is closed or killed.
//
// It links the web engine and nothing of the player, so that what the player
// adds to a bare web view's start shows in the comparison.
#include <QApplication>
#include <QFile>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace
{

struct Options {
    QString page;
    QSize size{1280, 720};
    bool quitAfterLoad = false;
};

std::optional<QSize> ParseSize(const QString &text)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    bool okWidth = false;
    bool okHeight = false;
    const QSize size(parts[0].toInt(&okWidth), parts[1].toInt(&okHeight));
    if (!okWidth || !okHeight || size.width() < 16 || size.height() < 16 || size.width() > 8192 ||
        size.height() > 8192)
        return std::nullopt;
    return size;
}

std::optional<Options> ParseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--quit-after-load")) {
            options.quitAfterLoad = true;
        } else if (a == QLatin1String("--size") && i + 1 < arguments.size()) {
            const std::optional<QSize> size = ParseSize(arguments[++i]);
            if (!size)
                return std::nullopt;
            options.size = *size;
        } else if (!a.startsWith(u'-') && options.page.isEmpty()) {
            options.page = a;
        } else {
            return std::nullopt;
        }
    }
    if (options.page.isEmpty())
        return std::nullopt;
    return options;
}

long long RealtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds since the kernel started this process: its start time in
// clock ticks since boot (field 22 of /proc/self/stat) against the uptime.
double MsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: count from its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - started) * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the player does: the web engine shares its OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const std::optional<Options> options = ParseOptions(QCoreApplication::arguments().mid(1));
    if (!options) {
        std::fputs("usage: bench_BareWebView PAGE.html [--size WxH] [--quit-after-load]\n", stderr);
        return 2;
    }
    QFile file(options->page);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_BareWebView: cannot read %s\n", qPrintable(options->page));
        return 1;
    }
    const QString html = QString::fromUtf8(file.readAll());

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("bare web view"));
    view.resize(options->size);
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, &application, [&](bool ok) {
        std::printf("loaded %lld %.0f\n", RealtimeNs(), MsSinceProcessStart());
        std::fflush(stdout);
        if (!ok)
            std::fputs("bench_BareWebView: the page did not load\n", stderr);
        if (options->quitAfterLoad)
            QCoreApplication::exit(ok ? 0 : 1);
    });
    // A written page with a web address of its own, as the map's pages get.
    view.setHtml(html, QUrl(QStringLiteral("https://skin-page.dashplay.invalid/")));
    view.show();
    return application.exec();
}
