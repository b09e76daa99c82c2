// The phase-lock-loop panel: the switch acts at once, the phases go with the
// apply; afterwards the read-back indicators show what the generator
// reports, not what was entered.
#include "trigger_panels.h"

#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "report_error.h"
#include "settings.h"

FP_DEFINE_PANEL_LIFECYCLE(pll, exit_pll_panel);

namespace {

// What the demonstration shows as measured while its loop is on.
constexpr double DEMO_EXT_FREQ = 12300000.0;

// Reads the loop back into the four settings.  A failed query leaves them
// as they were: nothing is stored that the generator did not report.
void read_back_pll(const char* title, const char* phrase)
{
    ViUInt16 state = static_cast<ViUInt16>(current_pll_state);
    ViReal64 coarse = current_coarse_phase;
    ViReal64 fine = current_fine_phase;
    ViReal64 extFreq = current_ext_freq;
    if (check(kx7468k_pll_query(instrument_session, &state, &coarse, &fine, &extFreq), title,
              phrase, BACK_ON))
        return;
    current_pll_state = static_cast<ViInt16>(state);
    current_coarse_phase = coarse;
    current_fine_phase = fine;
    current_ext_freq = extFreq;
}

}  // namespace

namespace {

// The read-backs show what the generator reports; the measured frequency
// shows 0 while the loop is off.
void show_pll(int panel)
{
    if (current_pll_state == 0) current_ext_freq = 0.0;
    SetCtrlVal(panel, PLL_STATE, current_pll_state);
    SetCtrlVal(panel, PLL_COARSE_PHASE, current_coarse_phase);
    SetCtrlVal(panel, PLL_COARSE_PHASE_READ, current_coarse_phase);
    SetCtrlVal(panel, PLL_FINE_PHASE, current_fine_phase);
    SetCtrlVal(panel, PLL_FINE_PHASE_READ, current_fine_phase);
    SetCtrlVal(panel, PLL_EXT_FREQ, current_ext_freq);
}

// The apply reads back what the generator took, so it is a callback of its
// own, and so is the switch, which acts at once.
const DialogPanel PLL_PANEL = {
    .resource = PLL,
    .handle = &pll_panel,
    .parent = &main_panel,
    .wait = keep_displaying_pll,
    .rows = {},
    .query = [] { read_back_pll("PLL Query Error", "querying phase lock loop"); },
    .show = show_pll,
    .closed = refresh_main_panel,
};

}  // namespace

int phase_lock_loop(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(PLL_PANEL, panel, event, true, false);
}

int apply_pll(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event != EVENT_COMMIT) return 0;
    const int errorsBefore = errors_reported();

    ViReal64 coarse = 0.0;
    ViReal64 fine = 0.0;
    GetCtrlVal(panel, PLL_COARSE_PHASE, &coarse);
    GetCtrlVal(panel, PLL_FINE_PHASE, &fine);
    if (demo_mode) {
        // The demonstration keeps what the operator entered.
        current_coarse_phase = coarse;
        current_fine_phase = fine;
    } else {
        SetWaitCursor(1);
        check(kx7468k_pll_phase(instrument_session, coarse), "PLL Phase Error",
              "setting phase lock loop phase", BACK_ON);
        // A fine phase of 0.0 is never sent.
        if (fine != 0.0)
            check(kx7468k_pll_fine_phase(instrument_session, fine), "PLL Phase Error",
                  "setting phase lock loop fine phase", BACK_ON);
        read_back_pll("PLL Phase Error", "querying phase lock loop parameters");
        SetWaitCursor(0);
    }
    SetCtrlVal(panel, PLL_EXT_FREQ, current_ext_freq);
    SetCtrlVal(panel, PLL_COARSE_PHASE_READ, current_coarse_phase);
    SetCtrlVal(panel, PLL_FINE_PHASE_READ, current_fine_phase);
    SetCtrlVal(panel, PLL_STATE, current_pll_state);
    say_outcome(panel, main_panel, errorsBefore);
    return 0;
}

int pll_switch(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event != EVENT_COMMIT) return 0;

    ViInt16 state = 0;
    GetCtrlVal(panel, PLL_STATE, &state);
    const int errorsBefore = errors_reported();
    if (demo_mode) {
        // The demonstration keeps the switch, with a measured reference while on.
        current_pll_state = state;
        current_ext_freq = state != 0 ? DEMO_EXT_FREQ : 0.0;
    } else {
        SetWaitCursor(1);
        check(kx7468k_phase_lock_loop(instrument_session, static_cast<ViUInt16>(state)),
              "PLL On/Off Error", "turning phase lock loop on or off", BACK_ON);
        read_back_pll("PLL Phase Error", "querying phase lock loop parameters");
        SetWaitCursor(0);
    }
    // Only the measured frequency follows the switch; the phase read-backs stay.
    SetCtrlVal(panel, PLL_EXT_FREQ, current_ext_freq);
    say_outcome(panel, main_panel, errorsBefore, state != 0 ? "Phase lock on" : "Phase lock off");
    return 0;
}

SettingsApply pll_apply_settings()
{
    return apply_unshown(PLL, PLL_PANEL.handle, {}, show_pll,
                         {{PLL_STATE, EVENT_COMMIT, pll_switch}, {0, EVENT_COMMIT, apply_pll}});
}

FP_REGISTER_CALLBACKS(pll_callbacks, {"phase_lock_loop", phase_lock_loop}, {"apply_pll", apply_pll},
                      {"pll_switch", pll_switch});
