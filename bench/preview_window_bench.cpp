// Opening the output preview window on the largest segment: a 2,097,152-point
// 16-bit WAV file applied to segment 1, read with the driver's reader,
// rendered, reduced and drawn offscreen at 1600×1000 (goal: 100 ms).  The
// memory the preview holds for it is reported beside the samples' own size
// (goal: at most 1.5 times; the heap held once the window is open).
#include "preview_qt_bench.h"
#include "preview_setup.h"
#include "preview_window.h"
#include "settings.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

constexpr int points = preview_bench::largest_segment;

const std::string& wave_file()
{
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "preview_window_bench.wav";
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(p.string().c_str(), SFM_WRITE, &info);
        std::vector<short> samples(points);
        for (int i = 0; i < points; ++i)
            samples[std::size_t(i)] =
                short(std::lround(std::sin(i * 1e-4) * 30000 + (i % 17) * 20));
        sf_write_short(f, samples.data(), points);
        sf_close(f);
        return p.string();
    }();
    return path;
}

void apply_largest_segment()
{
    std::strncpy(current_lumetra_filename, wave_file().c_str(), SETTING_TEXT_LEN - 1);
    current_segment_number = 1;
    current_function_mode = 1;
    current_sclock = 1e8;
}

// Opens the window on the applied setup and draws it; closes it again.
void open_window()
{
    fp::workbench::PreviewWindow window;
    preview_bench::draw(window);
}

void BM_OpenWindowOnLargestSegment(benchmark::State& state)
{
    apply_largest_segment();
    for (auto _ : state) {
        open_window();
        state.PauseTiming();
        fp::workbench::forget_segment_files();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOnLargestSegment)->Unit(benchmark::kMillisecond);

std::size_t heap_in_use()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap an open window holds on the largest segment beyond what the same
// window holds on a sine (its pixel buffers), against the samples' own
// 16-bit size.
std::size_t window_heap()
{
    const std::size_t before = heap_in_use();
    auto* window = new fp::workbench::PreviewWindow;
    preview_bench::draw(*window);
    const std::size_t held = heap_in_use() - before;
    delete window;
    fp::workbench::forget_segment_files();
    return held;
}

void BM_MemoryHeldOnLargestSegment(benchmark::State& state)
{
    double ratio = 0;
    for (auto _ : state) {
        current_function_mode = 0;
        const std::size_t sine = window_heap();
        apply_largest_segment();
        const std::size_t segment = window_heap();
        ratio = (double(segment) - double(sine)) / (double(points) * 2);
    }
    state.counters["held_per_sample_byte"] = ratio;
}
BENCHMARK(BM_MemoryHeldOnLargestSegment)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same window on a sine: what opening costs whatever the signal.
void BM_OpenWindowOnSine(benchmark::State& state)
{
    current_function_mode = 0;
    for (auto _ : state)
        open_window();
}
BENCHMARK(BM_OpenWindowOnSine)->Unit(benchmark::kMillisecond);

// The part of opening that reads the file and builds the signal.
void BM_RenderFromWaveFile(benchmark::State& state)
{
    apply_largest_segment();
    for (auto _ : state) {
        fp::workbench::forget_segment_files();
        const auto signal = preview::render(fp::workbench::applied_preview_setup());
        benchmark::DoNotOptimize(signal.output.get());
    }
}
BENCHMARK(BM_RenderFromWaveFile)->Unit(benchmark::kMillisecond);

void BM_ZoomOnLargestSegment(benchmark::State& state)
{
    apply_largest_segment();
    fp::workbench::PreviewWindow window;
    window.resize(preview_bench::width, preview_bench::height);
    const double span = points / 1e8;
    double at = 0;
    for (auto _ : state) {
        window.show_window(at, at + span / 10);
        preview_bench::draw(window);
        at = std::fmod(at + span / 37, span);
    }
}
BENCHMARK(BM_ZoomOnLargestSegment)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return preview_bench::run(argc, argv, [] { std::filesystem::remove(wave_file()); });
}
