// The sequence panel: opening, step editing and the step count (edits go
// straight into the in-memory table and nothing is sent), then the actions
// that reach the generator: apply, delete and the active sequence.
#include "sequence_panels.h"

#include "applied_sequence.h"
#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "model_groups.h"
#include "report_error.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>

// Edits a step table in memory and carries it to the generator on request. The edit callbacks
// write the segment, repeat count and mode of the step shown in SEQ_STEP into the seq_table
// arrays, where step n sits at index n - 1. apply_sequence reads the remaining controls, downloads
// the table, starts the output, and stores the values in the current_ settings once the calls have
// succeeded. Opening goes through SEQUENCE_PANEL, which names the query and show functions below.
// Deleting the sequence puts table, settings and controls back to a single default step.
FP_DEFINE_PANEL_LIFECYCLE(sequence, exit_sequence_panel);

namespace {

// Segment, repeat count and step mode have no row, because what they show depends on the step
// chosen: show_step fills them from the table. The step count is filled by show_sequence.
const Binding SEQ_ROWS[] = {{SEQ_AMPL, current_ampl},
                            {SEQ_OFFSET, current_offset},
                            {SEQ_SCLK, current_sclock},
                            {SEQ_ADV_MODE, current_seq_advance_mode},
                            {SEQ_SYNC_TYPE, current_seq_sync_type},
                            {SEQ_ACTIVE, current_active_sequence}};

// Shows step n's segment, repeat count and advance mode.
void show_step(int panel, int n)
{
    // A number outside the table leaves the three controls as they are instead of reading past the
    // arrays.
    if (!is_table_entry(n)) return;
    SetCtrlVal(panel, SEQ_SEGMENT, seq_table_seg[n - 1]);
    SetCtrlVal(panel, SEQ_REPEAT, seq_table_repeat[n - 1]);
    // The table holds signed bytes. Going through ViUInt8 first keeps modes from 128 up positive:
    // a stored -1 is shown as 255.
    SetCtrlVal(panel, SEQ_STEP_MODE, static_cast<int>(static_cast<ViUInt8>(seq_table_mode[n - 1])));
}

// The step starts at 0, which is no table entry, so if the control delivers nothing the callers'
// is_table_entry check rejects it and no entry is touched.
int shown_step(int panel)
{
    int n = 0;
    GetCtrlVal(panel, SEQ_STEP, &n);
    return n;
}

// Leaves exactly the state is_default_sequence_table recognises, so an apply straight afterwards
// downloads nothing. The table is noted as applied last, when it already has its final contents.
void reset_sequence_table()
{
    // The whole arrays are filled, not just the steps in use, so raising the step count later
    // brings up steps that play segment 1 once.
    std::fill(std::begin(seq_table_seg), std::end(seq_table_seg), 1);
    std::fill(std::begin(seq_table_repeat), std::end(seq_table_repeat), 1);
    std::fill(std::begin(seq_table_mode), std::end(seq_table_mode), ViInt8{0});
    current_seq_max_step = 1;
    current_active_sequence = 1;
    note_applied_sequence();
}

// The download by the first rule that holds: binary, plain in format mode
// 0, else with the steps' advance modes.  True when it failed (reported).
bool download_sequence(int steps, bool binary)
{
    // Segment numbers travel as 16 bits; the rest of the array stays zero.
    static ViInt16 segments[TABLE_ENTRIES];
    // The array is static and keeps the last download. Without the clearing, 3 steps sent after 10
    // would still carry the old segments in entries 4 to 10.
    std::fill(std::begin(segments), std::end(segments), ViInt16{0});
    // There is no bounds check here: steps must not exceed TABLE_ENTRIES, which the caller ensures
    // with table_count.
    for (int i = 0; i < steps; ++i)
        segments[i] = static_cast<ViInt16>(seq_table_seg[i]);
    const auto count = static_cast<ViInt16>(steps);
    if (binary)
        return check(
            kx7468k_load_sequence_binary(instrument_session, count, segments, seq_table_repeat),
            "Load Sequence Binary Error", "load sequency binary", LEAVE_OFF);
    // Format mode 0 has no per-step advance modes, which is why show_sequence dims SEQ_STEP_MODE
    // in that mode.
    if (current_format_mode == 0)
        return check(kx7468k_define_sequence(instrument_session, count, segments, seq_table_repeat),
                     "Define Sequence Error", "define sequence", LEAVE_OFF);
    // The call takes unsigned bytes and the table is signed, so the same bytes are passed under
    // another type: a stored -1 arrives as 255.
    return check(kx7468k_define_sequence_adv(instrument_session, count, segments, seq_table_repeat,
                                             reinterpret_cast<const ViUInt8*>(seq_table_mode)),
                 "Define Sequence Advance Error", "define sequence advance", LEAVE_OFF);
}

// The result of each check is ignored, so a failed query is reported and the remaining ones still
// run.
void query_sequence_settings()
{
    check(query_into(kx7468k_query_amplitude, current_ampl), "Amplitude Query Error",
          "reading amplitude", BACK_ON);
    check(query_into(kx7468k_query_offset, current_offset), "Offset Query Error", "reading offset",
          BACK_ON);
    check(query_into(kx7468k_query_sampling_freq, current_sclock), "Sampling Frequency Query Error",
          "reading sampling frequency", BACK_ON);
    check(query_into(kx7468k_sequence_mode_query, current_seq_advance_mode),
          "Sequence Advance Mode Query Error", "reading sequence advance mode", BACK_ON);
    // Older models are not asked, and show_sequence dims the control for them. The setting keeps
    // the value it had.
    if (!is_older_model())
        check(query_into(kx7468k_query_sequence_sync_type, current_seq_sync_type),
              "Sequence Sync Type Query Error", "reading sequence sync type", BACK_ON);
    // Likewise only the 7400 is asked for its active sequence; on other models the setting stays
    // unchanged.
    if (is_model_7400())
        check(query_into(kx7468k_query_active_sequence, current_active_sequence),
              "Active Sequence Query Error", "reading active sequence", BACK_ON);
}

// Adds what the rows can't express: which controls this model can use, and the step the panel
// opens at.
void show_sequence(int panel)
{
    const int older = is_older_model() ? 1 : 0;
    SetCtrlAttribute(panel, SEQ_SYNC_TYPE, ATTR_DIMMED, older);
    SetCtrlAttribute(panel, SEQ_BINARY, ATTR_DIMMED, older);

    // Opens at the last step.
    const int last = table_count(current_seq_max_step);
    // The clamped count is used here, so a stored count of 0 still opens at step 1, a valid table
    // entry.
    SetCtrlVal(panel, SEQ_STEP, last);
    show_step(panel, last);
    SetCtrlAttribute(panel, SEQ_STEP, ATTR_MAX_VALUE, last);
    SetCtrlVal(panel, SEQ_NUM_STEPS, current_seq_max_step);

    const int not_7400 = is_model_7400() ? 0 : 1;
    SetCtrlAttribute(panel, SEQ_ACTIVE, ATTR_DIMMED, not_7400);
    SetCtrlAttribute(panel, SEQ_SET_ACTIVE, ATTR_DIMMED, not_7400);
    SetCtrlAttribute(panel, SEQ_STEP_MODE, ATTR_DIMMED, current_format_mode == 0 ? 1 : 0);
}

// What the apply keeps besides the panel's rows: the sequence mode and the
// step table it sent.
void keep_sequence()
{
    current_function_mode = SEQUENCE_MODE;
    note_applied_sequence();
}

// The argument goes unused because the step table is already in memory, edited in place.
void record_sequence(const Applied&) { keep_sequence(); }

// The apply stops at the first failed call, so it is a callback of its own;
// the pattern uses only its opening, and its record for the values entered
// before an apply (the output preview).
const DialogPanel SEQUENCE_PANEL = {
    .resource = SEQ,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_sequence,
    .rows = SEQ_ROWS,
    .query = query_sequence_settings,
    .show = show_sequence,
    .record = record_sequence,
};

}  // namespace

