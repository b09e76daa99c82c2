// The trigger panel: run mode, trigger source, timer, burst, level, slope,
// delay, re-trigger, gate mode, output trigger source, and the ten VXI
// trigger lines, whose switches act at once.
#include "trigger_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "model_groups.h"
#include "settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Keeps the trigger settings, the generator and the trigger panel in step. TRIGGER_PANEL ties the
// parts together: its query reads the generator into the current_ settings, its show puts line
// states on the panel, and its program sends the values of an apply. The switch callbacks go round
// that apply: each reads its own control, calls the driver unless demo_mode is set, and stores the
// state. trigger_apply_settings replays the apply and then the switches through these same
// callbacks, so recalled settings take the path an operator's entries take.
FP_DEFINE_PANEL_LIFECYCLE(trigger, exit_trigger_panel);

namespace {

// What the apply reads, in its order, and stores, every row also on the
// older models whose gate and re-trigger controls are dimmed.
const Binding TRIGGER_APPLY_ROWS[] = {
    {TRIGGER_SOURCE, current_trigger_source},
    {TRIGGER_TIMER, current_trigger_timer},
    {TRIGGER_MODE, current_trigger_mode},
    {TRIGGER_BURST_COUNT, current_burst_count},
    {TRIGGER_LEVEL, current_trigger_level},
    {TRIGGER_DELAY, current_trigger_delay},
    {TRIGGER_RETRIG_TIME, current_retrigger_delay},
    {TRIGGER_GATE_MODE, current_trigger_gate_mode},
    {TRIGGER_SLOPE, current_trigger_slope},
    {TRIGGER_OUTPUT_SOURCE, current_output_trig_source},
};
// Switches that act at once; shown on opening.
const Binding TRIGGER_SWITCH_ROWS[] = {
    {TRIGGER_DELAY_STATE, current_trigger_delay_state},
    {TRIGGER_RETRIG_STATE, current_retrigger_state},
};

// One VXI trigger line: its switch, setting and driver calls.  The switches'
// control ids run against the line numbers (TTLT0 is 24, TTLT7 is 17).
struct TriggerLine {
    // Fills the %s of the message formats, so it is the line's name as the operator reads it.
    const char* name;
    int control;
    // A reference to the global setting: the table is const, yet writing through this field still
    // changes the setting.
    ViInt16& setting;
    // The set call takes an unsigned value and the query a signed one, hence the cast where the
    // switch's state is sent.
    ViStatus (*set)(ViSession, ViUInt16);
    ViStatus (*query)(ViSession, ViInt16*);
};

// The one list behind the queries, the display, the switch callback and the replay, all of which
// go through it in this order. A line added here is handled by all four, but its callback name
// must also be registered at the end.
const TriggerLine TRIGGER_LINES[] = {
    {"TTLT0", TRIGGER_TTLT0, current_TTLT0_state, kx7468k_set_TTLT0_On_Off,
     kx7468k_query_TTLT0_state},
    {"TTLT1", TRIGGER_TTLT1, current_TTLT1_state, kx7468k_set_TTLT1_On_Off,
     kx7468k_query_TTLT1_state},
    {"TTLT2", TRIGGER_TTLT2, current_TTLT2_state, kx7468k_set_TTLT2_On_Off,
     kx7468k_query_TTLT2_state},
    {"TTLT3", TRIGGER_TTLT3, current_TTLT3_state, kx7468k_set_TTLT3_On_Off,
     kx7468k_query_TTLT3_state},
    {"TTLT4", TRIGGER_TTLT4, current_TTLT4_state, kx7468k_set_TTLT4_On_Off,
     kx7468k_query_TTLT4_state},
    {"TTLT5", TRIGGER_TTLT5, current_TTLT5_state, kx7468k_set_TTLT5_On_Off,
     kx7468k_query_TTLT5_state},
    {"TTLT6", TRIGGER_TTLT6, current_TTLT6_state, kx7468k_set_TTLT6_On_Off,
     kx7468k_query_TTLT6_state},
    {"TTLT7", TRIGGER_TTLT7, current_TTLT7_state, kx7468k_set_TTLT7_On_Off,
     kx7468k_query_TTLT7_state},
    {"ECLT0", TRIGGER_ECLT0, current_ECLT0_state, kx7468k_output_eclt, kx7468k_query_output_eclt},
    {"ECLT1", TRIGGER_ECLT1, current_ECLT1_state, kx7468k_output_ECLT1, kx7468k_query_output_ECLT1},
};

// "TTLT3 State error" and the like: only the line's name changes.
struct LineMessage {
    // Room for the longest text built here with plenty to spare: "TTLT0 State Query Error" takes
    // 24 bytes with its terminator.
    char title[64];
    char phrase[64];
};

// Each format must hold exactly one %s, as the name is the only argument. The texts are returned
// by value, and check gets pointers into that copy, so the caller keeps it in a local until check
// has returned.
LineMessage line_message(const char* titleFormat, const char* phraseFormat, const char* name)
{
    LineMessage m{};
    std::snprintf(m.title, sizeof m.title, titleFormat, name);
    std::snprintf(m.phrase, sizeof m.phrase, phraseFormat, name);
    return m;
}

// Controls of the gate mode and re-trigger, which the older models lack.
const int GATE_CONTROLS[] = {TRIGGER_RETRIG_STATE, TRIGGER_RETRIG_TIME, TRIGGER_GATE_MODE};

// Lets program_trigger leave out a value whose control is dimmed, so that nothing is sent for it.
bool control_dimmed(int panel, int control)
{
    int dimmed = 0;
    GetCtrlAttribute(panel, control, ATTR_DIMMED, &dimmed);
    return dimmed != 0;
}

// The results of these checks are not acted on, so a query that fails does not keep the later ones
// from running. Each value goes into its own setting, and the panel is then filled from the
// settings.
void query_trigger_settings()
{
    check(query_into(kx7468k_query_operating_mode, current_trigger_mode),
          "Operation Mode Query Error", "reading operation mode", BACK_ON);
    check(query_into(kx7468k_trigger_source_adv_query, current_trigger_source),
          "Trigger Source Query Error", "reading trigger source", BACK_ON);
    check(query_into(kx7468k_burst_count_query, current_burst_count), "Burst Count Query Error",
          "reading burst count", BACK_ON);
    check(query_into(kx7468k_trigger_level_query, current_trigger_level),
          "Trigger Level Query Error", "reading trigger level", BACK_ON);
    check(query_into(kx7468k_trigger_rate_query, current_trigger_timer), "Trigger Rate Query Error",
          "reading trigger rate", BACK_ON);
    check(query_into(kx7468k_trigger_delay_query, current_trigger_delay),
          "Trigger Delay Query Error", "reading trigger delay", BACK_ON);
    check(query_into(kx7468k_trig_delay_state_query, current_trigger_delay_state),
          "Trigger Delay State Query Error", "reading trigger delay state", BACK_ON);
    check(query_into(kx7468k_trigger_slope_query, current_trigger_slope),
          "Trigger Slope Query Error", "reading trigger slope", BACK_ON);
    // Only a reply that arrived is turned into a code.
    char source[KX7468K_SOURCE_LEN] = {};
    // check returns true on failure. The conversion gives 1 for a text it does not know, so
    // converting after a failed query could store 1 as if the generator had reported it.
    if (!check(kx7468k_trigger_source_query(instrument_session, source),
               "Output Trigger Source Query Error", "reading output trigger source", BACK_ON))
        current_output_trig_source = output_trigger_source_code(source);

    for (const TriggerLine& line : TRIGGER_LINES) {
        // Built anew for each line, so an error names the very line that failed, such as "TTLT3
        // State Query Error".
        const LineMessage m = line_message("%s State Query Error", "reading %s state", line.name);
        check(query_into(line.query, line.setting), m.title, m.phrase, BACK_ON);
    }

    // The three queries below are for the newer models only. They must stay last, because this
    // return skips whatever follows it; on an older model their settings keep the values they had.
    if (is_older_model()) return;
    check(query_into(kx7468k_query_gate_mode, current_trigger_gate_mode),
          "Trigger Gate Mode Query Error", "reading trigger gate mode", BACK_ON);
    check(query_into(kx7468k_query_re_trigger_delay_state, current_retrigger_state),
          "Re-Trigger State Query Error", "reading re-trigger state", BACK_ON);
    check(query_into(kx7468k_query_re_trigger_time, current_retrigger_delay),
          "Re-Trigger Time Query Error", "reading re-trigger time", BACK_ON);
}

}  // namespace

