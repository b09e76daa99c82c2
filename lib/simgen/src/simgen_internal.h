// Shared between the generator and the bus setting reader.
#pragma once

#include "simgen.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace simgen::detail {

std::string trim(std::string_view text);
bool same_text(std::string_view a, std::string_view b);  // ASCII, ignoring case
// Why a configuration cannot be a device, or "" when it can.
std::string config_problem(const Config& config);
// The slowest a generator may be set to answer (Config::reply_delay_ms).
inline constexpr int max_reply_delay_ms = 600000;
// Resource strings of the bus: "...::...INSTR", no blanks, fits VI_FIND_BUFLEN.
bool looks_like_instr_resource(std::string_view resource);

}  // namespace simgen::detail

namespace simgen::detail {

// What a command may need that some models lack.
enum class Capability {
    none,
    format_mode,  // INST:FORM
    extended,     // DC level, the MOD/DPUL/HALF/COUN function modes and the like
};

// One row of the model table (src/models.cpp).
struct Model {
    const char* name;  // as the model text gives it; any text starting "7400" is the 7400
    int max_channels;  // the second channel also needs two '-' suffixes in the model text
    double min_frequency, max_frequency;
    bool format_mode;
    bool extended;
    int segments;
    std::size_t memory_points;  // waveform memory: the defined segments together
    int sequence_steps;
    int sequences;
};

// The row of a model text (blanks around it ignored).  A text the table
// does not name behaves as the newest models do.
const Model& find_model(std::string_view model_text);
// 1, or 2 for a 7400 whose model text carries two '-' suffixes.
int channel_count(std::string_view model_text, const Model& model);
bool has(const Model& model, Capability capability);

// Appends an entry "<code>,\"<text>; <detail>\"" to an error queue of at
// most `limit` entries (a further error turns the last into a queue overflow).
void push_error(std::deque<std::string>& queue, std::size_t limit, int code,
                std::string_view detail);

// What the commands of a message reach.
struct Instrument {
    State& state;
    const Model& model;
    int channels;
    std::deque<std::string>& errors;
    std::size_t error_limit;
    const Config& config;
    const std::string& firmware;  // as *IDN? gives it
};

// Half cycle, digital pulse and counter: the limits that differ by model
// (src/special_limits.cpp).  Only the models with these modes have a row; a
// model text the table does not know has the 7468K's.
enum class SpecialLimit { half_cycle_frequency, pulse_level, pulse_period, counter_gate_time };
struct Limits {
    double min, max;
};
Limits special_limit(SpecialLimit which, const Model& model);

// The reset values for a model.
void reset(State& state, const Model& model, int channels);
// Runs one message and returns the replies of its queries, in order.
std::vector<std::string> run_message(Instrument& instrument, std::string_view message);

}  // namespace simgen::detail

// ---------------------------------------------------------------------------
// Waveform memory (src/waveform_memory.cpp): the segment definitions both the
// arbitrary-waveform commands and the segment table use.
namespace simgen::detail {

// Points all defined segments of `memory` take together.
std::size_t defined_points(const WaveformMemory& memory);
// Defines `segment` with `points` zero points, replacing an earlier
// definition and its data.  Returns 0; -222 for a segment outside the model
// or no points; -225 (out of memory) when the defined segments together
// would pass the model's waveform memory.  A refusal changes nothing.
int define_segment(WaveformMemory& memory, const Model& model, int segment, std::size_t points);
void delete_segment(WaveformMemory& memory, int segment);
void delete_all_segments(WaveformMemory& memory);
// Stores the 16-bit little-endian points of `bytes` (an even count) at the
// start of the defined `segment`, in place (the rest becomes zero).
// Returns 0, -224 when the segment is not defined, -222 when the data is
// longer than it; then the segment keeps what it held.
int load_segment(WaveformMemory& memory, int segment, std::string_view bytes);

}  // namespace simgen::detail
