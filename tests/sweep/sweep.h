// The fault sweep: every scenario is played once clean, to count its driver
// calls, then once more for every call k with call k failed — by an error
// status injected through the driver's observer, and by a generator that
// stays silent for that call so it times out for real.  Each run is a forked
// process under an alarm; it must end with the failure reported in the error
// popup of that call's title (or passed on, for a call listed as unchecked),
// no crash, no hang, the busy cursor off and the program still answering:
// the scenario's quit ran and the script was used up, apart from actions the
// failure made impossible where that is registered as designed, and from
// what was left when the operator declined the demonstration offered after
// a failed connection.
//
// What the sweep knows is registered once, from any file of tests/sweep:
//
//   const fault_sweep::RegisterScenarios trigger_scenarios{
//       {"trigger panel opened, applied, closed",
//        [](fault_sweep::Stage& s) {
//            s.add_generator("7468K");
//            s.op().press(MAIN, "MAIN_TRIGGER")
//                .press(TRIGGER, "TRIGGER_APPLY")
//                .press(TRIGGER, "TRIGGER_EXIT");
//            s.quit();
//        }},
//   };
//   // Title of the error popup of each driver call new to the sweep.
//   const fault_sweep::RegisterTitles trigger_titles{
//       {"kx7468k_trigger_mode", {"Trigger Mode Error"}},
//   };
//   // A call whose failure the program passes on without a report, and why.
//   const fault_sweep::RegisterUnchecked trigger_unchecked{
//       {"kx7468k_some_call", "the reply is used whatever its status"},
//   };
//   // A call whose failure, as designed, makes some later operator action
//   // impossible (the lenient operator gives it up), and why.
//   const fault_sweep::RegisterBlocking trigger_blocking{
//       {"kx7468k_some_query", "the panel stays closed after it fails"},
//   };
//
// A scenario puts its generators on the bus (none: the demonstration, whose
// "yes" start_demo() queues), queues the operator's actions and ends with
// quit().  The sweep fails a scenario whose call has no registered title.
#pragma once

#include "kx7468fp.h"
#include "script.h"
#include "simgen.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fault_sweep {

// What a scenario sets up: the bus and the scripted operator of a fresh
// program.
class Stage {
public:
    virtual ~Stage() = default;
    virtual userint::script::Operator& op() = 0;
    // A generator of that model at "VXI0::<n>::INSTR", slot n, as the
    // scenario fixture numbers them.
    virtual std::shared_ptr<simgen::Generator> add_generator(const std::string& model) = 0;
    void start_demo() { op().answer(true); }
    void quit() { op().press(MAIN, "MAIN_QUIT"); }
};

struct Scenario {
    std::string name;
    std::function<void(Stage&)> play;
};

struct Unchecked {
    std::string call;
    std::string reason;
};

struct RegisterScenarios {
    RegisterScenarios(std::initializer_list<Scenario> scenarios);
};
struct RegisterTitles {
    RegisterTitles(
        std::initializer_list<std::pair<const std::string, std::vector<std::string>>> titles);
};
struct RegisterUnchecked {
    RegisterUnchecked(std::initializer_list<Unchecked> calls);
};
struct RegisterBlocking {
    RegisterBlocking(std::initializer_list<Unchecked> calls);
};

const std::vector<Scenario>& scenarios();
// Error-popup titles by driver call name (a call reported under different
// titles in different places has them all).
const std::map<std::string, std::vector<std::string>>& titles();
const std::vector<Unchecked>& unchecked();
const std::vector<Unchecked>& blocking();

}  // namespace fault_sweep