// Compares exactly, so "BIT" gives 2 but "bit", or "BIT" with a trailing blank, gives 1 like any
// other unknown text. The code lands in the setting bound to TRIGGER_OUTPUT_SOURCE, whose control
// value program_trigger sends, so the numbers cannot be changed here alone.
short output_trigger_source_code(const char* text)
{
    if (std::strcmp(text, "INT") == 0) return 0;
    if (std::strcmp(text, "BIT") == 0) return 2;
    if (std::strcmp(text, "LCOM") == 0) return 3;
    return 1;
}

namespace {

// The ten lines are in neither list of bindings, so their switches are set here from the settings.
void show_trigger(int panel)
{
    for (const TriggerLine& line : TRIGGER_LINES)
        SetCtrlVal(panel, line.control, line.setting);
    // The attribute is written on both kinds of model: 1 dims the controls, and 0 makes them
    // usable again if an older model had them dimmed before.
    const int older = is_older_model() ? 1 : 0;
    for (const int gateControl : GATE_CONTROLS)
        SetCtrlAttribute(panel, gateControl, ATTR_DIMMED, older);
}

// Sends what the panel held at the apply, taken from `in` and not from the settings. A call that
// fails does not stop the ones after it. The delay and re-trigger switches are not sent here,
// since they have callbacks of their own.
void program_trigger(const Applied& in)
{
    const ViSession vi = instrument_session;
    check(kx7468k_operating_mode(vi, in.int16(TRIGGER_MODE)), "Select Mode Error",
          "changing the operating mode", BACK_ON);
    check(kx7468k_trigger_source(vi, in.int16(TRIGGER_SOURCE)), "Trigger Error",
          "selecting trigger source", BACK_ON);
    // Nothing in the program dims these three; the resource file might.
    if (!control_dimmed(in.panel, TRIGGER_TIMER))
        check(kx7468k_trigger_rate(vi, in.real64(TRIGGER_TIMER)), "Trigger Error",
              "programming trigger rate", BACK_ON);
    // Skipped when dimmed, so the generator keeps the burst count it has.
    if (!control_dimmed(in.panel, TRIGGER_BURST_COUNT))
        check(kx7468k_set_burst_count(vi, in.int32(TRIGGER_BURST_COUNT)), "Burst Mode Error",
              "programming the burst # cycles", BACK_ON);
    if (!control_dimmed(in.panel, TRIGGER_LEVEL))
        check(kx7468k_set_trigger_level(vi, in.real64(TRIGGER_LEVEL)), "Trigger Level Error",
              "programming the trigger level", BACK_ON);
    // The delay is a whole number, while the timer, level and re-trigger time are real; each
    // accessor has to fit the driver call it feeds.
    check(kx7468k_trigger_delay(vi, in.int32(TRIGGER_DELAY)), "Trigger Delay Error",
          "setting trigger delay", BACK_ON);
    check(kx7468k_trigger_slope(vi, in.int16(TRIGGER_SLOPE)), "Trigger Slope  Error",
          "setting trigger slope", BACK_ON);
    check(kx7468k_set_output_trigger_source(vi, in.int16(TRIGGER_OUTPUT_SOURCE)),
          "Output Trigger Source Error", "setting output trigger source", BACK_ON);
    // Decided by the model and not by control_dimmed, with the same test that show_trigger uses to
    // dim these controls.
    if (!is_older_model()) {
        check(kx7468k_set_gate_mode(vi, in.int16(TRIGGER_GATE_MODE)), "Trigger Gate Mode Error",
              "setting trigger gate mode", BACK_ON);
        check(kx7468k_set_re_trigger_time(vi, in.real64(TRIGGER_RETRIG_TIME)),
              "Re-Trigger Time Error", "setting re-trigger time", BACK_ON);
    }
}

// The handle is setup_panel, which the sync panel uses as well, so the variable alone does not
// tell which of the two is meant. The rows are what an apply reads and stores; the shown list
// holds the two switches that an apply leaves alone.
const DialogPanel TRIGGER_PANEL = {
    .resource = TRIGGER,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_trigger,
    .rows = TRIGGER_APPLY_ROWS,
    .shown = TRIGGER_SWITCH_ROWS,
    .query = query_trigger_settings,
    .show = show_trigger,
    .closed = refresh_main_panel,
    .focus = NO_FOCUS,
    .program = program_trigger,
    .cursor = ApplyCursor::OffAtEnd,
};

}  // namespace

