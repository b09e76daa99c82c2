// The command set as data: one row per command names its header, its forms,
// what the model must have for it, its handlers and where its value lives
// with its limits.  Spellings and value names are the generator's own,
// written from docs/protocol.md and not shared with the driver, so a
// misspelling on either side shows up as an error in a test.

#include "sequences.h"
#include "simgen_internal.h"
#include "tokenizer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

namespace simgen::detail {
namespace {

// ---------------------------------------------------------------------------
// Spellings.  A mnemonic's short form is its leading capitals, the long form
// the whole word; either is accepted in any case.

std::size_t short_length(std::string_view spelling)
{
    std::size_t n = 0;
    while (n < spelling.size() && !(spelling[n] >= 'a' && spelling[n] <= 'z'))
        ++n;
    return n;
}

bool mnemonic_matches(std::string_view token, std::string_view spelling)
{
    return same_text(token, spelling.substr(0, short_length(spelling))) ||
           same_text(token, spelling);
}

std::string short_form(std::string_view spelling)
{
    return std::string(spelling.substr(0, short_length(spelling)));
}

// ---------------------------------------------------------------------------
// Numbers, independent of the locale

enum class Parsed { ok, not_a_number, out_of_range };

// What strtod accepts in the "C" locale, less nan and inf.
Parsed parse_real(std::string_view text, double& out)
{
    if (text.empty()) return Parsed::not_a_number;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return Parsed::not_a_number;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return Parsed::out_of_range;
    if (ec != std::errc() || end != text.data() + text.size()) return Parsed::not_a_number;
    if (std::isnan(value)) return Parsed::not_a_number;
    if (std::isinf(value)) return Parsed::out_of_range;
    out = negative ? -value : value;
    return Parsed::ok;
}

std::string format_real(double value)
{
    if (value == 0) value = 0;  // no "-0"
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// ---------------------------------------------------------------------------
// Error codes.  A command error (-1xx) ends the message; the rest do not.

constexpr int command_error = -100;
constexpr int data_type_error = -104;
constexpr int parameter_not_allowed = -108;
constexpr int missing_parameter = -109;
constexpr int undefined_header = -113;
constexpr int settings_conflict = -221;
constexpr int data_out_of_range = -222;
constexpr int illegal_value = -224;

constexpr double min_sample_clock = 0.1;

// ---------------------------------------------------------------------------
// Rows

enum class Next { go_on, end_message };

// Settings checked as a set once the whole message has run: each group's
// times together may not pass time_sum_limit.
enum class TimeGroup { none, pulse, ramp };
constexpr std::array checked_groups = {TimeGroup::pulse, TimeGroup::ramp};
constexpr double time_sum_limit = 100.0;
constexpr double time_sum_slack = 1e-9;  // 33.3 + 33.3 + 33.4 must pass

// What one message gathers across its commands.
struct Exchange {
    std::vector<std::string> replies;
    // Per channel and checked group: the commands that set its times, ';'-joined.
    std::vector<std::array<std::string, checked_groups.size()>> timed;
};

struct Row;

struct Context {
    Instrument& in;
    Exchange& exchange;
    const Row& row;
    std::string_view command;  // as sent, named in an error entry
    const std::vector<Parameter>& parameters;

    void error(int code) const { push_error(in.errors, in.error_limit, code, command); }
    Next fail(int code) const
    {
        error(code);
        return code > -200 ? Next::end_message : Next::go_on;
    }
    Next reply(std::string text) const
    {
        exchange.replies.push_back(std::move(text));
        return Next::go_on;
    }
    std::size_t channel_index() const
    {
        State& s = in.state;
        if (s.channels.empty()) s.channels.resize(1);
        const int count = static_cast<int>(s.channels.size());
        if (s.active_channel < 1 || s.active_channel > count) s.active_channel = 1;
        return static_cast<std::size_t>(s.active_channel - 1);
    }
    ChannelState& channel() const { return in.state.channels[channel_index()]; }
    WaveformMemory& memory() const
    {
        const std::size_t index = channel_index();
        if (in.state.memory.size() <= index) in.state.memory.resize(in.state.channels.size());
        return in.state.memory[index];
    }
};

using Handler = Next (*)(const Context&);
using Path = std::array<const char*, 2>;  // one or two mnemonics

// A value name and what the model must have for it.
struct Name {
    const char* spelling;  // nullptr: no name has this code
    Capability needs = Capability::none;
};

// Where a setting lives: one of these is set.
struct Place {
    int ChannelState::*channel_whole = nullptr;
    double ChannelState::*channel_real = nullptr;
    int InstrumentState::*instrument = nullptr;
    int WaveformMemory::*memory = nullptr;
    int SequenceTable::*sequence = nullptr;
};

// A limit the model table gives instead of the row.
enum class ModelLimit {
    none,
    frequency,
    segments,
    // Run mode and trigger, sync output
    burst_count,    // the older models count fewer cycles
    sync_position,  // a point of the waveform memory
    sync_width,     // points, up to the whole waveform memory
    // Half cycle, digital pulse and counter: limits by model and setting
    special,
    // Sequences
    sequences,
    // Sweep
    sample_clock,
    // 3D modulation: a point of the waveform memory, 1 to its size
    memory_point,
};

struct Row {
    Path path{};
    Handler query = nullptr;  // nullptr: no query form
    Handler set = nullptr;    // nullptr: no command form
    bool takes_parameter = true;
    Capability needs = Capability::none;
    // Settings
    Place place{};
    double min = 0, max = 0;
    ModelLimit model_limit = ModelLimit::none;
    SpecialLimit special = {};  // with ModelLimit::special
    bool nonzero = false;       // 0 is out of range too
    bool on_off = false;        // ON and OFF stand for 1 and 0
    std::span<const Name> names{};
    TimeGroup times = TimeGroup::none;
    std::size_t parameter_count = 1;  // how many a command form takes
    bool list = false;                // takes a list of parameters, its handler checks them

    constexpr Row needing(Capability c) const
    {
        Row r = *this;
        r.needs = c;
        return r;
    }
    constexpr Row handled_by(Handler q, Handler s) const
    {
        Row r = *this;
        r.query = q;
        r.set = s;
        return r;
    }
    constexpr Row in_group(TimeGroup g) const
    {
        Row r = *this;
        r.times = g;
        return r;
    }
    constexpr Row not_zero() const
    {
        Row r = *this;
        r.nonzero = true;
        return r;
    }
    constexpr Row with_on_off() const
    {
        Row r = *this;
        r.on_off = true;
        return r;
    }
    constexpr Row limited_by(ModelLimit limit) const
    {
        Row r = *this;
        r.model_limit = limit;
        return r;
    }
    constexpr Row limited_by(SpecialLimit limit) const
    {
        Row r = limited_by(ModelLimit::special);
        r.special = limit;
        return r;
    }
    constexpr Row query_only() const { return handled_by(query, nullptr); }
};

// ---------------------------------------------------------------------------
// Handlers

SequenceTable& sequences_of(const Context& c)
{
    const std::size_t index = c.channel_index();
    if (c.in.state.sequences.size() <= index) {
        c.in.state.sequences.resize(c.in.state.channels.size());
        for (SequenceTable& t : c.in.state.sequences)
            if (t.sequences.empty())
                t.sequences.resize(static_cast<std::size_t>(c.in.model.sequences));
    }
    return c.in.state.sequences[index];
}

struct Slot {
    int* whole = nullptr;
    double* real = nullptr;
};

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

// The parameter as a number within the row's limits; otherwise what to do
// after the error.
std::optional<Next> take_number(const Context& c, double& value)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::text) return c.fail(data_type_error);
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
        if (!log.empty()) log += ';';
        log += c.command;
    }
}

