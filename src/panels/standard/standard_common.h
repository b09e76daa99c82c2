// Steps shared by the standard waveform panels and the parameters panel.
#pragma once

#include "binding.h"
#include "check.h"
#include "visa.h"

// These panels go on talking to the generator after a failed call, so the
// busy cursor comes back on after each report.
inline constexpr CursorAfterReport CURSOR_BACK_ON = CursorAfterReport::BackOn;

// Reads the output frequency, amplitude and offset into current_freq,
// current_ampl and current_offset.  After a failed query the settings keep
// their values: the driver's outputs are not trusted then.
void query_output_settings(const char* phrase);

// Truncates toward zero to a 16-bit integer, saturating outside its range.
ViInt16 truncate_to_int16(double value);
