// The arbitrary-mode panel: opening, the send of an ASCII data file into a
// segment, and the delete-segments panel.
#include "arb_common.h"
#include "arbitrary_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model_groups.h"
#include "report_error.h"
#include "settings.h"
#include "standard_common.h"
#include "standard_panels.h"

#include <string>

FP_DEFINE_PANEL_LIFECYCLE2(arbitrary, arb, exit_arb_panel);
FP_DEFINE_PANEL_LIFECYCLE(delete, exit_delete_panel);

namespace {

// The file name is read apart (read_file_name), so it is not cut.
const DataFile ASCII_FILE = {
    .box = ARB_FILE_NAME,
    .extension = ".asc",
    .fileTypes = "ASCII Waveform Files",
    .remembered = current_ascii_filename,
    .folder = "waveforms",
    .title = "Browse for ASCII Data File",
};
// Each control that send_segment reads from Applied has a row here. All of these settings except
// the number of points and the resolution are also bound by the Lumetra panel, so a value stored
// from one panel appears in the other.
const Binding ARB_ROWS[] = {{ARB_SCLK_SOURCE, current_sclock_source},
                            {ARB_POINTS, current_ascii_num_points},
                            {ARB_SEGMENT, current_segment_number},
                            {ARB_SCLK, current_sclock},
                            {ARB_AMPL, current_ampl},
                            {ARB_OFFSET, current_offset},
                            {ARB_SHARED_FLAG, current_shared_flag_state},
                            {ARB_RESOLUTION, current_ascii_resolution}};

// The same pair of numbers as in ascii_num_points_for: 16 for a nonzero format mode, else 10.
// Change them together.
constexpr int MIN_POINTS_FORMAT_MODE = 16;
constexpr int MIN_POINTS = 10;

// Points of the file last chosen on the open panel; -1: none counted.
ViInt32 file_points = -1;

}  // namespace

// Each query writes straight into the setting it reads, except the resolution, which goes through
// a local. The caller picks where the resolution goes, because the ASCII and Lumetra panels keep
// separate ones.
void query_arbitrary_settings(ViInt32& resolution)
{
    check(query_into(kx7468k_query_amplitude, current_ampl), "Amplitude Query Error",
          "reading amplitude", BACK_ON);
    check(query_into(kx7468k_query_offset, current_offset), "Offset Query Error", "reading offset",
          BACK_ON);
    check(query_into(kx7468k_query_sampling_freq, current_sclock), "Sampling Frequency Query Error",
          "reading sampling frequency", BACK_ON);
    check(query_into(kx7468k_sclk_source_query, current_sclock_source), "SCLK Source Query Error",
          "reading SCLK Source", BACK_ON);
    check(query_into(kx7468k_query_active_segment, current_segment_number),
          "Active Segment Query Error", "reading active segment", BACK_ON);
    // These models are asked for neither resolution nor shared flag, so the shared flag keeps its
    // earlier value.
    if (is_older_model()) {
        resolution = 0;
        return;
    }
    // The setting is a ViInt32 but is queried as a ViInt16. The local starts with the old value,
    // so after a failed query the line below writes that same value back.
    auto value = static_cast<ViInt16>(resolution);
    check(query_into(kx7468k_query_wave_resolution, value), "Wave Resolution Query Error",
          "reading wave resolution", BACK_ON);
    resolution = value;
    check(query_into(kx7468k_query_shared_flag, current_shared_flag_state),
          "Shared Flag Query Error", "reading shared flag", BACK_ON);
}

