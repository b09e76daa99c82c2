// The main panel: present-setup refresh, its lists, and the dispatch from
// the function-mode and waveform lists to the dialog panels.
#pragma once

#include "callback.h"

// Handle of the main panel, loaded at start-up.
extern int main_panel;

int query_present_setup();
// The same, for the rows of the panels that refresh the main panel on closing.
void refresh_main_panel();
void set_values_main_panel();
// "Demonstration", or the resource and slot of the connected generator, in
// the readout; the same with the model after the window's title.  Once, at
// start-up.
void show_connection_readout();
void insert_function_mode();
void insert_standard_waveforms();
void insert_modulation_waveforms();

int select_function_mode(FP_CALLBACK_ARGS);
int select_waveform(FP_CALLBACK_ARGS);
int output_switch(FP_CALLBACK_ARGS);
int mode_switch(FP_CALLBACK_ARGS);
int set_active_channel(FP_CALLBACK_ARGS);
int select_mode(FP_CALLBACK_ARGS);
