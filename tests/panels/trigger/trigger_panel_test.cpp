// The trigger panel and its ten trigger-line switches against the simulated
// generator and in the demonstration: the queries of opening, the calls of
// the apply and of each switch, every failure's title and phrase, and the
// model rule of the gate mode and re-trigger.
#include "connection.h"
#include "kx7468fp.h"
#include "settings.h"
#include "trigger_panels.h"
#include "trigger_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;
using trigger_test::Failure;
using trigger_test::Field;
using trigger_test::TriggerTest;
using C = simgen::ChannelState;
using I = simgen::InstrumentState;

// The values the apply sends, on a model with gate mode.
std::vector<Field> apply_fields()
{
    using trigger_test::channel_field;
    // The two numbers of a row are the value seeded in the generator before opening and the value
    // the operator enters. They differ in each row, so a control, setting or generator state left
    // untouched by the apply cannot pass for an updated one. The burst count of 70000 does not fit
    // in 16 bits, so a narrowing on its way to the generator would show, and the negative level
    // does the same for a lost sign.
    return {
        channel_field("TRIGGER_MODE", true, current_trigger_mode, &C::run_mode, 2, 3),
        channel_field("TRIGGER_SOURCE", true, current_trigger_source, &C::trigger_source, 2, 0),
        channel_field("TRIGGER_TIMER", false, current_trigger_timer, &C::trigger_timer, 0.002, 0.5),
        channel_field("TRIGGER_BURST_COUNT", false, current_burst_count, &C::burst_count, 100,
                      70000),
        channel_field("TRIGGER_LEVEL", false, current_trigger_level, &C::trigger_level, 1.5, -2.25),
        channel_field("TRIGGER_DELAY", false, current_trigger_delay, &C::trigger_delay, 40, 1234),
        channel_field("TRIGGER_SLOPE", true, current_trigger_slope, &C::trigger_slope, 0, 1),
        channel_field("TRIGGER_OUTPUT_SOURCE", true, current_output_trig_source,
                      &C::output_trigger_source, 3, 0),
        channel_field("TRIGGER_GATE_MODE", true, current_trigger_gate_mode, &C::gate_mode, 1, 0),
        channel_field("TRIGGER_RETRIG_TIME", false, current_retrigger_delay, &C::retrigger_time,
                      1e-3, 2e-5),
    };
}

// Kept apart from the apply's fields because these two switches are sent when toggled. The apply
// test uses this list to prove that the generator still holds the shown 1 afterwards.
std::vector<Field> switch_fields()
{
    using trigger_test::channel_field;
    return {channel_field("TRIGGER_DELAY_STATE", false, current_trigger_delay_state,
                          &C::trigger_delay_state, 1, 0),
            channel_field("TRIGGER_RETRIG_STATE", false, current_retrigger_state,
                          &C::retrigger_state, 1, 0)};
}

// The ten lines: name, switch id, setting, generator state, set and query call.
struct Line {
    std::string name;
    int id;
    // A reference to the program's own setting, so a row reads the current value whenever a step
    // looks at it. It also means a Line can be copy-constructed into the vector but not assigned.
    ViInt16& setting;
    // A pointer to member rather than a value: gen->state().*line.held picks this line out of a
    // fresh state of whichever generator the test added.
    int I::*held;
    std::string set;
    std::string query;
};