int run_mode(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(TRIGGER_PANEL, panel, event, false, false);
}

int internal_trigger(FP_CALLBACK_ARGS) { return apply_dialog(TRIGGER_PANEL, panel, event); }

// Answers to a changed value and not to a commit, so a replayed step must carry EVENT_VAL_CHANGED
// or nothing happens.
int set_trigger_state(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    // GetCtrlVal writes through a pointer whose type it cannot check, so this variable has to keep
    // the data type of the control.
    ViInt16 state = 0;
    GetCtrlVal(panel, TRIGGER_DELAY_STATE, &state);
    if (!demo_mode)
        check(kx7468k_trig_delay_state(instrument_session, static_cast<ViUInt16>(state)),
              "Trigger Delay State error", "changing trigger state", LEAVE_OFF);
    // In the demonstration this store is the whole effect of the switch.
    current_trigger_delay_state = state;
    return 0;
}

// Works as set_trigger_state does, for a control that is dimmed on the older models;
// trigger_apply_settings leaves its step out there.
int set_retrigger_state(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    ViInt16 state = 0;
    GetCtrlVal(panel, TRIGGER_RETRIG_STATE, &state);
    if (!demo_mode)
        check(kx7468k_set_re_trigger_delay_state(instrument_session, static_cast<ViUInt16>(state)),
              "ReTrigger Delay State error", "changing re-trigger state", LEAVE_OFF);
    current_retrigger_state = state;
    return 0;
}

