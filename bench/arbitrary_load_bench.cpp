// Loading waveform files into a simulated segment, against floors measured
// in the same run: fast_float over the same text from a reused buffer,
// libsndfile reading the same WAV alone (in reads of the size the driver's
// own are, near its fastest), and a memcpy of the block.  The
// loads are 2097152 points, the largest segment of the family (the 7400's
// whole waveform memory).
//
// Each load and the block build also run their floor between their own
// iterations (untimed) and report x_floor = floor time / own time, the
// fastest of each in thread CPU time, the figure the goals name:
//   ASCII load >= 0.8, WAV load >= 0.8, block build >= 0.5 (of a memcpy).
// The Part benchmarks split a load: read and parse (or read) with the
// block build, and the transfer with the generator's store.
// Peak memory: each load runs in a forked child whose heap is first handed
// back to the system (malloc_trim), so memory freed by earlier benchmarks
// does not hide the load's own; the peak resident size it adds is reported
// as x_samples, against the samples' own size (2 bytes a point), goal <= 3.
#include "commands.h"
#include "files/dac_codes.h"
#include "files/data_file.h"
#include "files/wave_file.h"
#include "kx7468k.h"
#include "protocol.h"
#include "simgen.h"

#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t POINTS = 2097152;
const std::string DIR = std::filesystem::temp_directory_path() / "kx_arb_bench";
const std::string ASC = DIR + "/load.asc";
const std::string WAV = DIR + "/load.wav";
constexpr std::size_t wav_chunk_samples =
    kx7468k::detail::files::WaveFile::default_chunk_bytes / sizeof(short);

double value_at(std::size_t i) { return std::sin(static_cast<double>(i) * 0.001); }

void write_files()
{
    std::filesystem::create_directories(DIR);
    if (!std::filesystem::exists(ASC)) {
        std::FILE* f = std::fopen(ASC.c_str(), "w");
        for (std::size_t i = 0; i < POINTS; ++i)
            std::fprintf(f, "%.6f\n", value_at(i));
        std::fclose(f);
    }
    if (!std::filesystem::exists(WAV)) {
        SF_INFO info{};
        info.samplerate = 1000000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(WAV.c_str(), SFM_WRITE, &info);
        std::vector<double> v(POINTS);
        for (std::size_t i = 0; i < POINTS; ++i)
            v[i] = value_at(i);
        sf_write_double(f, v.data(), static_cast<sf_count_t>(POINTS));
        sf_close(f);
    }
}

struct Session {
    Session()
    {
        visa::sim::Bus::instance().clear();
        simgen::Config config;
        config.model = "7400";
        generator = simgen::add_generator(config);
        kx7468k_init(config.resource.c_str(), VI_FALSE, VI_TRUE, &vi);
        kx7468k_define_arb_segment(vi, 1, static_cast<ViInt32>(POINTS));
    }
    ~Session() { kx7468k_close(vi); }
    std::shared_ptr<simgen::Generator> generator;
    ViSession vi = VI_NULL;
};

double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ascii_floor(std::vector<char>& buffer)
{
    const int fd = ::open(ASC.c_str(), O_RDONLY);
    std::size_t kept = 0, count = 0;
    double sum = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + kept, buffer.size() - kept);
        const std::size_t end = kept + static_cast<std::size_t>(n > 0 ? n : 0);
        const char* p = buffer.data();
        const char* last = buffer.data() + end;
        const char* token_start = p;
        while (p < last) {
            while (p < last && (*p == '\n' || *p == ' '))
                ++p;
            token_start = p;
            while (p < last && *p != '\n')
                ++p;
            if (p == last && n > 0) break;
            double v = 0;
            fast_float::from_chars(token_start, p, v);
            sum += v;
            ++count;
        }
        kept = static_cast<std::size_t>(last - token_start);
        std::memmove(buffer.data(), token_start, kept);
        if (n <= 0) break;
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(count);
}

void wav_floor(std::vector<short>& chunk)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(WAV.c_str(), SFM_READ, &info);
    long sum = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_short(f, chunk.data(), static_cast<sf_count_t>(chunk.size()))) > 0)
        sum += chunk[0];
    sf_close(f);
    benchmark::DoNotOptimize(sum);
}

struct MemcpyFloor {
    std::vector<char> from = std::vector<char>(POINTS * 2, 1),
                      to = std::vector<char>(POINTS * 2 + 16);
    void operator()()
    {
        std::memcpy(to.data() + 12, from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
};

// Times each iteration of `run` and, between them (untimed), its floor: the
// fastest of each, taken side by side, keep the other helpers' load on the
// machine out of the ratio.
template <class Floor, class Run>
void against_floor(benchmark::State& state, Floor&& floor, Run&& run, const char* goal)
{
    double best = 1e9, best_floor = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        const double floor_start = thread_seconds();
        floor();
        best_floor = std::min(best_floor, thread_seconds() - floor_start);
        state.ResumeTiming();
        const double start = thread_seconds();
        run();
        best = std::min(best, thread_seconds() - start);
    }
    state.counters["floor_ms"] = best_floor * 1e3;
    state.counters["own_ms"] = best * 1e3;
    state.counters["x_floor"] = best_floor / best;
    state.SetLabel(goal);
}

void BM_AsciiFloorFastFloat(benchmark::State& state)
{
    write_files();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state)
        ascii_floor(buffer);
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_WavFloorLibsndfile(benchmark::State& state)
{
    write_files();
    std::vector<short> chunk(wav_chunk_samples);
    for (auto _ : state)
        wav_floor(chunk);
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_BlockFloorMemcpy(benchmark::State& state)
{
    MemcpyFloor copy;
    for (auto _ : state)
        copy();
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * POINTS * 2));
}