Next set_number(const Context& c)
{
    double value = 0;
    if (auto failed = take_number(c, value)) return *failed;
    store(c, value);
    return Next::go_on;
}

Next query_number(const Context& c)
{
    const Slot slot = slot_of(c);
    return c.reply(slot.whole ? std::to_string(*slot.whole) : format_real(*slot.real));
}

// INST:SEL: a channel the generator lacks is a conflict, not out of range.
Next select_channel(const Context& c)
{
    double value = 0;
    if (auto failed = take_number(c, value)) return *failed;
    if (static_cast<int>(value) > static_cast<int>(c.in.state.channels.size()))
        return c.fail(settings_conflict);
    store(c, value);
    return Next::go_on;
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
    if (code < 0 || !has(c.in.model, names[static_cast<std::size_t>(code)].needs)) {
        c.error(illegal_value);
        return std::nullopt;
    }
    return code;
}

Next set_named(const Context& c)
{
    if (auto code = take_name(c)) *slot_of(c).whole = *code;
    return Next::go_on;
}

Next query_named(const Context& c)
{
    const int code = *slot_of(c).whole;
    const std::span<const Name> names = c.row.names;
    if (code >= 0 && code < static_cast<int>(names.size()) &&
        names[static_cast<std::size_t>(code)].spelling)
        return c.reply(short_form(names[static_cast<std::size_t>(code)].spelling));
    return c.reply(std::to_string(code));
}

// A shape is a standard waveform: setting one selects that mode, and outside
// it there is no shape.
Next set_shape(const Context& c)
{
    if (auto code = take_name(c)) {
        c.channel().shape = *code;
        c.channel().function_mode = 0;
    }
    return Next::go_on;
}

Next query_shape(const Context& c)
{
    if (c.channel().function_mode != 0) return c.reply("NONE");
    return query_named(c);
}

Next identify(const Context& c)
{
    const Config& config = c.in.config;
    return c.reply(config.maker + "," + config.model + "," + config.serial + "," + c.in.firmware);
}

Next operation_complete(const Context& c) { return c.reply("1"); }

