// The scenarios of start-up, the main panel's switches and commands and the
// standard waveform panels, with the titles of their driver calls.  How to
// add more: see sweep.h.
#include "sweep.h"

namespace fault_sweep {

namespace {

// A standard waveform chosen in the main panel's list, applied with the
// values it opened with, and closed.
Scenario waveform(const char* name, int waveformValue, int resourceId, const char* apply,
                  const char* exit)
{
    // The pointers apply and exit are copied, not the text behind them, so pass literals. The
    // control names are given whole here, where the modulation scenarios build them from a prefix.
    return {std::string(name) + " panel opened, applied, closed", [=](Stage& s) {
                s.add_generator("7468K");
                // No function mode is chosen first: the scenario relies on the list offering the
                // standard waveforms right after start-up. That is also why a failed format query,
                // which leaves the list empty, blocks this step.
                s.op()
                    .choose(MAIN, "MAIN_WAVEFORM", waveformValue)
                    .press(resourceId, apply)
                    .press(resourceId, exit);
                s.quit();
            }};
}

// Each entry sets up its instrument before the first operator step and ends by quitting, so the
// calls made at start-up and on closing are part of every one of them. The first two have no step
// in between and cover those calls alone, once for each of two models.
const RegisterScenarios connection_and_main_panel{
    {"start-up and quit",
     [](Stage& s) {
         s.add_generator("7468K");
         s.quit();
     }},
    {"start-up and quit, older model",
     [](Stage& s) {
         s.add_generator("7468H");
         s.quit();
     }},
    {"demonstration start when nothing is found",
     [](Stage& s) {
         // No generator is added, which is what makes this the case where nothing is found.
         s.start_demo();
         s.quit();
     }},
    {"output switch",
     [](Stage& s) {
         s.add_generator("7468K");
         // The switch is flipped once and not put back, so the quit that follows runs with the
         // output in its changed state.
         s.op().toggle(MAIN, "MAIN_OUTPUT");
         s.quit();
     }},
    {"instrument mode switch",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().toggle(MAIN, "MAIN_INSTRUMENT_MODE");
         s.quit();
     }},
    {"format mode switch",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().toggle(MAIN, "MAIN_FORMAT_MODE");
         s.quit();
     }},
    {"filter",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().choose(MAIN, "MAIN_FILTER", 2);
         s.quit();
     }},
    {"reset",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().press(MAIN, "MAIN_RESET");
         s.quit();
     }},
    {"about",
     [](Stage& s) {
         s.add_generator("7468K");
         // This reaches the about panel by its button; the menu scenarios reach the same panel
         // through Help.
         s.op().press(MAIN, "MAIN_ABOUT").press(ABOUT, "ABOUT_EXIT");
         s.quit();
     }},
    {"active channel change, two-channel 7400",
     [](Stage& s) {
         // The model has to be one with two channels, or there is no channel 2 to choose. The
         // selector also depends on the model having been identified, as the blocking register
         // below explains.
         s.add_generator("7400-A-B");
         s.op().choose(MAIN, "MAIN_CHANNEL", 2);
         s.quit();
     }},
};

// The numbers are the values of the main panel's list outside modulation, 1 for sine up to 9 for
// DC. The parameters panel is not in that list and is opened by a button, so its scenario is
// written out.
const RegisterScenarios standard_panels{
    waveform("sine", 1, SINE, "SINE_APPLY", "SINE_EXIT"),
    waveform("triangle", 2, TRIANGLE, "TRIANGLE_APPLY", "TRIANGLE_EXIT"),
    waveform("square", 3, SQUARE, "SQUARE_APPLY", "SQUARE_EXIT"),
    waveform("pulse", 4, PULSE, "PULSE_APPLY", "PULSE_EXIT"),
    waveform("ramp", 5, RAMP, "RAMP_APPLY", "RAMP_EXIT"),
    waveform("sinc", 6, SINC, "SINC_APPLY", "SINC_EXIT"),
    waveform("gaussian", 7, GAUSS, "GAUSS_APPLY", "GAUSS_EXIT"),
    waveform("exponential", 8, EXPONENTIAL, "EXPONENTIAL_APPLY", "EXPONENTIAL_EXIT"),
    waveform("DC", 9, DC, "DC_APPLY", "DC_EXIT"),
    {"parameters panel opened, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op()
             .press(MAIN, "MAIN_PARAMETERS")
             .press(PARAMS, "PARAMS_APPLY")
             .press(PARAMS, "PARAMS_EXIT");
         s.quit();
     }},
};

