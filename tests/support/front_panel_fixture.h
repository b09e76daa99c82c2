// The scenario-test fixture: the whole program stack in one process.
//
//   program (front_panel_main, callbacks)  ->  toolkit model + scripted operator
//                                           ->  real driver  ->  simulated bus + generators
//
// Every test starts from a clean stack: the toolkit forgets its panels and
// events and uses the scripted operator as its view, relative panel files
// resolve against the test executable's folder (where the build copies
// kx7468fp.uir), every setting, table and connection variable has its start
// value, the simulated bus is empty and the driver-call recorder is empty.
//
// Typical use:
//
//   TEST_F(FrontPanelTest, OutputSwitchProgramsTheGenerator) {
//       auto gen = add_generator("7468K");        // connected; none = demonstration
//       op().toggle(MAIN, "MAIN_OUTPUT")
//           .call([&] { EXPECT_EQ(gen->channel(1).output, 1); })
//           .press(MAIN, "MAIN_QUIT");
//       EXPECT_EQ(run_program(), 0);               // ScriptError = test failure
//       EXPECT_THAT(driver().names(), Contains("kx7468k_output"));
//   }
//
// The script is played while front_panel_main runs: checks that need the
// program's state between two operator actions go into op().call(...).  The
// main panel outlives quit, so checks after run_program() can read it too.
// With no generator on the bus the first popup is the demonstration question:
// start_demo() queues its "yes" answer.
//
// The driver resets the generator when it connects: preset the generator's
// state for start-up with driver().when("kx7468k_init", ...).
//
// Driver faults: driver().fail("kx7468k_query_output", status) makes that
// call return `status` without reaching the generator (every call of that
// name, or only `times` calls after `skip` good ones).  Set faults for calls
// after start-up from an op().call(...) step.
#pragma once

#include "kx7468k.h"
#include "model.h"
#include "observer.h"
#include "script.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fp_test {

// Records every driver call (name, inputs, then outputs as "*name=value",
// status) and injects failures.
class DriverRecorder : public kx7468k::Observer {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;
        ViStatus status = 0;
        std::size_t number = 0;  // 1, 2, ... as names() counts; 0 for the popup's own call
    };

    // Makes calls named `name` fail with `status`: after `skip` calls that
    // run normally, the next `times` calls (-1: every call).
    void fail(const std::string& name, ViStatus status, int times = -1, int skip = 0);
    // Runs `step` once, right after the next call named `name` has returned
    // (e.g. to preset the simulated generator after the *RST of kx7468k_init).
    void when(const std::string& name, std::function<void()> step);
    void clear();  // forgets the calls, the failures and the steps

    // By a call's number (Call::number): makes that call fail with `status`,
    // and runs `before` as it starts (before it reaches the generator) and
    // `after` once it has returned (before the program sees its status).
    // Used by the fault sweep, which fails one call at a time.
    void fail_call(std::size_t number, ViStatus status);
    void around_call(std::size_t number, std::function<void()> before, std::function<void()> after);

    const std::vector<Call>& calls() const { return calls_; }
    // Names in call order, leaving out kx7468k_error_message (the error
    // popup's own call) unless asked for.
    std::vector<std::string> names(bool withErrorMessages = false) const;
    int count(const std::string& name) const;
    // The last call of that name; fails the test when there is none.
    Call last(const std::string& name) const;

    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>& inputs) override;
    void after(const kx7468k::CallRecord& record) override;

private:
    std::size_t record_after(const kx7468k::CallRecord& record);  // index in calls_
    struct Failure {
        ViStatus status;
        int remaining;  // -1 = always
        int skip;
    };
    std::vector<Call> calls_;
    std::vector<std::size_t> open_;  // calls seen by before() but not yet by after()
    std::map<std::string, Failure> failures_;
    std::multimap<std::string, std::function<void()>> steps_;
    std::size_t numbered_ = 0;
    std::size_t failCall_ = 0;
    ViStatus failCallStatus_ = 0;
    std::size_t aroundCall_ = 0;
    std::function<void()> aroundBefore_, aroundAfter_;
};

class FrontPanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    userint::script::Operator& op() { return operator_; }
    DriverRecorder& driver() { return recorder_; }
    const DriverRecorder& driver() const { return recorder_; }
    // Driver calls from a point on: mark(), then names_since_mark() (without
    // the error popup's own calls).
    void mark() { mark_ = recorder_.calls().size(); }
    std::vector<std::string> names_since_mark() const;

    // Puts a simulated generator on the bus: the n-th added sits at
    // "VXI0::<n>::INSTR" with slot n and logical address 8n, unless a whole
    // configuration is given (numbered_config gives the numbered one to edit).
    std::shared_ptr<simgen::Generator> add_generator(const std::string& model = "7468K");
    std::shared_ptr<simgen::Generator> add_generator(const simgen::Config& config);
    simgen::Config numbered_config(const std::string& model = "7468K");

    // A clean program for each row of a table after the first; the popups
    // and driver calls recorded so far stay.
    void fresh()
    {
        if (used_) {
            TearDown();
            SetUp();
        }
        used_ = true;
    }

    // Queues the "yes" to the demonstration question.
    void start_demo() { op().answer(true); }
    // The demonstration, or a 7468K on the bus: the two ways a table's rows
    // are run.
    void start_demo_or_connected(bool demo)
    {
        if (demo)
            start_demo();
        else
            add_generator("7468K");
    }

    // Runs front_panel_main with the queued script.  A ScriptError (the
    // script could not go on, or actions were left over) fails the test and
    // gives -1.
    int run_program();

    // Controls and panels by resource id and constant name.  The panel is the
    // last loaded one of that resource that still exists; a missing panel or
    // control fails the test (and the readers give 0, "" or false).
    const userint::Panel* panel(int resourceId) const;
    const userint::Control* control(int resourceId, const std::string& name) const;
    double number(int resourceId, const std::string& name) const;
    std::string text(int resourceId, const std::string& name) const;
    bool dimmed(int resourceId, const std::string& name) const;
    bool visible(int resourceId, const std::string& name) const;
    std::vector<std::string> item_labels(int resourceId, const std::string& name) const;
    bool panel_dimmed(int resourceId) const;
    bool panel_exists(int resourceId) const { return find_panel(resourceId) != nullptr; }
    // What the panel's status line says ("" without the panel).
    std::string status_line(int resourceId) const
    {
        return panel(resourceId) ? panel(resourceId)->statusLine : "";
    }

    // Popups shown so far, as (title, text).
    const std::vector<userint::script::PopupRecord>& popups() const { return operator_.popups(); }
    // The popup at `index` reports a failed driver call with this title and
    // phrase (its first line is "Error while <phrase>").
    void expect_error_popup(std::size_t index, const std::string& title,
                            const std::string& phrase) const
    {
        ASSERT_LT(index, popups().size()) << "no popup for " << title;
        EXPECT_EQ(popups()[index].title, title);
        EXPECT_EQ(popups()[index].text.rfind("Error while " + phrase + "\n", 0), 0u)
            << popups()[index].text;
    }
    // Message popups whose title is `title`.
    int popup_count(const std::string& title) const;

private:
    const userint::Panel* find_panel(int resourceId) const;

    userint::script::Operator operator_;
    DriverRecorder recorder_;
    std::size_t mark_ = 0;
    int added_ = 0;
    bool used_ = false;
};

}  // namespace fp_test
