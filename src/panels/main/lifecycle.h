// Dialog-panel life cycle: an opener (open_dialog, src/core/dialog.h) loads
// its panel, fills it, shows it, dims the parent and waits in a nested event
// loop until the panel's exit button sets its close flag; then it undims the
// parent and discards the panel.  Here: the shared handles and the close
// flags.
#pragma once

#include "callback.h"
#include "dialog.h"
#include "start_values.h"
// Panel handles, each shared by a group of panels of which at most one is open.
extern int waveform_panel;    // standard waveforms, arbitrary, digital pulse, half cycle
extern int modulation_panel;  // modulation off, AM, arbitrary AM, FM, FSK, ASK, PSK, FHOP, AHOP, 3D
extern int
    setup_panel;  // about, sync, Lumetra, parameters, trigger, sequence, segment table, counter
extern int pll_panel;
extern int delete_panel;
extern int sweep_panel;
extern int sweep_wait_panel;

// Declares the close flag, the wait and the exit callback of one panel kind:
//   FP_DECLARE_PANEL_LIFECYCLE(sine, exit_sine_panel);
#define FP_DECLARE_PANEL_LIFECYCLE(x, exitCallback) \
    extern int close_##x##_panel; \
    int keep_displaying_##x(int panelHandle); \
    int exitCallback(FP_CALLBACK_ARGS)

// Each panel module declares its own in its header and defines them in its
// source file, which also registers the exit callback and the flag's start
// value.  Where the wait and the flag differ, use FP_DEFINE_PANEL_LIFECYCLE2.
#define FP_DEFINE_PANEL_LIFECYCLE2(wait, flag, exitCallback) \
    int close_##flag##_panel = 0; \
    static void restore_close_##flag##_panel() { close_##flag##_panel = 0; } \
    FP_REGISTER_START_VALUES(close_##flag##_panel, restore_close_##flag##_panel); \
    int keep_displaying_##wait(int) { return keep_displaying(&close_##flag##_panel); } \
    int exitCallback(FP_CALLBACK_ARGS) \
    { \
        if (event == EVENT_COMMIT) close_##flag##_panel = 1; \
        return 0; \
    } \
    FP_REGISTER_CALLBACKS(exitCallback, {#exitCallback, exitCallback})
#define FP_DEFINE_PANEL_LIFECYCLE(x, exitCallback) FP_DEFINE_PANEL_LIFECYCLE2(x, x, exitCallback)

// Exit callback of another kind: undims the main panel and discards its own
// panel at once; no flag and no waiting opener.
int exit_std_panel(FP_CALLBACK_ARGS);
