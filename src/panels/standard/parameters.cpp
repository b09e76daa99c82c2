// The parameters panel (frequency, amplitude, offset of whatever function mode
// is active) and the main panel's filter selector.
#include "standard_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "standard_common.h"

FP_DEFINE_PANEL_LIFECYCLE(params, exit_params_panel);

namespace {

// The same three settings appear in the rows of every standard waveform panel except DC, so the
// values applied here are the ones those panels share.
const Binding PARAMS_ROWS[] = {
    {PARAMS_FREQ, current_freq}, {PARAMS_AMPL, current_ampl}, {PARAMS_OFFSET, current_offset}};

// The offset goes to 0 while the amplitude changes, so that the old offset
// and the new amplitude never add up beyond the output's limit.
void program_parameters(const Applied& in)
{
    check(kx7468k_set_frequency(instrument_session, in.real64(PARAMS_FREQ)), "Set Frequency Error",
          "setting frequency", BACK_ON);
    // Example: going from amplitude 2 with offset 7 to amplitude 10 with offset 3, both pairs
    // reach exactly 8. Without this step the new peak of 5 would meet the old offset of 7, an
    // excursion of 12.
    check(kx7468k_set_offset(instrument_session, 0.0), "Set Offset Error",
          "setting the Offset to 0.0", BACK_ON);
    check(kx7468k_set_amplitude(instrument_session, in.real64(PARAMS_AMPL)), "Set Amplitude Error",
          "setting the amplitude", BACK_ON);
    check(kx7468k_set_offset(instrument_session, in.real64(PARAMS_OFFSET)), "Set Offset Error",
          "setting the offset", BACK_ON);
}

// There is no record entry, because an apply here changes values but neither the function mode nor
// the waveform code. The refuse template gets no third argument, so only the amplitude and offset
// check runs.
const DialogPanel PARAMETERS_PANEL = {
    .resource = PARAMS,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_params,
    .rows = PARAMS_ROWS,
    .query = [] { query_output_settings("reading frequency, amplitude, &offset"); },
    .closed = refresh_main_panel,
    .refuse = refuse_amplitude_offset<PARAMS_AMPL, PARAMS_OFFSET>,
    .program = program_parameters,
    .cursor = ApplyCursor::OffAtEnd,
};

}  // namespace

FP_REGISTER_DIALOG(parameters, PARAMETERS_PANEL);

int set_freq_ampl_offset(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(PARAMETERS_PANEL, panel, event, true, true);
}

int apply_parameters(FP_CALLBACK_ARGS) { return apply_dialog(PARAMETERS_PANEL, panel, event); }

int filter(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;

    ViInt16 code = 0;
    GetCtrlVal(panel, MAIN_FILTER, &code);
    // Demo mode skips the driver call, but the choice is still stored below, so the setting
    // follows the control either way.
    if (!demo_mode)
        check(kx7468k_filter(instrument_session, code), "Filter Error", "selecting the filter",
              LEAVE_OFF);
    current_filter_type = code;
    return 0;
}

FP_REGISTER_CALLBACKS(parameters_callbacks, {"set_freq_ampl_offset", set_freq_ampl_offset},
                      {"apply_parameters", apply_parameters}, {"filter", filter});
