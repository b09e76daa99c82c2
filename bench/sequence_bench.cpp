// Downloading a 4096-step sequence and a 4096-segment table through the
// driver to the simulated generator, and building their binary blocks beside
// a memcpy of the same bytes.  Goal: building a block at least half as fast
// as copying its bytes.
#include "kx7468k.h"
#include "simgen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

// The driver's block builders (lib/kx7468k/src/functions/sequence.cpp).
namespace kx7468k::detail {
// Declared by hand, so these parameter types must stay in step with the driver's definitions; a
// changed parameter type shows up only as a link error.
std::string sequence_block(ViInt16 steps, const ViInt16* segments, const ViInt32* repeats);
std::string segment_table_block(ViInt16 count, const ViInt32* lengths);
}  // namespace kx7468k::detail

namespace {

constexpr int ENTRIES = 4096;

// Parallel arrays: index i describes one step across segments, repeats and modes, so they must all
// hold ENTRIES elements. Step 0 is segment 1, once, mode 0; step 4095 is segment 4096, 96 times (1
// + 4095 % 1000), mode 1. The lengths belong to the segment table, 256 for each entry.
struct Tables {
    std::vector<ViInt16> segments;
    std::vector<ViInt32> repeats;
    std::vector<ViUInt8> modes;
    std::vector<ViInt32> lengths;
    Tables()
    {
        for (int i = 0; i < ENTRIES; ++i) {
            segments.push_back(static_cast<ViInt16>(1 + i % 4096));
            repeats.push_back(1 + i % 1000);
            modes.push_back(static_cast<ViUInt8>(i % 2));
            lengths.push_back(256);
        }
    }
};

const Tables& tables()
{
    // Built on the first call; the benchmarks call this before their loops, so filling the arrays
    // is not timed.
    static const Tables t;
    return t;
}

void BM_BuildSequenceBlock(benchmark::State& state)
{
    const Tables& t = tables();
    for (auto _ : state) {
        std::string block =
            kx7468k::detail::sequence_block(ENTRIES, t.segments.data(), t.repeats.data());
        benchmark::DoNotOptimize(block.data());
    }
    // Six bytes are counted per step, 24576 per block, the same size as the first memcpy case, so
    // the two bytes-per-second figures compare directly.
    state.SetBytesProcessed(state.iterations() * ENTRIES * 6);
}
BENCHMARK(BM_BuildSequenceBlock);

void BM_BuildSegmentTableBlock(benchmark::State& state)
{
    const Tables& t = tables();
    for (auto _ : state) {
        std::string block = kx7468k::detail::segment_table_block(ENTRIES, t.lengths.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * ENTRIES * 4);
}
BENCHMARK(BM_BuildSegmentTableBlock);

// The same number of bytes copied into a fresh string, as the builders make one.
void BM_MemcpySameBytes(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string source(size, 'x');
    for (auto _ : state) {
        // The allocation and the zero fill are timed along with the copy.
        std::string copy(size, '\0');
        std::memcpy(copy.data(), source.data(), size);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// 24576 bytes to set beside the sequence block, 16384 beside the segment table block.
BENCHMARK(BM_MemcpySameBytes)->Arg(ENTRIES * 6)->Arg(ENTRIES * 4);

// Owns one open driver session on a simulated bus that holds a single generator. The generator has
// to be on the bus before init opens its resource name, and the session is closed before the bus
// is cleared.
class Session {
public:
    Session()
    {
        visa::sim::Bus::instance().clear();
        simgen::Config config;
        config.model = "7468K";
        simgen::add_generator(config);
        kx7468k_init(config.resource.c_str(), VI_TRUE, VI_TRUE, &vi_);
    }
    ~Session()
    {
        kx7468k_close(vi_);
        visa::sim::Bus::instance().clear();
    }
    ViSession vi() const { return vi_; }

private:
    ViSession vi_ = VI_NULL;
};

// form 0 plain, 1 with advance modes, 2 binary
void BM_DownloadSequence(benchmark::State& state)
{
    // Opened outside the loop, so only the download calls are timed, all on the same session.
    Session session;
    const Tables& t = tables();
    for (auto _ : state) {
        ViStatus status = VI_SUCCESS;
        switch (state.range(0)) {
        case 0:
            status =
                kx7468k_define_sequence(session.vi(), ENTRIES, t.segments.data(), t.repeats.data());
            break;
        case 1:
            status = kx7468k_define_sequence_adv(session.vi(), ENTRIES, t.segments.data(),
                                                 t.repeats.data(), t.modes.data());
            break;
        default:
            status = kx7468k_load_sequence_binary(session.vi(), ENTRIES, t.segments.data(),
                                                  t.repeats.data());
        }
        // VISA errors are negative and warnings positive, so a warning does not stop the run.
        if (status < VI_SUCCESS) state.SkipWithError("download failed");
    }
}
BENCHMARK(BM_DownloadSequence)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DownloadSegmentTable(benchmark::State& state)
{
    Session session;
    const Tables& t = tables();
    for (auto _ : state)
        if (kx7468k_load_segment_binary(session.vi(), ENTRIES, t.lengths.data()) < VI_SUCCESS)
            state.SkipWithError("download failed");
}
BENCHMARK(BM_DownloadSegmentTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
