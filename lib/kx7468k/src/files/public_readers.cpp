// data_files.h on the readers the loads use: what a load would send, decoded
// back into values.
#include "data_files.h"

#include "files/dac_codes.h"
#include "files/data_file.h"
#include "files/hop_files.h"
#include "files/modulation_files.h"
#include "files/wave_file.h"
#include "kx7468k.h"
#include "models.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kx7468k::files {
namespace {

namespace d = kx7468k::detail::files;

// Moves the text out, so the outcome passed in must not be used for its message afterwards.
Result result_of(d::Outcome&& outcome) { return {outcome.status, std::move(outcome.text)}; }

// Joins byte pairs, low byte first: 00, 30 becomes 0x3000, or 12288. The unsigned casts keep a
// byte of 0x80 or more from being sign-extended into the other half.
std::vector<std::uint16_t> codes_of_bytes(const std::string& bytes)
{
    std::vector<std::uint16_t> codes(bytes.size() / 2);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return codes;
}

// The widest frequency range of the models: a preview knows no model limit
// the generator would not also refuse.
d::ValueRange any_model_frequency()
{
    d::ValueRange range{0, 0, "frequency"};
    bool first = true;
    for (const auto& row : kx7468k::detail::model_table()) {
        // The first row replaces the starting zeros; comparing with them would hold the minimum at
        // 0 whatever the models say.
        range.min = first ? row.min_frequency : std::min(range.min, row.min_frequency);
        range.max = first ? row.max_frequency : std::max(range.max, row.max_frequency);
        first = false;
    }
    return range;
}

}  // namespace

// Needs at least `points` numbers and leaves any after them unread. The codes are sized before
// reading because the sink writes by index, and they are emptied again if reading fails part-way.
Result read_ascii_codes(std::string_view path, std::size_t points,
                        std::vector<std::uint16_t>& codes)
{
    codes.clear();
    d::DataFile file;
    d::Outcome outcome = file.open(path, d::max_bytes_for_numbers(points));
    if (!outcome.ok()) return result_of(std::move(outcome));
    codes.resize(points);
    outcome = d::read_numbers(file, points, {-1.0, 1.0, "value"},
                              [&](std::size_t i, double v) { codes[i] = d::code_of(v); });
    if (!outcome.ok()) codes.clear();
    return result_of(std::move(outcome));
}

// Sizes the codes from the frame count the opened wave reports, then has each run of samples
// written at the position of its first frame. 16-bit PCM is passed on as integers, other formats
// as floats.
Result read_wave_codes(std::string_view path, std::uint64_t max_frames,
                       std::vector<std::uint16_t>& codes)
{
    codes.clear();
    d::WaveFile wave;
    d::Outcome outcome = wave.open(path, max_frames);
    if (!outcome.ok()) return result_of(std::move(outcome));
    codes.resize(static_cast<std::size_t>(wave.frames()));
    // The block's bytes are the codes on a little-endian machine; put_codes
    // writes them so on any.
    char* const out = reinterpret_cast<char*>(codes.data());
    if (wave.is_pcm16())
        outcome = wave.read16([&](std::uint64_t first, std::span<const std::int16_t> s) {
            d::put_codes(out, static_cast<std::size_t>(first), s);
        });
    else
        outcome = wave.read([&](std::uint64_t first, std::span<const float> s) {
            d::put_codes(out, static_cast<std::size_t>(first), s);
        });
    // On a big-endian machine the little-endian bytes just written would read back swapped, so
    // each code's two bytes are exchanged: 0x0030 becomes 0x3000.
    if constexpr (std::endian::native != std::endian::little)
        for (auto& c : codes)
            c = static_cast<std::uint16_t>((c >> 8) | (c << 8));
    // Runs delivered before a failure have already been written, so they are discarded.
    if (!outcome.ok()) codes.clear();
    return result_of(std::move(outcome));
}

Result read_fm_codes(std::string_view path, std::vector<std::uint16_t>& codes)
{
    d::Loaded loaded = d::read_fm_samples(path);
    // A failed load comes back with no bytes, so the codes end up empty without a separate check.
    codes = codes_of_bytes(loaded.bytes);
    return result_of(std::move(loaded.outcome));
}

Result read_symbol_file(std::string_view path, std::vector<std::uint8_t>& symbols)
{
    d::Loaded loaded = d::read_symbols(path);
    // One byte per symbol, so the bytes are the values 0 and 1 as they stand; after a failure
    // there are none.
    symbols.assign(loaded.bytes.begin(), loaded.bytes.end());
    return result_of(std::move(loaded.outcome));
}

Result read_hop_file(std::string_view path, bool amplitudes, HopTable& table)
{
    // Cleared before the first check, so each error return leaves an empty table, not the caller's
    // earlier one.
    table = {};
    const auto& extensions = amplitudes ? d::amplitude_hop_files : d::frequency_hop_files;
    const auto kind = d::hop_table_kind(path, extensions);
    if (!kind)
        return {KX7468K_ERROR_FILE_FORMAT,
                "Not a hop table file (" + std::string(extensions.variable) + " or " +
                    std::string(extensions.fixed) + "): " + std::string(d::shown_name(path))};
    // The range also carries the word that error messages use for a value, "amplitude" or
    // "frequency".
    const d::ValueRange values =
        amplitudes ? d::ValueRange{d::min_hop_amplitude, d::max_hop_amplitude, "amplitude"}
                   : any_model_frequency();
    d::Loaded loaded = d::read_hop_table(path, *kind, values);
    if (!loaded.outcome.ok()) return result_of(std::move(loaded.outcome));
    table.variable = *kind == d::HopTable::variable;
    const std::size_t per_hop = table.variable ? 2 : 1;
    // Each number takes eight bytes. read_hop_table refuses a variable table with an unpaired
    // value, so values and dwell times come out equal in number.
    const std::size_t numbers = loaded.bytes.size() / 8;
    for (std::size_t i = 0; i < numbers; ++i) {
        std::uint64_t bits = 0;
        // Goes from the highest byte down, undoing the low-byte-first order in which the number
        // was stored.
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | static_cast<unsigned char>(loaded.bytes[8 * i + b]);
        const double v = std::bit_cast<double>(bits);
        // In a variable table even positions are values and odd ones dwell times. In a fixed table
        // `per_hop` is 1, the remainder is always 0 and dwell_times stays empty.
        if (i % per_hop == 0)
            table.values.push_back(v);
        else
            table.dwell_times.push_back(v);
    }
    return {};
}

}  // namespace kx7468k::files
