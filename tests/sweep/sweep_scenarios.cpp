// The sweep panel in the fault sweep: opened from either list, waiting for
// the generator, applied with its eleven calls and pauses (recorded by the
// scripted operator, never waited out), closed.
#include "sweep.h"

namespace fault_sweep {

namespace {

// Four scenarios rather than one, because each has its own clean run and therefore its own list of
// calls to fail. Two ways of opening the panel, three generator models and the demonstration can
// each lead the program through different calls.
const RegisterScenarios sweep_scenarios{
    {"sweep panel from the function-mode list: opened, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         // Entry 2 of the function-mode list opens the SWEEP panel directly, so the apply and exit
         // presses that follow have a panel to act on.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
             .press(SWEEP, "SWEEP_APPLY")
             .press(SWEEP, "SWEEP_EXIT");
         s.quit();
     }},
    {"sweep panel from the modulation list: opened, applied, opened again, closed",
     [](Stage& s) {
         s.add_generator("74681H");
         // Entry 4 is chosen first so that entry 3 of the waveform list then leads to the sweep
         // panel. After the first exit the panel is opened again through function mode 2 and
         // closed without an apply, which repeats the opening calls on a program that has already
         // applied a sweep.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
             .choose(MAIN, "MAIN_WAVEFORM", 3)
             .press(SWEEP, "SWEEP_APPLY")
             .press(SWEEP, "SWEEP_EXIT")
             .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
             .press(SWEEP, "SWEEP_EXIT");
         s.quit();
     }},
    {"sweep panel, older model",
     [](Stage& s) {
         s.add_generator("7468H");
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
             .press(SWEEP, "SWEEP_APPLY")
             .press(SWEEP, "SWEEP_EXIT");
         s.quit();
     }},
    {"sweep panel in the demonstration",
     [](Stage& s) {
         // No generator is put on the bus here, so the connection fails and the demonstration is
         // offered. The queued "yes" has to be the first action, ahead of any press on the main
         // panel.
         s.start_demo();
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
             .press(SWEEP, "SWEEP_APPLY")
             .press(SWEEP, "SWEEP_EXIT");
         s.quit();
     }},
};

// kx7468k_read_SRE is listed with an empty title list: the call is known to the table, yet no
// popup is expected for it. The entry belongs together with the one in sweep_unchecked, and the
// two should be changed together.
const RegisterTitles sweep_titles{
    {"kx7468k_sweep_func_query", {"Sweep Function Query Error"}},
    {"kx7468k_query_sweep_time", {"Sweep Time Query Error"}},
    {"kx7468k_query_sweep_step", {"Sweep Step Query Error"}},
    {"kx7468k_query_sweep_direction", {"Sweep Direction Query Error"}},
    {"kx7468k_query_sweep_spacing", {"Sweep Spacing Query Error"}},
    {"kx7468k_query_sweep_freq_start", {"Sweep Frequency Start Query Error"}},
    {"kx7468k_query_sweep_freq_stop", {"Sweep Frequency Stop Query Error"}},
    {"kx7468k_query_sweep_freq_raster", {"Sweep Frequency Raster Query Error"}},
    {"kx7468k_query_sweep_freq_marker", {"Sweep Frequency Marker Query Error"}},
    {"kx7468k_sweep_function", {"Set Sweep Function Error"}},
    {"kx7468k_set_sweep_direction", {"Set Sweep Direction Error"}},
    {"kx7468k_set_sweep_spacing", {"Set Sweep Spacing Error"}},
    {"kx7468k_set_sweep_time", {"Set Sweep Time Error"}},
    {"kx7468k_set_sweep_step", {"Set Sweep Step Error"}},
    {"kx7468k_set_sweep_freq_start", {"Set Sweep Start Frequency Error"}},
    {"kx7468k_set_sweep_freq_stop", {"Set Sweep Stop Frequency Error"}},
    {"kx7468k_set_sweep_freq_raster", {"Set Sweep Frequency Raster Error"}},
    {"kx7468k_set_sweep_freq_marker", {"Set Sweep Marker Error"}},
    {"kx7468k_read_SRE", {}},  // never reported: see below
};

// An entry here lifts only the demand for a popup. A run with this call failed must still end
// without a crash or hang, with the busy cursor off and the quit reached. The call name has to be
// spelled exactly as the driver reports it.
const RegisterUnchecked sweep_unchecked{
    {"kx7468k_read_SRE", "the opener only waits for the generator's answer; a generator that "
                         "does not answer in time is not reported"},
};

}  // namespace

}  // namespace fault_sweep