// Steps count from 1, so 0 is refused and TABLE_ENTRIES itself is accepted; index n - 1 is then
// within the arrays.
bool is_table_entry(int n) { return n >= 1 && n <= TABLE_ENTRIES; }

// Zero and negative counts become 1, so a download sends at least one step.
int table_count(int count) { return std::clamp(count, 1, TABLE_ENTRIES); }

// Looking at the first entry is enough for segments and repeats, since a count of 1 means later
// entries are not in use.
bool is_default_sequence_table()
{
    return current_seq_max_step == 1 && seq_table_repeat[0] == 1 && seq_table_seg[0] == 1;
}

// Only tells the operator. Bringing the control back into range is left to the caller, as
// update_num_step does.
void DisplaySequencyEntryError(int requested, int maximum)
{
    char first[64];
    char second[64];
    char text[128];
    std::snprintf(first, sizeof first, "Cannot set step to %d", requested);
    std::snprintf(second, sizeof second, "The maximum number of step is %d", maximum);
    std::snprintf(text, sizeof text, "%s%s", first, second);
    MessagePopup("Sequency Entry Step Error", text);
}

int seq_panel() { return open_dialog(SEQUENCE_PANEL); }

// Choosing a step only redraws from the table. Edits to the step shown before were stored at their
// own commits, so there is nothing to save first.
int update_sequence(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT) show_step(panel, shown_step(panel));
    return 0;
}

