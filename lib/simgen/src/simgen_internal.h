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
    std::size_t memory_points;  // the most points one segment takes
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

// The reset values for a model.
void reset(State& state, const Model& model, int channels);
// Runs one message and returns the replies of its queries, in order.
std::vector<std::string> run_message(Instrument& instrument, std::string_view message);

}  // namespace simgen::detail
