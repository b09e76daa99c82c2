// The sweep panel.  Opening reads the nine sweep settings and, when the
// generator was not already sweeping, waits for it to answer under a long
// I/O timeout; applying passes through the standard mode, sets the sweep
// and ends in the sweep mode, pausing after each call for the generator to
// settle.  The wait notice tells the operator what is going on meanwhile.
#include "sweep.h"

#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "model_groups.h"
#include "report_error.h"
#include "settings.h"
#include "sweep_wait.h"
#include "userint.h"
#include "visa.h"

#include <array>

FP_DEFINE_PANEL_LIFECYCLE(sweep, exit_sweep_panel);

namespace {

const Binding SWEEP_ROWS[] = {
    {SWEEP_FUNCTION, current_sweep_function},   {SWEEP_DIRECTION, current_sweep_direction},
    {SWEEP_SPACING, current_sweep_spac},        {SWEEP_TIME, current_sweep_time},
    {SWEEP_STEP, current_sweep_step},           {SWEEP_START_FREQ, current_sweep_start_freq},
    {SWEEP_STOP_FREQ, current_sweep_stop_freq}, {SWEEP_SCLK, current_sweep_sclock},
    {SWEEP_MARKER, current_sweep_marker},
};

// One call of the apply: what the notice says while it runs, the call, its
// report and the pause that follows it whether or not it failed.
struct SweepCall {
    const char* doing;
    ViStatus (*call)(const EnteredValues& in);
    const char* title;
    const char* phrase;
    double pause;  // seconds
};

ViStatus select_mode(ViInt16 mode)
{
    return kx7468k_select_waveform_mode(instrument_session, mode);
}

constexpr std::array<SweepCall, 11> APPLY_CALLS = {{
    {"Selecting the standard mode", [](const EnteredValues&) { return select_mode(STANDARD_MODE); },
     "Select Waveform Error", "selecting the waveform mode", 10.0},
    {"Setting the sweep function",
     [](const EnteredValues& in) {
         return kx7468k_sweep_function(instrument_session, in.int16(SWEEP_FUNCTION));
     },
     "Set Sweep Function Error", "setting Sweep Function", 1.0},
    {"Setting the sweep direction",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_direction(instrument_session, in.int16(SWEEP_DIRECTION));
     },
     "Set Sweep Direction Error", "setting Sweep Direction", 1.0},
    {"Setting the sweep spacing",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_spacing(instrument_session, in.int16(SWEEP_SPACING));
     },
     "Set Sweep Spacing Error", "setting Sweep Spacing", 1.0},
    {"Setting the sweep time",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_time(instrument_session, in.real64(SWEEP_TIME));
     },
     "Set Sweep Time Error", "setting Sweep Time", 10.0},
    {"Setting the sweep step",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_step(instrument_session, in.int16(SWEEP_STEP));
     },
     "Set Sweep Step Error", "setting Sweep Step", 1.0},
    {"Setting the start frequency",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_freq_start(instrument_session, in.real64(SWEEP_START_FREQ));
     },
     "Set Sweep Start Frequency Error", "setting Sweep Start Frequency", 1.0},
    {"Setting the stop frequency",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_freq_stop(instrument_session, in.real64(SWEEP_STOP_FREQ));
     },
     "Set Sweep Stop Frequency Error", "setting Sweep Stop Frequency", 1.0},
    {"Setting the sample clock",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_freq_raster(instrument_session, in.real64(SWEEP_SCLK));
     },
     "Set Sweep Frequency Raster Error", "setting Sweep Frequency Raster", 1.0},
    {"Setting the marker frequency",
     [](const EnteredValues& in) {
         return kx7468k_set_sweep_freq_marker(instrument_session, in.real64(SWEEP_MARKER));
     },
     "Set Sweep Marker Error", "setting Sweep Marker", 0.0},
    {"Selecting the sweep mode", [](const EnteredValues&) { return select_mode(SWEEP_MODE); },
     "Select Waveform Error", "selecting the waveform mode", 15.0},
}};

constexpr double total_pause()
{
    double sum = 0.0;
    for (const SweepCall& c : APPLY_CALLS)
        sum += c.pause;
    return sum;
}
static_assert(total_pause() == 42.0, "the generator needs 42 s in all to settle");

// The nine queries of the opener; a failed one leaves its setting as it was.
void query_sweep_settings()
{
    struct Query {
        ViStatus (*run)();
        const char* title;
        const char* phrase;
    };
    static const Query queries[] = {
        {[] { return query_into(kx7468k_sweep_func_query, current_sweep_function); },
         "Sweep Function Query Error", "reading sweep function"},
        {[] { return query_into(kx7468k_query_sweep_time, current_sweep_time); },
         "Sweep Time Query Error", "reading sweep time"},
        {[] { return query_into(kx7468k_query_sweep_step, current_sweep_step); },
         "Sweep Step Query Error", "reading sweep step"},
        {[] { return query_into(kx7468k_query_sweep_direction, current_sweep_direction); },
         "Sweep Direction Query Error", "reading sweep direction"},
        {[] { return query_into(kx7468k_query_sweep_spacing, current_sweep_spac); },
         "Sweep Spacing Query Error", "reading sweep spacing"},
        {[] { return query_into(kx7468k_query_sweep_freq_start, current_sweep_start_freq); },
         "Sweep Frequency Start Query Error", "reading sweep start frequency"},
        {[] { return query_into(kx7468k_query_sweep_freq_stop, current_sweep_stop_freq); },
         "Sweep Frequency Stop Query Error", "reading sweep stop frequency"},
        {[] { return query_into(kx7468k_query_sweep_freq_raster, current_sweep_sclock); },
         "Sweep Frequency Raster Query Error", "reading sweep sclock"},
        {[] { return query_into(kx7468k_query_sweep_freq_marker, current_sweep_marker); },
         "Sweep Frequency Marker Query Error", "reading sweep marker"},
    };
    for (const Query& q : queries) {
        SetWaitCursor(1);
        check(q.run(), q.title, q.phrase, LEAVE_OFF);
    }
    SetWaitCursor(0);
}