namespace {

// Declared early because show_arbitrary calls it, while its definition stands further down in the
// same unnamed namespace.
void count_file_points(int panel);

void show_arbitrary(int panel)
{
    // The count outlives the panel, so it is dropped first; otherwise a panel opened without a
    // file name would be compared with the file of an earlier opening.
    file_points = -1;
    // A file name remembered from the last send is counted as a chosen one.
    if (current_ascii_filename[0] != '\0') count_file_points(panel);
    SetCtrlAttribute(panel, ARB_POINTS, ATTR_MIN_VALUE,
                     current_format_mode != 0 ? MIN_POINTS_FORMAT_MODE : MIN_POINTS);
    // The resolution is only dimmed on older models, but the shared flag is hidden altogether.
    // send_segment leaves out both on those models.
    const bool older = is_older_model();
    SetCtrlAttribute(panel, ARB_RESOLUTION, ATTR_DIMMED, older ? 1 : 0);
    SetCtrlAttribute(panel, ARB_SHARED_FLAG, ATTR_VISIBLE, older ? 0 : 1);
}

// Without a file name only the mode is selected.
void send_segment(const Applied& in)
{
    // The order matters: the segment is defined with its number of points before the file is
    // loaded into it, and it is output only once it holds the data. The same number goes to the
    // definition and to the load, so the two agree.
    const ViInt16 segment = in.int16(ARB_SEGMENT);
    const ViInt32 points = in.int32(ARB_POINTS);
    if (!in.fileName.empty()) {
        check(kx7468k_define_arb_segment(instrument_session, segment, points),
              "Define Segment Error", "defining arbitrary segment", BACK_ON);
        if (!is_older_model()) {
            check(kx7468k_set_wave_resolution(instrument_session,
                                              static_cast<ViInt16>(in.int32(ARB_RESOLUTION))),
                  "Wave Resolution Error", "setting wave resolution", BACK_ON);
            check(kx7468k_set_shared_flag_on_off(instrument_session,
                                                 static_cast<ViUInt16>(in.int16(ARB_SHARED_FLAG))),
                  "Set Shared Flag Error", "setting shared flag", BACK_ON);
        }
        check(kx7468k_load_ascii_file(instrument_session, segment, in.fileName.c_str(), points),
              "ASCII Load Error", "loading ASCII file", BACK_ON);
        check(kx7468k_output_arb_waveform(instrument_session, segment, in.real64(ARB_SCLK),
                                          in.real64(ARB_AMPL), in.real64(ARB_OFFSET),
                                          in.int16(ARB_SCLK_SOURCE)),
              "Output Arbitrary Waveform Error", "outputting arbitrary waveform", BACK_ON);
    }
    // Outside the file-name test, so the mode is selected after a load as well as without one.
    check(kx7468k_select_waveform_mode(instrument_session, ARBITRARY_MODE),
          "Select Arbitrary Function Mode  Error", "selecting the arbitrary mode", BACK_ON);
}

// For segment 3 and 1000 points this gives "Segment 3: 1000 points loaded". The values come from
// what was applied, not from the current settings.
std::string segment_sent(const Applied& in)
{
    if (in.fileName.empty()) return "Arbitrary mode selected";
    return "Segment " + std::to_string(in.int16(ARB_SEGMENT)) + ": " +
           std::to_string(in.int32(ARB_POINTS)) + " points loaded";
}

// Ties the steps above into one dialog: the query fills the settings, show_arbitrary adapts the
// controls, send_segment programs the generator and segment_sent words the result. Designated
// initialisers must follow the order of the members in DialogPanel, so a new entry cannot go just
// anywhere.
const DialogPanel ARBITRARY_PANEL = {
    .resource = ARB,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_arbitrary,
    .rows = ARB_ROWS,
    .file = &ASCII_FILE,
    .query = [] { query_arbitrary_settings(current_ascii_resolution); },
    .show = show_arbitrary,
    .focus = ARB_SEND,
    .refuse = refuse_amplitude_offset<ARB_AMPL, ARB_OFFSET>,
    .program = send_segment,
    .record = [](const Applied&) { current_function_mode = ARBITRARY_MODE; },
    .done = segment_sent,
    .store = StoreRule::WithFileName,
};

// The main panel is dimmed already by the arbitrary-mode panel.
const DialogPanel DELETE_SEGMENTS_PANEL = {
    .resource = DELSEG,
    .handle = &delete_panel,
    .parent = &waveform_panel,
    .wait = keep_displaying_delete,
    .rows = {},
    // ARB_DELETE is a button, which holds no value here: only the segment
    // number, which a delete with the all-flag may have reset, is shown again.
    .closed = [] { SetCtrlVal(waveform_panel, ARB_SEGMENT, current_segment_number); },
    .cursorOffAfterClose = false,
};

}  // namespace

FP_REGISTER_DIALOG(arbitrary, ARBITRARY_PANEL);

// Takes no event, unlike the callbacks, because the opener registered below is called for a
// function mode and not by a control.
int user() { return open_dialog(ARBITRARY_PANEL); }

FP_REGISTER_PANEL_OPENER(arbitrary, FUNCTION_MODE_LIST, ARBITRARY_MODE, user);

int send_arb_segment(FP_CALLBACK_ARGS) { return apply_dialog(ARBITRARY_PANEL, panel, event); }

