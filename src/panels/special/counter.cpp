// The counter panel: counter function, display mode and gate time, and the
// counter's reset behind a confirmation.  Neither callback moves the focus.
#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "report_error.h"
#include "settings.h"
#include "special_panels.h"

// Sets the generator up as a counter and resets its count on request. COUNTER_PANEL describes the
// dialog: open_dialog and apply_dialog work from its rows, query_counter and program_counter, so
// opening and applying need no code of their own here. reset_counter stands outside that pattern
// and calls the generator itself after a confirmation.
FP_DEFINE_PANEL_LIFECYCLE(counter, exit_counter_panel);

namespace {

// These are the same three controls program_counter asks for by id, so a control added there needs
// its row here too.
const Binding COUNTER_ROWS[] = {{COUNTER_FUNCTION, current_counter_function},
                                {COUNTER_DISPLAY_MODE, current_counter_display_mode},
                                {COUNTER_GATE_TIME, current_counter_gate_time}};

// A failed query is reported and the others still run.
void query_counter()
{
    check(query_into(kx7468k_query_counter_function, current_counter_function),
          "Read Counter Function Error", "reading counter function", BACK_ON);
    check(query_into(kx7468k_query_counter_display_mode, current_counter_display_mode),
          "Read Counter Display Mode Error", "reading counter display mode", BACK_ON);
    check(query_into(kx7468k_query_counter_gate_time, current_counter_gate_time),
          "Read Counter Gate_Time Error", "reading counter gate time", BACK_ON);
}

// The results of check are ignored: after a refused setting the rest are still sent and the mode
// is still selected, unlike the sequence apply, which stops at the first failure.
void program_counter(const Applied& in)
{
    const ViSession vi = instrument_session;
    check(kx7468k_set_counter_function(vi, in.int16(COUNTER_FUNCTION)),
          "Set Counter Function Error", "setting counter function", BACK_ON);
    check(kx7468k_set_counter_display_mode(vi, in.int16(COUNTER_DISPLAY_MODE)),
          "Set Counter Display Mode Error", "setting counter display mode", BACK_ON);
    check(kx7468k_set_counter_gate_time(vi, in.real64(COUNTER_GATE_TIME)),
          "Set Counter Gate Time Error", "setting counter gate time", BACK_ON);
    // The mode comes last, so function, display mode and gate time have been sent by the time the
    // counter is selected.
    check(kx7468k_select_waveform_mode(vi, COUNTER_MODE), "Select Function Mode Counter Error",
          "selecting the counter mode", BACK_ON);
}

// The record keeps only the function mode, since the values entered belong to the rows.
const DialogPanel COUNTER_PANEL = {
    .resource = COUNTER,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_counter,
    .rows = COUNTER_ROWS,
    .query = query_counter,
    .focus = NO_FOCUS,
    .program = program_counter,
    .record = [](const Applied&) { current_function_mode = COUNTER_MODE; },
    .cursor = ApplyCursor::OffAtEnd,
};

}  // namespace

FP_REGISTER_DIALOG(counter, COUNTER_PANEL);

int counter_panel() { return open_dialog(COUNTER_PANEL); }
int apply_counter(FP_CALLBACK_ARGS) { return apply_dialog(COUNTER_PANEL, panel, event); }

// The count shown goes to 0 after every press, whatever the answer.
int reset_counter(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;

    userint::next_popup_tone(userint::PopupTone::Destructive);
    // Counted before the reset, so that say_outcome can tell whether this press caused an error.
    const int errorsBefore = errors_reported();
    const bool confirmed = ConfirmPopup("Reset Counter", "Do you really want to reset counter?");
    // A confirmed reset in demo mode sends nothing but still reports its outcome below.
    if (confirmed && !demo_mode) {
        SetWaitCursor(1);
        last_status = kx7468k_reset_counter(instrument_session);
        check(last_status, "Reset Counter Error", "resetting counter", LEAVE_OFF);
        SetWaitCursor(0);
    }
    // When the operator declines, the status lines are left alone.
    if (confirmed) say_outcome(panel, main_panel, errorsBefore, "Counter reset");
    SetCtrlVal(panel, COUNTER_COUNT, 0);
    return 0;
}

FP_REGISTER_PANEL_OPENER(counter, FUNCTION_MODE_LIST, COUNTER_MODE, counter_panel);
FP_REGISTER_CALLBACKS(counter_callbacks, {"apply_counter", apply_counter},
                      {"reset_counter", reset_counter});