Next next_error(const Context& c)
{
    std::deque<std::string>& errors = c.in.errors;
    if (errors.empty()) return c.reply("0,\"No error\"");
    std::string entry = std::move(errors.front());
    errors.pop_front();
    return c.reply(std::move(entry));
}

Next reset_instrument(const Context& c)
{
    reset(c.in.state, c.in.model, c.in.channels);
    c.in.errors.clear();
    return Next::go_on;
}

Next clear_status(const Context& c)
{
    c.in.errors.clear();
    return Next::go_on;
}

// The header of a definite-length block of `size` bytes: "#<digits><length>".
std::string block_header(std::size_t size)
{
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
    std::string block = block_header(points.size() * 2);
    const std::size_t at = block.size();
    block.resize(at + points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        block[at + 2 * i] = static_cast<char>(points[i] & 0xFF);
        block[at + 2 * i + 1] = static_cast<char>(points[i] >> 8);
    }
    return block;
}

// TRAC:DATA: 16-bit little-endian points into the selected segment, which
// must be defined and at least as long.
Next set_trace(const Context& c)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block || p.value.size() % 2 != 0) return c.fail(data_type_error);
    const std::size_t count = p.value.size() / 2;
    if (count == 0 || count > c.in.model.memory_points) return c.fail(data_out_of_range);
    WaveformMemory& memory = c.memory();
    if (!memory.segments.contains(memory.selected)) {
        push_error(c.in.errors, c.in.error_limit, illegal_value,
                   "segment " + std::to_string(memory.selected) + " not defined");
        return Next::go_on;
    }
    if (const int error = load_segment(memory, memory.selected, p.value)) return c.fail(error);
    return Next::go_on;
}

Next query_trace(const Context& c)
{
    const WaveformMemory& memory = c.memory();
    const auto found = memory.segments.find(memory.selected);
    if (found == memory.segments.end()) return c.reply(block_of(std::string_view()));
    return c.reply(block_of(std::span<const std::uint16_t>(found->second)));
}

// PLL:FREQ?: what the loop measures at its reference input; nothing while
// the loop is off or no reference is present.
Next query_pll_frequency(const Context& c)
{
    const double measured = c.channel().pll_state ? c.in.config.reference_frequency : 0.0;
    return c.reply(format_real(measured));
}

// COUN:RES: the count starts again from 0.
Next reset_counter(const Context& c)
{
    c.channel().counter_count = 0;
    return Next::go_on;
}

// ---------------------------------------------------------------------------
// Arbitrary waveforms: segment definitions

