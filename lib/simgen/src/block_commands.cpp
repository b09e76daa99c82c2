// The block commands and the definitions around them: segment points and
// definitions, sequences and the segment table, the modulating waveform,
// symbol lists and hop tables.
#include "handlers.h"

#include "sequences.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace simgen::detail {

// ---------------------------------------------------------------------------
// Arbitrary waveforms: the points of a segment

namespace {

// The header of a definite-length block of `size` bytes: "#<digits><length>".
std::string block_header(std::size_t size)
{
    // The middle digit counts the digits of the length, so 20000 bytes give "#520000" and an empty
    // block gives "#10".
    const std::string length = std::to_string(size);
    return "#" + std::to_string(length.size()) + length;
}

std::string block_of(std::string_view bytes)
{
    std::string block = block_header(bytes.size());
    block += bytes;
    return block;
}

// A block of 16-bit little-endian points, built in place.
std::string block_of(std::span<const std::uint16_t> points)
{
    // The header counts bytes, not points, so the count is doubled: 3 points give "#16" and six
    // bytes.
    std::string block = block_header(points.size() * 2);
    const std::size_t at = block.size();
    block.resize(at + points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Shifting and masking, rather than copying the memory, fixes the byte order whatever the
        // host's is: point 0x1234 goes out as 0x34, 0x12.
        block[at + 2 * i] = static_cast<char>(points[i] & 0xFF);
        block[at + 2 * i + 1] = static_cast<char>(points[i] >> 8);
    }
    return block;
}

}  // namespace

// TRAC:DATA: 16-bit little-endian points into the selected segment, which
// must be defined and at least as long.
Next set_trace(const Context& c)
{
    // The block itself is checked first and the segment after it, so a malformed block is reported
    // as such even when the selected segment is undefined. Nothing is written before load_segment.
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block || p.value.size() % 2 != 0) return c.fail(data_type_error);
    const std::size_t count = p.value.size() / 2;
    if (count == 0 || count > c.in.model.memory_points) return c.fail(data_out_of_range);
    WaveformMemory& memory = c.memory();
    if (!memory.segments.contains(memory.selected)) {
        // Pushed directly, not through c.fail, so that the error entry can carry the segment's
        // number.
        push_error(c.in.errors, c.in.error_limit, illegal_value,
                   "segment " + std::to_string(memory.selected) + " not defined");
        return Next::go_on;
    }
    if (const int error = load_segment(memory, memory.selected, p.value)) return c.fail(error);
    return Next::go_on;
}

// An undefined selected segment is no error when reading: the reply is the empty block "#10",
// where set_trace would refuse.
Next query_trace(const Context& c)
{
    const WaveformMemory& memory = c.memory();
    const auto found = memory.segments.find(memory.selected);
    if (found == memory.segments.end()) return c.reply(block_of(std::string_view()));
    return c.reply(block_of(std::span<const std::uint16_t>(found->second)));
}

// ---------------------------------------------------------------------------
// Arbitrary waveforms: segment definitions

namespace {

// A whole number within [min, max] from parameter `index`, or nullopt after
// pushing the error.
std::optional<long long> whole_parameter(const Context& c, std::size_t index, double min,
                                         double max)
{
    // The caller must have made sure that the parameter at this index exists. The error is already
    // pushed when nullopt comes back, so callers just stop and must not report it again.
    const Parameter& p = c.parameters[index];
    double value = 0;
    if (p.kind != Parameter::Kind::text) {
        c.error(data_type_error);
        return std::nullopt;
    }
    switch (parse_real(p.value, value)) {
    case Parsed::not_a_number: c.error(data_type_error); return std::nullopt;
    case Parsed::out_of_range: c.error(data_out_of_range); return std::nullopt;
    case Parsed::ok: break;
    }
    // The range is tested before wholeness, so with a minimum of 1 the text 0.5 gives
    // data_out_of_range, while 2.5 gives illegal_value. It also bounds the value before the cast
    // below, which would be undefined for a number too large for the integer type.
    if (value < min || value > max) {
        c.error(data_out_of_range);
        return std::nullopt;
    }
    if (value != std::floor(value)) {
        c.error(illegal_value);
        return std::nullopt;
    }
    return static_cast<long long>(value);
}

}  // namespace

// TRAC:DEF <segment>,<points>
Next define_trace(const Context& c)
{
    // The parameters are read in turn and the first bad one ends the command, so one command does
    // not report both. The limits come from the model, and anything define_segment refuses is
    // reported from its own return code.
    const auto segment = whole_parameter(c, 0, 1, c.in.model.segments);
    if (!segment) return Next::go_on;
    const auto points = whole_parameter(c, 1, 1, static_cast<double>(c.in.model.memory_points));
    if (!points) return Next::go_on;
    if (const int error = define_segment(c.memory(), c.in.model, static_cast<int>(*segment),
                                         static_cast<std::size_t>(*points)))
        c.error(error);
    return Next::go_on;
}

