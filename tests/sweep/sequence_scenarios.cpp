// The sequence and segment-table panels under the fault sweep, with the
// titles of their driver calls.
#include "settings.h"
#include "sweep.h"

namespace fault_sweep {

namespace {

const RegisterScenarios sequence_scenarios{
    {"sequence panel: two steps edited, applied, closed",
     [](Stage& s) {
         s.add_generator("7468K");
         // The order carries the meaning. The step count is raised to 2 before step 2 is selected,
         // and the segment set after that belongs to step 2. Step 1 keeps the values it opened
         // with.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
             .set(SEQ, "SEQ_NUM_STEPS", 2)
             .set(SEQ, "SEQ_STEP", 2)
             .set(SEQ, "SEQ_SEGMENT", 2)
             .press(SEQ, "SEQ_APPLY")
             .press(SEQ, "SEQ_EXIT");
         s.quit();
     }},
    {"sequence panel on the 7400: binary apply, active sequence, deletion",
     [](Stage& s) {
         s.add_generator("7400");
         // The active-sequence notice: absent when a failure leaves the model unknown.
         s.op().set_auto_dismiss(true);
         // The binary switch is set before the apply, because it decides how the apply sends the
         // three steps. Number 2 is entered before the set-active switch that uses it. Deletion
         // comes last, and answer(true) accepts its question; without that the exit would meet an
         // open question.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
             .set(SEQ, "SEQ_NUM_STEPS", 3)
             .toggle(SEQ, "SEQ_BINARY")
             .press(SEQ, "SEQ_APPLY")
             .set(SEQ, "SEQ_ACTIVE", 2)
             .toggle(SEQ, "SEQ_SET_ACTIVE")
             .toggle(SEQ, "SEQ_DELETE")
             .answer(true)
             .press(SEQ, "SEQ_EXIT");
         s.quit();
     }},
    {"sequence panel in format mode 1: the steps' advance modes",
     [](Stage& s) {
         s.add_generator("7468K");
         // The format switch is flipped before the panel is opened, since the advance modes belong
         // to format mode 1. No step is selected, so the mode goes to the step the panel shows on
         // opening.
         s.op()
             .toggle(MAIN, "MAIN_FORMAT_MODE")
             .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
             .set(SEQ, "SEQ_NUM_STEPS", 2)
             .choose(SEQ, "SEQ_STEP_MODE", 1)
             .press(SEQ, "SEQ_APPLY")
             .press(SEQ, "SEQ_EXIT");
         s.quit();
     }},
    {"sequence panel on an older model",
     [](Stage& s) {
         s.add_generator("7468H");
         // This is the plain path of the first scenario, without edits to a step, so that the
         // older model is swept through opening, apply and exit.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
             .set(SEQ, "SEQ_NUM_STEPS", 2)
             .press(SEQ, "SEQ_APPLY")
             .press(SEQ, "SEQ_EXIT");
         s.quit();
     }},
    {"segment table: two segments applied, active segment set",
     [](Stage& s) {
         s.add_generator("7468K");
         // The active-segment notice: absent when a failure hides the button.
         s.op().set_auto_dismiss(true);
         // The table has its own button, so no function mode is chosen. The count must be 2 before
         // segment 2 can be selected, and the size 4096 then applies to that segment. The apply
         // comes before the activation, so that segment 2 is defined by the time it is made
         // active.
         s.op()
             .press(MAIN, "MAIN_SEGMENT_TABLE")
             .set(SEGTABLE, "SEGTABLE_NUM_SEGMENTS", 2)
             .set(SEGTABLE, "SEGTABLE_SEGMENT", 2)
             .set(SEGTABLE, "SEGTABLE_SIZE", 4096)
             .press(SEGTABLE, "SEGTABLE_APPLY")
             .set(SEGTABLE, "SEGTABLE_ACTIVE", 2)
             .toggle(SEGTABLE, "SEGTABLE_SET_ACTIVE")
             .press(SEGTABLE, "SEGTABLE_EXIT");
         s.quit();
     }},
};

// kx7468k_query_active_segment is registered with the modulation panels too, under a differently
// worded title, so its merged list holds both wordings.
const RegisterTitles sequence_titles{
    {"kx7468k_query_amplitude", {"Amplitude Query Error"}},
    {"kx7468k_query_offset", {"Offset Query Error"}},
    {"kx7468k_query_sampling_freq", {"Sampling Frequency Query Error"}},
    {"kx7468k_sequence_mode_query", {"Sequence Advance Mode Query Error"}},
    {"kx7468k_query_sequence_sync_type", {"Sequence Sync Type Query Error"}},
    {"kx7468k_query_active_sequence", {"Active Sequence Query Error"}},
    {"kx7468k_delete_sequence", {"Delete Sequence Error", "Delete Sequence"}},
    {"kx7468k_load_sequence_binary", {"Load Sequence Binary Error"}},
    {"kx7468k_define_sequence", {"Define Sequence Error"}},
    {"kx7468k_define_sequence_adv", {"Define Sequence Advance Error"}},
    {"kx7468k_output_sequence_waveform", {"Output Sequence Waveform Error"}},
    {"kx7468k_set_sequence_sync_type", {"Sequence Sync Type Error"}},
    {"kx7468k_set_active_sequence", {"Set Active Sequence error"}},
    {"kx7468k_query_active_segment", {"Query Active Segment Error"}},
    {"kx7468k_delete_segments", {"Delete Segments Error"}},
    {"kx7468k_load_segment_binary", {"Load Segment Binary Error"}},
    {"kx7468k_set_active_segment", {"Set Active Segment error"}},
    {"kx7468k_select_waveform_mode",
     {"Select Function Mode Sequence Error", "Select Waveform Mode Error"}},
};

}  // namespace

}  // namespace fault_sweep
