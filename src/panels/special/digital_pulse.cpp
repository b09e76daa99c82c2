// The digital-pulse panel: period, delay, high time, rise and fall times,
// high and low levels, polarity, and the double pulse.  The double-pulse
// switch programs its state at once; the apply never sends it.  Levels and
// times are not compared with each other: the generator is the check.
#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "special_panels.h"

#include <iterator>

// Programs the generator's digital pulse along two separate paths. The apply sends nine values
// through program_digital_pulse and then selects the mode, while the double-pulse switch has a
// callback of its own that sends its state as soon as it changes. One table of rows, cut in two,
// keeps the paths apart: both parts are shown on opening, but only the first is read by the apply.
// Restoring a setup therefore has to run both callbacks.
FP_DEFINE_PANEL_LIFECYCLE(dpulse, exit_dpulse_panel);

namespace {

// The apply reads the first nine; the double-pulse switch, last, is shown only.
const Binding DPULSE_ROWS[] = {{DPULSE_DELAY, current_dpulse_delay},
                               {DPULSE_DOUBLE_DELAY, current_dpulse_double_delay},
                               {DPULSE_HIGH_LEVEL, current_dpulse_level_high},
                               {DPULSE_LOW_LEVEL, current_dpulse_level_low},
                               {DPULSE_HIGH_TIME, current_dpulse_high},
                               {DPULSE_POLARITY, current_dpulse_polarity},
                               {DPULSE_PERIOD, current_dpulse_period},
                               {DPULSE_RISE, current_dpulse_rise_time},
                               {DPULSE_FALL, current_dpulse_fall_time},
                               {DPULSE_DOUBLE_STATE, current_dpulse_double_state}};
// The cut is by position: of ten rows the first nine are applied. A new applied parameter must go
// in before DPULSE_DOUBLE_STATE, or it would become the switch row and push the real switch into
// the applied part.
const Bindings APPLIED_ROWS = Bindings(DPULSE_ROWS).first(std::size(DPULSE_ROWS) - 1);
// Takes the last row only, so the switch has to stay at the end of the table.
const Bindings SWITCH_ROWS = Bindings(DPULSE_ROWS).last(1);

// Each query is checked on its own: a failure is reported and the next value is still read, so one
// refused query does not keep the others from being refreshed.
void query_digital_pulse()
{
    check(query_into(kx7468k_query_pulse_delay, current_dpulse_delay),
          "Digital Pulse Delay Query Error", "reading digital pulse delay", BACK_ON);
    check(query_into(kx7468k_query_double_pulse_delay, current_dpulse_double_delay),
          "Digital Pulse Double Delay Query Error", "reading digital pulse double delay", BACK_ON);
    // The switch state is read back with the rest although the apply never sends it, so the panel
    // can open with the generator's own state.
    check(query_into(kx7468k_query_double_pulse_state, current_dpulse_double_state),
          "Digital Pulse Double State Query Error", "reading digital pulse double state", BACK_ON);
    check(query_into(kx7468k_query_pulse_high_level, current_dpulse_level_high),
          "Digital Pulse High Level Query Error", "reading digital pulse high level", BACK_ON);
    check(query_into(kx7468k_query_pulse_low_level, current_dpulse_level_low),
          "Digital Pulse Low Level Query Error", "reading digital pulse low level", BACK_ON);
    check(query_into(kx7468k_query_pulse_high_time, current_dpulse_high),
          "Digital Pulse High Time Query Error", "reading digital pulse high time", BACK_ON);
    // "polatity" is the phrase operators have always seen.
    check(query_into(kx7468k_query_pulse_polarity, current_dpulse_polarity),
          "Digital Pulse Polarity Query Error", "reading digital pulse polatity", BACK_ON);
    check(query_into(kx7468k_query_pulse_period, current_dpulse_period),
          "Digital Pulse Period Query Error", "reading digital pulse period", BACK_ON);
    check(query_into(kx7468k_query_pulse_rise_time, current_dpulse_rise_time),
          "Digital Pulse Rise Time Query Error", "reading digital pulse rise time", BACK_ON);
    check(query_into(kx7468k_query_pulse_fall_time, current_dpulse_fall_time),
          "Digital Pulse Fall Time Query Error", "reading digital pulse fall time", BACK_ON);
}

// Every parameter, then the mode.
void program_digital_pulse(const Applied& in)
{
    // No result is acted on below: after a refused value the remaining ones and the mode are still
    // sent, so the generator may end up with a mix of new and earlier values.
    const ViSession vi = instrument_session;
    check(kx7468k_set_pulse_delay(vi, in.real64(DPULSE_DELAY)), "Set Digital Pulse Delay Error",
          "setting digital pulse delay", BACK_ON);
    // Sent whether or not the double pulse is on, so the delay is already in place when the switch
    // is turned.
    check(kx7468k_set_double_pulse_delay(vi, in.real64(DPULSE_DOUBLE_DELAY)),
          "Set Digital Pulse Double Delay Error", "setting digital pulse double delay", BACK_ON);
    check(kx7468k_set_pulse_high_level(vi, in.real64(DPULSE_HIGH_LEVEL)),
          "Set Digital Pulse High Level Error", "setting digital pulse high level", BACK_ON);
    check(kx7468k_set_pulse_low_level(vi, in.real64(DPULSE_LOW_LEVEL)),
          "Set Digital Pulse Low Level Error", "setting digital pulse low level", BACK_ON);
    check(kx7468k_set_pulse_high_time(vi, in.real64(DPULSE_HIGH_TIME)),
          "Set Digital Pulse High Time Error", "setting digital pulse high time", BACK_ON);
    // The polarity is a choice and is read as a 16-bit integer; the other eight parameters are
    // real numbers.
    check(kx7468k_set_pulse_polarity(vi, in.int16(DPULSE_POLARITY)),
          "Set Digital Pulse Polarity Error", "setting digital pulse polarity", BACK_ON);
    check(kx7468k_set_pulse_period(vi, in.real64(DPULSE_PERIOD)), "Set Digital Pulse Period Error",
          "setting digital pulse period", BACK_ON);
    check(kx7468k_set_pulse_rise_time(vi, in.real64(DPULSE_RISE)),
          "Set Digital Pulse Rise Time Error", "setting digital pulse rise time", BACK_ON);
    check(kx7468k_set_pulse_fall_time(vi, in.real64(DPULSE_FALL)),
          "Set Digital Pulse Fall Time Error", "setting digital pulse fall time", BACK_ON);
    // Selecting the mode last means the parameters have been sent before the generator is told to
    // change to the digital pulse.
    check(kx7468k_select_waveform_mode(vi, DIGITAL_PULSE_MODE), "Select Digital Pulse Mode Error",
          "selecting digital pulse mode", BACK_ON);
}

// The rows are what the apply reads back; the switch is listed under shown so that it is displayed
// without being applied. The panel uses the waveform_panel handle, where the counter and sequence
// panels use setup_panel.
const DialogPanel DIGITAL_PULSE_PANEL = {
    .resource = DPULSE,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_dpulse,
    .rows = APPLIED_ROWS,
    .shown = SWITCH_ROWS,
    .query = query_digital_pulse,
    .program = program_digital_pulse,
    .record = [](const Applied&) { current_function_mode = DIGITAL_PULSE_MODE; },
    .cursor = ApplyCursor::OffAtEnd,
};

}  // namespace

