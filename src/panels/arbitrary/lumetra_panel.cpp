// The Lumetra panel: a WAV waveform file into a segment, played at once.
#include "arb_common.h"
#include "arbitrary_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model_groups.h"
#include "settings.h"
#include "standard_common.h"
#include "standard_panels.h"

#include <string>

FP_DEFINE_PANEL_LIFECYCLE(lumetra, exit_lumetra_panel);

namespace {

// The file name is read apart (read_file_name), so it is not cut.
const DataFile LUMETRA_FILE = {
    .box = LUMETRA_FILE_NAME,
    .extension = ".wav",
    .fileTypes = "Lumetra Waveform Files",
    .remembered = current_lumetra_filename,
    .folder = "waveforms",
    .title = "Browse for Lumetra Waveform File",
};
// Six of these settings are shared with ARB_ROWS. Only the resolution is the Lumetra panel's own,
// so setting one panel's resolution leaves the other's alone. There is no row for a number of
// points, since the load is not given one.
const Binding LUMETRA_ROWS[] = {{LUMETRA_SCLK_SOURCE, current_sclock_source},
                                {LUMETRA_SEGMENT, current_segment_number},
                                {LUMETRA_SCLK, current_sclock},
                                {LUMETRA_AMPL, current_ampl},
                                {LUMETRA_OFFSET, current_offset},
                                {LUMETRA_RESOLUTION, current_lumetra_resolution},
                                {LUMETRA_SHARED_FLAG, current_shared_flag_state}};

// Both controls are dimmed on the older models, for which load_lumetra_file sends neither value.
// The arbitrary-mode panel hides its shared flag instead.
void show_lumetra(int panel)
{
    const int dimmed = is_older_model() ? 1 : 0;
    SetCtrlAttribute(panel, LUMETRA_RESOLUTION, ATTR_DIMMED, dimmed);
    SetCtrlAttribute(panel, LUMETRA_SHARED_FLAG, ATTR_DIMMED, dimmed);
}

// Without a file name only the mode is selected.
void load_lumetra_file(const Applied& in)
{
    // Unlike send_segment, this defines no segment first and passes no number of points: the load
    // gets just the segment and the file name. Resolution and shared flag are sent before the
    // load, and the output comes after it because it plays the segment just filled.
    const ViInt16 segment = in.int16(LUMETRA_SEGMENT);
    if (!in.fileName.empty()) {
        if (!is_older_model()) {
            check(kx7468k_set_wave_resolution(instrument_session,
                                              static_cast<ViInt16>(in.int32(LUMETRA_RESOLUTION))),
                  "Wave Resolution Error", "setting wave resolution", BACK_ON);
            check(kx7468k_set_shared_flag_on_off(
                      instrument_session, static_cast<ViUInt16>(in.int16(LUMETRA_SHARED_FLAG))),
                  "Set Shared Flag Error", "setting shared flag", BACK_ON);
        }
        check(kx7468k_load_lumetra_wave_file(instrument_session, segment, in.fileName.c_str()),
              "Lumetra File Load Error", "loading Lumetra \".WAV\" file", BACK_ON);
        check(kx7468k_output_arb_waveform(instrument_session, segment, in.real64(LUMETRA_SCLK),
                                          in.real64(LUMETRA_AMPL), in.real64(LUMETRA_OFFSET),
                                          in.int16(LUMETRA_SCLK_SOURCE)),
              "Output Arbitrary Waveform Error", "outputting arbitrary waveform", BACK_ON);
    }
    // Reached with or without a file, so an empty name still switches the generator to the
    // arbitrary mode.
    check(kx7468k_select_waveform_mode(instrument_session, ARBITRARY_MODE),
          "Select Waveform Mode Error", "setting waveform mode to ARB", BACK_ON);
}

// Segment 2 with "waveforms/tone.wav" gives "Segment 2: tone.wav loaded". The folder is cut at the
// last slash of either kind, and a name without one is shown whole.
std::string lumetra_loaded(const Applied& in)
{
    if (in.fileName.empty()) return "Arbitrary mode selected";
    const auto slash = in.fileName.find_last_of("/\\");
    const std::string name =
        slash == std::string::npos ? in.fileName : in.fileName.substr(slash + 1);
    return "Segment " + std::to_string(in.int16(LUMETRA_SEGMENT)) + ": " + name + " loaded";
}

// Uses setup_panel as its handle, where the arbitrary-mode panel uses waveform_panel. Closing it
// refreshes the main panel, and the recorded function mode is the same as after an ASCII send,
// since both play an arbitrary segment.
const DialogPanel LUMETRA_PANEL = {
    .resource = LUMETRA,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_lumetra,
    .rows = LUMETRA_ROWS,
    .file = &LUMETRA_FILE,
    .query = [] { query_arbitrary_settings(current_lumetra_resolution); },
    .show = show_lumetra,
    .closed = refresh_main_panel,
    .focus = LUMETRA_APPLY,
    .refuse = refuse_amplitude_offset<LUMETRA_AMPL, LUMETRA_OFFSET>,
    .program = load_lumetra_file,
    .record = [](const Applied&) { current_function_mode = ARBITRARY_MODE; },
    .done = lumetra_loaded,
    .store = StoreRule::WithFileName,
};

}  // namespace

FP_REGISTER_DIALOG(lumetra, LUMETRA_PANEL);

// Opened by a control's commit, not through the function-mode opener that the arbitrary-mode panel
// registers.
int lumetra_file_support(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(LUMETRA_PANEL, panel, event, true, true);
}

int apply_lumetra_file(FP_CALLBACK_ARGS) { return apply_dialog(LUMETRA_PANEL, panel, event); }

// Choosing a file here counts nothing, in contrast to choose_ascii_file, because this panel has no
// number of points to compare.
int choose_lumetra_file(FP_CALLBACK_ARGS) { return choose_data_file(LUMETRA_FILE, panel, event); }

FP_REGISTER_CALLBACKS(lumetra_panel_callbacks, {"lumetra_file_support", lumetra_file_support},
                      {"choose_lumetra_file", choose_lumetra_file},
                      {"apply_lumetra_file", apply_lumetra_file});
