#include "files/hop_files.h"

#include "kx7468k.h"
#include "protocol.h"

#include <bit>
#include <cstdint>

namespace kx7468k::detail::files {
namespace {

// Room for a number and its separator per value, as the other modulation
// files allow, plus a little slack.
constexpr std::uint64_t bytes_per_value = 64;
constexpr std::uint64_t slack = 4096;

bool ends_with_ignoring_case(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size()) return false;
    text.remove_prefix(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

void append_real(std::string& bytes, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        bytes += static_cast<char>(bits & 0xFF);
}

Outcome hop_count_error(std::size_t found, std::string_view path)
{
    const bool few = found < min_hops;
    return {KX7468K_ERROR_FILE_FORMAT,
            (few ? "Only " : "More than ") +
                format_integer(static_cast<long long>(few ? found : max_hops)) + " hops (" +
                format_integer(static_cast<long long>(min_hops)) + " to " +
                format_integer(static_cast<long long>(max_hops)) + ") in " +
                std::string(shown_name(path))};
}

}  // namespace

std::optional<HopTable> hop_table_kind(std::string_view path, const HopExtensions& extensions)
{
    // The extension is the text after the last '/' from its last '.'.
    const std::string_view name = shown_name(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view ending = name.substr(dot);
    const auto is = [ending](std::string_view e) {
        return ending.size() == e.size() && ends_with_ignoring_case(ending, e);
    };
    if (is(extensions.variable)) return HopTable::variable;
    if (is(extensions.fixed)) return HopTable::fixed;
    return std::nullopt;
}

Loaded read_hop_table(std::string_view path, HopTable kind, const ValueRange& values)
{
    const std::size_t per_hop = kind == HopTable::variable ? 2 : 1;
    const ValueRange dwell{min_dwell_time, max_dwell_time, "dwell time"};
    Loaded loaded;
    DataFile file;
    loaded.outcome = file.open(path, max_hops * per_hop * bytes_per_value + slack);
    if (!loaded.outcome.ok()) return loaded;
    NumberReader reader(file);
    std::size_t numbers = 0;
    for (;;) {
        double value = 0;
        const auto next = reader.next(value, loaded.outcome);
        if (next == NumberReader::Next::failed) break;
        const std::size_t hops = numbers / per_hop;
        if (next == NumberReader::Next::end) {
            if (numbers % per_hop != 0)
                loaded.outcome = {KX7468K_ERROR_FILE_FORMAT,
                                  "Hop " + format_integer(static_cast<long long>(hops + 1)) +
                                      " has no dwell time on line " +
                                      format_integer(static_cast<long long>(reader.line())) +
                                      " of " + std::string(shown_name(path))};
            else if (hops < min_hops)
                loaded.outcome = hop_count_error(hops, path);
            break;
        }
        const ValueRange& range = numbers % per_hop == 0 ? values : dwell;
        if (!(value >= range.min && value <= range.max)) {
            loaded.outcome = out_of_range(value, range, reader.line(), path);
            break;
        }
        if (numbers % per_hop == 0 && hops >= max_hops) {
            loaded.outcome = hop_count_error(hops + 1, path);
            break;
        }
        append_real(loaded.bytes, value);
        ++numbers;
    }
    if (!loaded.outcome.ok()) loaded.bytes.clear();
    return loaded;
}

}  // namespace kx7468k::detail::files
