// The value tables: the names a named setting takes, indexed by their codes
// (the generator's own spellings, apart from the driver's).
#pragma once

#include "command_rows.h"

namespace simgen::detail {

// A name's position is its code, FIXed 0 to COUNter 7, so inserting or reordering entries changes
// the meaning of the codes after them.
inline constexpr Name function_modes[] = {
    {"FIXed"},
    {"USER"},
    {"SWEep"},
    {"SEQuence"},
    {"MODulation", Capability::extended},
    {"DPULse", Capability::extended},
    {"HALFcycle", Capability::extended},
    {"COUNter", Capability::extended},
};
// The null name keeps code 0 free of a spelling, so SINusoid is 1 and DC is 9. Code that walks the
// table must expect the null.
inline constexpr Name shapes[] = {{nullptr}, {"SINusoid"}, {"TRIangle"}, {"SQUare"},      {"PULSe"},
                                  {"RAMP"},  {"SINC"},     {"GAUSsian"}, {"EXPonential"}, {"DC"}};
// Run mode and trigger, sync output
inline constexpr Name run_modes[] = {{"CONTinuous"}, {"TRIGgered"}, {"GATEd"}, {"BURSt"}};
inline constexpr Name trigger_sources[] = {
    {"EXTernal"}, {"BUS"}, {"TIMer"}, {"TTLTrg"}, {"ECLTrg"}};
inline constexpr Name trigger_slopes[] = {{"NEGative"}, {"POSitive"}};
inline constexpr Name gate_modes[] = {{"ASYNchronous"}, {"SYNChronous"}};
// BIT is 2 and LCOMplete 3 here, but 1 and 2 in sync_sources, so a code is good only for its own
// table.
inline constexpr Name output_trigger_sources[] = {
    {"INTernal"}, {"EXTernal"}, {"BIT"}, {"LCOMplete"}};
inline constexpr Name sync_sources[] = {{nullptr},  {"BIT"},   {"LCOMplete"}, {"SSYNc"},
                                        {"HCLock"}, {"PULSe"}, {"ZERO"}};
// The codes 0 to 3 agree with the start of shapes.
inline constexpr Name sweep_functions[] = {{nullptr}, {"SINusoid"}, {"TRIangle"}, {"SQUare"}};
inline constexpr Name sweep_directions[] = {{"UP"}, {"DOWN"}};
inline constexpr Name sweep_spacings[] = {{"LINear"}, {"LOGarithmic"}};
// OFF is an entry like the others, with code 0; ARBAM ends the table at 10.
inline constexpr Name modulation_types[] = {{"OFF"}, {"AM"},   {"FM"},   {"SWE"}, {"FSK"},  {"ASK"},
                                            {"PSK"}, {"FHOP"}, {"AHOP"}, {"3D"},  {"ARBAM"}};

}  // namespace simgen::detail
