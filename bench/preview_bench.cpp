// The output preview's reduction to pixel columns: the largest segment
// (2,097,152 points) to 2000 columns beside one plain min/max pass over the
// same samples, measured in the same run (goal: at least half its speed);
// a 4096-step sequence; a redraw after zoom at 1600 columns.
#include "preview.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr std::size_t largest_segment = 2097152;

const std::vector<std::uint16_t>& codes()
{
    static const std::vector<std::uint16_t> c = [] {
        std::vector<std::uint16_t> v(largest_segment);
        std::mt19937 random(7468);
        for (auto& x : v)
            x = static_cast<std::uint16_t>(random() % 16384);
        return v;
    }();
    return c;
}

const preview::Signal& segment_signal()
{
    static const preview::Signal signal = [] {
        preview::Setup s;
        s.function_mode = 1;
        s.sample_clock = 1e8;
        s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, codes()};
        return preview::render(s);
    }();
    return signal;
}

double period() { return double(largest_segment) / 1e8; }

// The floor: one min/max pass over every sample.
std::pair<std::uint16_t, std::uint16_t> plain_pass(const std::vector<std::uint16_t>& c)
{
    std::uint16_t lo = 0xFFFF, hi = 0;
    for (std::uint16_t x : c) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

void BM_PlainMinMaxPass(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_pass(codes()));
    state.SetItemsProcessed(state.iterations() * std::int64_t(largest_segment));
}
BENCHMARK(BM_PlainMinMaxPass);

void BM_ReduceSegmentTo2000Columns(benchmark::State& state)
{
    const auto& signal = segment_signal();
    for (auto _ : state) {
        auto c = preview::reduce(*signal.output, 0, period(), 2000);
        benchmark::DoNotOptimize(c.min.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(largest_segment));
}
BENCHMARK(BM_ReduceSegmentTo2000Columns);

double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both in one run, alternating, in the thread's CPU time, the best of each:
// other processes on a shared machine slow one or the other at random.
void BM_ReductionAgainstPlainPass(benchmark::State& state)
{
    const auto& signal = segment_signal();
    double plain = 1e300, reduced = 1e300;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        benchmark::DoNotOptimize(plain_pass(codes()));
        const double t1 = thread_seconds();
        auto c = preview::reduce(*signal.output, 0, period(), 2000);
        benchmark::DoNotOptimize(c.min.data());
        const double t2 = thread_seconds();
        plain = std::min(plain, t1 - t0);
        reduced = std::min(reduced, t2 - t1);
    }
    const double ratio = plain / reduced;
    state.counters["speed_vs_plain"] = ratio;
    std::printf("reduction speed / plain min/max pass: %.2f (goal >= 0.5)\n", ratio);
    if (ratio < 0.5) state.SkipWithError("reduction slower than half a plain pass");
}
BENCHMARK(BM_ReductionAgainstPlainPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A redraw after zoom: a tenth of the segment at 1600 columns.
void BM_ZoomRedraw1600Columns(benchmark::State& state)
{
    const auto& signal = segment_signal();
    double at = 0;
    for (auto _ : state) {
        auto c = preview::reduce(*signal.output, at, at + period() / 10, 1600);
        benchmark::DoNotOptimize(c.min.data());
        at += period() / 37;
    }
}
BENCHMARK(BM_ZoomRedraw1600Columns)->Unit(benchmark::kMillisecond);

// 4096 steps of 512-point segments, each looped, to 2000 columns.
void BM_Reduce4096StepSequence(benchmark::State& state)
{
    preview::Setup s;
    s.function_mode = 3;
    for (int seg = 1; seg <= 16; ++seg)
        s.segments[seg] = {preview::SegmentSource::Kind::codes, "", 0,
                           std::vector<std::uint16_t>(codes().begin() + seg * 512,
                                                      codes().begin() + seg * 512 + 512)};
    for (int i = 0; i < 4096; ++i)
        s.steps.push_back({1 + i % 16, 1 + i % 7});
    const auto signal = preview::render(s);
    const double total = signal.output ? 4096 * 4 * 512 / s.sample_clock : 0;
    for (auto _ : state) {
        auto c = preview::reduce(*signal.output, 0, total, 2000);
        benchmark::DoNotOptimize(c.min.data());
    }
}
BENCHMARK(BM_Reduce4096StepSequence)->Unit(benchmark::kMillisecond);

// Building the signal of the largest segment (what opening the window costs
// besides the file read).
void BM_RenderLargestSegment(benchmark::State& state)
{
    preview::Setup s;
    s.function_mode = 1;
    s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, codes()};
    for (auto _ : state) {
        auto signal = preview::render(s);
        benchmark::DoNotOptimize(signal.output.get());
    }
}
BENCHMARK(BM_RenderLargestSegment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
