// The driver's data-file readers on arbitrary file contents: the ASCII
// waveform numbers, the FM samples, the keying symbols and WAV files.  The
// first byte picks the reader; the rest is the file.  A reader must either
// deliver values inside its limits or refuse with a file status and a text.
#include "files/data_file.h"
#include "files/modulation_files.h"
#include "files/wave_file.h"
#include "kx7468k.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace kx7468k::detail::files;

namespace {

const std::string& scratch_path()
{
    static const std::string path = "fuzz_data_file_" + std::to_string(getpid()) + ".dat";
    return path;
}

void check_refusal(const Outcome& outcome)
{
    if (outcome.ok()) return;
    if (outcome.status != KX7468K_ERROR_FILE_OPEN && outcome.status != KX7468K_ERROR_FILE_FORMAT)
        std::abort();
    if (outcome.text.empty()) std::abort();
}

void read_ascii(const std::string& path, std::size_t count)
{
    DataFile file;
    Outcome outcome = file.open(path, 1 << 20);
    if (outcome.ok()) {
        const ValueRange range{-1.0, 1.0, "sample"};
        std::size_t seen = 0;
        outcome = read_numbers(file, count, range, [&](std::size_t index, double value) {
            if (index != seen++ || !(value >= -1.0 && value <= 1.0)) std::abort();
        });
        if (outcome.ok() && seen != count) std::abort();
    }
    check_refusal(outcome);
}

void read_wave(const std::string& path)
{
    WaveFile wave;
    Outcome outcome = wave.open(path, 1 << 16);
    if (outcome.ok()) {
        std::uint64_t next = 0;
        outcome = wave.read([&](std::uint64_t first, std::span<const float> samples) {
            if (first != next) std::abort();
            for (float s : samples)
                if (!std::isfinite(s)) std::abort();
            next += samples.size();
        });
        if (outcome.ok() && next != wave.frames()) std::abort();
    }
    check_refusal(outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::uint8_t pick = data[0];
    const std::string& path = scratch_path();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    switch (pick % 4) {
    case 0: read_ascii(path, 1 + pick / 4); break;
    case 1: {
        const Loaded loaded = read_fm_samples(path);
        check_refusal(loaded.outcome);
        if (loaded.outcome.ok() && loaded.bytes.size() % 2 != 0) std::abort();
        break;
    }
    case 2: {
        const Loaded loaded = read_symbols(path);
        check_refusal(loaded.outcome);
        if (loaded.outcome.ok())
            for (char c : loaded.bytes)
                if (c != 0 && c != 1) std::abort();
        break;
    }
    case 3: read_wave(path); break;
    }
    std::remove(path.c_str());
    return 0;
}
