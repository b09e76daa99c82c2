// The scenarios of the hopping and 3D panels, with the titles of their
// driver calls.  How to add more: see sweep.h.
#include "hopping_panels.h"
#include "main_panel.h"
#include "sweep.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fault_sweep {

namespace {

// A type chosen in the main panel's list, applied with the values it opened
// with and, for the hopping types, a hop table to load; then closed.
Scenario hopping(const char* name, int type, int resourceId, const std::string& prefix,
                 const char* file, const char* table)
{
    // The lambda copies what it uses, since the Scenario is kept in the registry long after this
    // call has returned. For file and table the copy is just the pointer, so they must point at
    // text that lasts, as string literals do.
    return {std::string(name) + " panel opened, applied, closed", [=](Stage& s) {
                s.add_generator("7468K");
                // The mode goes first because it decides what the numbers in the waveform list
                // mean: under mode 4 the value 7 is FHOP, while the standard panels use 7 for the
                // gaussian.
                s.op().choose(MAIN, "MAIN_FUNCTION_MODE", 4).choose(MAIN, "MAIN_WAVEFORM", type);
                // A null file, as 3D passes, skips the whole block, so table may be null as well.
                if (file) {
                    const auto path = std::filesystem::temp_directory_path() / file;
                    // The unnamed stream is destroyed at the end of this statement, which flushes
                    // and closes the file before the panel is told to load it. Opening it this way
                    // also empties a file left by an earlier run.
                    std::ofstream(path) << table;
                    s.op().set_text(resourceId, prefix + "_FILE_NAME", path.string());
                }
                s.op().press(resourceId, prefix + "_APPLY").press(resourceId, prefix + "_EXIT");
                s.quit();
            }};
}

const RegisterScenarios hopping_scenarios{
    hopping("FHOP", 7, FHOP, "FHOP", "sweep_hops.hop", "1e6 1e-6\n2e6 2e-6\n"),
    hopping("AHOP", 8, AHOP, "AHOP", "sweep_levels.ahpf", "1 2 3\n"),
    hopping("3D", 9, MOD3D, "MOD3D", nullptr, nullptr),
};

// Titles for a call named in several registers are added together: kx7468k_set_modulation_type
// gets three here and six from the modulation scenarios, nine in all.
const RegisterTitles hopping_titles{
    {"kx7468k_set_modulation_type",
     {"Select Modulation FHOP Error", "Select Modulation AHOP Error",
      "Select Modulation 3D Error"}},
    {"kx7468k_query_FHOP_dwell_mode", {"FHOP Dwell Mode Query Error"}},
    {"kx7468k_query_FHOP_dwell_time", {"FHOP Dwell Time Query Error"}},
    {"kx7468k_query_FHOP_marker", {"FHOP Marker Query Error"}},
    {"kx7468k_set_FHOP_dwell_mode", {"Setting FHOP Dwell Mode Error"}},
    {"kx7468k_set_FHOP_dwell_time", {"Setting FHOP Dwell Time Error"}},
    {"kx7468k_set_FHOP_marker", {"Setting FHOP Marker Error"}},
    {"kx7468k_load_FHOP_data_file", {"Load FHOP Data File Error"}},
    {"kx7468k_query_AHOP_dwell_mode", {"AHOP Dwell Mode Query Error"}},
    {"kx7468k_query_AHOP_dwell_time", {"AHOP Dwell Time Query Error"}},
    {"kx7468k_query_AHOP_marker", {"AHOP Marker Query Error"}},
    {"kx7468k_set_AHOP_dwell_mode", {"Setting AHOP Dwell Mode Error"}},
    {"kx7468k_set_AHOP_dwell_time", {"Setting AHOP Dwell Time Error"}},
    {"kx7468k_set_AHOP_marker", {"Setting AHOP Marker Error"}},
    {"kx7468k_load_AHOP_data_file", {"Load AHOP Data File Error"}},
    {"kx7468k_query_3D_sample_rate", {"3D Sample Rate Query Error"}},
    {"kx7468k_query_3D_marker", {"3D Marker Query Error"}},
    {"kx7468k_set_3D_marker", {"Setting 3D Marker Error"}},
    {"kx7468k_set_3D_sample_rate", {"Setting 3D Raster Error"}},
};

}  // namespace

}  // namespace fault_sweep