// TRAC:DEF? replies with the selected segment's length (0: not defined).
Next query_trace_definition(const Context& c)
{
    const WaveformMemory& memory = c.memory();
    const auto found = memory.segments.find(memory.selected);
    // The length is in points, as in TRAC:DEF, not in the bytes that TRAC:DATA carries.
    return c.reply(std::to_string(found == memory.segments.end() ? 0 : found->second.size()));
}

// TRAC:DEL <segment|ALL>
Next delete_trace(const Context& c)
{
    // ALL has to be tried before the number, since whole_parameter would report the word as
    // data_type_error.
    const Parameter& p = c.parameters.front();
    if (p.kind == Parameter::Kind::text && same_text(p.value, "ALL")) {
        delete_all_segments(c.memory());
        return Next::go_on;
    }
    if (const auto segment = whole_parameter(c, 0, 1, c.in.model.segments))
        delete_segment(c.memory(), static_cast<int>(*segment));
    return Next::go_on;
}

// ---------------------------------------------------------------------------
// Sequences and the segment table (checks and stores: sequences.cpp)

namespace {

// Adapts the sequence and segment table functions, which return an error code with 0 for success,
// to the Next that a handler returns.
Next refused_unless_zero(const Context& c, int error)
{
    return error == 0 ? Next::go_on : c.fail(error);
}

}  // namespace

// Differs from define_sequence_advance in the last argument alone; both hand over the whole
// parameter list, so its checks belong to define_sequence.
Next define_sequence_plain(const Context& c)
{
    return refused_unless_zero(c,
                               define_sequence(sequences_of(c), c.in.model, c.parameters, false));
}

Next define_sequence_advance(const Context& c)
{
    return refused_unless_zero(c, define_sequence(sequences_of(c), c.in.model, c.parameters, true));
}

Next load_sequence_data(const Context& c)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block) return c.fail(data_type_error);
    return refused_unless_zero(c, load_sequence_block(sequences_of(c), c.in.model, p.value));
}

Next delete_sequence_numbered(const Context& c)
{
    // take_number applies the command row's limits and, unless the row stores a real, demands a
    // whole number. A returned value means the error is already reported, and the command must end
    // with it.
    double which = 0;
    if (auto failed = take_number(c, which)) return *failed;
    return refused_unless_zero(
        c, delete_sequence(sequences_of(c), c.in.model, static_cast<long>(which)));
}

Next load_segment_data(const Context& c)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block) return c.fail(data_type_error);
    return refused_unless_zero(c, load_segment_table(c.memory(), c.in.model, p.value));
}

// ---------------------------------------------------------------------------
// Modulation data

namespace {

// Limits in points, not bytes: an accepted FM block holds 4 to 32768 bytes.
constexpr std::size_t most_fm_points = 16384, least_fm_points = 2;
constexpr std::size_t most_symbols = 4096;

}  // namespace

// FM:DATA: the modulating waveform as 16-bit little-endian points.
Next set_fm_data(const Context& c)
{
    // Type and length are checked before anything is stored, so a refused block leaves the
    // channel's earlier waveform in place.
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block || p.value.size() % 2 != 0) return c.fail(data_type_error);
    const std::size_t count = p.value.size() / 2;
    if (count < least_fm_points || count > most_fm_points) return c.fail(data_out_of_range);
    std::vector<std::uint16_t> points(count);
    // The casts to unsigned char matter where char is signed: the byte 0xFF would otherwise widen
    // to -1 and its sign bits would swamp the high byte. With them the bytes FF 01 give 0x01FF, or
    // 511.
    for (std::size_t i = 0; i < count; ++i)
        points[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(p.value[2 * i]) |
                                               static_cast<unsigned char>(p.value[2 * i + 1]) << 8);
    c.channel().fm_data = std::move(points);
    return Next::go_on;
}

Next query_fm_data(const Context& c)
{
    return c.reply(block_of(std::span<const std::uint16_t>(c.channel().fm_data)));
}

// FSK:DATA, ASK:DATA, PSK:DATA: one byte a symbol, 0 or 1.
template <std::vector<std::uint8_t> ChannelState::*member>
Next set_symbols(const Context& c)
{
    // One body serves the three symbol lists, with the template argument choosing the channel's
    // member. The whole block is checked before the assignment, so one bad symbol leaves the old
    // list untouched.
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block) return c.fail(data_type_error);
    if (p.value.empty() || p.value.size() > most_symbols) return c.fail(data_out_of_range);
    // Symbols are the byte values 0 and 1, not the characters: an ASCII '0' is 48 and gives
    // illegal_value.
    for (const char symbol : p.value)
        if (symbol != 0 && symbol != 1) return c.fail(illegal_value);
    c.channel().*member = std::vector<std::uint8_t>(p.value.begin(), p.value.end());
    return Next::go_on;
}

