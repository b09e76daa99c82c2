// The main panel's menu bar: its items join the sweep like the panel's own
// controls.
#include "sweep.h"

namespace fault_sweep {

namespace {

const RegisterScenarios menu_scenarios{
    {"menu: about, then quit",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().choose_menu(MAIN, "Help", "About").press(ABOUT, "ABOUT_EXIT");
         s.op().choose_menu(MAIN, "File", "Quit");
     }},
    {"menu: operating guide",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().choose_menu(MAIN, "Help", "Operating guide");
         s.quit();
     }},
};

}  // namespace

}  // namespace fault_sweep
