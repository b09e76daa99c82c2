// What waiting for the operator costs.  A dialog waits in a loop around
// ProcessSystemEvents until its exit button is pressed; with the panels
// open and nobody at the keyboard that loop must leave the core idle.
// Beside it, Qt's own event loop idling for the same time as the floor.
//
// Counters: cpu_percent = CPU time (user + system) per wall-clock second,
// in percent of one core; click_to_callback_ms = from the click on the
// exit button to its callback running inside the wait loop.  The ratio of
// the two CPU figures is printed at the end (goal: at most 1.5x).
#include "model.h"
#include "qtview.h"
#include "userint.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kIdle{1000};
constexpr int kDonePanel = 7, kDoneButton = 2;

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto secs = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

bool done = false;
clock_type::time_point clickedAt, handledAt;

int done_pressed(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT) {
        done = true;
        handledAt = clock_type::now();
    }
    return 0;
}

const userint::CallbackRegistration registration{{"idle_bench_done", done_pressed}};

const char* const kResource = R"({
  "format": "kx7468 panel resources", "version": 1,
  "panels": [
    {"id": 7, "name": "IDLE", "title": "Waiting", "controls": [
      {"id": 3, "name": "IDLE_VALUE", "kind": "numeric", "type": "double", "label": "Value", "unit": "V", "precision": 3, "default": 1.0},
      {"id": 2, "name": "IDLE_DONE", "kind": "button", "label": "Exit", "group": "Buttons", "callback": "idle_bench_done"}
    ]}
  ]
})";

userint::qt::QtView* view = nullptr;
int donePanel = 0;
double dialogPercent = -1, floorPercent = -1;  // for the ratio printed at the end

// A dialog's wait: `while (!closed) ProcessSystemEvents();`, ended after
// kIdle by a click on the exit button.
void BM_DialogWaitLoop(benchmark::State& state)
{
    auto* button = qobject_cast<QPushButton*>(view->control_widget(donePanel, kDoneButton));
    if (!button) {
        state.SkipWithError("the waiting panel has no exit button");
        return;
    }
    double cpu = 0, wall = 0, latency = 0;
    for (auto _ : state) {
        done = false;
        QTimer::singleShot(kIdle, button, [button] {
            clickedAt = clock_type::now();
            button->click();
        });
        const double cpu0 = cpu_seconds();
        const auto t0 = clock_type::now();
        while (!done)
            ProcessSystemEvents();
        const double w = seconds_since(t0);
        cpu += cpu_seconds() - cpu0;
        wall += w;
        latency += std::chrono::duration<double, std::milli>(handledAt - clickedAt).count();
        state.SetIterationTime(w);
    }
    dialogPercent = 100.0 * cpu / wall;
    state.counters["cpu_percent"] = dialogPercent;
    state.counters["click_to_callback_ms"] = latency / static_cast<double>(state.iterations());
}

// The floor: Qt's event loop with the same windows open, idle as long.
void BM_QtEventLoopIdle(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(kIdle, &loop, &QEventLoop::quit);
        const double cpu0 = cpu_seconds();
        const auto t0 = clock_type::now();
        loop.exec();
        const double w = seconds_since(t0);
        cpu += cpu_seconds() - cpu0;
        wall += w;
        state.SetIterationTime(w);
    }
    floorPercent = 100.0 * cpu / wall;
    state.counters["cpu_percent"] = floorPercent;
}

BENCHMARK(BM_DialogWaitLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtEventLoopIdle)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    userint::qt::QtView qtView;
    view = &qtView;
    userint::Toolkit::instance().set_view(&qtView);

    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("idle_wait_bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string resource = (dir / "idle.uir").string();
    std::ofstream(resource) << kResource;

    // The program's main panel behind the dialog, as when the operator
    // leaves a dialog open.
    if (const int mainPanel = LoadPanel(0, "kx7468fp.uir", 19); mainPanel > 0) {
        SetPanelAttribute(mainPanel, ATTR_DIMMED, 1);
        DisplayPanel(mainPanel);
    } else {
        std::fprintf(stderr, "main panel not shown: %s\n", userint::last_error().c_str());
    }
    donePanel = LoadPanel(0, resource.c_str(), kDonePanel);
    int status = 1;
    if (donePanel <= 0) {
        std::fprintf(stderr, "cannot load the waiting panel: %s\n", userint::last_error().c_str());
    } else {
        DisplayPanel(donePanel);
        // First layout and paint of the windows done before measuring: the
        // question is what an open dialog costs once nothing happens.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        benchmark::RunSpecifiedBenchmarks();
        if (dialogPercent >= 0 && floorPercent > 0)
            std::printf("\nratio: the dialog's wait loop %.2fx Qt's own idle loop "
                        "(goal: at most 1.5x)\n",
                        dialogPercent / floorPercent);
        status = 0;
    }
    benchmark::Shutdown();
    userint::Toolkit::instance().reset();
    userint::Toolkit::instance().set_view(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
