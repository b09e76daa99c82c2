// The parameters panel (frequency, amplitude, offset of whatever function mode
// is active) and the main panel's filter selector.
#include "standard_panels.h"

#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "report_error.h"
#include "settings.h"
#include "standard_common.h"

namespace {
constexpr int FOCUS_CTRL = 2;
}  // namespace

int set_freq_ampl_offset(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event == EVENT_COMMIT && load_centred_panel(&setup_panel, PARAMS) >= 0) {
        if (!demo_mode) {
            SetWaitCursor(1);
            query_output_settings("reading frequency, amplitude, &offset");
            SetWaitCursor(0);
        }
        show_output_settings(setup_panel, PARAMS_FREQ, PARAMS_AMPL, PARAMS_OFFSET);
        run_panel_modally(setup_panel, main_panel, keep_displaying_params);
        query_present_setup();
    }
    SetWaitCursor(0);
    return 0;
}

int apply_parameters(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    double frequency = 0.0, amplitude = 0.0, offset = 0.0;
    GetCtrlVal(panel, PARAMS_FREQ, &frequency);
    GetCtrlVal(panel, PARAMS_AMPL, &amplitude);
    GetCtrlVal(panel, PARAMS_OFFSET, &offset);
    if (validate_params(amplitude, offset) < 0) return 0;

    if (!demo_mode) {
        SetWaitCursor(1);
        report_failure(kx7468k_set_frequency(instrument_session, frequency), "Set Frequency Error",
                       "setting frequency");
        // The offset goes to 0 while the amplitude changes, so that the old
        // offset and the new amplitude never add up beyond the output's limit.
        report_failure(kx7468k_set_offset(instrument_session, 0.0), "Set Offset Error",
                       "setting the Offset to 0.0");
        report_failure(kx7468k_set_amplitude(instrument_session, amplitude), "Set Amplitude Error",
                       "setting the amplitude");
        report_failure(kx7468k_set_offset(instrument_session, offset), "Set Offset Error",
                       "setting the offset");
    }
    current_freq = frequency;
    current_ampl = amplitude;
    current_offset = offset;
    SetWaitCursor(0);
    return 0;
}

int filter(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;

    ViInt16 code = 0;
    GetCtrlVal(panel, MAIN_FILTER, &code);
    if (!demo_mode) {
        const ViStatus status = kx7468k_filter(instrument_session, code);
        if (status < 0) ReportError("Filter Error", "selecting the filter", status);
    }
    current_filter_type = code;
    return 0;
}

FP_REGISTER_CALLBACKS(parameters_callbacks, {"set_freq_ampl_offset", set_freq_ampl_offset},
                      {"apply_parameters", apply_parameters}, {"filter", filter});
