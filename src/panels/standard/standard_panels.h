// Standard waveforms: the amplitude and offset check, the nine waveform
// panels, the parameters panel and the filter selector.
#pragma once

#include "callback.h"

// 0 = accepted; -1 = refused, a message has been shown.
int validate_params(double amplitude, double offset);

// Openers, called by the waveform dispatch.
int sine_waveform_panel();
int triangle_waveform_panel();
int square_waveform_panel();
int pulse_waveform_panel();
int ramp_waveform_panel();
int sinc_waveform_panel();
int gaussian_waveform_panel();
int exponential_waveform_panel();
int dc_waveform_panel();

// Apply callbacks
int sine_waveform(FP_CALLBACK_ARGS);
int triangle_waveform(FP_CALLBACK_ARGS);
int square_waveform(FP_CALLBACK_ARGS);
int pulse_waveform(FP_CALLBACK_ARGS);
int ramp_waveform(FP_CALLBACK_ARGS);
int sinc_waveform(FP_CALLBACK_ARGS);
int gauss_waveform(FP_CALLBACK_ARGS);
int exponential_waveform(FP_CALLBACK_ARGS);
int dc_signal(FP_CALLBACK_ARGS);

// Main-panel callbacks
int set_freq_ampl_offset(FP_CALLBACK_ARGS);
int apply_parameters(FP_CALLBACK_ARGS);
int filter(FP_CALLBACK_ARGS);
