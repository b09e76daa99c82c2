// Standard waveforms: the amplitude and offset check, the nine waveform
// panels, the parameters panel and the filter selector.
#pragma once

#include "callback.h"
#include "lifecycle.h"

// 0 = accepted; -1 = refused, a message has been shown.
int validate_params(double amplitude, double offset);

struct DialogPanel;

// The waveform panel of a standard waveform code (1 sine ... 9 DC), for an
// apply from the settings (apply_settings); null for another code.
const DialogPanel* standard_waveform_dialog(int code);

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

// Their life cycles.
FP_DECLARE_PANEL_LIFECYCLE(sine, exit_sine_panel);
FP_DECLARE_PANEL_LIFECYCLE(triangle, exit_triangle_panel);
FP_DECLARE_PANEL_LIFECYCLE(square, exit_square_panel);
FP_DECLARE_PANEL_LIFECYCLE(pulse, exit_pulse_panel);
FP_DECLARE_PANEL_LIFECYCLE(ramp, exit_ramp_panel);
FP_DECLARE_PANEL_LIFECYCLE(sinc, exit_sinc_panel);
FP_DECLARE_PANEL_LIFECYCLE(gauss, exit_gauss_panel);
FP_DECLARE_PANEL_LIFECYCLE(exponential, exit_exponential_panel);
FP_DECLARE_PANEL_LIFECYCLE(dc, exit_dc_panel);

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
FP_DECLARE_PANEL_LIFECYCLE(params, exit_params_panel);
int apply_parameters(FP_CALLBACK_ARGS);
int filter(FP_CALLBACK_ARGS);
