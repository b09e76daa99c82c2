// The driver's data-file readers on arbitrary file contents: the ASCII
// waveform numbers, the FM samples, the keying symbols, WAV files and the
// hop tables.  The first byte picks the reader (from 128 on: the hop tables,
// its low two bits the kind); the rest is the file.  A reader must either
// deliver values inside its limits (a WAV file's samples: the codes they
// make) or refuse with a file status and a text.
#include "files/dac_codes.h"
#include "files/data_file.h"
#include "files/hop_files.h"
#include "files/modulation_files.h"
#include "files/wave_file.h"
#include "kx7468k.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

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
        // A float sample may be anything, NaN and infinities included: its
        // code is what docs/data-files.md promises, beyond ±1 the nearest
        // end and NaN as -1.
        std::vector<char> block;
        outcome = wave.read([&](std::uint64_t first, std::span<const float> samples) {
            if (first != next) std::abort();
            block.assign(samples.size() * 2, 0);
            put_codes(block.data(), 0, samples);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double s = samples[i];
                const double v = std::isnan(s) ? -1.0 : std::clamp(s, -1.0, 1.0);
                const double expected = std::min(16383.0, std::floor((v + 1.0) * 8192.0));
                const auto code =
                    static_cast<std::uint16_t>(static_cast<unsigned char>(block[2 * i]) |
                                               static_cast<unsigned char>(block[2 * i + 1]) << 8);
                if (code != expected) std::abort();
            }
            next += samples.size();
        });
        if (outcome.ok() && next != wave.frames()) std::abort();
    }
    check_refusal(outcome);
}

// A hop table: whole hops of 8-byte numbers, each inside its range.
void read_hops(const std::string& path, std::uint8_t pick)
{
    const bool variable = (pick & 1) == 0;
    const bool frequencies = (pick & 2) == 0;
    const ValueRange values = frequencies
                                  ? ValueRange{1e-4, 50e6, "frequency"}
                                  : ValueRange{min_hop_amplitude, max_hop_amplitude, "amplitude"};
    const Loaded loaded =
        read_hop_table(path, variable ? HopTable::variable : HopTable::fixed, values);
    check_refusal(loaded.outcome);
    if (!loaded.outcome.ok()) return;
    const std::size_t per_hop = variable ? 16 : 8;
    const std::size_t hops = loaded.bytes.size() / per_hop;
    if (loaded.bytes.size() % per_hop != 0 || hops < min_hops || hops > max_hops) std::abort();
    for (std::size_t i = 0; i < loaded.bytes.size() / 8; ++i) {
        std::uint64_t bits = 0;
        for (int b = 7; b >= 0; --b)
            bits = bits << 8 | static_cast<unsigned char>(loaded.bytes[i * 8 + b]);
        const double v = std::bit_cast<double>(bits);
        const bool dwell = variable && i % 2 == 1;
        const double lo = dwell ? min_dwell_time : values.min;
        const double hi = dwell ? max_dwell_time : values.max;
        if (!(v >= lo && v <= hi)) std::abort();
    }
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
    if (pick >= 128) {
        read_hops(path, pick);
        std::remove(path.c_str());
        return 0;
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
