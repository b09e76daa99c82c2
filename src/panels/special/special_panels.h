// Special function modes: half cycle, digital pulse and counter.  Each panel
// is opened by the function-mode dispatch and selects its mode on apply.
#pragma once

#include "callback.h"
#include "lifecycle.h"

// Openers, called by the function-mode dispatch.
int half_cycle_panel();
int digital_pulse_panel();
int counter_panel();

// Their life cycles.
FP_DECLARE_PANEL_LIFECYCLE(half, exit_halfcycle_panel);
FP_DECLARE_PANEL_LIFECYCLE(dpulse, exit_dpulse_panel);
FP_DECLARE_PANEL_LIFECYCLE(counter, exit_counter_panel);

// The digital pulse apply and its double-pulse switch, from the settings.
enum class SettingsApply;
SettingsApply digital_pulse_apply_settings();

// Panel callbacks
int apply_halfcycle(FP_CALLBACK_ARGS);
int apply_dpulse_panel(FP_CALLBACK_ARGS);
int double_delay_state(FP_CALLBACK_ARGS);
int apply_counter(FP_CALLBACK_ARGS);
int reset_counter(FP_CALLBACK_ARGS);
