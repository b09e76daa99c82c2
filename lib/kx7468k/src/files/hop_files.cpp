/*
 * Picks the hop table kind from a file's extension and turns the table's numbers into the bytes of
 * one block. read_hop_table pulls numbers from a NumberReader one at a time, and the running count
 * alone decides whether each is a hop's value or its dwell time. Accepted numbers are appended by
 * append_real; the first error ends the loop and empties the bytes.
 */
#include "files/hop_files.h"

#include "kx7468k.h"
#include "protocol.h"

#include <bit>
#include <cstdint>

namespace kx7468k::detail::files {
namespace {

// Lowest byte first whatever the machine's byte order: 1.0 (0x3FF0000000000000) gives six zero
// bytes, then F0, 3F.
void append_real(std::string& bytes, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        bytes += static_cast<char>(bits & 0xFF);
}

}  // namespace

std::optional<HopTable> hop_table_kind(std::string_view path, const HopExtensions& extensions)
{
    // The extension is the text after the last '/' from its last '.'.
    const std::string_view name = shown_name(path);
    const auto dot = name.find_last_of('.');
    // Only the name is searched, so the dot in "a.b/table" does not count and that path has no
    // kind.
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view ending = name.substr(dot);
    if (equal_ignoring_case(ending, extensions.variable)) return HopTable::variable;
    if (equal_ignoring_case(ending, extensions.fixed)) return HopTable::fixed;
    return std::nullopt;
}

Loaded read_hop_table(std::string_view path, HopTable kind, const ValueRange& values)
{
    const std::size_t per_hop = kind == HopTable::variable ? 2 : 1;
    const ValueRange dwell{min_dwell_time, max_dwell_time, "dwell time"};
    Loaded loaded;
    DataFile file;
    loaded.outcome = file.open(path, max_bytes_for_numbers(max_hops * per_hop));
    if (!loaded.outcome.ok()) return loaded;
    NumberReader reader(file);
    std::size_t numbers = 0;
    for (;;) {
        double value = 0;
        const auto next = reader.next(value, loaded.outcome);
        if (next == NumberReader::Next::failed) break;
        // Complete hops so far. In a variable table that ends after 5 numbers this is 2 with 1
        // left over, so hop 3 is reported as lacking its dwell time.
        const std::size_t hops = numbers / per_hop;
        if (next == NumberReader::Next::end) {
            if (numbers % per_hop != 0)
                loaded.outcome = {KX7468K_ERROR_FILE_FORMAT,
                                  "Hop " + format_integer(static_cast<long long>(hops + 1)) +
                                      " has no dwell time on line " +
                                      format_integer(static_cast<long long>(reader.line())) +
                                      " of " + std::string(shown_name(path))};
            else if (hops < min_hops)
                loaded.outcome = count_error("hops", hops, min_hops, max_hops, path);
            break;
        }
        const ValueRange& range = numbers % per_hop == 0 ? values : dwell;
        if (!(value >= range.min && value <= range.max)) {
            loaded.outcome = out_of_range(value, range, reader.line(), path);
            break;
        }
        // Tested only where a new hop would begin, so the dwell time of hop 4096 is still taken.
        // The range test comes first: a bad value in hop 4097 is reported as out of range.
        if (numbers % per_hop == 0 && hops >= max_hops) {
            loaded.outcome = count_error("hops", hops + 1, min_hops, max_hops, path);
            break;
        }
        append_real(loaded.bytes, value);
        ++numbers;
    }
    // A failure part-way has already appended numbers; they are dropped so that no partial table
    // is returned.
    if (!loaded.outcome.ok()) loaded.bytes.clear();
    return loaded;
}

}  // namespace kx7468k::detail::files
