// The sweep panel (resource 32): the sweep as function mode 2 and, on the
// newer models, as modulation type 3.  Its pauses and the opener's wait for
// the generator run under the wait notice (resource 33, sweep_wait.h).
#pragma once

#include "callback.h"
#include "lifecycle.h"
#include "visa.h"

FP_DECLARE_PANEL_LIFECYCLE(sweep, exit_sweep_panel);

// Opener: reads the nine sweep settings, waits for a generator that is not
// yet in the sweep mode, then waits for the exit button.  Returns the status
// of its last query (callers ignore it).
int sweep_mod_panel();
int apply_sweep(FP_CALLBACK_ARGS);

// The apply run from the settings, on the panel unshown (a recalled setup).
enum class SettingsApply;
SettingsApply sweep_apply_settings();

// The I/O timeout the opener allows the generator to answer in, in ms.
inline constexpr ViUInt32 SWEEP_ANSWER_TIMEOUT_MS = 25000;
