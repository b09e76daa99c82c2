// The half-cycle panel: shape, delay between half cycles, duty cycle,
// frequency and start phase.  The generator is the only range check.
#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "special_panels.h"

FP_DEFINE_PANEL_LIFECYCLE(half, exit_halfcycle_panel);

namespace {

// Each row ties one control to one setting. program_half_cycle reads the shape as int16 and the
// other four as real64, so a change to the type of a setting has to be matched there.
const Binding HALF_ROWS[] = {{HALF_SHAPE, current_half_shape},
                             {HALF_DELAY, current_half_delay},
                             {HALF_DCYCLE, current_half_dcycle},
                             {HALF_FREQ, current_half_frequency},
                             {HALF_PHASE, current_half_phase}};

// The five queries are independent: the result of check is not used, so after one failure the
// others still run and refresh their own settings. The panel can then show fresh values next to
// earlier ones.
void query_half_cycle()
{
    check(query_into(kx7468k_query_half_cycle_waveform, current_half_shape),
          "Half Cycle Waveform Query Error", "reading half cycle waveform", BACK_ON);
    check(query_into(kx7468k_query_half_cycle_delay, current_half_delay),
          "Half Cycle Delay Query Error", "reading half cycle delay", BACK_ON);
    check(query_into(kx7468k_query_half_cycle_duty_cycle, current_half_dcycle),
          "Half Cycle Duty Cycle Query Error", "reading half cycle duty cycle", BACK_ON);
    check(query_into(kx7468k_query_half_cycle_frequency, current_half_frequency),
          "Half Cycle Frequency Query Error", "reading half cycle frequency", BACK_ON);
    check(query_into(kx7468k_query_half_cycle_phase, current_half_phase),
          "Half Cycle Phase Query Error", "reading half cycle phase", BACK_ON);
}

// The parameters first, the mode last.
void program_half_cycle(const Applied& in)
{
    const ViSession vi = instrument_session;
    check(kx7468k_set_half_cycle_waveform(vi, in.int16(HALF_SHAPE)),
          "Select Half Cycle Waveform Error", "selecting the half cycle waveform", BACK_ON);
    check(kx7468k_set_half_cycle_delay(vi, in.real64(HALF_DELAY)), "Set Half Cycle Delay Error",
          "setting the half cycle delay", BACK_ON);
    check(kx7468k_set_half_cycle_duty_cycle(vi, in.real64(HALF_DCYCLE)),
          "Set Half Cycle Duty Cycle Error", "setting the half cycle duty cycle", BACK_ON);
    check(kx7468k_set_half_cycle_frequency(vi, in.real64(HALF_FREQ)),
          "Set Half Cycle Frequency Error", "setting the half cycle frequency", BACK_ON);
    check(kx7468k_set_half_cycle_phase(vi, in.real64(HALF_PHASE)), "Set Half Cycle Phase Error",
          "setting the half cycle phase", BACK_ON);
    // This call is made even when a setter above reported an error, because no result is tested.
    // Moved to the front, it would put the generator in half-cycle mode while it still held the
    // previous shape, delay, duty cycle, frequency and phase.
    check(kx7468k_select_waveform_mode(vi, HALF_CYCLE_MODE), "Select Half Cycle Waveform Error",
          "selecting the half cycle waveform mode", BACK_ON);
}

// There is no refuse entry, so the entered values go to program without a check on this side. The
// record step stores only the function mode and leaves current_waveform as it was, unlike the
// record step of the standard waveform panels.
const DialogPanel HALF_CYCLE_PANEL = {
    .resource = HALF,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_half,
    .rows = HALF_ROWS,
    .query = query_half_cycle,
    .program = program_half_cycle,
    .record = [](const Applied&) { current_function_mode = HALF_CYCLE_MODE; },
    .cursor = ApplyCursor::OffAtEnd,
};

}  // namespace

FP_REGISTER_DIALOG(half_cycle, HALF_CYCLE_PANEL);

int half_cycle_panel() { return open_dialog(HALF_CYCLE_PANEL); }
int apply_halfcycle(FP_CALLBACK_ARGS) { return apply_dialog(HALF_CYCLE_PANEL, panel, event); }

// HALF_CYCLE_MODE is also the code that program selects and record stores, so the dispatch entry,
// the generator and the settings agree on the mode this panel stands for.
FP_REGISTER_PANEL_OPENER(half_cycle, FUNCTION_MODE_LIST, HALF_CYCLE_MODE, half_cycle_panel);
FP_REGISTER_CALLBACKS(half_cycle_callbacks, {"apply_halfcycle", apply_halfcycle});