// The driver's block build: the message made to size and the codes of a
// 16-bit WAV's samples written into it, as a load does once they are read.
void BM_BlockBuild(benchmark::State& state)
{
    namespace files = kx7468k::detail::files;
    std::vector<std::int16_t> samples(POINTS);
    for (std::size_t i = 0; i < POINTS; ++i)
        samples[i] = static_cast<std::int16_t>(value_at(i) * 32767);
    MemcpyFloor copy;
    against_floor(
        state, copy,
        [&] {
            kx7468k::detail::BlockMessage message(kx7468k::detail::cmd::trace_data, POINTS * 2);
            files::put_codes(message.bytes(), 0, std::span<const std::int16_t>(samples));
            benchmark::DoNotOptimize(message.bytes());
        },
        "goal x_floor >= 0.5 (memcpy of the block)");
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * POINTS * 2));
}

void BM_LoadAscii(benchmark::State& state)
{
    write_files();
    Session s;
    std::vector<char> buffer(64 * 1024);
    against_floor(
        state, [&] { ascii_floor(buffer); },
        [&] {
            if (kx7468k_load_ascii_file(s.vi, 1, ASC.c_str(), static_cast<ViInt32>(POINTS)) != 0)
                state.SkipWithError("ASCII load failed");
        },
        "goal x_floor >= 0.8 (fast_float alone)");
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_LoadWav(benchmark::State& state)
{
    write_files();
    Session s;
    std::vector<short> chunk(wav_chunk_samples);
    against_floor(
        state, [&] { wav_floor(chunk); },
        [&] {
            if (kx7468k_load_lumetra_wave_file(s.vi, 1, WAV.c_str()) != 0)
                state.SkipWithError("WAV load failed");
        },
        "goal x_floor >= 0.8 (libsndfile alone)");
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

long status_kib(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kib = std::atol(line + std::strlen(key));
    if (f) std::fclose(f);
    return kib;
}

// The driver's own part of a load: read and parse into the block's bytes.
void BM_PartAsciiReadParseBuild(benchmark::State& state)
{
    write_files();
    std::string block(POINTS * 2, '\0');
    namespace files = kx7468k::detail::files;
    for (auto _ : state) {
        files::DataFile file;
        file.open(ASC, files::max_bytes_for_numbers(POINTS));
        files::read_numbers(file, POINTS, {-1.0, 1.0, "value"}, [&](std::size_t i, double v) {
            files::put_code(block.data(), i, files::code_of(v));
        });
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_PartWavReadBuild(benchmark::State& state)
{
    write_files();
    std::string block(POINTS * 2, '\0');
    namespace files = kx7468k::detail::files;
    for (auto _ : state) {
        files::WaveFile wave;
        wave.open(WAV, POINTS);
        // As the driver does: a 16-bit PCM file read as it is stored.
        wave.read16([&](std::uint64_t first, std::span<const std::int16_t> samples) {
            files::put_codes(block.data(), static_cast<std::size_t>(first), samples);
        });
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

// The simulated generator's part: the block's message over the bus, parsed
// and stored, with the error-queue check after it.
void BM_PartTransferStore(benchmark::State& state)
{
    Session s;
    std::string message = "TRAC:DATA #7" + std::to_string(POINTS * 2);
    message.append(POINTS * 2, '\x01');
    message += '\n';
    char reply[256];
    for (auto _ : state) {
        ViUInt32 written = 0;
        viWrite(s.vi, reinterpret_cast<ViConstBuf>(message.data()),
                static_cast<ViUInt32>(message.size()), &written);
        kx7468k_query_instrument_data(s.vi, "SYST:ERR?", reply, sizeof reply);
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

// Peak resident memory a load adds, in a child process, against the samples.
template <class Load>
void peak_memory(benchmark::State& state, Load load)
{
    write_files();
    for (auto _ : state) {
        int pipefd[2];
        if (::pipe(pipefd) != 0) return;
        const pid_t child = ::fork();
        if (child == 0) {
            Session s;
            // Freed heap is handed back, so the load's growth shows.
            ::malloc_trim(0);
            // Resets the peak to the present size, so the peak counts this load alone.
            if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", f);
                std::fclose(f);
            }
            const long start_kib = status_kib("VmRSS:");
            load(s);
            const long grown_kib = status_kib("VmHWM:") - start_kib;
            (void)!::write(pipefd[1], &grown_kib, sizeof grown_kib);
            ::_exit(0);
        }
        long grown_kib = 0;
        (void)!::read(pipefd[0], &grown_kib, sizeof grown_kib);
        ::waitpid(child, nullptr, 0);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        state.counters["peak_MiB"] = static_cast<double>(grown_kib) / 1024.0;
        state.counters["x_samples"] =
            static_cast<double>(grown_kib) * 1024.0 / static_cast<double>(POINTS * 2);
        state.SetLabel("goal x_samples <= 3");
    }
}

void BM_PeakMemoryAscii(benchmark::State& state)
{
    peak_memory(state, [](Session& s) {
        kx7468k_load_ascii_file(s.vi, 1, ASC.c_str(), static_cast<ViInt32>(POINTS));
    });
}

void BM_PeakMemoryWav(benchmark::State& state)
{
    peak_memory(state, [](Session& s) { kx7468k_load_lumetra_wave_file(s.vi, 1, WAV.c_str()); });
}

}  // namespace

BENCHMARK(BM_AsciiFloorFastFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAscii)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WavFloorLibsndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWav)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BlockFloorMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartAsciiReadParseBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartWavReadBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartTransferStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeakMemoryAscii)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryWav)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