// Finds the line by the id of the control that called. Id 24, for example, is TTLT0: its driver
// call is made and current_TTLT0_state is stored. An id that is not in the table changes nothing.
int set_trigger_line_state(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    for (const TriggerLine& line : TRIGGER_LINES) {
        if (line.control != control) continue;
        ViInt16 state = 0;
        GetCtrlVal(panel, line.control, &state);
        if (!demo_mode) {
            const LineMessage m = line_message("%s State error", "changing %s state", line.name);
            check(line.set(instrument_session, static_cast<ViUInt16>(state)), m.title, m.phrase,
                  LEAVE_OFF);
        }
        // Writes through the reference into that line's global setting.
        line.setting = state;
    }
    return 0;
}

// The apply, then the switches that act at once, in the panel's order.
SettingsApply trigger_apply_settings()
{
    // internal_trigger does not look at its control, so its step gives 0. The switch steps need
    // the id and the very event their callbacks test for, or they return without acting.
    std::vector<PanelStep> steps = {{0, EVENT_COMMIT, internal_trigger},
                                    {TRIGGER_DELAY_STATE, EVENT_VAL_CHANGED, set_trigger_state}};
    if (!is_older_model())
        steps.push_back({TRIGGER_RETRIG_STATE, EVENT_VAL_CHANGED, set_retrigger_state});
    // All ten share one callback, so the id in the step is what selects the line.
    for (const TriggerLine& line : TRIGGER_LINES)
        steps.push_back({line.control, EVENT_VAL_CHANGED, set_trigger_line_state});
    // show_trigger shows the lines' switches.
    const DialogPanel& d = TRIGGER_PANEL;
    // The callbacks read the panel's controls and not the settings, so the rows, the switches and
    // the lines all have to be put on the unshown panel before the steps run.
    return apply_unshown(TRIGGER, d.handle, {d.rows, d.shown}, d.show, steps);
}

// Ten names lead to the one line callback, which tells them apart by control id.
FP_REGISTER_CALLBACKS(
    trigger_callbacks, {"run_mode", run_mode}, {"internal_trigger", internal_trigger},
    {"set_trigger_state", set_trigger_state}, {"set_retrigger_state", set_retrigger_state},
    {"set_TTLT0_state", set_trigger_line_state}, {"set_TTLT1_state", set_trigger_line_state},
    {"set_TTLT2_state", set_trigger_line_state}, {"set_TTLT3_state", set_trigger_line_state},
    {"set_TTLT4_state", set_trigger_line_state}, {"set_TTLT5_state", set_trigger_line_state},
    {"set_TTLT6_state", set_trigger_line_state}, {"set_TTLT7_state", set_trigger_line_state},
    {"set_ECLT0_state", set_trigger_line_state}, {"set_ECLT1_state", set_trigger_line_state});