// A generator leaving another function mode answers only once it has
// settled: wait for its answer under a long I/O timeout.  Only a timeout
// that was read is put back; when it cannot be read it is left alone.
void wait_for_generator()
{
    sweep_wait_step("Waiting for the generator to answer", SWEEP_ANSWER_TIMEOUT_MS / 1000.0);
    SetWaitCursor(1);
    ViUInt32 timeout = 0;
    const bool read = viGetAttribute(instrument_session, VI_ATTR_TMO_VALUE, &timeout) >= VI_SUCCESS;
    if (read) viSetAttribute(instrument_session, VI_ATTR_TMO_VALUE, SWEEP_ANSWER_TIMEOUT_MS);
    ViInt16 reg = 0;
    kx7468k_read_SRE(instrument_session, &reg);  // a timeout is no failure here
    if (read) viSetAttribute(instrument_session, VI_ATTR_TMO_VALUE, timeout);
    SetWaitCursor(0);
}

// The opening dims the sweep panel while it reads the settings and, when
// the generator was not sweeping already, waits for it under the notice.
void open_sweep(int panel)
{
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    if (!demo_mode) query_sweep_settings();
    show_settings(panel, SWEEP_ROWS);
    DisplayPanel(panel);
    SetPanelAttribute(main_panel, ATTR_DIMMED, 1);

    const bool wait = !demo_mode && current_function_mode != SWEEP_MODE;
    show_sweep_wait(wait ? SWEEP_ANSWER_TIMEOUT_MS / 1000.0 : 0.0);
    if (wait) wait_for_generator();
    discard_sweep_wait();
    SetPanelAttribute(panel, ATTR_DIMMED, 0);
    DisplayPanel(panel);
}

// What the apply keeps: the rows, the sweep mode and, on the newer models,
// the sweep as the modulation type.
void keep_sweep(const EnteredValues& entered)
{
    current_function_mode = SWEEP_MODE;
    store_entered(SWEEP_ROWS, entered);
    if (!is_older_model()) current_modulation_type = TYPE_SWEEP;
}

// The rows are shown by the opening, after its queries, so the pattern has
// none: what the apply would keep is read from the panel's controls.
void record_sweep(const Applied& in)
{
    EnteredValues entered;
    read_controls(in.panel, SWEEP_ROWS, entered);
    keep_sweep(entered);
}

// The apply pauses after each call under the notice: a callback of its own.
// The pattern uses only the opening, and the record for the values entered
// before an apply (the output preview).
const DialogPanel SWEEP_PANEL = {
    .resource = SWEEP,
    .handle = &sweep_panel,
    .parent = &main_panel,
    .wait = keep_displaying_sweep,
    .rows = {},
    .show = open_sweep,
    .record = record_sweep,
};

}  // namespace

int sweep_mod_panel() { return open_dialog(SWEEP_PANEL); }

int apply_sweep(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event != EVENT_COMMIT) return 0;

    const int errorsBefore = errors_reported();
    EnteredValues entered;
    read_controls(panel, SWEEP_ROWS, entered);
    SetPanelAttribute(sweep_panel, ATTR_DIMMED, 1);
    DisplayPanel(sweep_panel);
    show_sweep_wait(demo_mode ? 0.0 : total_pause());

    if (!demo_mode) {
        SetWaitCursor(1);
        for (const SweepCall& c : APPLY_CALLS) {
            sweep_wait_step(c.doing, c.pause);
            check(c.call(entered), c.title, c.phrase, BACK_ON);
            sweep_wait_restart_step();
            if (c.pause > 0.0) Delay(c.pause);
        }
        SetWaitCursor(0);
    }

    keep_sweep(entered);

    discard_sweep_wait();
    SetPanelAttribute(sweep_panel, ATTR_DIMMED, 0);
    DisplayPanel(sweep_panel);
    SetWaitCursor(0);
    say_outcome(panel, main_panel, errorsBefore);
    return 0;
}

// The apply with its pauses and notice, from the settings.
SettingsApply sweep_apply_settings()
{
    return apply_unshown(SWEEP, &sweep_panel, {SWEEP_ROWS}, nullptr,
                         {{0, EVENT_COMMIT, apply_sweep}});
}

FP_REGISTER_PANEL_OPENER(sweep_mode, FUNCTION_MODE_LIST, SWEEP_MODE, sweep_mod_panel);
FP_REGISTER_PANEL_OPENER(sweep_type, MODULATION_TYPE_LIST, TYPE_SWEEP, sweep_mod_panel);
FP_REGISTER_CALLBACKS(sweep_callbacks, {"apply_sweep", apply_sweep});
