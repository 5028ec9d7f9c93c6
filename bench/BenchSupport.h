#pragma once

// Shared by the widget benchmarks.

#include <QApplication>

#include <benchmark/benchmark.h>

namespace bench
{

// Runs the benchmarks named on the command line inside a widget application,
// offscreen unless the caller picked a platform.
inline int RunWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// As RunWidgetBenchmarks, for benchmarks that open a web view: the browser
// engine wants its GL contexts shared before the application exists.
inline int RunWebEngineBenchmarks(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunWidgetBenchmarks(argc, argv);
}

} // namespace bench
