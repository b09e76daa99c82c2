/*
 * Holds the tables that turn the driver's integer codes into the words of the instrument's
 * commands. Each Enumeration ties a command to a description, the code of its first choice and a
 * choice list; a code is simply a position in that list counted from the first code. choice_of
 * does this lookup with a range check, and name_of builds on it to give just the word. The order
 * of entries is therefore part of the driver's interface: inserting or moving one changes the
 * meaning of existing codes.
 */
#include "commands.h"

#include <array>

namespace kx7468k::detail {

namespace {

// Marks the choices that depend on this capability; choices without a mark are listed with their
// name alone.
constexpr auto extended = Capability::extended_function_modes;

// Codes run from FIX = 0 to COUN = 7, and the last four carry the capability. The array size must
// match the list: a size too large leaves a blank entry at the end that choice_of would still
// accept.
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
// Two enumerations below use this list, so a change here alters the codes of both commands.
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
// Counting starts at 1 here, so SIN is 1 and DC is 9, while 0 is out of range.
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
// BIT and LCOM are 1 and 2 here but 2 and 3 among the output trigger sources, so codes must not be
// carried from one enumeration to the other.
const Enumeration sync_sources{cmd::sync_source, "sync source", 1, sync_source_choices};
// Has the same words and codes as modulation_types, from OFF = 0 to ARBAM = 10, but belongs to a
// different command.
const Enumeration modulation_type_settings{cmd::modulation_type_setting, "modulation type", 0,
                                           modulation_type_choices};
// Sweep
const Enumeration sweep_functions{cmd::sweep_function, "sweep function", 1, sweep_function_choices};
const Enumeration sweep_directions{cmd::sweep_direction, "sweep direction", 0,
                                   sweep_direction_choices};
const Enumeration sweep_spacings{cmd::sweep_spacing, "sweep spacing", 0, sweep_spacing_choices};

// Returns a pointer into the enumeration's choices, or null for a code outside them. For shapes,
// code 9 becomes index 8 (DC), while 0 becomes -1 and 10 becomes 9, both refused. The capability
// is not checked here; a caller that cares must look at the returned choice.
const Choice* choice_of(const Enumeration& e, int code)
{
    const long index = static_cast<long>(code) - e.first;
    if (index < 0 || static_cast<std::size_t>(index) >= e.choices.size()) return nullptr;
    return &e.choices[static_cast<std::size_t>(index)];
}

// An out-of-range code gives an empty view instead of an error: for sync_sources 6 is ZERO and 7
// is empty.
std::string_view name_of(const Enumeration& e, int code)
{
    const Choice* choice = choice_of(e, code);
    return choice ? choice->name : std::string_view{};
}

}  // namespace kx7468k::detail
