// Modulation panels: off, AM, arbitrary AM, FM, FSK, ASK and PSK.  Each
// opens from the main panel's waveform list in the modulation function mode
// (the list value is its modulation type code).
#pragma once

#include "callback.h"
#include "lifecycle.h"

// Openers (dispatch rows 0, 1, 10, 2, 4, 5, 6); each returns 0.
int modulation_off();
int amplitude_mod_panel();
int arb_amplitude_mod_panel();
int modulation_FM();
int modulation_FSK();
int modulation_ASK();
int modulation_PSK();

FP_DECLARE_PANEL_LIFECYCLE(off, exit_off_panel);
FP_DECLARE_PANEL_LIFECYCLE(am, exit_am_panel);
FP_DECLARE_PANEL_LIFECYCLE(arb_am, exit_arb_am_panel);
FP_DECLARE_PANEL_LIFECYCLE(fm, exit_fm_panel);
FP_DECLARE_PANEL_LIFECYCLE(FSK, exit_FSK_panel);
FP_DECLARE_PANEL_LIFECYCLE(ASK, exit_ASK_panel);
FP_DECLARE_PANEL_LIFECYCLE(PSK, exit_PSK_panel);

// The AM panel's row for the connected model (the older models' stores
// depth and frequency alone), for an apply from the settings.
struct DialogPanel;
const DialogPanel& am_dialog();

// Apply callbacks
int apply_off_panel(FP_CALLBACK_ARGS);
int amp_modulation(FP_CALLBACK_ARGS);
int arb_amp_modulation(FP_CALLBACK_ARGS);
int apply_fm_panel(FP_CALLBACK_ARGS);
int apply_FSK(FP_CALLBACK_ARGS);
int apply_ASK(FP_CALLBACK_ARGS);
int apply_PSK(FP_CALLBACK_ARGS);

// Browse callbacks of the data-file panels
int choose_fm_file(FP_CALLBACK_ARGS);
int choose_fsk_file(FP_CALLBACK_ARGS);
int choose_ask_file(FP_CALLBACK_ARGS);
int choose_psk_file(FP_CALLBACK_ARGS);

// Opens the AM panel on commit.
int select_am(FP_CALLBACK_ARGS);
