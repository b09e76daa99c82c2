// What the sweep's waits cost.  The apply makes eleven calls with 42 s of
// pauses between them, and the opener may wait up to 25 s for a generator
// that is slow to answer; meanwhile the wait notice counts down and the
// windows stay painted.  Goal: at most 0.3 % of one core while waiting.
//
// Real Qt view (offscreen), real driver, simulated generator.  The pauses
// are scaled down by kScale (the view's clock runs as fast, so the notice
// counts down as it would); the opener's wait is a generator that answers
// the register read after kSlowReplyMs.  Optionally writes a screenshot of
// the notice in the middle of the pauses: --screenshot=<file.png>.
// --real-time runs the pauses unscaled (42 s an apply): the scaled clock
// makes the notice change ten times as often as in a real wait, so only the
// unscaled apply is held against the goal.
//
// Counters: cpu_percent = CPU time (user + system) per wall-clock second,
// in percent of one core; wall_s = the wait's length.  The opener's new
// panel and notice are first painted with the first event the program
// handles, which is inside its read: that paint is made before the wait is
// timed and shown on its own, first_paint_ms a opening, and with the wait in
// cpu_percent_with_first_paint.
#include "connection.h"
#include "observer.h"
#include "qtview.h"
#include "sweep_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;
double kScale = 0.1;  // 42 s of pauses in 4.2 s; --real-time: 1
constexpr int kSlowReplyMs = 3000;
constexpr const char* kGoal = "goal cpu_percent <= 0.3";

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto secs = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
    };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// The Qt view with its pauses and its clock running kScale times as long.
class ScaledView final : public userint::qt::QtView {
public:
    void delay(std::chrono::duration<double> d) override
    {
        QtView::delay(d * kScale);
        skipped_ += d.count() * (1.0 - kScale);
    }
    double seconds() const override { return QtView::seconds() + skipped_; }

private:
    double skipped_ = 0.0;
};

ScaledView* view = nullptr;
std::string screenshotPath;
std::shared_ptr<simgen::Generator> generator;

// Takes the screenshot once, when the notice is half way through.
class MidWaitShot : public kx7468k::Observer {
public:
    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>&) override
    {
        if (name == "kx7468k_set_sweep_step" && !screenshotPath.empty() && sweep_wait_panel > 0) {
            // Let the notice count into the sweep time's pause first.
            QEventLoop settle;
            QTimer::singleShot(200, &settle, &QEventLoop::quit);
            settle.exec(QEventLoop::ExcludeUserInputEvents);
            if (!view->save_screenshot(sweep_wait_panel, screenshotPath))
                std::fprintf(stderr, "screenshot not written to %s\n", screenshotPath.c_str());
            screenshotPath.clear();
        }
        return std::nullopt;
    }
    void after(const kx7468k::CallRecord&) override {}
};

void BM_SweepApplyPauses(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = cpu_seconds();
        const auto t0 = clock_type::now();
        apply_sweep(sweep_panel, SWEEP_APPLY, EVENT_COMMIT, nullptr, 0, 0);
        const double w = std::chrono::duration<double>(clock_type::now() - t0).count();
        cpu += cpu_seconds() - cpu0;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
    state.SetLabel(kGoal);
}

// The opener's wait for a generator slow to answer the register read: the
// CPU used inside that read, under the VISA wait hook.
class ReadWatch : public kx7468k::Observer {
public:
    double cpu = 0, wall = 0, firstPaint = 0;
    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>&) override
    {
        if (name == "kx7468k_read_SRE") {
            // The opening's first paint (its panel dimmed, the notice shown)
            // comes with the first event the program handles, which is
            // inside this read; it is paid once per opening however long the
            // generator takes, so it is painted and counted on its own.
            const double paint0 = cpu_seconds();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            firstPaint += cpu_seconds() - paint0;
            generator->set_reply_delay(kSlowReplyMs);
            cpu0_ = cpu_seconds();
            t0_ = clock_type::now();
        }
        return std::nullopt;
    }
    void after(const kx7468k::CallRecord& record) override
    {
        if (record.name != "kx7468k_read_SRE") return;
        cpu += cpu_seconds() - cpu0_;
        wall += std::chrono::duration<double>(clock_type::now() - t0_).count();
        generator->set_reply_delay(0);
        close_when_usable();
    }

private:
    // The operator closes the panel as soon as it is usable: input made while
    // the program still waits (the notice is up) is dropped, so the press
    // waits for the panel's own wait loop.
    static void close_when_usable()
    {
        QTimer::singleShot(10, [] {
            if (userint::Toolkit::instance().input_held())
                close_when_usable();
            else
                userint::Toolkit::instance().post_event(sweep_panel, SWEEP_EXIT, EVENT_COMMIT);
        });
    }
    double cpu0_ = 0;
    clock_type::time_point t0_;
};

void BM_SweepOpenerWait(benchmark::State& state)
{
    ReadWatch watch;
    kx7468k::add_observer(&watch);
    const int keep = sweep_panel;
    for (auto _ : state) {
        current_function_mode = 0;  // not yet sweeping: the opener waits
        const double before = watch.wall;
        sweep_mod_panel();
        state.SetIterationTime(watch.wall - before);
    }
    kx7468k::remove_observer(&watch);
    sweep_panel = keep;
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_percent"] = 100.0 * watch.cpu / watch.wall;
    state.counters["wall_s"] = watch.wall / n;
    state.counters["first_paint_ms"] = 1e3 * watch.firstPaint / n;
    state.counters["cpu_percent_with_first_paint"] =
        100.0 * (watch.cpu + watch.firstPaint) / watch.wall;
    state.SetLabel(kGoal);
}

BENCHMARK(BM_SweepApplyPauses)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepOpenerWait)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--real-time") == 0) {
            kScale = 1.0;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0) {
            screenshotPath = argv[i] + 13;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScaledView qtView;
    view = &qtView;
    userint::Toolkit::instance().set_view(&qtView);
    visa::set_wait_hook(
        [](void*, std::chrono::milliseconds most) { userint::keep_painted_for(most); },
        [](void*) { userint::wake_waiting(); }, nullptr);

    generator = bench::open_sweep_fixture();
    if (!generator) return 1;
    DisplayPanel(main_panel);
    SetPanelAttribute(main_panel, ATTR_DIMMED, 1);
    DisplayPanel(sweep_panel);
    MidWaitShot shot;
    kx7468k::add_observer(&shot);
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kx7468k::remove_observer(&shot);
    visa::set_wait_hook(nullptr, nullptr);
    bench::close_sweep_fixture();
    return 0;
}