const std::vector<Line>& lines()
{
    // Static, because test steps capture rows by reference and may run after the loop that
    // scripted them; a vector returned by value would leave them dangling. The row order matters
    // too: open_calls() expects the line queries in exactly this order.
    static const std::vector<Line> all = {
        {"TTLT0", 24, current_TTLT0_state, &I::ttlt0, "kx7468k_set_TTLT0_On_Off",
         "kx7468k_query_TTLT0_state"},
        {"TTLT1", 23, current_TTLT1_state, &I::ttlt1, "kx7468k_set_TTLT1_On_Off",
         "kx7468k_query_TTLT1_state"},
        {"TTLT2", 22, current_TTLT2_state, &I::ttlt2, "kx7468k_set_TTLT2_On_Off",
         "kx7468k_query_TTLT2_state"},
        {"TTLT3", 21, current_TTLT3_state, &I::ttlt3, "kx7468k_set_TTLT3_On_Off",
         "kx7468k_query_TTLT3_state"},
        {"TTLT4", 20, current_TTLT4_state, &I::ttlt4, "kx7468k_set_TTLT4_On_Off",
         "kx7468k_query_TTLT4_state"},
        {"TTLT5", 19, current_TTLT5_state, &I::ttlt5, "kx7468k_set_TTLT5_On_Off",
         "kx7468k_query_TTLT5_state"},
        {"TTLT6", 18, current_TTLT6_state, &I::ttlt6, "kx7468k_set_TTLT6_On_Off",
         "kx7468k_query_TTLT6_state"},
        {"TTLT7", 17, current_TTLT7_state, &I::ttlt7, "kx7468k_set_TTLT7_On_Off",
         "kx7468k_query_TTLT7_state"},
        {"ECLT0", 26, current_ECLT0_state, &I::eclt0, "kx7468k_output_eclt",
         "kx7468k_query_output_eclt"},
        {"ECLT1", 25, current_ECLT1_state, &I::eclt1, "kx7468k_output_ECLT1",
         "kx7468k_query_output_ECLT1"},
    };
    return all;
}

std::vector<Field> line_fields()
{
    std::vector<Field> out;
    // Alternates along the rows, so TTLT0 is seeded with 1, TTLT1 with 0, and so on to ECLT1 with
    // 0. Neighbouring lines thus differ, and a query stored in the neighbour's setting is noticed.
    // line_field() derives the entered value as 1 - shown.
    double shown = 1;
    for (const Line& l : lines()) {
        out.push_back(trigger_test::line_field("TRIGGER_" + l.name, l.setting, l.held, shown));
        shown = 1 - shown;
    }
    return out;
}

