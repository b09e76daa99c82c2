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

// The kind of value a row carries, checked by check_value_types before a call sends anything. The
// inputs and outputs of call come only as integer, real or choice, so a row of type none, block or
// text is refused there as a driver fault and has to travel another way.
enum class ValueType {
    none,     // *RST
    // Says nothing of the width: integer_in and integer_out assume 16 bits unless given other
    // bounds, and values up to 32 bits go through int32_in and query_int32.
    integer,  // OUTP 1
    // A real input needs a real row, but a real output may also read an integer row, since a whole
    // number fits a double.
    real,     // FREQ 1e+06
    // The caller passes a numeric code and the wire carries the name, so such a row is used
    // through an Enumeration that pairs the two.
    name,     // FUNC:MODE FIX
    block,    // TRAC:DATA #14abcd
    text,     // a quoted string
};

// In and Out keep a pointer to the row and Enumeration a reference, so a Command must outlive the
// call. The constants below have static storage and, being inline, one address in the whole
// program; a temporary row would dangle.
struct Command {
    std::string_view header;  // as sent: "FREQ", "*IDN"
    ValueType type;
    // Empty means that require_for passes without looking at the model. A set value is tested for
    // inputs and outputs alike, before the first setting is sent, and may cost an identity query
    // when the session's model is not known yet.
    std::optional<Capability> needs = {};  // what a model must have for it
};

