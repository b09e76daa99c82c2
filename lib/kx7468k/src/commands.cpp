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

// Sweep
const std::array<Choice, 3> sweep_function_choices = {{{"SIN"}, {"TRI"}, {"SQU"}}};
const std::array<Choice, 2> sweep_direction_choices = {{{"UP"}, {"DOWN"}}};
const std::array<Choice, 2> sweep_spacing_choices = {{{"LIN"}, {"LOG"}}};

}  // namespace

const Enumeration function_modes{cmd::function_mode, "function mode", 0, function_mode_choices};
const Enumeration shapes{cmd::shape, "shape", 1, shape_choices};
const Enumeration modulation_types{cmd::modulation_type, "modulation type", 0,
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
