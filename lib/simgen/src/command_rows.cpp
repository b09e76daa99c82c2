// The steps the command handlers share.
#include "command_rows.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace simgen::detail {
namespace {

constexpr double min_sample_clock = 0.1;

// The short form is what stands before the first lower-case letter: 4 for "FREQuency". A spelling
// without lower-case letters is its own short form.
std::size_t short_length(std::string_view spelling)
{
    std::size_t n = 0;
    while (n < spelling.size() && !(spelling[n] >= 'a' && spelling[n] <= 'z'))
        ++n;
    return n;
}

}  // namespace

// Just the two forms match, so for "FREQuency" a token of "FREQU" is refused.
bool mnemonic_matches(std::string_view token, std::string_view spelling)
{
    return same_text(token, spelling.substr(0, short_length(spelling))) ||
           same_text(token, spelling);
}

std::string short_form(std::string_view spelling)
{
    return std::string(spelling.substr(0, short_length(spelling)));
}

// The out value is written on success alone. Text that is no number is kept apart from a number
// too large to hold, since callers report different errors for them.
Parsed parse_real(std::string_view text, double& out)
{
    if (text.empty()) return Parsed::not_a_number;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign was removed by hand because from_chars takes no '+'; a second sign is refused here,
    // or "+-5" would pass as -5.
    if (text.empty() || text.front() == '+' || text.front() == '-') return Parsed::not_a_number;
    auto format = std::chars_format::general;
    // from_chars wants hex digits without their prefix, so "0x1F" is cut to "1F" and read as 31. A
    // bare "0x" is too short for this branch and fails as decimal text with a leftover x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return Parsed::out_of_range;
    if (ec != std::errc() || end != text.data() + text.size()) return Parsed::not_a_number;
    // from_chars reads the words "nan" and "inf" as numbers, so they are sorted out here.
    if (std::isnan(value)) return Parsed::not_a_number;
    if (std::isinf(value)) return Parsed::out_of_range;
    out = negative ? -value : value;
    return Parsed::ok;
}

std::string format_real(double value)
{
    if (value == 0) value = 0;  // no "-0"
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, which fits easily in 64 characters.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

SequenceTable& sequences_of(const Context& c)
{
    const std::size_t index = c.channel_index();
    // The tables are made on first use, one for each channel, with as many sequence places as the
    // model has. Tables that already hold places are left alone.
    if (c.in.state.sequences.size() <= index) {
        c.in.state.sequences.resize(c.in.state.channels.size());
        for (SequenceTable& t : c.in.state.sequences)
            if (t.sequences.empty())
                t.sequences.resize(static_cast<std::size_t>(c.in.model.sequences));
    }
    return c.in.state.sequences[index];
}

// At most one of the two pointers is set. A row with no place gives an empty slot, which
// take_number treats as whole-number and store skips.
Slot slot_of(const Context& c)
{
    const Place& p = c.row.place;
    if (p.channel_whole) return {&(c.channel().*p.channel_whole), nullptr};
    if (p.channel_real) return {nullptr, &(c.channel().*p.channel_real)};
    if (p.instrument) return {&(c.in.state.*p.instrument), nullptr};
    if (p.memory) return {&(c.memory().*p.memory), nullptr};
    if (p.sequence) return {&(sequences_of(c).*p.sequence), nullptr};
    return {};
}

std::pair<double, double> limits(const Row& row, const Model& model)
{
    switch (row.model_limit) {
    case ModelLimit::none: break;
    case ModelLimit::frequency: return {model.min_frequency, model.max_frequency};
    case ModelLimit::segments: return {1, model.segments};
    case ModelLimit::burst_count: return {1, model.extended ? 1048576 : 65536};
    // Positions count from 0, so the last one is one less than the number of points.
    case ModelLimit::sync_position: return {0, static_cast<double>(model.memory_points) - 1};
    case ModelLimit::sync_width: return {1, static_cast<double>(model.memory_points)};
    case ModelLimit::special: {
        const Limits l = special_limit(row.special, model);
        return {l.min, l.max};
    }
    case ModelLimit::sequences: return {1, model.sequences};
    // The sweep's sample clock runs up to twice the highest frequency.
    case ModelLimit::sample_clock: return {min_sample_clock, 2 * model.max_frequency};
    case ModelLimit::memory_point: return {1, static_cast<double>(model.memory_points)};
    }
    return {row.min, row.max};
}

// An empty result means success with value set; otherwise the error is reported and the caller
// returns what it got. The range is tested before wholeness.
std::optional<Next> take_number(const Context& c, double& value)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::text) return c.fail(data_type_error);
    // ON and OFF become 1 and 0 and still pass through the row's limits below.
    if (c.row.on_off && (same_text(p.value, "ON") || same_text(p.value, "OFF"))) {
        value = same_text(p.value, "ON") ? 1 : 0;
    } else {
        switch (parse_real(p.value, value)) {
        case Parsed::not_a_number: return c.fail(data_type_error);
        case Parsed::out_of_range: return c.fail(data_out_of_range);
        case Parsed::ok: break;
        }
    }
    const auto [min, max] = limits(c.row, c.in.model);
    if (value < min || value > max || (c.row.nonzero && value == 0))
        return c.fail(data_out_of_range);
    if (!slot_of(c).real && value != std::floor(value)) return c.fail(illegal_value);
    return std::nullopt;
}

// Expects a value that take_number has passed, since the cast to int drops any fraction and checks
// no range.
void store(const Context& c, double value)
{
    const Slot slot = slot_of(c);
    if (slot.whole) *slot.whole = static_cast<int>(value);
    if (slot.real) *slot.real = value;
    if (c.row.times == TimeGroup::none) return;
    const std::size_t channel = c.channel_index();
    if (channel >= c.exchange.timed.size()) return;
    for (std::size_t g = 0; g < checked_groups.size(); ++g) {
        if (checked_groups[g] != c.row.times) continue;
        std::string& log = c.exchange.timed[channel][g];
        // Commands of a checked time group are gathered for the channel, joined by ';' in the
        // order they were stored.
        if (!log.empty()) log += ';';
        log += c.command;
    }
}

std::optional<int> take_name(const Context& c)
{
    const Parameter& p = c.parameters.front();
    const std::span<const Name> names = c.row.names;
    int code = -1;
    if (p.kind == Parameter::Kind::text)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].spelling && mnemonic_matches(p.value, names[i].spelling))
                code = static_cast<int>(i);
    // The negative code is tested first, which keeps it from being used as an index. A name the
    // model lacks gets the same error as an unknown one.
    if (code < 0 || !has(c.in.model, names[static_cast<std::size_t>(code)].needs)) {
        c.error(illegal_value);
        return std::nullopt;
    }
    return code;
}

}  // namespace simgen::detail
