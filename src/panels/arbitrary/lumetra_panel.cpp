// The Lumetra panel: a WAV waveform file into a segment, played at once.
#include "arb_common.h"
#include "arbitrary_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model_groups.h"
#include "settings.h"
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
const Binding LUMETRA_ROWS[] = {{LUMETRA_SCLK_SOURCE, current_sclock_source},
                                {LUMETRA_SEGMENT, current_segment_number},
                                {LUMETRA_SCLK, current_sclock},
                                {LUMETRA_AMPL, current_ampl},
                                {LUMETRA_OFFSET, current_offset},
                                {LUMETRA_RESOLUTION, current_lumetra_resolution},
                                {LUMETRA_SHARED_FLAG, current_shared_flag_state}};

}  // namespace

int lumetra_file_support(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event == EVENT_COMMIT && load_centred_panel(&setup_panel, LUMETRA) >= 0) {
        if (!demo_mode) {
            SetWaitCursor(1);
            query_arbitrary_settings(current_lumetra_resolution);
            SetWaitCursor(0);
        }
        show_file_name(setup_panel, LUMETRA_FILE);
        show_settings(setup_panel, LUMETRA_ROWS);
        const int dimmed = is_older_model() ? 1 : 0;
        SetCtrlAttribute(setup_panel, LUMETRA_RESOLUTION, ATTR_DIMMED, dimmed);
        SetCtrlAttribute(setup_panel, LUMETRA_SHARED_FLAG, ATTR_DIMMED, dimmed);
        run_panel_modally(setup_panel, main_panel, keep_displaying_lumetra);
        query_present_setup();
    }
    SetWaitCursor(0);
    return 0;
}

int apply_lumetra_file(FP_CALLBACK_ARGS)
{
    focus_first_control(panel, LUMETRA_APPLY);
    if (event != EVENT_COMMIT) return 0;

    EnteredValues entered;
    read_controls(panel, LUMETRA_ROWS, entered);
    std::string name;
    if (read_file_name(panel, LUMETRA_FILE, name) == FileNameCheck::Refused) return 0;
    const double amplitude = entered.real64(LUMETRA_AMPL);
    const double offset = entered.real64(LUMETRA_OFFSET);
    if (validate_params(amplitude, offset) < 0) return 0;

    const ViInt16 segment = entered.int16(LUMETRA_SEGMENT);
    if (!demo_mode) {
        SetWaitCursor(1);
        if (!name.empty()) {
            if (!is_older_model()) {
                check(kx7468k_set_wave_resolution(
                          instrument_session,
                          static_cast<ViInt16>(entered.int32(LUMETRA_RESOLUTION))),
                      "Wave Resolution Error", "setting wave resolution", ARB_CURSOR);
                check(kx7468k_set_shared_flag_on_off(
                          instrument_session,
                          static_cast<ViUInt16>(entered.int16(LUMETRA_SHARED_FLAG))),
                      "Set Shared Flag Error", "setting shared flag", ARB_CURSOR);
            }
            check(kx7468k_load_lumetra_wave_file(instrument_session, segment, name.c_str()),
                  "Lumetra File Load Error", "loading Lumetra \".WAV\" file", ARB_CURSOR);
            check(kx7468k_output_arb_waveform(instrument_session, segment,
                                              entered.real64(LUMETRA_SCLK), amplitude, offset,
                                              entered.int16(LUMETRA_SCLK_SOURCE)),
                  "Output Arbitrary Waveform Error", "outputting arbitrary waveform", ARB_CURSOR);
        }
        check(kx7468k_select_waveform_mode(instrument_session, ARBITRARY_MODE),
              "Select Waveform Mode Error", "setting waveform mode to ARB", ARB_CURSOR);
        SetWaitCursor(0);
    }
    current_function_mode = ARBITRARY_MODE;
    if (!name.empty()) {
        store_entered(LUMETRA_ROWS, entered);
        remember_file_name(LUMETRA_FILE, name);
    }
    SetWaitCursor(0);
    return 0;
}

int choose_lumetra_file(FP_CALLBACK_ARGS) { return choose_data_file(LUMETRA_FILE, panel, event); }

FP_REGISTER_CALLBACKS(lumetra_panel_callbacks, {"lumetra_file_support", lumetra_file_support},
                      {"choose_lumetra_file", choose_lumetra_file},
                      {"apply_lumetra_file", apply_lumetra_file});