// A whole number within [min, max] from parameter `index`, or nullopt after
// pushing the error.
std::optional<long long> whole_parameter(const Context& c, std::size_t index, double min,
                                         double max)
{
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

// TRAC:DEF <segment>,<points>
Next define_trace(const Context& c)
{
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
    return c.reply(std::to_string(found == memory.segments.end() ? 0 : found->second.size()));
}

// TRAC:DEL <segment|ALL>
Next delete_trace(const Context& c)
{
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

Next refused_unless_zero(const Context& c, int error)
{
    return error == 0 ? Next::go_on : c.fail(error);
}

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
// Modulation

// MOD:TYPE is asked on every model; only the models with the modulation
// function mode can set it.
Next set_modulation_type(const Context& c)
{
    if (!has(c.in.model, Capability::extended)) return c.fail(undefined_header);
    return set_named(c);
}

constexpr std::size_t most_fm_points = 16384, least_fm_points = 2;
constexpr std::size_t most_symbols = 4096;

// FM:DATA: the modulating waveform as 16-bit little-endian points.
Next set_fm_data(const Context& c)
{
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block || p.value.size() % 2 != 0) return c.fail(data_type_error);
    const std::size_t count = p.value.size() / 2;
    if (count < least_fm_points || count > most_fm_points) return c.fail(data_out_of_range);
    std::vector<std::uint16_t> points(count);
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
    const Parameter& p = c.parameters.front();
    if (p.kind != Parameter::Kind::block) return c.fail(data_type_error);
    if (p.value.empty() || p.value.size() > most_symbols) return c.fail(data_out_of_range);
    for (const char symbol : p.value)
        if (symbol != 0 && symbol != 1) return c.fail(illegal_value);
    c.channel().*member = std::vector<std::uint8_t>(p.value.begin(), p.value.end());
    return Next::go_on;
}

template <std::vector<std::uint8_t> ChannelState::*member>
Next query_symbols(const Context& c)
{
    const auto& symbols = c.channel().*member;
    return c.reply(block_of(std::string(symbols.begin(), symbols.end())));
}

// ---------------------------------------------------------------------------
// Frequency and amplitude hopping: the tables, each number a 64-bit IEEE 754
// double, little-endian; a variable table alternates value and dwell time.

constexpr std::size_t most_hops = 4096;
constexpr double least_dwell_time = 1e-7, most_dwell_time = 10;
constexpr double least_hop_amplitude = 0.01, most_hop_amplitude = 16;

double real_at(std::string_view bytes, std::size_t index)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits =
            bits << 8 | static_cast<unsigned char>(bytes[index * 8 + static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

void append_real(std::string& bytes, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        bytes += static_cast<char>(bits & 0xFF);
}

template <HopTable ChannelState::*member, bool variable, bool frequencies>
Next set_hop_table(const Context& c)
{
    const Parameter& p = c.parameters.front();
    const std::size_t per_hop = variable ? 16 : 8;
    if (p.kind != Parameter::Kind::block || p.value.size() % per_hop != 0)
        return c.fail(data_type_error);
    const std::size_t hops = p.value.size() / per_hop;
    if (hops == 0 || hops > most_hops) return c.fail(data_out_of_range);
    const Model& model = c.in.model;
    const double least = frequencies ? model.min_frequency : least_hop_amplitude;
    const double most = frequencies ? model.max_frequency : most_hop_amplitude;
    HopTable table;
    table.variable = variable;
    for (std::size_t i = 0; i < hops; ++i) {
        const double value = real_at(p.value, i * (variable ? 2 : 1));
        if (!(value >= least && value <= most)) return c.fail(data_out_of_range);
        table.values.push_back(value);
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
            if (variable) append_real(bytes, table.dwell_times[i]);
        }
    return c.reply(block_of(bytes));
}

template <HopTable ChannelState::*member, bool variable, bool frequencies>
constexpr Row hop_table(Path path)
{
    return Row{.path = path,
               .query = query_hop_table<member, variable>,
               .set = set_hop_table<member, variable, frequencies>,
               .needs = Capability::extended};
}

// ---------------------------------------------------------------------------
// Row makers

constexpr Row query_only(Path path, Handler query) { return {.path = path, .query = query}; }

constexpr Row action(Path path, Handler set)
{
    return {.path = path, .set = set, .takes_parameter = false};
}

template <class Member>
constexpr Place place_of(Member member)
{
    Place p;
    if constexpr (std::is_same_v<Member, int ChannelState::*>)
        p.channel_whole = member;
    else if constexpr (std::is_same_v<Member, double ChannelState::*>)
        p.channel_real = member;
    else if constexpr (std::is_same_v<Member, int InstrumentState::*>)
        p.instrument = member;
    else if constexpr (std::is_same_v<Member, int SequenceTable::*>)
        p.sequence = member;
    else
        p.memory = member;
    return p;
}

// A number held in `member`, from min to max.
template <class Member>
constexpr Row number(Path path, Member member, double min, double max)
{
    return {.path = path,
            .query = query_number,
            .set = set_number,
            .place = place_of(member),
            .min = min,
            .max = max};
}

// A number held in `member` within limits the model table gives.
template <class Member>
constexpr Row number(Path path, Member member, ModelLimit limit)
{
    return number(path, member, 0, 0).limited_by(limit);
}

// A value given by name, held as its index in `names`.
constexpr Row named(Path path, int ChannelState::*member, std::span<const Name> names)
{
    return {.path = path,
            .query = query_named,
            .set = set_named,
            .place = place_of(member),
            .names = names};
}

// ---------------------------------------------------------------------------
// Value names, indexed by their codes

constexpr Name function_modes[] = {
    {"FIXed"},
    {"USER"},
    {"SWEep"},
    {"SEQuence"},
    {"MODulation", Capability::extended},
    {"DPULse", Capability::extended},
    {"HALFcycle", Capability::extended},
    {"COUNter", Capability::extended},
};
constexpr Name shapes[] = {{nullptr}, {"SINusoid"}, {"TRIangle"}, {"SQUare"},      {"PULSe"},
                           {"RAMP"},  {"SINC"},     {"GAUSsian"}, {"EXPonential"}, {"DC"}};
// Run mode and trigger, sync output
constexpr Name run_modes[] = {{"CONTinuous"}, {"TRIGgered"}, {"GATEd"}, {"BURSt"}};
constexpr Name trigger_sources[] = {{"EXTernal"}, {"BUS"}, {"TIMer"}, {"TTLTrg"}, {"ECLTrg"}};
constexpr Name trigger_slopes[] = {{"NEGative"}, {"POSitive"}};
constexpr Name gate_modes[] = {{"ASYNchronous"}, {"SYNChronous"}};
constexpr Name output_trigger_sources[] = {{"INTernal"}, {"EXTernal"}, {"BIT"}, {"LCOMplete"}};
constexpr Name sync_sources[] = {{nullptr},  {"BIT"},   {"LCOMplete"}, {"SSYNc"},
                                 {"HCLock"}, {"PULSe"}, {"ZERO"}};
constexpr Name sweep_functions[] = {{nullptr}, {"SINusoid"}, {"TRIangle"}, {"SQUare"}};
constexpr Name sweep_directions[] = {{"UP"}, {"DOWN"}};
constexpr Name sweep_spacings[] = {{"LINear"}, {"LOGarithmic"}};
constexpr Name modulation_types[] = {{"OFF"}, {"AM"},   {"FM"},   {"SWE"}, {"FSK"},  {"ASK"},
                                     {"PSK"}, {"FHOP"}, {"AHOP"}, {"3D"},  {"ARBAM"}};

// ---------------------------------------------------------------------------
// The command set

using C = ChannelState;
using I = InstrumentState;

constexpr Row rows[] = {
    query_only({"*IDN"}, identify),
    action({"*RST"}, reset_instrument),
    action({"*CLS"}, clear_status),
    query_only({"*OPC"}, operation_complete),
    query_only({"SYSTem", "ERRor"}, next_error),
    number({"OUTPut"}, &C::output, 0, 1).with_on_off(),
    number({"OUTPut", "FILTer"}, &C::filter, 0, 3),
    number({"INSTrument", "MODE"}, &I::instrument_mode, 0, 1),
    number({"INSTrument", "FORMat"}, &I::format_mode, 0, 1).needing(Capability::format_mode),
    number({"INSTrument", "SELect"}, &I::active_channel, 1, 2)
        .handled_by(query_number, select_channel),
    named({"FUNCtion", "MODE"}, &C::function_mode, function_modes),
    named({"FUNCtion", "SHAPe"}, &C::shape, shapes).handled_by(query_shape, set_shape),
    named({"MODulation", "TYPE"}, &C::modulation_type, modulation_types)
        .handled_by(query_named, set_modulation_type),
    number({"FREQuency"}, &C::frequency, ModelLimit::frequency),
    number({"VOLTage"}, &C::amplitude, 0.01, 16),
    number({"VOLTage", "OFFSet"}, &C::offset, -8, 8),
    number({"SINusoid", "PHASe"}, &C::sine_phase, -360, 360),
    number({"SINusoid", "POWer"}, &C::sine_power, 1, 9),
    number({"TRIangle", "PHASe"}, &C::triangle_phase, -360, 360),
    number({"TRIangle", "POWer"}, &C::triangle_power, 1, 9),
    number({"SQUare", "DCYCle"}, &C::square_dcycle, 1, 99),
    number({"PULSe", "DELay"}, &C::pulse_delay, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "RISE"}, &C::pulse_rise, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "HIGH"}, &C::pulse_high, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "FALL"}, &C::pulse_fall, 0, 100).in_group(TimeGroup::pulse),
    number({"RAMP", "DELay"}, &C::ramp_delay, 0, 100).in_group(TimeGroup::ramp),
    number({"RAMP", "RISE"}, &C::ramp_rise, 0, 100).in_group(TimeGroup::ramp),
    number({"RAMP", "FALL"}, &C::ramp_fall, 0, 100).in_group(TimeGroup::ramp),
    number({"SINC", "NCYCle"}, &C::sinc_ncycle, 4, 100),
    number({"GAUSsian", "EXPonent"}, &C::gauss_exponent, 1, 200),
    number({"EXPonential", "EXPonent"}, &C::exponential_exponent, -100, 100).not_zero(),
    number({"DC", "AMPLitude"}, &C::dc_percent, -100, 100),
    number({"DC", "LEVel"}, &C::dc_level, -8, 8).needing(Capability::extended),
    number({"TRACe", "SELect"}, &WaveformMemory::selected, ModelLimit::segments),
    Row{.path = {"TRACe", "DATA"}, .query = query_trace, .set = set_trace},
    // Run mode and trigger
    named({"TRIGger", "MODE"}, &C::run_mode, run_modes),
    named({"TRIGger", "SOURce"}, &C::trigger_source, trigger_sources),
    number({"TRIGger", "TIMer"}, &C::trigger_timer, 1.5e-5, 1000),
    number({"TRIGger", "BURSt"}, &C::burst_count, ModelLimit::burst_count),
    number({"TRIGger", "LEVel"}, &C::trigger_level, -10, 10),
    number({"TRIGger", "DELay"}, &C::trigger_delay, 0, 8000000),
    number({"TRIGger", "DELState"}, &C::trigger_delay_state, 0, 1).with_on_off(),
    named({"TRIGger", "SLOPe"}, &C::trigger_slope, trigger_slopes),
    named({"TRIGger", "GATE"}, &C::gate_mode, gate_modes).needing(Capability::extended),
    named({"TRIGger", "OUTPut"}, &C::output_trigger_source, output_trigger_sources),
    number({"RETRigger", "TIME"}, &C::retrigger_time, 1e-7, 1000).needing(Capability::extended),
    number({"RETRigger", "STATe"}, &C::retrigger_state, 0, 1)
        .with_on_off()
        .needing(Capability::extended),
    // VXI trigger lines
    number({"OUTPut", "TTLT0"}, &I::ttlt0, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT1"}, &I::ttlt1, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT2"}, &I::ttlt2, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT3"}, &I::ttlt3, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT4"}, &I::ttlt4, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT5"}, &I::ttlt5, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT6"}, &I::ttlt6, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT7"}, &I::ttlt7, 0, 1).with_on_off(),
    number({"OUTPut", "ECLT0"}, &I::eclt0, 0, 1).with_on_off(),
    number({"OUTPut", "ECLT1"}, &I::eclt1, 0, 1).with_on_off(),
    // Sync output
    number({"SYNC", "STATe"}, &C::sync_state, 0, 1).with_on_off(),
    named({"SYNC", "SOURce"}, &C::sync_source, sync_sources),
    number({"SYNC", "POSition"}, &C::sync_position, ModelLimit::sync_position),
    number({"SYNC", "WIDTh"}, &C::sync_width, ModelLimit::sync_width),
    // Phase lock loop
    number({"PLL", "STATe"}, &C::pll_state, 0, 1).with_on_off(),
    number({"PLL", "PHASe"}, &C::pll_phase, -360, 360),
    number({"PLL", "FINE"}, &C::pll_fine_phase, -36, 36),
    query_only({"PLL", "FREQuency"}, query_pll_frequency),
    // Half cycle, digital pulse and counter function modes
    number({"HALFcycle", "SHAPe"}, &C::half_shape, 0, 2).needing(Capability::extended),
    number({"HALFcycle", "DELay"}, &C::half_delay, 0, 1000).needing(Capability::extended),
    number({"HALFcycle", "DCYCle"}, &C::half_dcycle, 1, 99).needing(Capability::extended),
    number({"HALFcycle", "FREQuency"}, &C::half_frequency, 0, 0)
        .limited_by(SpecialLimit::half_cycle_frequency)
        .needing(Capability::extended),
    number({"HALFcycle", "PHASe"}, &C::half_phase, 0, 360).needing(Capability::extended),
    number({"DPULse", "DELay"}, &C::dpulse_delay, 0, 1000).needing(Capability::extended),
    number({"DPULse", "DDELay"}, &C::dpulse_double_delay, 0, 1000).needing(Capability::extended),
    number({"DPULse", "DOUBle"}, &C::dpulse_double_state, 0, 1)
        .with_on_off()
        .needing(Capability::extended),
    number({"DPULse", "HLEVel"}, &C::dpulse_high_level, 0, 0)
        .limited_by(SpecialLimit::pulse_level)
        .needing(Capability::extended),
    number({"DPULse", "LLEVel"}, &C::dpulse_low_level, 0, 0)
        .limited_by(SpecialLimit::pulse_level)
        .needing(Capability::extended),
    number({"DPULse", "WIDTh"}, &C::dpulse_high_time, 10e-9, 1000).needing(Capability::extended),
    number({"DPULse", "PERiod"}, &C::dpulse_period, 0, 0)
        .limited_by(SpecialLimit::pulse_period)
        .needing(Capability::extended),
    number({"DPULse", "RISE"}, &C::dpulse_rise_time, 5e-9, 1).needing(Capability::extended),
    number({"DPULse", "FALL"}, &C::dpulse_fall_time, 5e-9, 1).needing(Capability::extended),
    number({"DPULse", "POLarity"}, &C::dpulse_polarity, 0, 2).needing(Capability::extended),
    number({"COUNter", "FUNCtion"}, &C::counter_function, 0, 3).needing(Capability::extended),
    number({"COUNter", "DISPlay"}, &C::counter_display_mode, 0, 1).needing(Capability::extended),
    number({"COUNter", "GATE"}, &C::counter_gate_time, 0, 0)
        .limited_by(SpecialLimit::counter_gate_time)
        .needing(Capability::extended),
    action({"COUNter", "RESet"}, reset_counter).needing(Capability::extended),
    number({"COUNter", "COUNt"}, &C::counter_count, 0, 0)
        .query_only()
        .needing(Capability::extended),
    // Arbitrary waveforms
    Row{.path = {"TRACe", "DEFine"},
        .query = query_trace_definition,
        .set = define_trace,
        .parameter_count = 2},
    Row{.path = {"TRACe", "DELete"}, .set = delete_trace},
    number({"SCLK"}, &C::sample_clock, 0.1, 100e6),
    number({"SCLK", "SOURce"}, &C::sample_clock_source, 0, 1),
    number({"TRACe", "RESolution"}, &C::wave_resolution, 0, 3).needing(Capability::extended),
    number({"TRACe", "SHARed"}, &C::shared_flag, 0, 1).with_on_off().needing(Capability::extended),
    // Sequences and the segment table
    Row{.path = {"SEGMent", "DATA"}, .set = load_segment_data},
    Row{.path = {"SEQuence", "DEFine"}, .set = define_sequence_plain, .list = true},
    Row{.path = {"SEQuence", "ADEFine"}, .set = define_sequence_advance, .list = true},
    Row{.path = {"SEQuence", "DATA"}, .set = load_sequence_data, .needs = Capability::extended},
    // 0 the active sequence; the model's count is checked by the handler
    number({"SEQuence", "DELete"}, &SequenceTable::selected, 0, 32767)
        .handled_by(nullptr, delete_sequence_numbered),
    number({"SEQuence", "SELect"}, &SequenceTable::selected, ModelLimit::sequences),
    number({"SEQuence", "ADVance"}, &SequenceTable::advance_mode, 0, 3),
    number({"SEQuence", "SYNC"}, &SequenceTable::sync_type, 0, 1).needing(Capability::extended),
    // Modulation: the older models have the AM depth and frequency alone
    number({"CARRier", "FREQuency"}, &C::carrier_frequency, ModelLimit::frequency)
        .needing(Capability::extended),
    number({"CARRier", "BASeline"}, &C::carrier_baseline, 0, 1).needing(Capability::extended),
    number({"AM", "DEPTh"}, &C::am_depth, 0, 100),
    number({"AM", "FREQuency"}, &C::am_frequency, 1, 100000),
    number({"AM", "WAVeform"}, &C::am_waveform, 0, 3).needing(Capability::extended),
    number({"FM", "DEViation"}, &C::fm_deviation, 1e-3, 25e6).needing(Capability::extended),
    number({"FM", "WAVeform"}, &C::fm_waveform, 0, 4).needing(Capability::extended),
    number({"FM", "FREQuency"}, &C::fm_frequency, 1e-3, 1e5).needing(Capability::extended),
    number({"FM", "SCLK"}, &C::fm_sample_clock, 1, 2e6).needing(Capability::extended),
    number({"FM", "MARKer"}, &C::fm_marker, ModelLimit::frequency).needing(Capability::extended),
    Row{.path = {"FM", "DATA"}, .query = query_fm_data, .set = set_fm_data}.needing(
        Capability::extended),
    number({"FSK", "SHIFt"}, &C::fsk_shift, ModelLimit::frequency).needing(Capability::extended),
    number({"FSK", "BAUD"}, &C::fsk_baud, 1, 10e6).needing(Capability::extended),
    number({"FSK", "MARKer"}, &C::fsk_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"FSK", "DATA"},
        .query = query_symbols<&C::fsk_data>,
        .set = set_symbols<&C::fsk_data>}
        .needing(Capability::extended),
    number({"ASK", "STARt"}, &C::ask_start, 0, 16).needing(Capability::extended),
    number({"ASK", "SHIFt"}, &C::ask_shift, 0, 16).needing(Capability::extended),
    number({"ASK", "BAUD"}, &C::ask_baud, 1, 10e6).needing(Capability::extended),
    number({"ASK", "MARKer"}, &C::ask_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"ASK", "DATA"},
        .query = query_symbols<&C::ask_data>,
        .set = set_symbols<&C::ask_data>}
        .needing(Capability::extended),
    number({"PSK", "STARt"}, &C::psk_start, -360, 360).needing(Capability::extended),
    number({"PSK", "SHIFt"}, &C::psk_shift, -360, 360).needing(Capability::extended),
    number({"PSK", "RATE"}, &C::psk_rate, 1, 10e6).needing(Capability::extended),
    number({"PSK", "MARKer"}, &C::psk_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"PSK", "DATA"},
        .query = query_symbols<&C::psk_data>,
        .set = set_symbols<&C::psk_data>}
        .needing(Capability::extended),
    // Frequency and amplitude hopping, 3D modulation
    number({"FHOP", "MODE"}, &C::fhop_dwell_mode, 0, 1).needing(Capability::extended),
    number({"FHOP", "DWELl"}, &C::fhop_dwell_time, least_dwell_time, most_dwell_time)
        .needing(Capability::extended),
    number({"FHOP", "MARKer"}, &C::fhop_marker, 0, 2).needing(Capability::extended),
    hop_table<&C::fhop_table, true, true>({"FHOP", "VARiable"}),
    hop_table<&C::fhop_table, false, true>({"FHOP", "FIXed"}),
    number({"AHOP", "MODE"}, &C::ahop_dwell_mode, 0, 1).needing(Capability::extended),
    number({"AHOP", "DWELl"}, &C::ahop_dwell_time, least_dwell_time, most_dwell_time)
        .needing(Capability::extended),
    number({"AHOP", "MARKer"}, &C::ahop_marker, 0, 2).needing(Capability::extended),
    hop_table<&C::ahop_table, true, false>({"AHOP", "VARiable"}),
    hop_table<&C::ahop_table, false, false>({"AHOP", "FIXed"}),
    number({"3D", "RASTer"}, &C::mod3d_sample_rate, ModelLimit::sample_clock)
        .needing(Capability::extended),
    number({"3D", "MARKer"}, &C::mod3d_marker, ModelLimit::memory_point)
        .needing(Capability::extended),
    // Sweep
    named({"SWEep", "FUNCtion"}, &C::sweep_function, sweep_functions),
    named({"SWEep", "DIRection"}, &C::sweep_direction, sweep_directions),
    named({"SWEep", "SPACing"}, &C::sweep_spacing, sweep_spacings),
    number({"SWEep", "STEP"}, &C::sweep_step, 10, 1000),
    number({"SWEep", "TIME"}, &C::sweep_time, 1e-3, 1000),
    number({"SWEep", "STARt"}, &C::sweep_start, ModelLimit::frequency),
    number({"SWEep", "STOP"}, &C::sweep_stop, ModelLimit::frequency),
    number({"SWEep", "RASTer"}, &C::sweep_raster, ModelLimit::sample_clock),
    number({"SWEep", "MARKer"}, &C::sweep_marker, ModelLimit::frequency),
    number({"*SRE"}, &I::service_request_enable, 0, 255),
};