// A title need not point to one call: "output error" stands under both kx7468k_output and
// kx7468k_change_mode, and "Format Instrument Error" under both the query and the command.
const RegisterTitles connection_and_main_panel_titles{
    {"kx7468k_init", {"Initialization Error"}},
    {"kx7468k_output", {"Output On/Off Error", "output error"}},
    {"kx7468k_query_instrument_data", {"Identify Instrument Error"}},
    {"kx7468k_query_active_channel", {"Active Channel Error"}},
    {"kx7468k_close", {"Closing the 7468K"}},
    {"kx7468k_query_output", {"Output Error"}},
    {"kx7468k_mode_query", {"Mode query Error"}},
    {"kx7468k_status_query", {"Status Query Error"}},
    {"kx7468k_query_modulation_type", {"Modulation Type Error"}},
    {"kx7468k_query_format_instrument",
     {"Format Instrument Error", "Format Instrument Error Error", "Format Instrument error"}},
    {"kx7468k_reset", {"Reset Error"}},
    {"kx7468k_revision_query", {"Revision Query Error"}},
    {"kx7468k_format_instrument", {"Format Instrument Error"}},
    {"kx7468k_change_mode", {"output error"}},
    {"kx7468k_set_active_channel", {"Set Active Channel error"}},
    {"kx7468k_filter", {"Filter Error"}},
};

// These are calls whose failure keeps a scenario from reaching its later steps, each with the
// reason. If the first fails, the channel change has no selector to use; if the second fails at
// start-up, the scenarios that choose from the waveform list cannot go on. Both calls still have
// their titles in the register above.
const RegisterBlocking connection_and_main_panel_blocking{
    {"kx7468k_query_instrument_data",
     "without its model a generator counts as a one-channel model of no group: a 7400's "
     "channel selector stays hidden"},
    {"kx7468k_query_format_instrument",
     "a failed format query ends the refresh before the setup is shown: at start-up the "
     "waveform list stays empty, so no waveform can be chosen"},
};

// kx7468k_select_waveform_mode is also named by the modulation and sequence registers. Its titles
// add up to five: two here, one there and two with the sequences.
const RegisterTitles standard_titles{
    {"kx7468k_set_frequency", {"Set Frequency Error"}},
    {"kx7468k_set_offset", {"Set Offset Error"}},
    {"kx7468k_set_amplitude", {"Set Amplitude Error"}},
    {"kx7468k_select_waveform_mode",
     {"Select Waveform Error", "Select Standard Function Mode  Error"}},
    {"kx7468k_sine_phase_query", {"Sine Phase Query Error"}},
    {"kx7468k_sine_power_query", {"Sine Power Query Error"}},
    {"kx7468k_sine_wave", {"Sine Wave Error"}},
    {"kx7468k_triangle_phase_query", {"Triangle Phase Query Error"}},
    {"kx7468k_triangle_power_query", {"Triangle Power Query Error"}},
    {"kx7468k_triangular_wave", {"Triangle Wave Error"}},
    {"kx7468k_square_dcycle_query", {"Square Duty Cycle Query Error"}},
    {"kx7468k_square_wave", {"Square Wave Error"}},
    {"kx7468k_pulse_data_query", {"Pulse Data Query Error"}},
    {"kx7468k_pulse_wave", {"Pulse Wave Error"}},
    {"kx7468k_ramp_data_query", {"Ramp Data Query Error"}},
    {"kx7468k_ramp_wave", {"Ramp Wave Error"}},
    {"kx7468k_sinc_ncycle_query", {"Sinc NCycle Query Error"}},
    {"kx7468k_sinc_wave", {"Sinc Wave Error"}},
    {"kx7468k_gauss_exp_query", {"Gauss Exponent Query Error"}},
    {"kx7468k_gaussian_wave", {"Gaussian Wave Error"}},
    {"kx7468k_exponential_exp_query", {"Exponential Exponent Query Error"}},
    {"kx7468k_exponential_wave", {"Exponential Wave Error"}},
    {"kx7468k_dc_amplitude_query", {"DC Amplitude Query Error"}},
    {"kx7468k_query_dc_level", {"DC Level Query Error"}},
    {"kx7468k_dc_signal", {"DC Signal Error"}},
    {"kx7468k_set_dc_level", {"DC Level Error"}},
};

}  // namespace

}  // namespace fault_sweep