// The edit is noted before the table changes, here and in the other edit callbacks, so
// note_sequence_edit still finds the state from before the edit.
int update_segment(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    note_sequence_edit();
    const int n = shown_step(panel);
    if (is_table_entry(n)) GetCtrlVal(panel, SEQ_SEGMENT, &seq_table_seg[n - 1]);
    return 0;
}

// The value goes to whichever step SEQ_STEP shows at the moment of the commit, and reaches the
// generator only with the next apply.
int update_repeat(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    note_sequence_edit();
    const int n = shown_step(panel);
    if (is_table_entry(n)) GetCtrlVal(panel, SEQ_REPEAT, &seq_table_repeat[n - 1]);
    return 0;
}

int update_mode(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    note_sequence_edit();
    const int n = shown_step(panel);
    // The control delivers an int while the table holds one byte, so the mode is read into a local
    // and its low eight bits are kept: 255 is stored as -1, and show_step turns it back into 255.
    int mode = 0;
    GetCtrlVal(panel, SEQ_STEP_MODE, &mode);
    if (is_table_entry(n)) seq_table_mode[n - 1] = static_cast<ViInt8>(mode & 0xFF);
    return 0;
}

// Lowering the count erases nothing: going from 5 steps to 3 and back to 5 brings steps 4 and 5
// back as they were.
int update_num_step(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    note_sequence_edit();
    GetCtrlVal(panel, SEQ_NUM_STEPS, &current_seq_max_step);
    const int count = current_seq_max_step;
    const int n = shown_step(panel);
    // With step 5 shown and a new count of 3, the operator gets the popup and the panel moves to
    // step 3.
    if (n > count) {
        DisplaySequencyEntryError(n, count);
        SetCtrlVal(panel, SEQ_STEP, count);
        show_step(panel, count);
    }
    // The maximum is set after the step was brought down, so the control does not hold a value
    // above its new limit in between.
    SetCtrlAttribute(panel, SEQ_STEP, ATTR_MAX_VALUE, count);
    return 0;
}

// The controls are read into locals first. A failed call returns early and leaves the current_
// settings as they were before the apply.
int apply_sequence(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) {
        SetWaitCursor(0);
        return 0;
    }
    // Taken before the first call, so that say_outcome can tell errors of this apply from earlier
    // ones.
    const int errorsBefore = errors_reported();
    ViInt16 advance = 0, sync = 0, binary = 0, active = 0;
    double amplitude = 0, offset = 0, sclock = 0;
    GetCtrlVal(panel, SEQ_ADV_MODE, &advance);
    GetCtrlVal(panel, SEQ_SYNC_TYPE, &sync);
    GetCtrlVal(panel, SEQ_AMPL, &amplitude);
    GetCtrlVal(panel, SEQ_OFFSET, &offset);
    GetCtrlVal(panel, SEQ_SCLK, &sclock);
    GetCtrlVal(panel, SEQ_BINARY, &binary);
    GetCtrlVal(panel, SEQ_ACTIVE, &active);

    // Demo mode skips the generator but still stores the values below.
    if (!demo_mode) {
        SetWaitCursor(1);
        const bool default_table = is_default_sequence_table();
        // On the 7400 the old sequence is deleted before the new one is loaded; if that fails, no
        // download is tried. A default table is neither deleted nor sent.
        if (is_model_7400() && !default_table &&
            check(kx7468k_delete_sequence(instrument_session, 0), "Delete Sequence Error",
                  "delete sequence", LEAVE_OFF))
            return 0;
        if (!default_table) {
            // The table goes first, so the output call after it works with the new steps. The
            // count is clamped here because the setting holds whatever the control delivered.
            if (download_sequence(table_count(current_seq_max_step), binary != 0)) return 0;
            if (check(kx7468k_output_sequence_waveform(instrument_session, sclock, amplitude,
                                                       offset, advance),
                      "Output Sequence Waveform Error", "output sequence", LEAVE_OFF))
                return 0;
            if (check(kx7468k_select_waveform_mode(instrument_session, SEQUENCE_MODE),
                      "Select Function Mode Sequence Error", "selecting the sequence mode",
                      LEAVE_OFF))
                return 0;
            if (!is_older_model() &&
                check(kx7468k_set_sequence_sync_type(instrument_session, sync),
                      "Sequence Sync Type Error", "setting sequence sync type", LEAVE_OFF))
                return 0;
        }
        SetWaitCursor(0);
    }
    // Reached in demo mode, or when no call has failed.
    current_seq_advance_mode = advance;
    current_seq_sync_type = sync;
    current_ampl = amplitude;
    current_offset = offset;
    current_sclock = sclock;
    current_active_sequence = active;
    keep_sequence();
    SetWaitCursor(0);
    say_outcome(panel, main_panel, errorsBefore);
    return 0;
}