// The time check adds up real channel settings.
constexpr bool timed_rows_are_real()
{
    for (const Row& row : rows)
        if (row.times != TimeGroup::none && !row.place.channel_real) return false;
    return true;
}
static_assert(timed_rows_are_real());

// ---------------------------------------------------------------------------
// Running a message

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

const Row* find_row(const std::vector<std::string>& tokens)
{
    for (const Row& row : rows) {
        const std::size_t length = row.path[1] ? 2 : 1;
        if (length != tokens.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < length && all; ++i)
            all = mnemonic_matches(tokens[i], row.path[i]);
        if (all) return &row;
    }
    return nullptr;
}

Next run_command(Instrument& in, Exchange& exchange, const Command& command)
{
    // An error entry never carries a block's bytes.
    const std::optional<std::string> named = named_without_blocks(command);
    const std::string_view shown = named ? std::string_view(*named) : command.text;
    auto fail = [&](int code) {
        push_error(in.errors, in.error_limit, code, shown);
        return Next::end_message;
    };
    std::string header = command.header;
    const bool is_query = !header.empty() && header.back() == '?';
    if (is_query) header.pop_back();
    if (!header.empty() && header.front() == ':') header.erase(0, 1);
    if (header.empty()) return fail(command_error);
    const std::vector<std::string> tokens = split(header, ':');
    for (const std::string& token : tokens)
        if (token.empty()) return fail(command_error);

    const Row* row = find_row(tokens);
    if (!row || !has(in.model, row->needs) || !(is_query ? row->query : row->set))
        return fail(undefined_header);

    const std::vector<Parameter>& parameters = command.parameters;
    for (const Parameter& p : parameters)
        if (p.kind == Parameter::Kind::text && p.value.empty()) return fail(command_error);
    if (is_query || !row->takes_parameter) {
        if (!parameters.empty()) return fail(parameter_not_allowed);
    } else {
        if (parameters.empty() || parameters.size() < row->parameter_count)
            return fail(missing_parameter);
        if (parameters.size() > row->parameter_count && !row->list)
            return fail(parameter_not_allowed);
    }
    const Context context{in, exchange, *row, shown, parameters};
    return (is_query ? row->query : row->set)(context);
}