// The reply has the form set_symbols accepts, so three symbols give "#13" and three raw bytes.
template <std::vector<std::uint8_t> ChannelState::*member>
Next query_symbols(const Context& c)
{
    const auto& symbols = c.channel().*member;
    return c.reply(block_of(std::string(symbols.begin(), symbols.end())));
}

// ---------------------------------------------------------------------------
// Frequency and amplitude hopping: the tables, each number a 64-bit IEEE 754
// double, little-endian; a variable table alternates value and dwell time.

namespace {

constexpr std::size_t most_hops = 4096;
constexpr double least_hop_amplitude = 0.01, most_hop_amplitude = 16;

// The index counts doubles, not bytes, and the caller must make sure that (index + 1) * 8 bytes
// are there. Going from byte 7 down to byte 0 leaves the last byte on top: 1.0 arrives as six zero
// bytes, then F0 3F.
double real_at(std::string_view bytes, std::size_t index)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits =
            bits << 8 | static_cast<unsigned char>(bytes[index * 8 + static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

// The inverse of real_at: low byte first, and the exact bits, so a stored table reads back without
// rounding.
void append_real(std::string& bytes, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        bytes += static_cast<char>(bits & 0xFF);
}

}  // namespace

template <HopTable ChannelState::*member, bool variable, bool frequencies>
Next set_hop_table(const Context& c)
{
    const Parameter& p = c.parameters.front();
    // A variable hop takes two doubles, a fixed one takes one, so 32 bytes are 2 variable hops or
    // 4 fixed hops.
    const std::size_t per_hop = variable ? 16 : 8;
    if (p.kind != Parameter::Kind::block || p.value.size() % per_hop != 0)
        return c.fail(data_type_error);
    const std::size_t hops = p.value.size() / per_hop;
    if (hops == 0 || hops > most_hops) return c.fail(data_out_of_range);
    const Model& model = c.in.model;
    const double least = frequencies ? model.min_frequency : least_hop_amplitude;
    const double most = frequencies ? model.max_frequency : most_hop_amplitude;
    // The table is built aside and moved in at the end, so a bad value halfway through leaves the
    // channel's old table whole. Both kinds share one member, so loading a variable table replaces
    // a fixed one and the reverse.
    HopTable table;
    table.variable = variable;
    for (std::size_t i = 0; i < hops; ++i) {
        // In a variable table hop i has its value at double 2i and its dwell time at 2i + 1; in a
        // fixed table the value is simply double i.
        const double value = real_at(p.value, i * (variable ? 2 : 1));
        // Written as a negated range test because a NaN fails both comparisons; testing for below
        // or above the limits would let it through.
        if (!(value >= least && value <= most)) return c.fail(data_out_of_range);
        table.values.push_back(value);
        // A fixed table keeps dwell_times empty; a variable one has as many dwell times as values,
        // which query_hop_table relies on when it indexes both with i.
        if (!variable) continue;
        const double dwell = real_at(p.value, 2 * i + 1);
        if (!(dwell >= least_dwell_time && dwell <= most_dwell_time))
            return c.fail(data_out_of_range);
        table.dwell_times.push_back(dwell);
    }
    c.channel().*member = std::move(table);
    return Next::go_on;
}

// The table as a block when it is of the kind asked; `#10` otherwise.
template <HopTable ChannelState::*member, bool variable>
Next query_hop_table(const Context& c)
{
    const HopTable& table = c.channel().*member;
    std::string bytes;
    if (table.variable == variable)
        for (std::size_t i = 0; i < table.values.size(); ++i) {
            append_real(bytes, table.values[i]);
            // Puts the dwell time straight after its value, the order set_hop_table reads.
            if (variable) append_real(bytes, table.dwell_times[i]);
        }
    return c.reply(block_of(bytes));
}

// The tables the command rows name.
template Next set_symbols<&ChannelState::fsk_data>(const Context&);
template Next set_symbols<&ChannelState::ask_data>(const Context&);
template Next set_symbols<&ChannelState::psk_data>(const Context&);
template Next query_symbols<&ChannelState::fsk_data>(const Context&);
template Next query_symbols<&ChannelState::ask_data>(const Context&);
template Next query_symbols<&ChannelState::psk_data>(const Context&);
// The flags are variable, then frequencies: the second picks the model's frequency limits over the
// fixed amplitude limits.
template Next set_hop_table<&ChannelState::fhop_table, true, true>(const Context&);
template Next set_hop_table<&ChannelState::fhop_table, false, true>(const Context&);
template Next set_hop_table<&ChannelState::ahop_table, true, false>(const Context&);
template Next set_hop_table<&ChannelState::ahop_table, false, false>(const Context&);
template Next query_hop_table<&ChannelState::fhop_table, true>(const Context&);
template Next query_hop_table<&ChannelState::fhop_table, false>(const Context&);
template Next query_hop_table<&ChannelState::ahop_table, true>(const Context&);
template Next query_hop_table<&ChannelState::ahop_table, false>(const Context&);

}  // namespace simgen::detail
