// The segment-table panel: the in-memory table of segment lengths, shown
// and edited one segment at a time, downloaded in binary after all segments
// are deleted; and the generator's active segment.
#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "report_error.h"
#include "sequence_panels.h"
#include "settings.h"

#include <cstdio>

FP_DECLARE_PANEL_LIFECYCLE(segmenttable, exit_segmenttable_panel);
// Provides keep_displaying_segmenttable, which SEGMENT_TABLE_PANEL uses as its wait, and
// exit_segmenttable_panel, whose commit sets the flag that wait watches.
FP_DEFINE_PANEL_LIFECYCLE(segmenttable, exit_segmenttable_panel);

int segmenttable_panel();

namespace {

// Shortest segment the generator takes in each format mode.
constexpr int MIN_LENGTH_FORMAT_0 = 10;
constexpr int MIN_LENGTH_FORMAT_1 = 16;

// Segments are numbered from 1 and the table from 0, so segment 3 shows segment_table_size[2]. A
// number that is_table_entry refuses leaves the control as it was.
void show_length(int panel, int n)
{
    if (is_table_entry(n)) SetCtrlVal(panel, SEGTABLE_SIZE, segment_table_size[n - 1]);
}

int shown_segment(int panel)
{
    // GetCtrlVal stores through an untyped pointer, so the variable's type has to match the
    // control's data type.
    ViInt16 n = 0;
    GetCtrlVal(panel, SEGTABLE_SEGMENT, &n);
    return n;
}

// One segment of 1024 points: never downloaded.
bool is_default_segment_table()
{
    return current_segment_max_segment == 1 && segment_table_size[0] == 1024;
}

// Opens at the last segment.
void show_segment_table(int panel)
{
    const int last = table_count(current_segment_max_segment);
    SetCtrlVal(panel, SEGTABLE_SEGMENT, last);
    SetCtrlAttribute(panel, SEGTABLE_SEGMENT, ATTR_MAX_VALUE, last);
    show_length(panel, last);
    SetCtrlVal(panel, SEGTABLE_NUM_SEGMENTS, current_segment_max_segment);
    SetCtrlAttribute(panel, SEGTABLE_SIZE, ATTR_MIN_VALUE,
                     current_format_mode != 0 ? MIN_LENGTH_FORMAT_1 : MIN_LENGTH_FORMAT_0);
    // current_segment_number is the value that the panel's query reads from the generator.
    SetCtrlVal(panel, SEGTABLE_ACTIVE, current_segment_number);
}

// Its edits act at once on the table; the apply is a callback of its own.
const DialogPanel SEGMENT_TABLE_PANEL = {
    .resource = SEGTABLE,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_segmenttable,
    .rows = {},
    .query =
        [] {
            check(query_into(kx7468k_query_active_segment, current_segment_number),
                  "Query Active Segment Error", "reading active segment", LEAVE_OFF);
        },
    .show = show_segment_table,
    .cursorOffAfterClose = false,
};

}  // namespace

// Opens the dialog directly from code; segment_table opens the same description from a control's
// commit event.
int segmenttable_panel() { return open_dialog(SEGMENT_TABLE_PANEL); }

int segment_table(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(SEGMENT_TABLE_PANEL, panel, event, false, false);
}

// Only reads the table: committing another segment number brings up that segment's stored length.
int update_segment_table(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT) show_length(panel, shown_segment(panel));
    return 0;
}

// Writes the length straight into the table, so segment 2 changes segment_table_size[1] and the
// edit stays even if the panel is closed without an apply. Nothing goes to the generator here.
int update_segment_size(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    const int n = shown_segment(panel);
    if (is_table_entry(n)) GetCtrlVal(panel, SEGTABLE_SIZE, &segment_table_size[n - 1]);
    return 0;
}

// The new count is stored at once. If it drops from 8 to 5 while segment 8 is shown, the user gets
// the entry error and the panel moves to segment 5 with its length. Lengths above the count stay
// in the table and reappear when the count is raised again.
int update_num_segment_table(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    GetCtrlVal(panel, SEGTABLE_NUM_SEGMENTS, &current_segment_max_segment);
    const int count = current_segment_max_segment;
    const int n = shown_segment(panel);
    if (n > count) {
        DisplaySequencyEntryError(n, count);
        SetCtrlVal(panel, SEGTABLE_SEGMENT, count);
        show_length(panel, count);
    }
    // Lowered only after the shown segment has been moved, so the control's value is not above its
    // new maximum.
    SetCtrlAttribute(panel, SEGTABLE_SEGMENT, ATTR_MAX_VALUE, count);
    return 0;
}

int apply_segment_table(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    // The count taken before any driver call lets say_outcome tell whether this apply added
    // errors.
    const int errorsBefore = errors_reported();
    // In the demonstration the edits already live in the table.
    if (demo_mode) {
        say_outcome(panel, main_panel, errorsBefore);
        return 0;
    }
    SetWaitCursor(1);
    // With the default table both the delete and the load are skipped, so the generator keeps its
    // segments, but the outcome is still reported.
    if (!is_default_segment_table()) {
        // The old segments go first, and a failed delete returns before the load, so the new table
        // is not loaded on top of them.
        if (check(kx7468k_delete_segments(instrument_session, 1, 1), "Delete Segments Error",
                  "delete segments", LEAVE_OFF))
            return 0;
        const auto count = static_cast<ViInt16>(table_count(current_segment_max_segment));
        if (check(kx7468k_load_segment_binary(instrument_session, count, segment_table_size),
                  "Load Segment Binary Error", "load segment binary", LEAVE_OFF))
            return 0;
    }
    SetWaitCursor(0);
    say_outcome(panel, main_panel, errorsBefore);
    return 0;
}

// Acts on a value change, not on a commit. In the demonstration the driver calls are skipped and
// just the settings change.
int set_active_segment(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    ViInt16 n = 0;
    GetCtrlVal(panel, SEGTABLE_ACTIVE, &n);
    if (!demo_mode) {
        // The segment is chosen before the switch to arbitrary mode, so that mode starts with the
        // new segment already active.
        check(kx7468k_set_active_segment(instrument_session, n), "Set Active Segment error",
              "setting active segment", LEAVE_OFF);
        check(kx7468k_select_waveform_mode(instrument_session, ARBITRARY_MODE),
              "Select Waveform Mode Error", "setting waveform mode to ARB", LEAVE_OFF);
    }
    current_function_mode = ARBITRARY_MODE;
    current_segment_number = n;
    char text[64];
    std::snprintf(text, sizeof text, "Active segment %d was select", n);
    MessagePopup("Active segment", text);
    // MessagePopup waits for the user, so this control returns to 0 after the message is
    // dismissed. SetCtrlVal raises no event, so the reset does not call back in here.
    SetCtrlVal(panel, SEGTABLE_SET_ACTIVE, 0);
    return 0;
}

FP_REGISTER_CALLBACKS(segment_table_callbacks, {"segment_table", segment_table},
                      {"update_segment_table", update_segment_table},
                      {"update_segment_size", update_segment_size},
                      {"update_num_segment_table", update_num_segment_table},
                      {"apply_segment_table", apply_segment_table},
                      {"set_active_segment", set_active_segment});
