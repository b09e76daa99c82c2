// The row engine: what a command row holds, what its handlers are given, and
// the steps the handlers share (spellings, locale-free numbers, where a
// setting lives and its limits, taking a number or a name).  The rows
// themselves are in commands.cpp, the message runner in message.cpp.
#pragma once

#include "simgen_internal.h"
#include "tokenizer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simgen::detail {

// ---------------------------------------------------------------------------
// Error codes.  A command error (-1xx) ends the message; the rest do not.

inline constexpr int command_error = -100;
inline constexpr int data_type_error = -104;
inline constexpr int parameter_not_allowed = -108;
inline constexpr int missing_parameter = -109;
inline constexpr int undefined_header = -113;
inline constexpr int settings_conflict = -221;
inline constexpr int data_out_of_range = -222;
inline constexpr int illegal_value = -224;

// ---------------------------------------------------------------------------
// Rows

enum class Next { go_on, end_message };

// Settings checked as a set once the whole message has run (message.cpp):
// each group's times together may not pass a limit.
enum class TimeGroup { none, pulse, ramp };
inline constexpr std::array checked_groups = {TimeGroup::pulse, TimeGroup::ramp};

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

// The command set (commands.cpp), in the order a header is looked up.
std::span<const Row> command_rows();

// ---------------------------------------------------------------------------
// Spellings.  A mnemonic's short form is its leading capitals, the long form
// the whole word; either is accepted in any case.

bool mnemonic_matches(std::string_view token, std::string_view spelling);
std::string short_form(std::string_view spelling);

// ---------------------------------------------------------------------------
// Numbers, independent of the locale

enum class Parsed { ok, not_a_number, out_of_range };

// What strtod accepts in the "C" locale, less nan and inf.
Parsed parse_real(std::string_view text, double& out);
std::string format_real(double value);

// ---------------------------------------------------------------------------
// Settings

// The selected channel's sequence table, made when first asked.
SequenceTable& sequences_of(const Context& c);

struct Slot {
    int* whole = nullptr;
    double* real = nullptr;
};
// Where the row's setting lives for the selected channel.
Slot slot_of(const Context& c);
std::pair<double, double> limits(const Row& row, const Model& model);

// The parameter as a number within the row's limits; otherwise what to do
// after the error.
std::optional<Next> take_number(const Context& c, double& value);
// Stores a number taken and notes a timed setting for the message's check.
void store(const Context& c, double value);
// The code of the parameter among the row's names; nullopt after the error.
std::optional<int> take_name(const Context& c);

}  // namespace simgen::detail