std::vector<Field> shown_fields()
{
    // Ten apply values, two switches and ten lines make 22 fields, one for each query that opening
    // makes on a model with gate mode.
    std::vector<Field> all = apply_fields();
    for (auto& more : {switch_fields(), line_fields()})
        all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The controls that the model rule dims. Two of them belong to the apply and TRIGGER_RETRIG_STATE
// is a switch of its own, which is why apply_calls() adds two calls for the gate while opening
// adds three queries.
const std::vector<std::string> GATE_CONTROLS = {"TRIGGER_RETRIG_STATE", "TRIGGER_RETRIG_TIME",
                                                "TRIGGER_GATE_MODE"};
// Order matters here: open_calls() appends this list as it stands and the tests compare whole
// sequences.
const std::vector<std::string> GATE_QUERIES = {"kx7468k_query_gate_mode",
                                               "kx7468k_query_re_trigger_delay_state",
                                               "kx7468k_query_re_trigger_time"};

// Builds the exact sequence of driver calls expected from opening the panel: nine fixed queries,
// one per line, then the gate queries if the model has them. That gives 22 names with the gate and
// 19 without. Since the result is compared for equality, an extra, missing or reordered query
// fails the test.
std::vector<std::string> open_calls(bool gate)
{
    std::vector<std::string> calls = {
        "kx7468k_query_operating_mode",   "kx7468k_trigger_source_adv_query",
        "kx7468k_burst_count_query",      "kx7468k_trigger_level_query",
        "kx7468k_trigger_rate_query",     "kx7468k_trigger_delay_query",
        "kx7468k_trig_delay_state_query", "kx7468k_trigger_slope_query",
        "kx7468k_trigger_source_query"};
    for (const Line& l : lines())
        calls.push_back(l.query);
    if (gate) calls.insert(calls.end(), GATE_QUERIES.begin(), GATE_QUERIES.end());
    return calls;
}

// The apply's counterpart to open_calls(): eight calls, or ten with the gate. The order is the
// order of sending, which differs from the order of the queries; the trigger rate, for example, is
// sent third but queried fifth.
std::vector<std::string> apply_calls(bool gate)
{
    std::vector<std::string> calls = {
        "kx7468k_operating_mode",  "kx7468k_trigger_source",           "kx7468k_trigger_rate",
        "kx7468k_set_burst_count", "kx7468k_set_trigger_level",        "kx7468k_trigger_delay",
        "kx7468k_trigger_slope",   "kx7468k_set_output_trigger_source"};
    if (gate) {
        calls.push_back("kx7468k_set_gate_mode");
        calls.push_back("kx7468k_set_re_trigger_time");
    }
    return calls;
}

// One row for each query in open_calls(true). The last text of a row names the control whose
// setting must survive the failure; expect_shown() then expects the entered value there and the
// shown value in the other fields. A query added to the panel needs a row here as well as in
// open_calls().
std::vector<Failure> open_failures()
{
    std::vector<Failure> f = {
        {"kx7468k_query_operating_mode", "Operation Mode Query Error", "reading operation mode",
         "TRIGGER_MODE"},
        {"kx7468k_trigger_source_adv_query", "Trigger Source Query Error", "reading trigger source",
         "TRIGGER_SOURCE"},
        {"kx7468k_burst_count_query", "Burst Count Query Error", "reading burst count",
         "TRIGGER_BURST_COUNT"},
        {"kx7468k_trigger_level_query", "Trigger Level Query Error", "reading trigger level",
         "TRIGGER_LEVEL"},
        {"kx7468k_trigger_rate_query", "Trigger Rate Query Error", "reading trigger rate",
         "TRIGGER_TIMER"},
        {"kx7468k_trigger_delay_query", "Trigger Delay Query Error", "reading trigger delay",
         "TRIGGER_DELAY"},
        {"kx7468k_trig_delay_state_query", "Trigger Delay State Query Error",
         "reading trigger delay state", "TRIGGER_DELAY_STATE"},
        {"kx7468k_trigger_slope_query", "Trigger Slope Query Error", "reading trigger slope",
         "TRIGGER_SLOPE"},
        {"kx7468k_trigger_source_query", "Output Trigger Source Query Error",
         "reading output trigger source", "TRIGGER_OUTPUT_SOURCE"},
    };
    // The line rows are derived from lines(), so title, phrase and control follow from the line's
    // name: TTLT3 gives "TTLT3 State Query Error", "reading TTLT3 state" and TRIGGER_TTLT3.
    for (const Line& l : lines())
        f.push_back({l.query, l.name + " State Query Error", "reading " + l.name + " state",
                     "TRIGGER_" + l.name});
    f.push_back({"kx7468k_query_gate_mode", "Trigger Gate Mode Query Error",
                 "reading trigger gate mode", "TRIGGER_GATE_MODE"});
    f.push_back({"kx7468k_query_re_trigger_delay_state", "Re-Trigger State Query Error",
                 "reading re-trigger state", "TRIGGER_RETRIG_STATE"});
    f.push_back({"kx7468k_query_re_trigger_time", "Re-Trigger Time Query Error",
                 "reading re-trigger time", "TRIGGER_RETRIG_TIME"});
    return f;
}

// No control is named as keeping its value, because a failed apply call still stores the entered
// value. The last two rows can only occur on a model with gate mode, where the apply makes those
// calls.
const std::vector<Failure> APPLY_FAILURES = {
    {"kx7468k_operating_mode", "Select Mode Error", "changing the operating mode"},
    {"kx7468k_trigger_source", "Trigger Error", "selecting trigger source"},
    {"kx7468k_trigger_rate", "Trigger Error", "programming trigger rate"},
    {"kx7468k_set_burst_count", "Burst Mode Error", "programming the burst # cycles"},
    {"kx7468k_set_trigger_level", "Trigger Level Error", "programming the trigger level"},
    {"kx7468k_trigger_delay", "Trigger Delay Error", "setting trigger delay"},
    {"kx7468k_trigger_slope", "Trigger Slope  Error", "setting trigger slope"},
    {"kx7468k_set_output_trigger_source", "Output Trigger Source Error",
     "setting output trigger source"},
    {"kx7468k_set_gate_mode", "Trigger Gate Mode Error", "setting trigger gate mode"},
    {"kx7468k_set_re_trigger_time", "Re-Trigger Time Error", "setting re-trigger time"},
};

// Base for the panel tests. Each test scripts operator steps and checks on op(), ends the script
// with MAIN_QUIT and then calls run_program(). Checks therefore sit inside call() steps, between
// the presses whose effect they examine.
class TriggerPanelTest : public TriggerTest {
protected:
    void open() { op().press(MAIN, "MAIN_TRIGGER"); }
    void leave() { op().press(TRIGGER, "TRIGGER_EXIT"); }
    // Writes the program's settings directly, leaving generator and controls alone. The pointer to
    // member selects the shown or the entered value, so a test can give the settings a known value
    // that differs from the one it expects later.
    void set_settings(const std::vector<Field>& fields, double Field::*which)
    {
        for (const Field& f : fields)
            f.set_setting(f.*which);
    }
};

// Opening reads every value in order and shows it; the apply sends exactly
// its ten calls in order, the generator then holds the values and the
// settings keep them.  Line states and switches are not part of the apply.
TEST_F(TriggerPanelTest, OpenShowsTheGeneratorAndApplyProgramsIt)
{
    auto gen = add_generator("7468K");
    // Seeding comes before opening, since opening is what reads the generator. The watch starts
    // last, so that the calls compared below are those of opening alone.
    op().call([&] {
        preset(*gen, shown_fields());
        start_watch();
    });
    open();
    op().call([&] {
        EXPECT_EQ(names_since_mark(), open_calls(true));
        // Two separate cursor checks: this one requires the busy cursor during each driver call,
        // the next one that it is off again once the panel is open.
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        expect_shown(TRIGGER, shown_fields());
        for (const std::string& c : GATE_CONTROLS)
            EXPECT_FALSE(dimmed(TRIGGER, c)) << c;
    });
    enter(TRIGGER, apply_fields());
    // The watch is restarted after the values are entered, otherwise the 22 queries of opening
    // would precede the apply's ten calls in the comparison.
    op().call([&] { start_watch(); }).press(TRIGGER, "TRIGGER_APPLY").call([&] {
        EXPECT_EQ(names_since_mark(), apply_calls(true));
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        expect_held(*gen, apply_fields(), &Field::entered);
        // The switches and lines were seeded but not entered, so they must still hold their shown
        // values; an apply that also sent them would be caught by the exact call list above.
        expect_held(*gen, switch_fields(), &Field::shown);
        expect_held(*gen, line_fields(), &Field::shown);
        for (const Field& f : apply_fields())
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
    });
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// A failed query is reported, its setting keeps the value it had and the
// next query runs; a failed apply call is reported, the next one runs and
// all ten values are stored all the same.
TEST_F(TriggerPanelTest, EveryFailureIsReportedAndTheNextCallRuns)
{
    auto gen = add_generator("7468K");
    // Shared by the steps through capture by reference: the step before the action records how
    // many popups exist, and the check after it uses that number as the index of the new one. It
    // is declared outside the loops so that it outlives every step.
    std::size_t popupIndex = 0;
    for (const Failure& failure : open_failures()) {
        // The failure is captured by value because open_failures() returns a temporary vector that
        // ends with the loop, while a step may run later, from run_program(). The other captures
        // refer to locals of the test.
        op().call([&, failure] {
            preset(*gen, shown_fields());
            // The settings start at the entered values while the generator holds the shown ones.
            // After opening, a setting still at its entered value was therefore not overwritten.
            // With the trigger level query failing, for instance, the level stays at -2.25 and the
            // other fields take their shown values.
            set_settings(shown_fields(), &Field::entered);
            driver().fail(failure.call, VI_ERROR_TMO, 1);
            popupIndex = popups().size();
            start_watch();
        });
        open();
        // The error popup is dismissed before checking, because opening continues with the next
        // query only after it. The full call list then proves that the failure did not cut the
        // sequence short.
        op().dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            EXPECT_EQ(names_since_mark(), open_calls(true));
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, failure.title, failure.phrase);
            expect_shown(TRIGGER, shown_fields(), failure.keeps);
        });
        leave();
    }
    // The panel is opened and filled once for all the apply failures, since a failed apply leaves
    // the controls as entered.
    open();
    enter(TRIGGER, apply_fields());
    for (const Failure& failure : APPLY_FAILURES) {
        op().call([&, failure] {
            // Puts the settings back to the shown values before each apply. Without this, the
            // entered values stored by the previous round would satisfy the check even if this
            // apply stored nothing.
            set_settings(apply_fields(), &Field::shown);
            driver().fail(failure.call, VI_ERROR_TMO, 1);
            popupIndex = popups().size();
            start_watch();
        });
        op().press(TRIGGER, "TRIGGER_APPLY").dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            EXPECT_EQ(names_since_mark(), apply_calls(true));
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_FALSE(op().cursor_on());
            // Exactly one more popup: the failing call is reported once, and the calls after it
            // add no report of their own.
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, failure.title, failure.phrase);
            for (const Field& f : apply_fields())
                EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
        });
    }
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The model rule over the model groups: the 7468, 7468H and 7467H have no
// gate mode and no re-trigger; their controls are dimmed, neither queried
// nor sent, and the apply still stores the values the dimmed controls hold.
struct ModelRow {
    std::string model;
    bool gate;
};

