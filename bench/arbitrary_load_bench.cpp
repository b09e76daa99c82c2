// Loading waveform files into a simulated segment, against floors measured
// in the same run: fast_float over the same text from a reused buffer,
// libsndfile reading the same WAV alone, and a memcpy of the block.  The
// loads are 2097152 points, the largest segment of the family (the 7400's
// whole waveform memory).  Peak memory: each load runs in a child process
// and its peak resident size above the child's start is reported against
// the samples' own size (2 bytes a point).
#include "files/data_file.h"
#include "files/wave_file.h"
#include "kx7468k.h"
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
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t POINTS = 2097152;
const std::string DIR = std::filesystem::temp_directory_path() / "kx_arb_bench";
const std::string ASC = DIR + "/load.asc";
const std::string WAV = DIR + "/load.wav";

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

void BM_AsciiFloorFastFloat(benchmark::State& state)
{
    write_files();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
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
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_WavFloorLibsndfile(benchmark::State& state)
{
    write_files();
    std::vector<short> chunk(16384);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(WAV.c_str(), SFM_READ, &info);
        long sum = 0;
        sf_count_t got = 0;
        while ((got = sf_readf_short(f, chunk.data(), 16384)) > 0)
            sum += chunk[0];
        sf_close(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_BlockFloorMemcpy(benchmark::State& state)
{
    std::vector<char> from(POINTS * 2, 1), to(POINTS * 2 + 16);
    for (auto _ : state) {
        std::memcpy(to.data() + 12, from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * POINTS * 2));
}

void BM_BlockBuild(benchmark::State& state)
{
    std::vector<double> values(POINTS);
    for (std::size_t i = 0; i < POINTS; ++i)
        values[i] = value_at(i);
    std::string message;
    for (auto _ : state) {
        message.assign("TRAC:DATA #74194304");
        const std::size_t at = message.size();
        message.resize(at + POINTS * 2 + 1);
        char* p = message.data() + at;
        for (std::size_t i = 0; i < POINTS; ++i) {
            const auto code = static_cast<std::uint16_t>(
                std::min(16383.0, std::max(0.0, std::floor((values[i] + 1) * 8192))));
            p[2 * i] = static_cast<char>(code & 0xFF);
            p[2 * i + 1] = static_cast<char>(code >> 8);
        }
        benchmark::DoNotOptimize(message.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * POINTS * 2));
}

void BM_LoadAscii(benchmark::State& state)
{
    write_files();
    Session s;
    for (auto _ : state) {
        if (kx7468k_load_ascii_file(s.vi, 1, ASC.c_str(), static_cast<ViInt32>(POINTS)) != 0)
            state.SkipWithError("ASCII load failed");
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * POINTS));
}

void BM_LoadWav(benchmark::State& state)
{
    write_files();
    Session s;
    for (auto _ : state) {
        if (kx7468k_load_lumetra_wave_file(s.vi, 1, WAV.c_str()) != 0)
            state.SkipWithError("WAV load failed");
    }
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
        file.open(ASC, POINTS * 64 + 4096);
        files::read_numbers(file, POINTS, {-1.0, 1.0, "value"}, [&](std::size_t i, double v) {
            const auto code = static_cast<std::uint16_t>(
                std::min(16383.0, std::floor((std::clamp(v, -1.0, 1.0) + 1) * 8192)));
            block[2 * i] = static_cast<char>(code & 0xFF);
            block[2 * i + 1] = static_cast<char>(code >> 8);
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
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const auto code = static_cast<std::uint16_t>((samples[i] + 32768) >> 2);
                block[2 * (first + i)] = static_cast<char>(code & 0xFF);
                block[2 * (first + i) + 1] = static_cast<char>(code >> 8);
            }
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
        state.counters["peak_over_samples"] =
            static_cast<double>(grown_kib) * 1024.0 / static_cast<double>(POINTS * 2);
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
BENCHMARK(BM_LoadAscii)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WavFloorLibsndfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWav)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BlockFloorMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartAsciiReadParseBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartWavReadBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartTransferStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeakMemoryAscii)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryWav)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