namespace cmd {
using T = ValueType;
using C = Capability;

// clang-format off
inline constexpr Command identify          {"*IDN",      T::none};
// With no value to carry, this row fits neither list of call; the same holds for the other rows of
// type none.
inline constexpr Command reset             {"*RST",      T::none};
inline constexpr Command clear_status      {"*CLS",      T::none};
inline constexpr Command next_error        {"SYST:ERR",  T::none};
// The row holds no range. A switch such as this gets its limits from the bounds given to
// integer_in, and with the default bounds 2 or -5 would pass the driver's own check.
inline constexpr Command output            {"OUTP",      T::integer};
inline constexpr Command instrument_mode   {"INST:MODE", T::integer};
// The capability sits on the row, so setting and reading are both refused on a model without it.
inline constexpr Command format_mode       {"INST:FORM", T::integer, C::format_mode};
inline constexpr Command active_channel    {"INST:SEL",  T::integer};
// The row needs nothing although some modes do: those carry the need on their Choice. Asking for
// the mode therefore works on every model, and only setting such a mode is refused.
inline constexpr Command function_mode     {"FUNC:MODE", T::name};
inline constexpr Command shape             {"FUNC:SHAP", T::name};
// Shares its header with modulation_type_setting below. This row has no need and serves for
// asking; the other has one and serves for setting. Merging them would either refuse the query on
// older models or let the setting through.
inline constexpr Command modulation_type   {"MOD:TYPE",  T::name};
// For a real, call checks only that the value is finite; no range is applied on this path, so a
// negative frequency would be sent as it is.
inline constexpr Command frequency         {"FREQ",      T::real};
inline constexpr Command amplitude         {"VOLT",      T::real};
inline constexpr Command offset            {"VOLT:OFFS", T::real};
inline constexpr Command filter            {"OUTP:FILT", T::integer};
// Whole numbers only on the way in: real_in(cmd::sine_phase, 90.0) ends in VI_ERROR_SYSTEM_ERROR
// with nothing sent, while integer_in with 90 is accepted.
inline constexpr Command sine_phase        {"SIN:PHAS",  T::integer};
inline constexpr Command sine_power        {"SIN:POW",   T::integer};
inline constexpr Command triangle_phase    {"TRI:PHAS",  T::integer};
inline constexpr Command triangle_power    {"TRI:POW",   T::integer};
inline constexpr Command square_duty_cycle {"SQU:DCYC",  T::integer};
// The four pulse times depend on each other, so a function setting them together marks the later
// ones as joined and they leave in one message. Sent one by one, a valid final set could be
// refused halfway because of a time still in force from before.
inline constexpr Command pulse_delay       {"PULS:DEL",  T::real};
inline constexpr Command pulse_rise        {"PULS:RISE", T::real};
inline constexpr Command pulse_high        {"PULS:HIGH", T::real};
inline constexpr Command pulse_fall        {"PULS:FALL", T::real};
inline constexpr Command ramp_delay        {"RAMP:DEL",  T::real};
inline constexpr Command ramp_rise         {"RAMP:RISE", T::real};
inline constexpr Command ramp_fall         {"RAMP:FALL", T::real};
inline constexpr Command sinc_cycles       {"SINC:NCYC", T::integer};
inline constexpr Command gauss_exponent    {"GAUS:EXP",  T::integer};
inline constexpr Command exp_exponent      {"EXP:EXP",   T::integer};
inline constexpr Command dc_percent        {"DC:AMPL",   T::integer};
// Unlike dc_percent above, this one is a real and needs a capability, so the two are not
// interchangeable.
inline constexpr Command dc_level          {"DC:LEV",    T::real,    C::dc_level};
inline constexpr Command trace_select      {"TRAC:SEL",  T::integer};
// Binary data has no In kind, so it cannot go through call, and none of the checks made there
// apply to it.
inline constexpr Command trace_data        {"TRAC:DATA", T::block};
// Run mode and trigger, trigger lines, sync output, phase lock loop
inline constexpr Command run_mode              {"TRIG:MODE", T::name};
inline constexpr Command trigger_source        {"TRIG:SOUR", T::name};
inline constexpr Command trigger_timer         {"TRIG:TIM",  T::real};
// A count above 32767 does not fit integer_in's default bounds and would come back as a parameter
// error unless wider bounds are given.
inline constexpr Command burst_count           {"TRIG:BURS", T::integer};
inline constexpr Command trigger_level         {"TRIG:LEV",  T::real};
inline constexpr Command trigger_delay         {"TRIG:DEL",  T::integer};
inline constexpr Command trigger_delay_state   {"TRIG:DELS", T::integer};
inline constexpr Command trigger_slope         {"TRIG:SLOP", T::name};
// Both gate modes are refused together on a model without the capability, because the need is on
// the row and not on one of the choices.
inline constexpr Command gate_mode             {"TRIG:GATE", T::name,    C::gate_mode};
inline constexpr Command output_trigger_source {"TRIG:OUTP", T::name};
// Time and state share one capability, so a model offers both or neither.
inline constexpr Command retrigger_time        {"RETR:TIME", T::real,    C::retrigger};
inline constexpr Command retrigger_state       {"RETR:STAT", T::integer, C::retrigger};
inline constexpr Command ttlt0                 {"OUTP:TTLT0", T::integer};
inline constexpr Command ttlt1                 {"OUTP:TTLT1", T::integer};
inline constexpr Command ttlt2                 {"OUTP:TTLT2", T::integer};
inline constexpr Command ttlt3                 {"OUTP:TTLT3", T::integer};
inline constexpr Command ttlt4                 {"OUTP:TTLT4", T::integer};
inline constexpr Command ttlt5                 {"OUTP:TTLT5", T::integer};
inline constexpr Command ttlt6                 {"OUTP:TTLT6", T::integer};
inline constexpr Command ttlt7                 {"OUTP:TTLT7", T::integer};
inline constexpr Command eclt0                 {"OUTP:ECLT0", T::integer};
inline constexpr Command eclt1                 {"OUTP:ECLT1", T::integer};
inline constexpr Command sync_state            {"SYNC:STAT", T::integer};
inline constexpr Command sync_source           {"SYNC:SOUR", T::name};
inline constexpr Command sync_position         {"SYNC:POS",  T::integer};
inline constexpr Command sync_width            {"SYNC:WIDT", T::integer};
inline constexpr Command pll_state             {"PLL:STAT",  T::integer};
inline constexpr Command pll_phase             {"PLL:PHAS",  T::real};
inline constexpr Command pll_fine_phase        {"PLL:FINE",  T::real};
inline constexpr Command pll_frequency         {"PLL:FREQ",  T::real};
// Half cycle, digital pulse and counter function modes
inline constexpr Command half_shape           {"HALF:SHAP", T::integer, C::extended_function_modes};
// The need is repeated on each row of these modes because the check looks at one row at a time; a
// row without it would be sent to a model that does not have the mode.
inline constexpr Command half_delay           {"HALF:DEL",  T::real,    C::extended_function_modes};
// A real here, while square_duty_cycle is an integer: a helper copied from one to the other ends
// in a driver fault.
inline constexpr Command half_duty_cycle      {"HALF:DCYC", T::real,    C::extended_function_modes};
inline constexpr Command half_frequency       {"HALF:FREQ", T::real,    C::extended_function_modes};
inline constexpr Command half_phase           {"HALF:PHAS", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_delay         {"DPUL:DEL",  T::real,    C::extended_function_modes};
inline constexpr Command dpulse_double_delay  {"DPUL:DDEL", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_double_state  {"DPUL:DOUB", T::integer, C::extended_function_modes};
inline constexpr Command dpulse_high_level    {"DPUL:HLEV", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_low_level     {"DPUL:LLEV", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_high_time     {"DPUL:WIDT", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_period        {"DPUL:PER",  T::real,    C::extended_function_modes};
inline constexpr Command dpulse_rise_time     {"DPUL:RISE", T::real,    C::extended_function_modes};
inline constexpr Command dpulse_fall_time     {"DPUL:FALL", T::real,    C::extended_function_modes};
// Travels as a plain number and not as a name, so its allowed codes come from the bounds of the
// input, not from an Enumeration.
inline constexpr Command dpulse_polarity      {"DPUL:POL",  T::integer, C::extended_function_modes};
inline constexpr Command counter_function     {"COUN:FUNC", T::integer, C::extended_function_modes};
inline constexpr Command counter_display_mode {"COUN:DISP", T::integer, C::extended_function_modes};
inline constexpr Command counter_gate_time    {"COUN:GATE", T::real,    C::extended_function_modes};
// As a row of type none it never reaches the capability check inside call; its need takes effect
// only where a function passes it to require.
inline constexpr Command counter_reset        {"COUN:RES",  T::none,    C::extended_function_modes};
// Arbitrary waveforms
inline constexpr Command sample_clock        {"SCLK",      T::real};
// A numeric code, unlike trigger_source and sync_source, which are sent by name.
inline constexpr Command sample_clock_source {"SCLK:SOUR", T::integer};
inline constexpr Command wave_resolution     {"TRAC:RES",  T::integer, C::wave_resolution};
inline constexpr Command shared_flag         {"TRAC:SHAR", T::integer, C::shared_flag};
inline constexpr Command trace_define        {"TRAC:DEF",  T::integer};
inline constexpr Command trace_delete        {"TRAC:DEL",  T::integer};
// Sequences and the segment table
inline constexpr Command sequence_define         {"SEQ:DEF",   T::text};
inline constexpr Command sequence_define_advance {"SEQ:ADEF",  T::text};
// Only the block form needs a capability. The text rows above have none, so a model refused here
// may still take a sequence as text.
inline constexpr Command sequence_data           {"SEQ:DATA",  T::block, C::binary_sequence};
inline constexpr Command sequence_delete         {"SEQ:DEL",   T::integer};
inline constexpr Command sequence_select         {"SEQ:SEL",   T::integer};
inline constexpr Command sequence_advance        {"SEQ:ADV",   T::integer};
inline constexpr Command sequence_sync_type      {"SEQ:SYNC",  T::integer, C::sequence_sync_type};
inline constexpr Command segment_table           {"SEGM:DATA", T::block};
// Modulation (the older models have AM depth and frequency alone)
inline constexpr Command modulation_type_setting {"MOD:TYPE", T::name, C::extended_function_modes};
inline constexpr Command carrier_frequency {"CARR:FREQ", T::real,    C::extended_function_modes};
inline constexpr Command carrier_baseline  {"CARR:BAS",  T::integer, C::extended_function_modes};
// No need here or on the frequency below, which keeps both open to the older models; am_waveform
// after them is already restricted.
inline constexpr Command am_depth          {"AM:DEPT",   T::integer};
inline constexpr Command am_frequency      {"AM:FREQ",   T::integer};
inline constexpr Command am_waveform       {"AM:WAV",    T::integer, C::extended_function_modes};
inline constexpr Command fm_deviation      {"FM:DEV",    T::real,    C::extended_function_modes};
inline constexpr Command fm_waveform       {"FM:WAV",    T::integer, C::extended_function_modes};
inline constexpr Command fm_frequency      {"FM:FREQ",   T::real,    C::extended_function_modes};
inline constexpr Command fm_sample_clock   {"FM:SCLK",   T::real,    C::extended_function_modes};
inline constexpr Command fm_marker         {"FM:MARK",   T::real,    C::extended_function_modes};
inline constexpr Command fm_data           {"FM:DATA",   T::block,   C::extended_function_modes};
inline constexpr Command fsk_shift         {"FSK:SHIF",  T::real,    C::extended_function_modes};
inline constexpr Command fsk_baud          {"FSK:BAUD",  T::real,    C::extended_function_modes};
// An integer, whereas fm_marker is a real. The marker rows of the other shift and hop groups are
// integers too, so fm_marker is the exception to watch when copying a function.
inline constexpr Command fsk_marker        {"FSK:MARK",  T::integer, C::extended_function_modes};
inline constexpr Command fsk_data          {"FSK:DATA",  T::block,   C::extended_function_modes};
inline constexpr Command ask_start         {"ASK:STAR",  T::real,    C::extended_function_modes};
inline constexpr Command ask_shift         {"ASK:SHIF",  T::real,    C::extended_function_modes};
inline constexpr Command ask_baud          {"ASK:BAUD",  T::real,    C::extended_function_modes};
inline constexpr Command ask_marker        {"ASK:MARK",  T::integer, C::extended_function_modes};
inline constexpr Command ask_data          {"ASK:DATA",  T::block,   C::extended_function_modes};
inline constexpr Command psk_start         {"PSK:STAR",  T::real,    C::extended_function_modes};
inline constexpr Command psk_shift         {"PSK:SHIF",  T::real,    C::extended_function_modes};
inline constexpr Command psk_rate          {"PSK:RATE",  T::real,    C::extended_function_modes};
inline constexpr Command psk_marker        {"PSK:MARK",  T::integer, C::extended_function_modes};
inline constexpr Command psk_data          {"PSK:DATA",  T::block,   C::extended_function_modes};
// Frequency and amplitude hopping, 3D modulation
inline constexpr Command fhop_dwell_mode   {"FHOP:MODE", T::integer, C::extended_function_modes};
inline constexpr Command fhop_dwell_time   {"FHOP:DWEL", T::real,    C::extended_function_modes};
inline constexpr Command fhop_marker       {"FHOP:MARK", T::integer, C::extended_function_modes};
inline constexpr Command fhop_variable     {"FHOP:VAR",  T::block,   C::extended_function_modes};
inline constexpr Command fhop_fixed        {"FHOP:FIX",  T::block,   C::extended_function_modes};
inline constexpr Command ahop_dwell_mode   {"AHOP:MODE", T::integer, C::extended_function_modes};
inline constexpr Command ahop_dwell_time   {"AHOP:DWEL", T::real,    C::extended_function_modes};
inline constexpr Command ahop_marker       {"AHOP:MARK", T::integer, C::extended_function_modes};
inline constexpr Command ahop_variable     {"AHOP:VAR",  T::block,   C::extended_function_modes};
inline constexpr Command ahop_fixed        {"AHOP:FIX",  T::block,   C::extended_function_modes};
// The header begins with a digit, which a C++ name cannot, hence the mod3d prefix.
inline constexpr Command mod3d_sample_rate {"3D:RAST",   T::real,    C::extended_function_modes};
inline constexpr Command mod3d_marker      {"3D:MARK",   T::integer, C::extended_function_modes};
// Sweep
inline constexpr Command sweep_function    {"SWE:FUNC",  T::name};
inline constexpr Command sweep_time        {"SWE:TIME",  T::real};
inline constexpr Command sweep_step        {"SWE:STEP",  T::integer};
// Direction and spacing codes start at 0 but those of sweep_function at 1, so a zeroed argument
// means UP here and is refused there.
inline constexpr Command sweep_direction   {"SWE:DIR",   T::name};
inline constexpr Command sweep_spacing     {"SWE:SPAC",  T::name};
inline constexpr Command sweep_start       {"SWE:STAR",  T::real};
inline constexpr Command sweep_stop        {"SWE:STOP",  T::real};
inline constexpr Command sweep_raster      {"SWE:RAST",  T::real};
inline constexpr Command sweep_marker      {"SWE:MARK",  T::real};
// IEEE 488.2 defines this as a mask of 0 to 255, narrower than integer_in's default bounds.
inline constexpr Command service_request_enable {"*SRE", T::integer};
// clang-format on
}  // namespace cmd

// Enumerated values travel as names; the code of choices[i] is first + i.
// A choice may need a capability of its own ("function mode MOD").
struct Choice {
    std::string_view name;
    // Tested only when the choice is being set, after the need of the command itself. Reading a
    // value back looks at the command's need alone.
    std::optional<Capability> needs = {};
};
// Ties a command to its names and codes, so that one object gives choice_in and choice_out the
// row, the check and the text to send.
struct Enumeration {
    // A reference, not a copy: it has to be bound to one of the named rows, since inputs and
    // outputs take its address.
    const Command& command;
    // Joined with the choice's name for the refusal: "function mode" and "MOD" give "has no
    // function mode MOD".
    std::string_view what;  // "function mode": names a missing choice
    // With first = 1, code 1 is choices[0] and code 0 has no choice, so it is refused as a
    // parameter error.
    int first;
    // Not owned, so the array must live as long as the enumeration. Its order defines the codes
    // callers pass: a new choice belongs at the end, because inserting one shifts every code after
    // it.
    std::span<const Choice> choices;
};
extern const Enumeration function_modes;    // FIX … COUN, 0 … 7
// Nine choices counted from 1, so shape 9 is choices[8].
extern const Enumeration shapes;            // SIN … DC, 1 … 9
// Used for reading; setting goes through modulation_type_settings, because an input takes its row,
// and with it the need, from its enumeration.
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
