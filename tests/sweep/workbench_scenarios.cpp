// The trace window's command console: a query and a refused setting sent
// from it while connected.  It shows a failed exchange in its own output,
// not in a popup.  The output preview following the panels (the sweep
// panel's own apply and the sequence table's edits among them): after every
// input it builds and renders the applied setup and the one entered in the
// open panel, as its window does, whatever call failed.
#include "console.h"
#include "model.h"
#include "preview_setup.h"
#include "sweep.h"

namespace fault_sweep {

namespace {

void preview_looks()
{
    (void)preview::render(fp::workbench::applied_preview_setup());
    if (const auto entered = fp::workbench::entered_preview_setup())
        (void)preview::render(*entered);
}

const RegisterScenarios workbench_scenarios{
    {"console: a query and a refused setting",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().call([] {
             fp::workbench::Console console;
             console.send("*IDN?");
             console.send("FREQ 9e9");
         });
         s.quit();
     }},
    {"output preview following the sine and run mode panels",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op()
             .call([] { userint::Toolkit::instance().set_activity_hook(preview_looks); })
             .choose(MAIN, "MAIN_WAVEFORM", 1)
             .set(SINE, "SINE_FREQ", 1000)
             .press(SINE, "SINE_APPLY")
             .press(SINE, "SINE_EXIT")
             .press(MAIN, "MAIN_TRIGGER")
             .set(TRIGGER, "TRIGGER_BURST_COUNT", 3)
             .press(TRIGGER, "TRIGGER_APPLY")
             .press(TRIGGER, "TRIGGER_EXIT")
             .call([] { userint::Toolkit::instance().set_activity_hook(nullptr); });
         s.quit();
     }},
    {"output preview following the sweep and sequence panels",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op()
             .call([] { userint::Toolkit::instance().set_activity_hook(preview_looks); })
             .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
             .set(SWEEP, "SWEEP_STOP_FREQ", 2e6)
             .press(SWEEP, "SWEEP_APPLY")
             .press(SWEEP, "SWEEP_EXIT")
             .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
             .set(SEQ, "SEQ_NUM_STEPS", 2)
             .set(SEQ, "SEQ_REPEAT", 4)
             .press(SEQ, "SEQ_APPLY")
             .press(SEQ, "SEQ_EXIT")
             .call([] { userint::Toolkit::instance().set_activity_hook(nullptr); });
         s.quit();
     }},
};

const RegisterUnchecked workbench_unchecked{
    {"kx7468k_raw_command", "the console shows a failed exchange in its own output"},
};

}  // namespace

}  // namespace fault_sweep
