// The whole player in one process, for bench/app-vs-webview.sh:
//
//   bench_AppBench --startup             the main window with the shipped skin,
//                                        shown, its map page loaded
//   bench_AppBench --bare                a bare QWebEngineView page, shown, loaded
//       Both print the milliseconds from the process's start to that point.
//
//   bench_AppBench --play FOLDER SECONDS [--map]
//       Lists FOLDER and plays its first recording at 1x for SECONDS (the map
//       view shown with --map), then prints
//         CPU_S WALL_S PEAK_RSS_KIB TREE_PEAK_RSS_KIB OWN_CPU_S TREE_PSS_KIB
//       CPU seconds of the player and its child processes (the web engine's)
//       over the playing time, the time itself, the player process's peak
//       resident memory, that summed with its children's peaks (shared pages
//       counted in each), the CPU seconds of the player process alone, and
//       the proportional resident memory of the whole tree at the end.
//
// The window runs without its password check, on settings in a temporary
// folder; the map is told the computer is online (no network service here).
#include "app/kinds/DomainControlKinds.h"
#include "app/ui/CVANTO900Dlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "platform/network/InternetConnection.h"
#include "playback/player/CQorPlayer.h"
#include "skin/model/ControlKind.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace
{

// Milliseconds since this process started (the kernel's start time, in
// clock ticks since boot, against the time since boot).
double MsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces: field 22 is the
    // start time, the 20th after the closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double started = fields.value(19).toDouble() / ticks;
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - started) * 1000.0;
}

struct ProcessFigures {
    double cpuSeconds = 0; // user + system
    long peakKib = 0;      // VmHWM: peak resident, shared pages counted whole
    long pssKib = 0;       // proportional share of resident memory, now
};

ProcessFigures FiguresOf(const QString &pid)
{
    ProcessFigures f;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const double ticks = double(sysconf(_SC_CLK_TCK));
        f.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &row : status.readAll().split('\n'))
            if (row.startsWith("VmHWM:"))
                f.peakKib = row.mid(6).trimmed().split(' ').value(0).toLong();
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray &row : rollup.readAll().split('\n'))
            if (row.startsWith("Pss:"))
                f.pssKib = row.mid(4).trimmed().split(' ').value(0).toLong();
    return f;
}

// This process and every process below it.
std::map<QString, ProcessFigures> ProcessTree()
{
    std::map<QString, QString> parentOf;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        parentOf[pid] = QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1));
    }
    const QString self = QString::number(getpid());
    std::map<QString, ProcessFigures> tree;
    for (const auto &[pid, parent] : parentOf) {
        for (QString p = pid; !p.isEmpty() && p != u"0";) {
            if (p == self) {
                tree[pid] = FiguresOf(pid);
                break;
            }
            const auto up = parentOf.find(p);
            p = up == parentOf.end() ? QString() : up->second;
        }
    }
    return tree;
}

// Runs the event loop for `ms`, sleeping while there is nothing to do.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

app::MainWindowOptions PlayerOptions()
{
    // The built player's files, in the folder of the programs.
    app::MainWindowOptions options;
    options.descriptionPath = QStringLiteral(DASHPLAY_BIN_DIR "/dashplay.xml");
    options.skinPackPath = QStringLiteral(DASHPLAY_BIN_DIR "/default.qor");
    options.checkPassword = false;
    return options;
}

drivingdata::CMapCtrl *MapOf(const app::CVANTO900Dlg &window)
{
    return window.GetControlAs<drivingdata::CMapCtrl>(skin::kKindMap, QStringLiteral("trace_map"));
}

int Startup()
{
    const double t0 = MsSinceProcessStart();
    app::CVANTO900Dlg window(PlayerOptions());
    if (!window.EnsureInitialised())
        return 1;
    const double t1 = MsSinceProcessStart();
    window.show();
    const double t2 = MsSinceProcessStart();
    if (qEnvironmentVariableIsSet("APPBENCH_TRACE"))
        std::fprintf(stderr, "app %.0f init %.0f show %.0f\n", t0, t1, t2);
    drivingdata::CMapCtrl *map = MapOf(window);
    while (map && !map->IsPageLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    std::printf("%.0f\n", MsSinceProcessStart());
    std::fflush(stdout);
    _exit(0); // the figure is taken; tearing down is not part of it
}

int Bare()
{
    QWebEngineView view;
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    view.resize(408, 262);
    view.setHtml(QStringLiteral("<!DOCTYPE html><html><body><p>map</p></body></html>"));
    view.show();
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    std::printf("%.0f\n", MsSinceProcessStart());
    std::fflush(stdout);
    _exit(0);
}

int Play(const QString &folder, double seconds, bool mapShown)
{
    app::CVANTO900Dlg window(PlayerOptions());
    if (!window.EnsureInitialised())
        return 1;
    window.show();
    if (!window.ListFolderAndPlay(folder) || !window.Player())
        return 1;
    if (mapShown)
        window.OnListMap();
    Spin(1000); // past the first pictures and the map page
    const auto before = ProcessTree();
    QElapsedTimer wall;
    wall.start();
    Spin(int(seconds * 1000));
    const double elapsed = wall.elapsed() / 1000.0;
    const auto after = ProcessTree();
    double cpu = 0;
    long treePeak = 0;
    long treePss = 0;
    for (const auto &[pid, figures] : after) {
        const auto was = before.find(pid);
        cpu += figures.cpuSeconds - (was == before.end() ? 0.0 : was->second.cpuSeconds);
        treePeak += figures.peakKib;
        treePss += figures.pssKib;
    }
    const QString self = QString::number(getpid());
    const long ownPeak = FiguresOf(self).peakKib;
    const double ownCpu = after.at(self).cpuSeconds - before.at(self).cpuSeconds;
    std::printf("%.3f %.3f %ld %ld %.3f %ld\n", cpu, elapsed, ownPeak, treePeak, ownCpu, treePss);
    std::fflush(stdout);
    _exit(window.Player()->GetState() == playback::CQorPlayer::kStatePlaying ? 0 : 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    app::RegisterDomainKinds();
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    platform::InternetConnection::SetOverride(true);
    if (args.value(0) == u"--startup")
        return Startup();
    if (args.value(0) == u"--bare")
        return Bare();
    if (args.value(0) == u"--play" && args.size() >= 3)
        return Play(args[1], args[2].toDouble(), args.value(3) == u"--map");
    std::fputs("usage: bench_AppBench --startup | --bare | --play FOLDER SECONDS [--map]\n", stderr);
    return 2;
}
