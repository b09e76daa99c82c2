// The driver's side of the command set (docs/protocol.md): one row per
// command with its header as sent, the type of its value and what a model
// needs to have it.  Functions name the rows (cmd::frequency); adding a
// command is adding a row.
#pragma once

#include "models.h"

#include <optional>
#include <span>
#include <string_view>

namespace kx7468k::detail {

enum class ValueType {
    none,     // *RST
    integer,  // OUTP 1
    real,     // FREQ 1e+06
    name,     // FUNC:MODE FIX
    block,    // TRAC:DATA #14abcd
    text,     // a quoted string
};

struct Command {
    std::string_view header;  // as sent: "FREQ", "*IDN"
    ValueType type;
    std::optional<Capability> needs = {};  // what a model must have for it
};

namespace cmd {
extern const Command identify, reset, clear_status, next_error;
extern const Command output, instrument_mode, format_mode, active_channel;
extern const Command function_mode, shape, modulation_type;
extern const Command frequency, amplitude, offset, filter;
extern const Command sine_phase, sine_power, triangle_phase, triangle_power, square_duty_cycle;
extern const Command pulse_delay, pulse_rise, pulse_high, pulse_fall;
extern const Command ramp_delay, ramp_rise, ramp_fall;
extern const Command sinc_cycles, gauss_exponent, exp_exponent, dc_percent, dc_level;
extern const Command trace_select, trace_data;
// Sweep
extern const Command sweep_function, sweep_time, sweep_step, sweep_direction, sweep_spacing;
extern const Command sweep_start, sweep_stop, sweep_raster, sweep_marker;
extern const Command service_request_enable;
}  // namespace cmd

// Enumerated values travel as names; the code of choices[i] is first + i.
// A choice may need a capability of its own ("function mode MOD").
struct Choice {
    std::string_view name;
    std::optional<Capability> needs = {};
};
struct Enumeration {
    const Command& command;
    std::string_view what;  // "function mode": names a missing choice
    int first;
    std::span<const Choice> choices;
};
extern const Enumeration function_modes;    // FIX … COUN, 0 … 7
extern const Enumeration shapes;            // SIN … DC, 1 … 9
extern const Enumeration modulation_types;  // OFF … ARBAM, 0 … 10
// Sweep
extern const Enumeration sweep_functions;   // SIN, TRI, SQU, 1 … 3
extern const Enumeration sweep_directions;  // UP, DOWN, 0 … 1
extern const Enumeration sweep_spacings;    // LIN, LOG, 0 … 1

// The choice of `code`, nullptr when it has none.
const Choice* choice_of(const Enumeration& e, int code);
// Name of `code`, empty when it has none.
std::string_view name_of(const Enumeration& e, int code);

}  // namespace kx7468k::detail
