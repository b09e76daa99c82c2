// Run mode and trigger, the VXI trigger lines, the sync output and the phase
// lock loop: the main panel's Trigger, Sync and Phase Lock buttons.
#pragma once

#include "callback.h"
#include "lifecycle.h"

// Trigger panel (with its ten trigger-line switches)
int run_mode(FP_CALLBACK_ARGS);
int internal_trigger(FP_CALLBACK_ARGS);
int set_trigger_state(FP_CALLBACK_ARGS);
int set_retrigger_state(FP_CALLBACK_ARGS);
// The callback of every trigger-line switch (set_TTLT0_state … set_ECLT1_state):
// the switch's control tells the line.
int set_trigger_line_state(FP_CALLBACK_ARGS);
FP_DECLARE_PANEL_LIFECYCLE(trigger, exit_trigger_panel);

// Sync panel
int select_sync(FP_CALLBACK_ARGS);
int apply_sync(FP_CALLBACK_ARGS);
int sync_switch(FP_CALLBACK_ARGS);
FP_DECLARE_PANEL_LIFECYCLE(sync, exit_sync_panel);
// Sync source code of the text the generator reports (1 to 6).
short sync_source_code(const char* text);

// The trigger, sync and phase lock panels' applies and switches run from
// the settings, on their panels unshown (a recalled setup).
enum class SettingsApply;
SettingsApply trigger_apply_settings();
SettingsApply sync_apply_settings();
SettingsApply pll_apply_settings();

// Phase-lock-loop panel
int phase_lock_loop(FP_CALLBACK_ARGS);
int apply_pll(FP_CALLBACK_ARGS);
int pll_switch(FP_CALLBACK_ARGS);
FP_DECLARE_PANEL_LIFECYCLE(pll, exit_pll_panel);

// Output trigger source code of the text the generator reports.
short output_trigger_source_code(const char* text);
