#include "commands.h"

#include <array>

namespace kx7468k::detail {

namespace cmd {
using T = ValueType;
using C = Capability;

// clang-format off
const Command identify          {"*IDN",      T::none};
const Command reset             {"*RST",      T::none};
const Command clear_status      {"*CLS",      T::none};
const Command next_error        {"SYST:ERR",  T::none};
const Command output            {"OUTP",      T::integer};
const Command instrument_mode   {"INST:MODE", T::integer};
const Command format_mode       {"INST:FORM", T::integer, C::format_mode};
const Command active_channel    {"INST:SEL",  T::integer};
const Command function_mode     {"FUNC:MODE", T::name};
const Command shape             {"FUNC:SHAP", T::name};
const Command modulation_type   {"MOD:TYPE",  T::name};
const Command frequency         {"FREQ",      T::real};
const Command amplitude         {"VOLT",      T::real};
const Command offset            {"VOLT:OFFS", T::real};
const Command filter            {"OUTP:FILT", T::integer};
const Command sine_phase        {"SIN:PHAS",  T::integer};
const Command sine_power        {"SIN:POW",   T::integer};
const Command triangle_phase    {"TRI:PHAS",  T::integer};
const Command triangle_power    {"TRI:POW",   T::integer};
const Command square_duty_cycle {"SQU:DCYC",  T::integer};
const Command pulse_delay       {"PULS:DEL",  T::real};
const Command pulse_rise        {"PULS:RISE", T::real};
const Command pulse_high        {"PULS:HIGH", T::real};
const Command pulse_fall        {"PULS:FALL", T::real};
const Command ramp_delay        {"RAMP:DEL",  T::real};
const Command ramp_rise         {"RAMP:RISE", T::real};
const Command ramp_fall         {"RAMP:FALL", T::real};
const Command sinc_cycles       {"SINC:NCYC", T::integer};
const Command gauss_exponent    {"GAUS:EXP",  T::integer};
const Command exp_exponent      {"EXP:EXP",   T::integer};
const Command dc_percent        {"DC:AMPL",   T::integer};
const Command dc_level          {"DC:LEV",    T::real,    C::dc_level};
const Command trace_select      {"TRAC:SEL",  T::integer};
const Command trace_data        {"TRAC:DATA", T::block};
// Run mode and trigger, trigger lines, sync output, phase lock loop
const Command run_mode              {"TRIG:MODE", T::name};
const Command trigger_source        {"TRIG:SOUR", T::name};
const Command trigger_timer         {"TRIG:TIM",  T::real};
const Command burst_count           {"TRIG:BURS", T::integer};
const Command trigger_level         {"TRIG:LEV",  T::real};
const Command trigger_delay         {"TRIG:DEL",  T::integer};
const Command trigger_delay_state   {"TRIG:DELS", T::integer};
const Command trigger_slope         {"TRIG:SLOP", T::name};
const Command gate_mode             {"TRIG:GATE", T::name,    C::gate_mode};
const Command output_trigger_source {"TRIG:OUTP", T::name};
const Command retrigger_time        {"RETR:TIME", T::real,    C::retrigger};
const Command retrigger_state       {"RETR:STAT", T::integer, C::retrigger};
const Command ttlt0                 {"OUTP:TTLT0", T::integer};
const Command ttlt1                 {"OUTP:TTLT1", T::integer};
const Command ttlt2                 {"OUTP:TTLT2", T::integer};
const Command ttlt3                 {"OUTP:TTLT3", T::integer};
const Command ttlt4                 {"OUTP:TTLT4", T::integer};
const Command ttlt5                 {"OUTP:TTLT5", T::integer};
const Command ttlt6                 {"OUTP:TTLT6", T::integer};
const Command ttlt7                 {"OUTP:TTLT7", T::integer};
const Command eclt0                 {"OUTP:ECLT0", T::integer};
const Command eclt1                 {"OUTP:ECLT1", T::integer};
const Command sync_state            {"SYNC:STAT", T::integer};
const Command sync_source           {"SYNC:SOUR", T::name};
const Command sync_position         {"SYNC:POS",  T::integer};
const Command sync_width            {"SYNC:WIDT", T::integer};
const Command pll_state             {"PLL:STAT",  T::integer};
const Command pll_phase             {"PLL:PHAS",  T::real};
const Command pll_fine_phase        {"PLL:FINE",  T::real};
const Command pll_frequency         {"PLL:FREQ",  T::real};
// Half cycle, digital pulse and counter function modes
const Command half_shape           {"HALF:SHAP", T::integer, C::extended_function_modes};
const Command half_delay           {"HALF:DEL",  T::real,    C::extended_function_modes};
const Command half_duty_cycle      {"HALF:DCYC", T::real,    C::extended_function_modes};
const Command half_frequency       {"HALF:FREQ", T::real,    C::extended_function_modes};
const Command half_phase           {"HALF:PHAS", T::real,    C::extended_function_modes};
const Command dpulse_delay         {"DPUL:DEL",  T::real,    C::extended_function_modes};
const Command dpulse_double_delay  {"DPUL:DDEL", T::real,    C::extended_function_modes};
const Command dpulse_double_state  {"DPUL:DOUB", T::integer, C::extended_function_modes};
const Command dpulse_high_level    {"DPUL:HLEV", T::real,    C::extended_function_modes};
const Command dpulse_low_level     {"DPUL:LLEV", T::real,    C::extended_function_modes};
const Command dpulse_high_time     {"DPUL:WIDT", T::real,    C::extended_function_modes};
const Command dpulse_period        {"DPUL:PER",  T::real,    C::extended_function_modes};
const Command dpulse_rise_time     {"DPUL:RISE", T::real,    C::extended_function_modes};
const Command dpulse_fall_time     {"DPUL:FALL", T::real,    C::extended_function_modes};
const Command dpulse_polarity      {"DPUL:POL",  T::integer, C::extended_function_modes};
const Command counter_function     {"COUN:FUNC", T::integer, C::extended_function_modes};
const Command counter_display_mode {"COUN:DISP", T::integer, C::extended_function_modes};
const Command counter_gate_time    {"COUN:GATE", T::real,    C::extended_function_modes};
const Command counter_reset        {"COUN:RES",  T::none,    C::extended_function_modes};
// Arbitrary waveforms
const Command sample_clock        {"SCLK",      T::real};
const Command sample_clock_source {"SCLK:SOUR", T::integer};
const Command wave_resolution     {"TRAC:RES",  T::integer, C::wave_resolution};
const Command shared_flag         {"TRAC:SHAR", T::integer, C::shared_flag};
const Command trace_define        {"TRAC:DEF",  T::integer};
const Command trace_delete        {"TRAC:DEL",  T::integer};
// Sequences and the segment table
const Command sequence_define         {"SEQ:DEF",   T::text};
const Command sequence_define_advance {"SEQ:ADEF",  T::text};
const Command sequence_data           {"SEQ:DATA",  T::block, C::binary_sequence};
const Command sequence_delete         {"SEQ:DEL",   T::integer};
const Command sequence_select         {"SEQ:SEL",   T::integer};
const Command sequence_advance        {"SEQ:ADV",   T::integer};
const Command sequence_sync_type      {"SEQ:SYNC",  T::integer, C::sequence_sync_type};
const Command segment_table           {"SEGM:DATA", T::block};
// Modulation (the older models have AM depth and frequency alone)
const Command modulation_type_setting {"MOD:TYPE", T::name, C::extended_function_modes};
const Command carrier_frequency {"CARR:FREQ", T::real,    C::extended_function_modes};
const Command carrier_baseline  {"CARR:BAS",  T::integer, C::extended_function_modes};
const Command am_depth          {"AM:DEPT",   T::integer};
const Command am_frequency      {"AM:FREQ",   T::integer};
const Command am_waveform       {"AM:WAV",    T::integer, C::extended_function_modes};
const Command fm_deviation      {"FM:DEV",    T::real,    C::extended_function_modes};
const Command fm_waveform       {"FM:WAV",    T::integer, C::extended_function_modes};
const Command fm_frequency      {"FM:FREQ",   T::real,    C::extended_function_modes};
const Command fm_sample_clock   {"FM:SCLK",   T::real,    C::extended_function_modes};
const Command fm_marker         {"FM:MARK",   T::real,    C::extended_function_modes};
const Command fm_data           {"FM:DATA",   T::block,   C::extended_function_modes};
const Command fsk_shift         {"FSK:SHIF",  T::real,    C::extended_function_modes};
const Command fsk_baud          {"FSK:BAUD",  T::real,    C::extended_function_modes};
const Command fsk_marker        {"FSK:MARK",  T::integer, C::extended_function_modes};
const Command fsk_data          {"FSK:DATA",  T::block,   C::extended_function_modes};
const Command ask_start         {"ASK:STAR",  T::real,    C::extended_function_modes};
const Command ask_shift         {"ASK:SHIF",  T::real,    C::extended_function_modes};
const Command ask_baud          {"ASK:BAUD",  T::real,    C::extended_function_modes};
const Command ask_marker        {"ASK:MARK",  T::integer, C::extended_function_modes};
const Command ask_data          {"ASK:DATA",  T::block,   C::extended_function_modes};
const Command psk_start         {"PSK:STAR",  T::real,    C::extended_function_modes};
const Command psk_shift         {"PSK:SHIF",  T::real,    C::extended_function_modes};
const Command psk_rate          {"PSK:RATE",  T::real,    C::extended_function_modes};
const Command psk_marker        {"PSK:MARK",  T::integer, C::extended_function_modes};
const Command psk_data          {"PSK:DATA",  T::block,   C::extended_function_modes};
// Frequency and amplitude hopping, 3D modulation
const Command fhop_dwell_mode   {"FHOP:MODE", T::integer, C::extended_function_modes};
const Command fhop_dwell_time   {"FHOP:DWEL", T::real,    C::extended_function_modes};
const Command fhop_marker       {"FHOP:MARK", T::integer, C::extended_function_modes};
const Command fhop_variable     {"FHOP:VAR",  T::block,   C::extended_function_modes};
const Command fhop_fixed        {"FHOP:FIX",  T::block,   C::extended_function_modes};
const Command ahop_dwell_mode   {"AHOP:MODE", T::integer, C::extended_function_modes};
const Command ahop_dwell_time   {"AHOP:DWEL", T::real,    C::extended_function_modes};
const Command ahop_marker       {"AHOP:MARK", T::integer, C::extended_function_modes};
const Command ahop_variable     {"AHOP:VAR",  T::block,   C::extended_function_modes};
const Command ahop_fixed        {"AHOP:FIX",  T::block,   C::extended_function_modes};
const Command mod3d_sample_rate {"3D:RAST",   T::real,    C::extended_function_modes};
const Command mod3d_marker      {"3D:MARK",   T::integer, C::extended_function_modes};
// Sweep
const Command sweep_function    {"SWE:FUNC",  T::name};
const Command sweep_time        {"SWE:TIME",  T::real};
const Command sweep_step        {"SWE:STEP",  T::integer};
const Command sweep_direction   {"SWE:DIR",   T::name};
const Command sweep_spacing     {"SWE:SPAC",  T::name};
const Command sweep_start       {"SWE:STAR",  T::real};
const Command sweep_stop        {"SWE:STOP",  T::real};
const Command sweep_raster      {"SWE:RAST",  T::real};
const Command sweep_marker      {"SWE:MARK",  T::real};
const Command service_request_enable {"*SRE", T::integer};
// clang-format on
}  // namespace cmd

namespace {

constexpr auto extended = Capability::extended_function_modes;

const std::array<Choice, 8> function_mode_choices = {{{"FIX"},
                                                      {"USER"},
                                                      {"SWE"},
                                                      {"SEQ"},
                                                      {"MOD", extended},
                                                      {"DPUL", extended},
                                                      {"HALF", extended},
                                                      {"COUN", extended}}};
const std::array<Choice, 9> shape_choices = {
    {{"SIN"}, {"TRI"}, {"SQU"}, {"PULS"}, {"RAMP"}, {"SINC"}, {"GAUS"}, {"EXP"}, {"DC"}}};
const std::array<Choice, 11> modulation_type_choices = {{{"OFF"},
                                                         {"AM"},
                                                         {"FM"},
                                                         {"SWE"},
                                                         {"FSK"},
                                                         {"ASK"},
                                                         {"PSK"},
                                                         {"FHOP"},
                                                         {"AHOP"},
                                                         {"3D"},
                                                         {"ARBAM"}}};

// Run mode and trigger, sync output
const std::array<Choice, 4> run_mode_choices = {{{"CONT"}, {"TRIG"}, {"GATE"}, {"BURS"}}};
const std::array<Choice, 5> trigger_source_choices = {
    {{"EXT"}, {"BUS"}, {"TIM"}, {"TTLT"}, {"ECLT"}}};
const std::array<Choice, 2> trigger_slope_choices = {{{"NEG"}, {"POS"}}};
const std::array<Choice, 2> gate_mode_choices = {{{"ASYN"}, {"SYNC"}}};
const std::array<Choice, 4> output_trigger_source_choices = {{{"INT"}, {"EXT"}, {"BIT"}, {"LCOM"}}};
const std::array<Choice, 6> sync_source_choices = {
    {{"BIT"}, {"LCOM"}, {"SSYN"}, {"HCL"}, {"PULS"}, {"ZERO"}}};
// Sweep
const std::array<Choice, 3> sweep_function_choices = {{{"SIN"}, {"TRI"}, {"SQU"}}};
const std::array<Choice, 2> sweep_direction_choices = {{{"UP"}, {"DOWN"}}};
const std::array<Choice, 2> sweep_spacing_choices = {{{"LIN"}, {"LOG"}}};

}  // namespace

const Enumeration function_modes{cmd::function_mode, "function mode", 0, function_mode_choices};
const Enumeration shapes{cmd::shape, "shape", 1, shape_choices};
const Enumeration modulation_types{cmd::modulation_type, "modulation type", 0,
                                   modulation_type_choices};
// Run mode and trigger, sync output
const Enumeration run_modes{cmd::run_mode, "run mode", 0, run_mode_choices};
const Enumeration trigger_sources{cmd::trigger_source, "trigger source", 0, trigger_source_choices};
const Enumeration trigger_slopes{cmd::trigger_slope, "trigger slope", 0, trigger_slope_choices};
const Enumeration gate_modes{cmd::gate_mode, "gate mode", 0, gate_mode_choices};
const Enumeration output_trigger_sources{cmd::output_trigger_source, "output trigger source", 0,
                                         output_trigger_source_choices};
const Enumeration sync_sources{cmd::sync_source, "sync source", 1, sync_source_choices};
const Enumeration modulation_type_settings{cmd::modulation_type_setting, "modulation type", 0,
                                           modulation_type_choices};
// Sweep
const Enumeration sweep_functions{cmd::sweep_function, "sweep function", 1, sweep_function_choices};
const Enumeration sweep_directions{cmd::sweep_direction, "sweep direction", 0,
                                   sweep_direction_choices};
const Enumeration sweep_spacings{cmd::sweep_spacing, "sweep spacing", 0, sweep_spacing_choices};

const Choice* choice_of(const Enumeration& e, int code)
{
    const long index = static_cast<long>(code) - e.first;
    if (index < 0 || static_cast<std::size_t>(index) >= e.choices.size()) return nullptr;
    return &e.choices[static_cast<std::size_t>(index)];
}

std::string_view name_of(const Enumeration& e, int code)
{
    const Choice* choice = choice_of(e, code);
    return choice ? choice->name : std::string_view{};
}

}  // namespace kx7468k::detail
