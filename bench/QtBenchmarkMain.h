#pragma once

// The main of a benchmark that needs a QApplication: offscreen unless the
// caller chose a platform, Google Benchmark's arguments first.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

inline int runQtBenchmarks(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
