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

} // namespace bench