int digital_pulse_panel() { return open_dialog(DIGITAL_PULSE_PANEL); }
int apply_dpulse_panel(FP_CALLBACK_ARGS) { return apply_dialog(DIGITAL_PULSE_PANEL, panel, event); }

// Acts at once, without the busy cursor; the state follows the switch even
// when the generator refused it.
int double_delay_state(FP_CALLBACK_ARGS)
{
    // The switch answers to a changed value, not to a commit, so digital_pulse_apply_settings has
    // to send this same event to get past the test.
    if (event != EVENT_VAL_CHANGED) return 0;

    // The control is read as a signed 16-bit value and the setting keeps it that way; only the
    // driver call needs it unsigned, and 0 and 1 are the same in both.
    ViInt16 state = 0;
    GetCtrlVal(panel, DPULSE_DOUBLE_STATE, &state);
    // In demo mode nothing is sent, but the setting still follows the switch.
    if (!demo_mode)
        check(kx7468k_set_double_pulse_state(instrument_session, static_cast<ViUInt16>(state)),
              "Double Pulse State  error", "changing double pulse on/off state", LEAVE_OFF);
    current_dpulse_double_state = state;
    return 0;
}

// Runs the apply first and the switch second. The second entry is needed because the apply leaves
// the double-pulse state out: without it a recalled setup would keep whatever state the generator
// had. Both groups of rows are passed so that the switch control holds the recalled state when its
// callback reads it. No show function is needed, since the rows cover every control these
// callbacks read.
SettingsApply digital_pulse_apply_settings()
{
    return apply_unshown(DPULSE, DIGITAL_PULSE_PANEL.handle, {APPLIED_ROWS, SWITCH_ROWS}, nullptr,
                         {{0, EVENT_COMMIT, apply_dpulse_panel},
                          {DPULSE_DOUBLE_STATE, EVENT_VAL_CHANGED, double_delay_state}});
}

// Ties the panel to its mode number in the function-mode list, the same DIGITAL_PULSE_MODE that
// the apply selects and records.
FP_REGISTER_PANEL_OPENER(digital_pulse, FUNCTION_MODE_LIST, DIGITAL_PULSE_MODE,
                         digital_pulse_panel);
FP_REGISTER_CALLBACKS(digital_pulse_callbacks, {"apply_dpulse_panel", apply_dpulse_panel},
                      {"double_delay_state", double_delay_state});