// The parameter interface is added to the existing fixture by inheritance, so the parameterized
// test shares open() and leave() with the plain ones.
class TriggerModelTest : public TriggerPanelTest, public ::testing::WithParamInterface<ModelRow> {};

TEST_P(TriggerModelTest, GateModeAndRetriggerFollowTheModel)
{
    const bool gate = GetParam().gate;
    auto gen = add_generator(GetParam().model);
    op().call([&] { start_watch(); });
    open();
    op().call([&] {
            EXPECT_EQ(names_since_mark(), open_calls(gate));
            for (const std::string& c : GATE_CONTROLS)
                EXPECT_EQ(dimmed(TRIGGER, c), !gate) << c;
            // What a dimmed control holds is stored by the apply too.
            SetCtrlVal(panel(TRIGGER)->handle, TRIGGER_GATE_MODE, ViInt16{1});
            // Both values are written straight into the controls, as an operator cannot change a
            // dimmed one. They differ from what the panel held, so finding them in the settings
            // after the apply shows they were read from the controls.
            SetCtrlVal(panel(TRIGGER)->handle, TRIGGER_RETRIG_TIME, 0.25);
        })
        .set(TRIGGER, "TRIGGER_BURST_COUNT", 500)
        .call([&] { start_watch(); })
        .press(TRIGGER, "TRIGGER_APPLY")
        .call([&] {
            EXPECT_EQ(names_since_mark(), apply_calls(gate));
            EXPECT_EQ(gen->channel(1).burst_count, 500);
            // The setting becomes 1 on each model, but the generator's gate mode below becomes 1
            // only where the model has it; elsewhere it stays 0 because nothing was sent.
            EXPECT_EQ(current_trigger_gate_mode, 1);
            EXPECT_DOUBLE_EQ(current_retrigger_delay, 0.25);
            EXPECT_EQ(gen->channel(1).gate_mode, gate ? 1 : 0);
        });
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// The last argument turns the model into the test's name suffix, such as Model7468K. GoogleTest
// requires these suffixes to be unique and made of letters, digits and underscores, so a new model
// name must fit that.
INSTANTIATE_TEST_SUITE_P(Models, TriggerModelTest,
                         ::testing::Values(ModelRow{"7468K", true}, ModelRow{"7467K", true},
                                           ModelRow{"74681H", true}, ModelRow{"7400", true},
                                           ModelRow{"7468", false}, ModelRow{"7468H", false},
                                           ModelRow{"7467H", false}),
                         [](const auto& row) { return "Model" + row.param.model; });

// Each of the ten lines, on every model: its switch (ids against the line
// numbers) drives and releases the line at once with exactly one call and no
// busy cursor; a refused call is reported under the line's title and the
// setting still follows the switch.
class TriggerLineTest : public TriggerPanelTest,
                        public ::testing::WithParamInterface<std::string> {};

// Each line goes through four toggles from off. The first switches it on; the second is refused,
// leaving the line at 1 and the setting at 0; the third and fourth send 1 and 0, so the line ends
// released before the next one starts. Popups accumulate over the lines, one for each refusal.
TEST_P(TriggerLineTest, EachSwitchDrivesItsLineAtOnce)
{
    auto gen = add_generator(GetParam());
    open();
    for (const Line& line : lines()) {
        const std::string control = "TRIGGER_" + line.name;
        // The control name is copied because it is local to one turn of the loop, whereas the row
        // may be captured by reference, being an element of the static list.
        op().call([&, control] {
                EXPECT_EQ(control_id(TRIGGER, control), line.id);
                start_watch();
            })
            .toggle(TRIGGER, control)
            .call([&] {
                SCOPED_TRACE(line.name);
                EXPECT_EQ(names_since_mark(), std::vector<std::string>{line.set});
                EXPECT_EQ(driver().last(line.set).args.back(), "1");
                // The switch's call must appear as made without the busy cursor, the opposite of
                // opening and applying, where this list has to be empty.
                EXPECT_THAT(cursor().calls_without_cursor(), ::testing::ElementsAre(line.set));
                EXPECT_EQ(gen->state().*line.held, 1);
                EXPECT_EQ(line.setting, 1);
                // Armed only after the first toggle has been checked, so it hits the second one.
                // The two toggles after that go through again.
                driver().fail(line.set, VI_ERROR_TMO, 1);
            })
            .toggle(TRIGGER, control)
            .dismiss()
            .call([&] {
                SCOPED_TRACE(line.name);
                // The newest popup is taken by position from the end, as earlier lines have
                // already left theirs in the list.
                expect_error_popup(popups().size() - 1, line.name + " State error",
                                   "changing " + line.name + " state");
                EXPECT_EQ(gen->state().*line.held, 1);  // refused: the line stays driven
                EXPECT_EQ(line.setting, 0);             // the setting follows the switch
                start_watch();
            })
            .toggle(TRIGGER, control)
            .toggle(TRIGGER, control)
            .call([&] {
                EXPECT_EQ(names_since_mark(), (std::vector<std::string>{line.set, line.set}));
                EXPECT_EQ(gen->state().*line.held, 0);
            });
    }
    // The delay and re-trigger switches act at once the same way; the other
    // controls wait for the apply.
    op().call([&] { start_watch(); })
        .toggle(TRIGGER, "TRIGGER_DELAY_STATE")
        .choose(TRIGGER, "TRIGGER_SOURCE", 2)
        .call([&] {
            // Choosing a trigger source in between adds no call, so the delay switch's call is the
            // only one in the list.
            EXPECT_EQ(names_since_mark(), std::vector<std::string>{"kx7468k_trig_delay_state"});
            EXPECT_EQ(gen->channel(1).trigger_delay_state, 1);
            EXPECT_EQ(current_trigger_delay_state, 1);
        });
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, TriggerLineTest,
                         ::testing::Values("7468K", "7467K", "74681H", "7400", "7468", "7468H",
                                           "7467H"));

TEST_F(TriggerPanelTest, RetriggerSwitchActsAtOnceWithoutBusyCursor)
{
    // The first of the three toggles, to on, fails; the second goes to off and the third to on
    // again. Generator and setting therefore both end at 1, and all three attempts appear among
    // the driver calls.
    auto gen = add_generator("7468K");
    open();
    op().call([&] {
            start_watch();
            driver().fail("kx7468k_set_re_trigger_delay_state", VI_ERROR_TMO, 1);
        })
        .toggle(TRIGGER, "TRIGGER_RETRIG_STATE")
        .dismiss()
        .toggle(TRIGGER, "TRIGGER_RETRIG_STATE")
        .toggle(TRIGGER, "TRIGGER_RETRIG_STATE")
        .call([&] {
            EXPECT_EQ(names_since_mark(),
                      std::vector<std::string>(3, "kx7468k_set_re_trigger_delay_state"));
            // The injected failure reaches neither the generator nor this watch.
            EXPECT_EQ(cursor().calls_without_cursor().size(), 2u);
            EXPECT_FALSE(op().cursor_on());
            expect_error_popup(0, "ReTrigger Delay State error", "changing re-trigger state");
            EXPECT_EQ(gen->channel(1).retrigger_state, 1);
            EXPECT_EQ(current_retrigger_state, 1);
        });
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The output trigger source text: exact, case-sensitive; anything else is 1.
TEST(OutputTriggerSourceCode, ExactTextsAndTheRest)
{
    // The near misses each break one shortcut: "lcom" a comparison that ignores case, "LCOMP" a
    // comparison by prefix, and "INT " one that trims spaces. "EXT" has the same code as the
    // fallback.
    const std::pair<const char*, short> cases[] = {{"INT", 0}, {"BIT", 2},  {"LCOM", 3},
                                                   {"EXT", 1}, {"lcom", 1}, {"LCOMP", 1},
                                                   {"", 1},    {"INT ", 1}};
    for (const auto& [text, code] : cases)
        EXPECT_EQ(output_trigger_source_code(text), code) << '"' << text << '"';
}

// The demonstration stores without the driver; reopening shows the values,
// the gate controls usable (the demonstration runs as a 7468K).
TEST_F(TriggerPanelTest, DemonstrationStoresAndReopeningShowsTheValues)
{
    start_demo();
    // Started once, before the first opening, and not restarted, so the check after run_program()
    // that no driver call was made covers both openings, the apply and the switches.
    op().call([&] { start_watch(); });
    open();
    op().call([&] {
        // Values the demonstration itself supplies, checked before anything is entered. They
        // differ from the entered 0.5 and 0, so the second opening cannot pass by showing these
        // again.
        EXPECT_DOUBLE_EQ(number(TRIGGER, "TRIGGER_TIMER"), 1.5e-5);
        EXPECT_EQ(number(TRIGGER, "TRIGGER_OUTPUT_SOURCE"), 2);
        EXPECT_FALSE(dimmed(TRIGGER, "TRIGGER_GATE_MODE"));
    });
    enter(TRIGGER, apply_fields());
    op().press(TRIGGER, "TRIGGER_APPLY")
        .toggle(TRIGGER, "TRIGGER_TTLT5")
        .toggle(TRIGGER, "TRIGGER_ECLT1")
        .toggle(TRIGGER, "TRIGGER_DELAY_STATE");
    // Leaving and reopening makes the panel show what was stored, rather than what was left in its
    // controls.
    leave();
    open();
    op().call([&] {
        for (const Field& f : apply_fields())
            EXPECT_DOUBLE_EQ(number(TRIGGER, f.control), f.entered) << f.control;
        EXPECT_EQ(number(TRIGGER, "TRIGGER_TTLT5"), 1);
        EXPECT_EQ(number(TRIGGER, "TRIGGER_ECLT1"), 1);
        // TTLT4 was not toggled, so its 0 shows that switching TTLT5 did not spill over to the
        // neighbouring line.
        EXPECT_EQ(number(TRIGGER, "TRIGGER_TTLT4"), 0);
        EXPECT_EQ(number(TRIGGER, "TRIGGER_DELAY_STATE"), 1);
    });
    leave();
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(names_since_mark(), IsEmpty());
    EXPECT_EQ(popups().size(), 1u);  // the demonstration question
}

}  // namespace