// apply_sequence takes its values from controls, so even an unshown panel must be filled first,
// from SEQ_ROWS and show_sequence.
SettingsApply sequence_apply_settings()
{
    return apply_unshown(SEQ, SEQUENCE_PANEL.handle, {SEQ_ROWS}, SEQUENCE_PANEL.show,
                         {{0, EVENT_COMMIT, apply_sequence}});
}

int select_delete_sequence(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    ViInt16 active = 0;
    GetCtrlVal(panel, SEQ_ACTIVE, &active);
    // Must come before ConfirmPopup, since it sets the tone of the next popup.
    userint::next_popup_tone(userint::PopupTone::Destructive);
    if (ConfirmPopup("Delete sequence", "Do you really want to delete the entire sequence?") == 1) {
        // A failed call keeps its popup and clears the status lines.
        say_done(panel, main_panel, "");
        if (!demo_mode) {
            SetWaitCursor(1);
            // On the 7400 the deletion reaches whichever sequence is active:
            // when choosing it failed, nothing is deleted.
            if (is_model_7400() &&
                check(kx7468k_set_active_sequence(instrument_session, active),
                      "Set Active Sequence error", "selecting the sequence to delete", LEAVE_OFF))
                return 0;
            // The status is kept so that the busy cursor is off again before check reports a
            // failure.
            last_status = kx7468k_delete_sequence(instrument_session, 0);
            SetWaitCursor(0);
            if (check(last_status, "Delete Sequence", "deleting the sequence", LEAVE_OFF)) return 0;
        }
        // Memory is reset only after the deletion went through, or in demo mode; a refused
        // deletion leaves the edited table intact.
        reset_sequence_table();
        // The controls are set to the values the table was just given: step 1 of 1, segment 1, one
        // repeat, mode 0.
        SetCtrlVal(panel, SEQ_SEGMENT, 1);
        SetCtrlVal(panel, SEQ_STEP, 1);
        SetCtrlVal(panel, SEQ_REPEAT, 1);
        SetCtrlVal(panel, SEQ_NUM_STEPS, 1);
        SetCtrlVal(panel, SEQ_ACTIVE, 1);
        SetCtrlVal(panel, SEQ_STEP_MODE, 0);
        SetCtrlAttribute(panel, SEQ_STEP, ATTR_MAX_VALUE, 1);
        say_done(panel, main_panel, "Sequence deleted");
    }
    SetCtrlVal(panel, SEQ_DELETE, 0);
    return 0;
}

// Acts as soon as the value changes and does not wait for the apply.
int set_active_sequence(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    ViInt16 n = 0;
    GetCtrlVal(panel, SEQ_ACTIVE, &n);
    if (!demo_mode)
        check(kx7468k_set_active_sequence(instrument_session, n), "Set Active Sequence error",
              "setting active sequence", LEAVE_OFF);
    current_active_sequence = n;
    char text[64];
    std::snprintf(text, sizeof text, "Active sequence %d was setting", n);
    MessagePopup("Active sequence", text);
    SetCtrlVal(panel, SEQ_SET_ACTIVE, 0);
    return 0;
}

FP_REGISTER_PANEL_OPENER(sequence, FUNCTION_MODE_LIST, SEQUENCE_MODE, seq_panel);

FP_REGISTER_CALLBACKS(sequence_callbacks, {"update_sequence", update_sequence},
                      {"update_segment", update_segment}, {"update_repeat", update_repeat},
                      {"update_mode", update_mode}, {"update_num_step", update_num_step},
                      {"apply_sequence", apply_sequence},
                      {"select_delete_sequence", select_delete_sequence},
                      {"set_active_sequence", set_active_sequence});
