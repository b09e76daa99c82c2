// Steps shared by the standard waveform panels and the parameters panel.
#pragma once

#include "binding.h"
#include "check.h"
#include "dialog.h"
#include "standard_panels.h"
#include "visa.h"

// The amplitude and offset check of an apply, then the panel's own rule.
template <int amplitude, int offset, bool (*own)(const Applied&) = nullptr>
bool refuse_amplitude_offset(const Applied& in)
{
    if (validate_params(in.real64(amplitude), in.real64(offset)) < 0) return true;
    return own && own(in);
}

// Reads the output frequency, amplitude and offset into current_freq,
// current_ampl and current_offset.  After a failed query the settings keep
// their values: the driver's outputs are not trusted then.
void query_output_settings(const char* phrase);

// Truncates toward zero to a 16-bit integer, saturating outside its range.
ViInt16 truncate_to_int16(double value);
