// The parameters panel (frequency, amplitude, offset of whatever function mode
// is active) and the main panel's filter selector.
#include "standard_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "standard_common.h"

FP_DEFINE_PANEL_LIFECYCLE(params, exit_params_panel);

namespace {

const Binding PARAMS_ROWS[] = {
    {PARAMS_FREQ, current_freq}, {PARAMS_AMPL, current_ampl}, {PARAMS_OFFSET, current_offset}};

}  // namespace

int set_freq_ampl_offset(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event == EVENT_COMMIT && load_centred_panel(&setup_panel, PARAMS) >= 0) {
        if (!demo_mode) {
            SetWaitCursor(1);
            query_output_settings("reading frequency, amplitude, &offset");
            SetWaitCursor(0);
        }
        show_settings(setup_panel, PARAMS_ROWS);
        run_panel_modally(setup_panel, main_panel, keep_displaying_params);
        query_present_setup();
    }
    SetWaitCursor(0);
    return 0;
}

int apply_parameters(FP_CALLBACK_ARGS)
{
    focus_first_control(panel);
    if (event != EVENT_COMMIT) return 0;

    EnteredValues entered;
    read_controls(panel, PARAMS_ROWS, entered);
    const double amplitude = entered.real64(PARAMS_AMPL);
    const double offset = entered.real64(PARAMS_OFFSET);
    if (validate_params(amplitude, offset) < 0) return 0;

    if (!demo_mode) {
        SetWaitCursor(1);
        check(kx7468k_set_frequency(instrument_session, entered.real64(PARAMS_FREQ)),
              "Set Frequency Error", "setting frequency", CURSOR_BACK_ON);
        // The offset goes to 0 while the amplitude changes, so that the old
        // offset and the new amplitude never add up beyond the output's limit.
        check(kx7468k_set_offset(instrument_session, 0.0), "Set Offset Error",
              "setting the Offset to 0.0", CURSOR_BACK_ON);
        check(kx7468k_set_amplitude(instrument_session, amplitude), "Set Amplitude Error",
              "setting the amplitude", CURSOR_BACK_ON);
        check(kx7468k_set_offset(instrument_session, offset), "Set Offset Error",
              "setting the offset", CURSOR_BACK_ON);
    }
    store_entered(PARAMS_ROWS, entered);
    SetWaitCursor(0);
    return 0;
}

int filter(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;

    ViInt16 code = 0;
    GetCtrlVal(panel, MAIN_FILTER, &code);
    if (!demo_mode)
        check(kx7468k_filter(instrument_session, code), "Filter Error", "selecting the filter",
              CursorAfterReport::LeaveOff);
    current_filter_type = code;
    return 0;
}

FP_REGISTER_CALLBACKS(parameters_callbacks, {"set_freq_ampl_offset", set_freq_ampl_offset},
                      {"apply_parameters", apply_parameters}, {"filter", filter});
