// What the trace pane costs a panel's apply.  The sweep's apply (eleven
// driver calls, every setting followed by the error-queue check) runs
// against a simulated 7468K with the pane's model attached to the driver,
// and between those runs (untimed) without it: the floor.  Both take the
// fastest run in thread CPU time, side by side, so the other helpers' load
// on the machine stays out of the ratio.
//
// Counters: floor_ms = apply without the pane, own_ms = with it,
// x_floor = floor_ms / own_ms (goal >= 0.95: nothing measurable), rows =
// rows the pane holds at the end (it is full: the oldest are being dropped),
// calls = driver calls of one apply, added_us_per_call = what the pane adds
// to each (against a real bus each call takes milliseconds).
// The same apply once more over VXI-11 on loopback (the test server with a
// simulated 7468K behind it): there a call's own round trip dwarfs the pane.
// The scripted operator is the view, so the sweep's pauses are not waited out.
#include "kx7468k.h"
#include "script.h"
#include "sweep_fixture.h"
#include "trace.h"
#ifndef FP_NO_VXI11_SERVER
#include "server.h"
#include "vxi11.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void apply() { apply_sweep(sweep_panel, SWEEP_APPLY, EVENT_COMMIT, nullptr, 0, 0); }

void BM_SweepApply(benchmark::State& state)
{
    for (auto _ : state)
        apply();
}

// The apply with `observer` added (between the timed runs, untimed: the
// floor without it).
template <class Observer>
double against_floor(benchmark::State& state, Observer& observer, const char* goal)
{
    double best = 1e9, best_floor = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        const double floor_start = thread_seconds();
        apply();
        best_floor = std::min(best_floor, thread_seconds() - floor_start);
        kx7468k::add_observer(&observer);
        state.ResumeTiming();
        const double start = thread_seconds();
        apply();
        best = std::min(best, thread_seconds() - start);
        state.PauseTiming();
        kx7468k::remove_observer(&observer);
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = best_floor * 1e3;
    state.counters["own_ms"] = best * 1e3;
    state.counters["x_floor"] = best_floor / best;
    state.SetLabel(goal);
    return best - best_floor;
}

// The apply with a small pane, so that it is full within the warm-up and
// every measured call also drops a row.
void with_pane(benchmark::State& state, const char* goal)
{
    fp::workbench::TraceModel pane(500);
    const double added = against_floor(state, pane, goal);
    state.counters["rows"] = static_cast<double>(pane.size());
    const auto rows = pane.rows();
    const double calls = rows.empty() ? 0.0
                                      : static_cast<double>(rows.back().number) /
                                            static_cast<double>(state.iterations());
    state.counters["calls"] = calls;
    state.counters["added_us_per_call"] = calls > 0 ? added * 1e6 / calls : 0.0;
}

void BM_SweepApplyWithTracePane(benchmark::State& state)
{
    with_pane(state, "goal x_floor >= 0.95 (the same apply without the pane)");
}

#ifndef FP_NO_VXI11_SERVER
// The same with a transport under the calls: the sweep's apply to a
// simulated 7468K behind the VXI-11 test server on loopback, the nearest a
// bench comes to a real generator, whose calls take far longer still.
void BM_SweepApplyOverVxi11WithTracePane(benchmark::State& state)
{
    vxi11_test::Server server;
    server.add("inst0", std::make_shared<simgen::Generator>(simgen::Config{}));
    const unsigned short port = server.start();
    const char* resource = "VXI0::9::INSTR";
    visa::vxi11::set_gateways({{resource, "127.0.0.1", "inst0", port}});
    ViSession session = VI_NULL;
    if (kx7468k_init(resource, VI_TRUE, VI_TRUE, &session) < VI_SUCCESS) {
        state.SkipWithError("cannot connect through the VXI-11 test server");
    } else {
        const ViSession simulated = instrument_session;
        instrument_session = session;
        with_pane(state, "over VXI-11 on loopback: goal x_floor >= 0.95 (the same apply "
                         "without the pane)");
        instrument_session = simulated;
        kx7468k_close(session);
    }
    visa::vxi11::set_gateways({});
    server.stop();
}
#endif

// Where the pane's cost goes: an observer that keeps nothing, with and
// without the details (messages, failure text) the driver gathers for it.
template <bool Details>
class BareObserver final : public kx7468k::Observer {
public:
    void after(const kx7468k::CallRecord& record) override
    {
        benchmark::DoNotOptimize(record.status);
    }
    bool wants_details() const override { return Details; }
};

void BM_SweepApplyWithBareObserver(benchmark::State& state)
{
    BareObserver<false> observer;
    against_floor(state, observer, "an observer that keeps nothing");
}

void BM_SweepApplyWithBareObserverAskingDetails(benchmark::State& state)
{
    BareObserver<true> observer;
    against_floor(state, observer, "the same, asking for the details");
}

BENCHMARK(BM_SweepApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepApplyWithTracePane)->Iterations(200)->Unit(benchmark::kMillisecond);
#ifndef FP_NO_VXI11_SERVER
BENCHMARK(BM_SweepApplyOverVxi11WithTracePane)->Iterations(200)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_SweepApplyWithBareObserver)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepApplyWithBareObserverAskingDetails)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    userint::script::Operator view;
    view.set_auto_dismiss(true);
    userint::Toolkit::instance().set_view(&view);

    const auto generator = bench::open_sweep_fixture();
    if (!generator) return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!view.popups().empty())
        std::fprintf(stderr, "unexpected popup: %s\n", view.popups().front().text.c_str());
    bench::close_sweep_fixture();
    return view.popups().empty() ? 0 : 1;
}
