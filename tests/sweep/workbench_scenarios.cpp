// The trace window's command console: a query and a refused setting sent
// from it while connected.  It shows a failed exchange in its own output,
// not in a popup.
#include "console.h"
#include "sweep.h"

namespace fault_sweep {

namespace {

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
};

const RegisterUnchecked workbench_unchecked{
    {"kx7468k_raw_command", "the console shows a failed exchange in its own output"},
};

}  // namespace

}  // namespace fault_sweep
