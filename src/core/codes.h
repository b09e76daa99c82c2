// The program's codes: function modes, standard waveforms and modulation
// types, each with the label the main panel lists it under.  A new row goes
// here; the panel it opens registers itself with its code in its own module
// (FP_REGISTER_PANEL_OPENER, src/panels/main/dispatch.h).
#pragma once

#include "visa.h"

#include <algorithm>
#include <span>

enum FunctionMode : ViInt16 {
    STANDARD_MODE = 0,
    ARBITRARY_MODE = 1,
    SWEEP_MODE = 2,
    SEQUENCE_MODE = 3,
    MODULATION_MODE = 4,
    DIGITAL_PULSE_MODE = 5,
    HALF_CYCLE_MODE = 6,
    COUNTER_MODE = 7,
};

enum StandardWaveform : ViInt16 {
    WAVE_SINE = 1,
    WAVE_TRIANGLE = 2,
    WAVE_SQUARE = 3,
    WAVE_PULSE = 4,
    WAVE_RAMP = 5,
    WAVE_SINC = 6,
    WAVE_GAUSSIAN = 7,
    WAVE_EXPONENTIAL = 8,
    WAVE_DC = 9,
};

enum ModulationType : ViInt16 {
    TYPE_OFF = 0,
    TYPE_AM = 1,
    TYPE_FM = 2,
    TYPE_SWEEP = 3,
    TYPE_FSK = 4,
    TYPE_ASK = 5,
    TYPE_PSK = 6,
    TYPE_FHOP = 7,
    TYPE_AHOP = 8,
    TYPE_3D = 9,
    TYPE_ARB_AM = 10,
};

// One row of a main-panel list: the code and its label.
struct CodeRow {
    ViInt16 code;
    const char* label;
};
using CodeRows = std::span<const CodeRow>;

inline constexpr CodeRow FUNCTION_MODE_ROWS[] = {
    {STANDARD_MODE, "STANDARD"},     {ARBITRARY_MODE, "ARBITRARY"},
    {SWEEP_MODE, "SWEEP"},           {SEQUENCE_MODE, "SEQUENCE"},
    {MODULATION_MODE, "MODULATION"}, {DIGITAL_PULSE_MODE, "DIGITAL PULSE"},
    {HALF_CYCLE_MODE, "HALF CYCLE"}, {COUNTER_MODE, "COUNTER"},
};
// The older models list the function modes before MODULATION only.
inline constexpr CodeRows OLDER_MODEL_FUNCTION_MODE_ROWS = CodeRows(FUNCTION_MODE_ROWS).first(4);

inline constexpr CodeRow STANDARD_WAVEFORM_ROWS[] = {
    {WAVE_SINE, "Sine"},
    {WAVE_TRIANGLE, "Triangle"},
    {WAVE_SQUARE, "Square"},
    {WAVE_PULSE, "Pulse"},
    {WAVE_RAMP, "Ramp"},
    {WAVE_SINC, "Sinc"},
    {WAVE_GAUSSIAN, "Gaussian"},
    {WAVE_EXPONENTIAL, "Exponential"},
    {WAVE_DC, "DC"},
};

inline constexpr CodeRow MODULATION_TYPE_ROWS[] = {
    {TYPE_OFF, "OFF"},   {TYPE_AM, "AM"},   {TYPE_FM, "FM"},         {TYPE_SWEEP, "SWEEP"},
    {TYPE_FSK, "FSK"},   {TYPE_ASK, "ASK"}, {TYPE_PSK, "PSK"},       {TYPE_FHOP, "FHOP"},
    {TYPE_AHOP, "AHOP"}, {TYPE_3D, "3D"},   {TYPE_ARB_AM, "ARB.AM"},
};
// The older models list AM alone.
inline constexpr CodeRow OLDER_MODEL_MODULATION_TYPE_ROWS[] = {{TYPE_AM, "AM"}};

// The lowest code of a list and one past its highest.
constexpr int first_code(CodeRows rows)
{
    return std::min_element(rows.begin(), rows.end(),
                            [](const CodeRow& a, const CodeRow& b) { return a.code < b.code; })
        ->code;
}
constexpr int code_end(CodeRows rows)
{
    return std::max_element(rows.begin(), rows.end(),
                            [](const CodeRow& a, const CodeRow& b) { return a.code < b.code; })
               ->code +
           1;
}
