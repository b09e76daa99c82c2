// What the preview's plot and window benchmarks share: the largest segment,
// the size they draw at, drawing a widget offscreen, and a main that runs
// them under an offscreen Qt application.
#pragma once

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace preview_bench {

// The largest segment, in points.
inline constexpr int largest_segment = 2097152;
inline constexpr int width = 1600, height = 1000;

// Lays `widget` out at the benchmarks' size and draws it, then runs what it
// left queued for the event loop (a plot's queued replot): the whole cost of
// showing it, not only the part done before the event loop has its turn.
inline void draw(QWidget& widget)
{
    widget.resize(width, height);
    const QPixmap shown = widget.grab();
    benchmark::DoNotOptimize(shown.cacheKey());
    QCoreApplication::processEvents();
}

// Runs the registered benchmarks offscreen (unless QT_QPA_PLATFORM names
// another platform), then `done` (files to remove…).
inline int run(int argc, char** argv, void (*done)() = nullptr)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (done) done();
    return 0;
}

}  // namespace preview_bench
