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
// Run mode and trigger, trigger lines, sync output, phase lock loop
extern const Command run_mode, trigger_source, trigger_timer, burst_count, trigger_level;
extern const Command trigger_delay, trigger_delay_state, trigger_slope, gate_mode;
extern const Command output_trigger_source, retrigger_time, retrigger_state;
extern const Command ttlt0, ttlt1, ttlt2, ttlt3, ttlt4, ttlt5, ttlt6, ttlt7, eclt0, eclt1;
extern const Command sync_state, sync_source, sync_position, sync_width;
extern const Command pll_state, pll_phase, pll_fine_phase, pll_frequency;
// Half cycle, digital pulse and counter function modes
extern const Command half_shape, half_delay, half_duty_cycle, half_frequency, half_phase;
extern const Command dpulse_delay, dpulse_double_delay, dpulse_double_state;
extern const Command dpulse_high_level, dpulse_low_level, dpulse_high_time, dpulse_period;
extern const Command dpulse_rise_time, dpulse_fall_time, dpulse_polarity;
extern const Command counter_function, counter_display_mode, counter_gate_time, counter_reset;
// Arbitrary waveforms
extern const Command sample_clock, sample_clock_source, wave_resolution, shared_flag;
extern const Command trace_define, trace_delete;
// Sequences and the segment table
extern const Command sequence_define, sequence_define_advance, sequence_data;
extern const Command sequence_delete, sequence_select, sequence_advance, sequence_sync_type;
extern const Command segment_table;
// Modulation: carrier, AM, FM and the keyed modulations with their data
extern const Command modulation_type_setting, carrier_frequency, carrier_baseline;
extern const Command am_depth, am_frequency, am_waveform;
extern const Command fm_deviation, fm_waveform, fm_frequency, fm_sample_clock, fm_marker, fm_data;
extern const Command fsk_shift, fsk_baud, fsk_marker, fsk_data;
extern const Command ask_start, ask_shift, ask_baud, ask_marker, ask_data;
extern const Command psk_start, psk_shift, psk_rate, psk_marker, psk_data;
// Frequency and amplitude hopping (parameters, variable and fixed tables), 3D
extern const Command fhop_dwell_mode, fhop_dwell_time, fhop_marker, fhop_variable, fhop_fixed;
extern const Command ahop_dwell_mode, ahop_dwell_time, ahop_marker, ahop_variable, ahop_fixed;
extern const Command mod3d_sample_rate, mod3d_marker;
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
// Run mode and trigger, sync output
extern const Enumeration run_modes;               // CONT … BURS, 0 … 3
extern const Enumeration trigger_sources;         // EXT … ECLT, 0 … 4
extern const Enumeration trigger_slopes;          // NEG, POS, 0 … 1
extern const Enumeration gate_modes;              // ASYN, SYNC, 0 … 1
extern const Enumeration output_trigger_sources;  // INT … LCOM, 0 … 3
extern const Enumeration sync_sources;            // BIT … ZERO, 1 … 6
// Setting the type: the older models can only be asked for it.
extern const Enumeration modulation_type_settings;
// Sweep
extern const Enumeration sweep_functions;   // SIN, TRI, SQU, 1 … 3
extern const Enumeration sweep_directions;  // UP, DOWN, 0 … 1
extern const Enumeration sweep_spacings;    // LIN, LOG, 0 … 1

// The choice of `code`, nullptr when it has none.
const Choice* choice_of(const Enumeration& e, int code);
// Name of `code`, empty when it has none.
std::string_view name_of(const Enumeration& e, int code);

}  // namespace kx7468k::detail
