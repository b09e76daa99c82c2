/*
 * Turns files of FM samples or keying symbols into block bytes. Both public readers pass their
 * limits and a small encoding function to read_all, which opens the file, checks range and count,
 * and calls that function once per accepted number. The encoder appends to the bytes being built
 * or returns an error, which ends the load.
 */
#include "files/modulation_files.h"

#include "kx7468k.h"
#include "protocol.h"

#include <algorithm>
#include <cmath>

namespace kx7468k::detail::files {
namespace {

// Reads every number of `path` (at most `max`), each inside `range`,
// handing each to `sink(value, line)`; the sink may refuse one.
template <class Sink>
Loaded read_all(std::string_view path, std::size_t min, std::size_t max, const ValueRange& range,
                const char* plural, Sink&& sink)
{
    Loaded loaded;
    DataFile file;
    loaded.outcome = file.open(path, max_bytes_for_numbers(max));
    if (!loaded.outcome.ok()) return loaded;
    NumberReader reader(file);
    std::size_t count = 0;
    for (;;) {
        double value = 0;
        const auto next = reader.next(value, loaded.outcome);
        if (next == NumberReader::Next::failed) break;
        if (next == NumberReader::Next::end) {
            // Too few can only be known at the end of the file, whereas too many is caught at the
            // first extra number.
            if (count < min) loaded.outcome = count_error(plural, count, min, max, path);
            break;
        }
        if (!(value >= range.min && value <= range.max)) {
            loaded.outcome = out_of_range(value, range, reader.line(), path);
            break;
        }
        // Counted before the encoder runs, so number `max` + 1 is refused without adding bytes.
        if (++count > max) {
            loaded.outcome = count_error(plural, count, min, max, path);
            break;
        }
        loaded.outcome = sink(value, reader.line(), loaded.bytes);
        if (!loaded.outcome.ok()) break;
    }
    if (!loaded.outcome.ok()) loaded.bytes.clear();
    return loaded;
}

}  // namespace

Loaded read_fm_samples(std::string_view path)
{
    return read_all(path, min_fm_samples, max_fm_samples, {-1.0, 1.0, "sample"}, "samples",
                    [](double value, std::size_t, std::string& bytes) {
                        // Maps -1..1 to 0..16383: -1 gives 0, 0 gives 8192, 0.5 gives 12288.
                        // Exactly 1 would give 16384, one more than the largest code, hence the
                        // cap.
                        const auto code = static_cast<unsigned>(
                            std::min(16383.0, std::floor((value + 1.0) * 8192.0)));
                        // Low byte first: 12288 is 0x3000 and goes out as 00, 30.
                        bytes += static_cast<char>(code & 0xFF);
                        bytes += static_cast<char>(code >> 8);
                        return Outcome{};
                    });
}

Loaded read_symbols(std::string_view path)
{
    return read_all(path, min_symbols, max_symbols, {0.0, 1.0, "symbol"}, "symbols",
                    [path](double value, std::size_t line, std::string& bytes) {
                        // The range check lets fractions such as 0.5 through, so they are refused
                        // here. Exact comparison works because 0 and 1 are exact doubles.
                        if (value != 0.0 && value != 1.0)
                            return Outcome{KX7468K_ERROR_FILE_FORMAT,
                                           "Symbol " + format_real(value) + " not 0 or 1 on line " +
                                               format_integer(static_cast<long long>(line)) +
                                               " of " + std::string(shown_name(path))};
                        // The byte holds the number 0 or 1, not the character '0' or '1'.
                        bytes += static_cast<char>(value == 1.0 ? 1 : 0);
                        return Outcome{};
                    });
}

}  // namespace kx7468k::detail::files
