// Steps shared by the standard waveform panels and the parameters panel.
#pragma once

#include "visa.h"

// Reports a failed driver call (negative status) and turns the busy cursor
// back on for the calls that follow.  Returns true when the call failed.
bool report_failure(ViStatus status, const char* title, const char* phrase);

// Reads the output frequency, amplitude and offset into current_freq,
// current_ampl and current_offset.  After a failed query the settings keep
// their values: the driver's outputs are not trusted then.
void query_output_settings(const char* phrase);

// Shows current_freq, current_ampl and current_offset in three controls.
void show_output_settings(int panel, int freqCtrl, int amplCtrl, int offsetCtrl);

// Truncates toward zero to a 16-bit integer, saturating outside its range.
ViInt16 truncate_to_int16(double value);