double group_sum(const ChannelState& channel, TimeGroup group)
{
    double sum = 0;
    for (const Row& row : rows)
        if (row.times == group) sum += channel.*row.place.channel_real;
    return sum;
}

void restore_group(ChannelState& channel, const ChannelState& before, TimeGroup group)
{
    for (const Row& row : rows)
        if (row.times == group) channel.*row.place.channel_real = before.*row.place.channel_real;
}

}  // namespace

void reset(State& state, const Model& model, int channels)
{
    const auto count = static_cast<std::size_t>(channels);
    static_cast<InstrumentState&>(state) = InstrumentState{};
    state.channels.assign(count, ChannelState{});
    state.memory.assign(count, WaveformMemory{});
    SequenceTable sequences;
    sequences.sequences.resize(static_cast<std::size_t>(model.sequences));
    state.sequences.assign(count, sequences);
}

std::vector<std::string> run_message(Instrument& in, std::string_view message)
{
    State& state = in.state;
    Exchange exchange;
    exchange.timed.resize(state.channels.size());
    const std::vector<ChannelState> before = state.channels;

    const Tokens tokens = tokenize(message);
    bool ended = false;
    for (const Command& command : tokens.commands) {
        if (run_command(in, exchange, command) == Next::end_message) {
            ended = true;
            break;
        }
    }
    if (!ended && tokens.error != 0)
        push_error(in.errors, in.error_limit, tokens.error, named_broken_command(tokens));

    // The times are checked as a set, once the whole message has run.
    for (std::size_t i = 0; i < state.channels.size() && i < before.size(); ++i) {
        for (std::size_t g = 0; g < checked_groups.size(); ++g) {
            const std::string& log = exchange.timed[i][g];
            if (log.empty()) continue;
            if (group_sum(state.channels[i], checked_groups[g]) <= time_sum_limit + time_sum_slack)
                continue;
            restore_group(state.channels[i], before[i], checked_groups[g]);
            push_error(in.errors, in.error_limit, settings_conflict, log);
        }
    }
    return std::move(exchange.replies);
}

}  // namespace simgen::detail
