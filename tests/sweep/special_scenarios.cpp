// Fault-sweep scenarios of the half-cycle, digital-pulse and counter panels.
#include "sweep.h"

namespace {

using fault_sweep::Stage;

// The object is never used by name. Its constructor takes the list during static initialisation,
// so linking the file in is enough to add these scenarios to the sweep. The lambdas capture
// nothing and receive everything through the Stage, which lets the same scenario be replayed from
// the start for each failed call. A scenario has to stay deterministic, because call k of a
// failing run must be the same call k that the clean run counted.
const fault_sweep::RegisterScenarios special_scenarios{
    {"half-cycle panel opened, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         // These calls queue actions rather than perform them, and the operator plays them in this
         // order. Choosing entry 6 has to come first because the later actions address the HALF
         // panel it opens. The frequency is entered before HALF_APPLY so that the apply works with
         // 2500.0 in the field.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 6)
             .set(HALF, "HALF_FREQ", 2500.0)
             .press(HALF, "HALF_APPLY")
             .press(HALF, "HALF_EXIT");
         // Quit goes last: a run passes only if this press was reached, which shows the program
         // still answered after the failed call.
         s.quit();
     }},
    {"digital-pulse panel opened, double pulse switched, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         // Entry 5 opens the DPULSE panel. The double-pulse switch is moved before the apply, so
         // the apply runs with the switch already changed and the period field holding 0.02.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 5)
             .toggle(DPULSE, "DPULSE_DOUBLE_STATE")
             .set(DPULSE, "DPULSE_PERIOD", 0.02)
             .press(DPULSE, "DPULSE_APPLY")
             .press(DPULSE, "DPULSE_EXIT");
         s.quit();
     }},
    {"counter panel opened, reset confirmed, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         // The answer must directly follow the COUNTER_RESET press, since it replies to the
         // confirmation that press raises. Moved elsewhere, it would no longer stand where the
         // question is asked. Function 2 is chosen after the reset and before the apply.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 7)
             .press(COUNTER, "COUNTER_RESET")
             .answer(true)
             .choose(COUNTER, "COUNTER_FUNCTION", 2)
             .press(COUNTER, "COUNTER_APPLY")
             .press(COUNTER, "COUNTER_EXIT");
         s.quit();
     }},
};

// The table maps the failed driver call to the popup titles that count as its report.
// kx7468k_select_waveform_mode needs three because the half-cycle, digital-pulse and counter
// panels each report it under their own title. The strings are the popup texts themselves, so odd
// spacing or case, as in "Double Pulse State  error", belongs to the title. When one of these
// panels gains a driver call, that call needs an entry, or the scenario fails.
const fault_sweep::RegisterTitles special_titles{
    {"kx7468k_query_half_cycle_waveform", {"Half Cycle Waveform Query Error"}},
    {"kx7468k_query_half_cycle_delay", {"Half Cycle Delay Query Error"}},
    {"kx7468k_query_half_cycle_duty_cycle", {"Half Cycle Duty Cycle Query Error"}},
    {"kx7468k_query_half_cycle_frequency", {"Half Cycle Frequency Query Error"}},
    {"kx7468k_query_half_cycle_phase", {"Half Cycle Phase Query Error"}},
    {"kx7468k_set_half_cycle_waveform", {"Select Half Cycle Waveform Error"}},
    {"kx7468k_set_half_cycle_delay", {"Set Half Cycle Delay Error"}},
    {"kx7468k_set_half_cycle_duty_cycle", {"Set Half Cycle Duty Cycle Error"}},
    {"kx7468k_set_half_cycle_frequency", {"Set Half Cycle Frequency Error"}},
    {"kx7468k_set_half_cycle_phase", {"Set Half Cycle Phase Error"}},
    {"kx7468k_select_waveform_mode",
     {"Select Half Cycle Waveform Error", "Select Digital Pulse Mode Error",
      "Select Function Mode Counter Error"}},
    {"kx7468k_query_pulse_delay", {"Digital Pulse Delay Query Error"}},
    {"kx7468k_query_double_pulse_delay", {"Digital Pulse Double Delay Query Error"}},
    {"kx7468k_query_double_pulse_state", {"Digital Pulse Double State Query Error"}},
    {"kx7468k_query_pulse_high_level", {"Digital Pulse High Level Query Error"}},
    {"kx7468k_query_pulse_low_level", {"Digital Pulse Low Level Query Error"}},
    {"kx7468k_query_pulse_high_time", {"Digital Pulse High Time Query Error"}},
    {"kx7468k_query_pulse_polarity", {"Digital Pulse Polarity Query Error"}},
    {"kx7468k_query_pulse_period", {"Digital Pulse Period Query Error"}},
    {"kx7468k_query_pulse_rise_time", {"Digital Pulse Rise Time Query Error"}},
    {"kx7468k_query_pulse_fall_time", {"Digital Pulse Fall Time Query Error"}},
    {"kx7468k_set_pulse_delay", {"Set Digital Pulse Delay Error"}},
    {"kx7468k_set_double_pulse_delay", {"Set Digital Pulse Double Delay Error"}},
    {"kx7468k_set_pulse_high_level", {"Set Digital Pulse High Level Error"}},
    {"kx7468k_set_pulse_low_level", {"Set Digital Pulse Low Level Error"}},
    {"kx7468k_set_pulse_high_time", {"Set Digital Pulse High Time Error"}},
    {"kx7468k_set_pulse_polarity", {"Set Digital Pulse Polarity Error"}},
    {"kx7468k_set_pulse_period", {"Set Digital Pulse Period Error"}},
    {"kx7468k_set_pulse_rise_time", {"Set Digital Pulse Rise Time Error"}},
    {"kx7468k_set_pulse_fall_time", {"Set Digital Pulse Fall Time Error"}},
    {"kx7468k_set_double_pulse_state", {"Double Pulse State  error"}},
    {"kx7468k_query_counter_function", {"Read Counter Function Error"}},
    {"kx7468k_query_counter_display_mode", {"Read Counter Display Mode Error"}},
    {"kx7468k_query_counter_gate_time", {"Read Counter Gate_Time Error"}},
    {"kx7468k_set_counter_function", {"Set Counter Function Error"}},
    {"kx7468k_set_counter_display_mode", {"Set Counter Display Mode Error"}},
    {"kx7468k_set_counter_gate_time", {"Set Counter Gate Time Error"}},
    {"kx7468k_reset_counter", {"Reset Counter Error"}},
};

}  // namespace
