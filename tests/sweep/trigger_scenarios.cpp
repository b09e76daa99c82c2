// Fault-sweep scenarios of the trigger, sync and phase-lock-loop panels.
#include "sweep.h"

namespace {

// Trigger, sync and phase lock loop get separate scenarios, so a failure early in one panel does
// not keep the calls of another from being exercised.
const fault_sweep::RegisterScenarios trigger_scenarios{
    {"trigger panel opened, applied, switches and lines moved, closed",
     [](fault_sweep::Stage& s) {
         s.add_generator("7468K");
         // The apply comes before the toggles, so the switches and lines are moved on a panel
         // whose settings were already sent. Each toggle has a setter of its own in the title
         // table, for example kx7468k_trig_delay_state for the delay switch and
         // kx7468k_output_eclt for ECLT0. Of the TTLT lines only TTLT3 is moved, which is why its
         // setter is the only TTLT one listed below. Toggling another line here would call for
         // another title.
         s.op()
             .press(MAIN, "MAIN_TRIGGER")
             .press(TRIGGER, "TRIGGER_APPLY")
             .toggle(TRIGGER, "TRIGGER_DELAY_STATE")
             .toggle(TRIGGER, "TRIGGER_RETRIG_STATE")
             .toggle(TRIGGER, "TRIGGER_TTLT3")
             .toggle(TRIGGER, "TRIGGER_ECLT0")
             .toggle(TRIGGER, "TRIGGER_ECLT1")
             .press(TRIGGER, "TRIGGER_EXIT");
         s.quit();
     }},
    {"trigger panel of a 7468H (no gate mode) opened, applied, closed",
     [](fault_sweep::Stage& s) {
         s.add_generator("7468H");
         // The same open, apply and close as above, without the toggles. What this scenario adds
         // is the path the panel takes for another model, and its own clean run decides how many
         // calls are failed.
         s.op()
             .press(MAIN, "MAIN_TRIGGER")
             .press(TRIGGER, "TRIGGER_APPLY")
             .press(TRIGGER, "TRIGGER_EXIT");
         s.quit();
     }},
    {"sync panel opened, applied, enabled, closed",
     [](fault_sweep::Stage& s) {
         s.add_generator("7468K");
         // SYNC_APPLY and the SYNC_STATE toggle are separate steps because setting up position and
         // width and enabling the output are separate driver calls with different titles.
         s.op()
             .press(MAIN, "MAIN_SYNC")
             .press(SYNC, "SYNC_APPLY")
             .toggle(SYNC, "SYNC_STATE")
             .press(SYNC, "SYNC_EXIT");
         s.quit();
     }},
    {"phase lock loop opened, phases applied, switched on, closed",
     [](fault_sweep::Stage& s) {
         s.add_generator("7468K");
         // The fine phase is entered before PLL_APPLY so that the apply finds 1.5 in the field.
         // The loop is switched on only afterwards, and the panel is still open for that toggle.
         s.op()
             .press(MAIN, "MAIN_PHASE_LOCK")
             .set(PLL, "PLL_FINE_PHASE", 1.5)
             .press(PLL, "PLL_APPLY")
             .toggle(PLL, "PLL_STATE")
             .press(PLL, "PLL_EXIT");
         s.quit();
     }},
};

// Titles need not be unique: kx7468k_trigger_source and kx7468k_trigger_rate both report "Trigger
// Error", which works because the lookup goes from call to title and not back. The query entries
// cover TTLT0 to TTLT7 and both ECLT lines, although only three lines are toggled.
// kx7468k_pll_query carries two titles, as the same query is reported as "PLL Query Error" in one
// place and "PLL Phase Error" in another. kx7468k_query_output_eclt and kx7468k_output_eclt, which
// have no number in their names, belong to ECLT0.
const fault_sweep::RegisterTitles trigger_titles{
    {"kx7468k_query_operating_mode", {"Operation Mode Query Error"}},
    {"kx7468k_trigger_source_adv_query", {"Trigger Source Query Error"}},
    {"kx7468k_burst_count_query", {"Burst Count Query Error"}},
    {"kx7468k_trigger_level_query", {"Trigger Level Query Error"}},
    {"kx7468k_trigger_rate_query", {"Trigger Rate Query Error"}},
    {"kx7468k_trigger_delay_query", {"Trigger Delay Query Error"}},
    {"kx7468k_trig_delay_state_query", {"Trigger Delay State Query Error"}},
    {"kx7468k_trigger_slope_query", {"Trigger Slope Query Error"}},
    {"kx7468k_trigger_source_query", {"Output Trigger Source Query Error"}},
    {"kx7468k_query_gate_mode", {"Trigger Gate Mode Query Error"}},
    {"kx7468k_query_re_trigger_delay_state", {"Re-Trigger State Query Error"}},
    {"kx7468k_query_re_trigger_time", {"Re-Trigger Time Query Error"}},
    {"kx7468k_operating_mode", {"Select Mode Error"}},
    {"kx7468k_trigger_source", {"Trigger Error"}},
    {"kx7468k_trigger_rate", {"Trigger Error"}},
    {"kx7468k_set_burst_count", {"Burst Mode Error"}},
    {"kx7468k_set_trigger_level", {"Trigger Level Error"}},
    {"kx7468k_trigger_delay", {"Trigger Delay Error"}},
    {"kx7468k_trigger_slope", {"Trigger Slope  Error"}},
    {"kx7468k_set_output_trigger_source", {"Output Trigger Source Error"}},
    {"kx7468k_set_gate_mode", {"Trigger Gate Mode Error"}},
    {"kx7468k_set_re_trigger_time", {"Re-Trigger Time Error"}},
    {"kx7468k_trig_delay_state", {"Trigger Delay State error"}},
    {"kx7468k_set_re_trigger_delay_state", {"ReTrigger Delay State error"}},
    // Trigger lines
    {"kx7468k_query_TTLT0_state", {"TTLT0 State Query Error"}},
    {"kx7468k_query_TTLT1_state", {"TTLT1 State Query Error"}},
    {"kx7468k_query_TTLT2_state", {"TTLT2 State Query Error"}},
    {"kx7468k_query_TTLT3_state", {"TTLT3 State Query Error"}},
    {"kx7468k_query_TTLT4_state", {"TTLT4 State Query Error"}},
    {"kx7468k_query_TTLT5_state", {"TTLT5 State Query Error"}},
    {"kx7468k_query_TTLT6_state", {"TTLT6 State Query Error"}},
    {"kx7468k_query_TTLT7_state", {"TTLT7 State Query Error"}},
    {"kx7468k_query_output_eclt", {"ECLT0 State Query Error"}},
    {"kx7468k_query_output_ECLT1", {"ECLT1 State Query Error"}},
    {"kx7468k_set_TTLT3_On_Off", {"TTLT3 State error"}},
    {"kx7468k_output_eclt", {"ECLT0 State error"}},
    {"kx7468k_output_ECLT1", {"ECLT1 State error"}},
    // Sync output
    {"kx7468k_output_sync_query", {"Read Sync Output Error"}},
    {"kx7468k_sync_pos_query", {"Read Sync Position Error"}},
    {"kx7468k_sync_width_query", {"Read Sync Width Error"}},
    {"kx7468k_sync_source_query", {"Read Sync Source Error"}},
    {"kx7468k_output_sync_setup", {"Set SYNC Position & Width Error"}},
    {"kx7468k_output_sync_enable", {"Sync Enable/Disable Error"}},
    // Phase lock loop
    {"kx7468k_pll_query", {"PLL Query Error", "PLL Phase Error"}},
    {"kx7468k_pll_phase", {"PLL Phase Error"}},
    {"kx7468k_pll_fine_phase", {"PLL Phase Error"}},
    {"kx7468k_phase_lock_loop", {"PLL On/Off Error"}},
};

}  // namespace