namespace {

// Both kinds of slash count as separators: "waveforms/a.asc" and "waveforms\a.asc" give "a.asc". A
// name without either comes back whole.
std::string file_part(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Warns, in the status line, of a number of points that differs from the
// file's: the load reads exactly that many values.
void compare_points(int panel)
{
    // With no count there is nothing to compare, and the status line stays as it is.
    if (file_points < 0) return;
    ViInt32 entered = 0;
    GetCtrlVal(panel, ARB_POINTS, &entered);
    const std::string n = std::to_string(entered);
    const std::string held = std::to_string(file_points);
    std::string said;
    // With a file of 1000 values, 1200 warns that the send will fail and 800 that only the first
    // 800 are loaded. At exactly 1000 the text stays empty, which clears an earlier warning.
    if (entered > file_points)
        said = "Number of points " + n + " is more than the file holds (" + held +
               "): the send will fail";
    else if (entered < file_points)
        said = "Number of points " + n + " is less than the file holds (" + held +
               "): only the first " + n + " will be loaded";
    SetPanelStatusLine(panel, said.c_str());
}

// Counting reads the file on this computer, not the generator, so it runs
// in the demonstration too; it is done when a file is chosen, never in the
// send.
void count_file_points(int panel)
{
    char name[SETTING_TEXT_LEN] = "";
    GetCtrlVal(panel, ARB_FILE_NAME, name, sizeof name);
    ViInt32 points = 0;
    SetWaitCursor(1);
    // The wait cursor is switched off before the status is looked at, so it goes on both paths.
    const ViStatus status = kx7468k_count_ascii_points(instrument_session, name, &points);
    SetWaitCursor(0);
    // Only a negative status is a failure; a positive one is a VISA warning and the count is used.
    // Setting -1 makes later calls of compare_points do nothing, so the message below is not
    // overwritten by a comparison with an old count.
    if (status < 0) {
        file_points = -1;
        SetCtrlVal(panel, ARB_FILE_POINTS, "not counted");
        const std::string said = "The values of " + file_part(name) + " could not be counted";
        SetPanelStatusLine(panel, said.c_str());
        return;
    }
    file_points = points;
    SetCtrlVal(panel, ARB_FILE_POINTS, std::to_string(points).c_str());
    compare_points(panel);
}

}  // namespace

int choose_ascii_file(FP_CALLBACK_ARGS)
{
    // The count runs only when chose_data_file returns true, so the file is not read again for
    // other events.
    if (chose_data_file(ASCII_FILE, panel, event)) count_file_points(panel);
    return 0;
}

// A name typed into the box is counted as a chosen one; an emptied box
// counts nothing.
int count_typed_ascii_points(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    char name[SETTING_TEXT_LEN] = "";
    GetCtrlVal(panel, ARB_FILE_NAME, name, sizeof name);
    if (name[0] != '\0') {
        count_file_points(panel);
        return 0;
    }
    // Forgets the count along with the text shown, so that a later change of the points is not
    // compared with a file no longer named.
    file_points = -1;
    SetCtrlVal(panel, ARB_FILE_POINTS, "");
    SetPanelStatusLine(panel, "");
    return 0;
}

// Changing the number of points reuses the stored count; the file is not read again.
int compare_ascii_points(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT) compare_points(panel);
    return 0;
}

int select_delete_segments(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(DELETE_SEGMENTS_PANEL, panel, event, false, false);
}

int delete_segments(FP_CALLBACK_ARGS)
{
    focus_first_control(panel, DELSEG_DELETE);
    if (event != EVENT_COMMIT) return 0;
    ViInt16 segment = 1;
    ViUInt16 all = 0;
    GetCtrlVal(panel, DELSEG_SEGMENT, &segment);
    GetCtrlVal(panel, DELSEG_ALL, &all);
    // Taken before the driver call, so that say_outcome can tell errors of this delete from
    // earlier ones. In demonstration mode no call is made and the count stays the same.
    const int errorsBefore = errors_reported();
    if (!demo_mode)
        check(kx7468k_delete_segments(instrument_session, segment, all), "Delete Segment Error",
              "deleting segments", LEAVE_OFF);
    // The segment selected so far is gone when all are deleted, so the number goes back to 1, its
    // start value.
    if (all != 0) current_segment_number = 1;
    say_outcome(panel, waveform_panel, errorsBefore,
                all != 0 ? "All segments deleted"
                         : "Segment " + std::to_string(segment) + " deleted");
    return 0;
}

int delete_all_segments(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    // Applies to the next popup, so it has to come before ConfirmPopup with no other popup
    // between.
    userint::next_popup_tone(userint::PopupTone::Destructive);
    const int errorsBefore = errors_reported();
    const bool confirmed = ConfirmPopup("DELETE ALL SEGMENTS?",
                                        "Are you sure you want all segments to be deleted?") == 1;
    if (confirmed && !demo_mode)
        check(kx7468k_delete_segments(instrument_session, 1, 1), "Delete Segments Error",
              "deleting segments", LEAVE_OFF);
    if (confirmed) say_outcome(panel, waveform_panel, errorsBefore, "All segments deleted");
    // Cleared whatever the answer was, so that a following delete_segments removes the chosen
    // segment and not all of them.
    SetCtrlVal(panel, DELSEG_ALL, 0);
    focus_first_control(panel, DELSEG_DELETE);
    return 0;
}

FP_REGISTER_CALLBACKS(arb_panel_callbacks, {"send_arb_segment", send_arb_segment},
                      {"choose_ascii_file", choose_ascii_file},
                      {"compare_ascii_points", compare_ascii_points},
                      {"count_typed_ascii_points", count_typed_ascii_points},
                      {"select_delete_segments", select_delete_segments},
                      {"delete_segments", delete_segments},
                      {"delete_all_segments", delete_all_segments});
