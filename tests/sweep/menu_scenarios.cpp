// The main panel's menu bar: its items join the sweep like the panel's own
// controls.
#include "sweep.h"

#include "setup_file.h"

#include <fstream>
#include <string>

#include <unistd.h>

namespace fault_sweep {

namespace {

const RegisterScenarios menu_scenarios{
    {"menu: about, then quit",
     [](Stage& s) {
         s.add_generator("7468K");
         s.op().choose_menu(MAIN, "Help", "About").press(ABOUT, "ABOUT_EXIT");
         // Leaving through the menu is part of what is swept here, so this scenario has no
         // s.quit() of its own.
         s.op().choose_menu(MAIN, "File", "Quit");
     }},
    {"menu: save setup, recall it",
     [](Stage& s) {
         s.add_generator("7468K");
         // The process id keeps two sweeps running at once from sharing a file: process 4242 uses
         // /tmp/kx7468fp-sweep-setup-4242.json.
         const std::string file =
             "/tmp/kx7468fp-sweep-setup-" + std::to_string(::getpid()) + ".json";
         // The save has to come first, because the recall reads the file it wrote. The menu labels
         // end in the single ellipsis character U+2026, not in three full stops.
         s.op()
             .choose_menu(MAIN, "File", "Save setup\u2026")
             .choose_file(file)
             .choose_menu(MAIN, "File", "Recall setup\u2026")
             .choose_file(file)
             .dismiss();
         s.quit();
     }},
    {"menu: recall a setup into the generator",
     [](Stage& s) {
         s.add_generator("7468K");
         // The setup is written straight to disk, so this recall does not depend on a save through
         // the panel. Function mode 4 with modulation type 2 is the pair that modulation() chooses
         // for FM, which is why an FM deviation is among the values. Each value names its Vi type,
         // so that the setup holds exactly that type.
         const std::string file =
             "/tmp/kx7468fp-sweep-recall-" + std::to_string(::getpid()) + ".json";
         // Several subsystems and a mode to select again at the end.
         std::ofstream(file) << fp::workbench::write_setup({"7468K",
                                                            "3.17",
                                                            0,
                                                            1,
                                                            {{"freq", ViReal64{2e6}},
                                                             {"sync_position", ViInt32{5}},
                                                             {"half_phase", ViReal64{30}},
                                                             {"FM_deviation", ViReal64{2e5}},
                                                             {"function_mode", ViInt16{4}},
                                                             {"modulation_type", ViInt16{2}}}});
         // The recall asks before it goes on, and answer(true) accepts; the save-and-recall
         // scenario above ends in dismiss() instead.
         s.op().choose_menu(MAIN, "File", "Recall setup\u2026").choose_file(file).answer(true);
         s.quit();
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
