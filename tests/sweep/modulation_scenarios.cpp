// The scenarios of the modulation panels (off, AM, arbitrary AM, FM, FSK,
// ASK, PSK), with the titles of their driver calls.  How to add more: see
// sweep.h.
#include "main_panel.h"
#include "modulation_panels.h"
#include "sweep.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fault_sweep {

namespace {

// A modulation type chosen in the main panel's list, applied with the values
// it opened with, and closed.
Scenario modulation(const char* name, int type, int resourceId, const std::string& prefix,
                    const char* model = "7468K")
{
    // The lambda keeps its own copy of prefix, but for model it copies the pointer alone. The
    // default and the names passed below are literals, which live as long as the program.
    return {std::string(name) + " panel opened, applied, closed", [=](Stage& s) {
                s.add_generator(model);
                // Mode 4 must be chosen before the type, because both kinds of waveform share one
                // list control: 1 means AM here, but sine in the standard scenarios, which choose
                // no mode. The two buttons are found by prefix, so "ARB_AM" gives ARB_AM_APPLY and
                // ARB_AM_EXIT.
                s.op()
                    .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
                    .choose(MAIN, "MAIN_WAVEFORM", type)
                    .press(resourceId, prefix + "_APPLY")
                    .press(resourceId, prefix + "_EXIT");
                s.quit();
            }};
}

// A keyed panel applied with a data file to load.
Scenario with_file(const char* name, int type, int resourceId, const std::string& prefix,
                   const char* extension)
{
    // The title differs from the one modulation() builds, so the two FSK scenarios can be told
    // apart by name.
    return {std::string(name) + " panel applied with a data file", [=](Stage& s) {
                // The brackets matter: / binds tighter than +, and a path cannot be added to a
                // string. The extension is made a string first because two character pointers
                // cannot be added either. With "fsk" the file is sweep_keys.fsk in the temporary
                // directory.
                const auto path = std::filesystem::temp_directory_path() /
                                  ("sweep_keys." + std::string(extension));
                // The stream lives for this statement alone, so the four keys are on disk and the
                // file is closed before any panel step runs.
                std::ofstream(path) << "0 1 1 0\n";
                s.add_generator("7468K");
                // The file name is set after the type is chosen, since the field belongs to the
                // panel which that choice opens, and before the apply that is to load it. The
                // plain FSK scenario leaves the field as it opened.
                s.op()
                    .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
                    .choose(MAIN, "MAIN_WAVEFORM", type)
                    .set_text(resourceId, prefix + "_FILE_NAME", path.string())
                    .press(resourceId, prefix + "_APPLY")
                    .press(resourceId, prefix + "_EXIT");
                s.quit();
            }};
}

// The type numbers are the values of the main panel's list under mode 4, not positions in this
// table, so they need not be consecutive. Types 7 to 9 belong to the hopping and 3D panels and are
// registered with those. A new panel that follows the usual mode, type, apply and exit steps needs
// one line here; anything else is written out, as the last entry is.
const RegisterScenarios modulation_scenarios{
    modulation("modulation off", 0, OFF, "OFF"),
    modulation("AM", 1, AM, "AM"),
    modulation("FM", 2, FM, "FM"),
    modulation("FSK", 4, FSK, "FSK"),
    modulation("ASK", 5, ASK, "ASK"),
    modulation("PSK", 6, PSK, "PSK"),
    modulation("arbitrary AM", 10, ARB_AM, "ARB_AM"),
    with_file("FSK", 4, FSK, "FSK", "fsk"),
    {"AM panel of an older model, opened from its own control",
     [](Stage& s) {
         // This entry cannot use modulation(), although that takes a model, because modulation()
         // goes through the mode and waveform lists and this panel is opened by its own button.
         s.add_generator("7468H");
         s.op().press(MAIN, "MAIN_AM");
         s.op().press(AM, "AM_APPLY").press(AM, "AM_EXIT");
         s.quit();
     }},
};

// Each entry gives a driver call and the titles that go with it; a call has several when it is
// made in more than one place or for more than one type, as kx7468k_set_modulation_type has one
// for each type from OFF to PSK. The register stores the strings character for character, double
// spaces included.
const RegisterTitles modulation_titles{
    {"kx7468k_query_carrier_frequency", {"Carrier Frequency Query Error"}},
    {"kx7468k_query_carrier_baseline", {"Carrier Baseline Query Error"}},
    {"kx7468k_select_waveform_mode", {"Select Function Mode  Modulation Error"}},
    {"kx7468k_set_modulation_type",
     {"Select Modulation OFF Error", "Select Modulation AM Error", "Select Modulation FM Error",
      "Select Modulation FSK Error", "Select Modulation ASK Error", "Select Modulation PSK Error"}},
    {"kx7468k_set_carrier_frequency", {"Set Carrier Frequency Error"}},
    {"kx7468k_set_carrier_baseline", {"Set Carrier Baseline Error", "Carrier Baseline Erorr"}},
    {"kx7468k_amplitude_modulation_query", {"Amplitude Modulation Query Error"}},
    {"kx7468k_query_AM_modulation_waveform", {"AM Modulation Waveform Query Error"}},
    {"kx7468k_set_AM_modulation_waveform", {"Set AM Waveform Error"}},
    {"kx7468k_amplitude_modulation", {"Amplitude Modulation Erorr"}},
    {"kx7468k_query_active_segment", {"Active Segment Query Error"}},
    {"kx7468k_ArbAmplitudeModulation", {"Arbitrary Amplitude Modulation Error"}},
    {"kx7468k_query_FM_frequency_deviation", {"FM Deviation Query Error"}},
    {"kx7468k_query_FM_modulation_frequency", {"FM Modulation Frequency Query Error"}},
    {"kx7468k_query_FM_marker", {"FM Marker Query Error"}},
    {"kx7468k_query_FM_modulation_SCLK", {"FM SCLK Query Error"}},
    {"kx7468k_query_FM_modulation_waveform", {"FM Waveform Query Error"}},
    {"kx7468k_set_FM_frequency_deviation", {"Setting FM Deviation Error"}},
    {"kx7468k_set_FM_modulation_waveform", {"Setting FM Modulation Waveform Error"}},
    {"kx7468k_set_FM_modulation_frequency", {"Setting FM Modulation Frequency Error"}},
    {"kx7468k_set_FM_modulation_SCLK", {"Setting FM Modulation SCLK Error"}},
    {"kx7468k_set_FM_marker", {"Setting FM Marker Error"}},
    {"kx7468k_load_FM_Arb_waveform_from_file", {"Load FM Data File Error"}},
    {"kx7468k_query_FSK_shifted_frequency", {"Shift Frequency Query Error"}},
    {"kx7468k_query_FSK_baud", {"FSK Baud Query Error"}},
    {"kx7468k_query_FSK_marker", {"FSK Marker Query Error"}},
    {"kx7468k_set_FSK_shifted_frequency", {"Set FSK Shifted Frequency Error"}},
    {"kx7468k_set_FSK_baud", {"Set FSK Baud Error"}},
    {"kx7468k_set_FSK_marker", {"Set FSK Marker Error"}},
    {"kx7468k_load_FSK_data_file", {"Load FSK Data File Error"}},
    {"kx7468k_query_ASK_start_amplitude", {"ASK Start Ampl Query Error"}},
    {"kx7468k_query_ASK_shifted_amplitude", {"ASK Shift Ampl Query Error"}},
    {"kx7468k_query_ASK_baud", {"ASK Baud Query Error"}},
    {"kx7468k_query_ASK_marker", {"ASK Marker Query Error"}},
    {"kx7468k_set_ASK_start_amplitude", {"Setting ASK Start Amplitude Error"}},
    {"kx7468k_set_ASK_shifted_amplitude", {"Setting ASK Shift Amplitude Error"}},
    {"kx7468k_set_ASK_baud", {"Setting ASK BAUD Error"}},
    {"kx7468k_set_ASK_marker", {"Setting ASK Marker Error"}},
    {"kx7468k_load_ASK_data_file", {"Load ASK Data File Error"}},
    {"kx7468k_query_PSK_start_phase", {"PSK Start Phase Query Error"}},
    {"kx7468k_query_PSK_shifted_phase", {"PSK Shift Phase Query Error"}},
    {"kx7468k_query_PSK_rate", {"PSK Rate Query Error"}},
    {"kx7468k_query_PSK_marker", {"PSK Marker Query Error"}},
    {"kx7468k_set_PSK_start_phase", {"Setting PSK Start Phase Error"}},
    {"kx7468k_set_PSK_shifted_phase", {"Setting PSK Shift Phase Error"}},
    {"kx7468k_set_PSK_rate", {"Setting PSK Rate Error"}},
    {"kx7468k_set_PSK_marker", {"Setting PSK Marker Error"}},
    {"kx7468k_load_PSK_data_file", {"Load PSK Data File Error"}},
};

}  // namespace

}  // namespace fault_sweep
