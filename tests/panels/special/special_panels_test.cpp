// The half-cycle, digital-pulse and counter panels, each described by one
// row: its controls with the setting and the generator value behind each, the
// driver calls of opening and of applying, and their failure texts.  Every
// scenario runs the whole program against the simulated generator or in the
// demonstration, the panel opened from the function-mode list.
#include "connection.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "settings.h"
#include "special_panels.h"
#include "standard_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using standard_test::StandardTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using S = simgen::ChannelState;

// One value control: what the generator holds before opening (and the panel
// then shows), and what the operator enters and the generator then holds.
struct Field {
    // Named by its constant's name as a string; the tests also compare this string to pick out a
    // single field, so it must match exactly.
    std::string control;
    bool ring;  // entered by choosing an item
    // The two values differ in each field of rows(), so a check can tell a value read from the
    // generator from one the operator entered.
    double shown = 0.0;
    double entered = 0.0;
    // These four work in double whatever the real type, so one loop can handle integer rings and
    // floating-point fields alike. The first two reach the program's own variable, the last two
    // the generator's state.
    std::function<double()> setting;
    std::function<void(double)> set_setting;
    std::function<double(const S&)> held;
    std::function<void(S&, double)> preset;
};

// Ties a control to the program variable and the generator member behind it. The closures hold the
// variable by reference, so it must outlive the Field; a local variable passed here would dangle,
// since rows() keeps its fields until the program ends. Setting and G are deduced separately, so
// the two sides may differ in type.
template <class Setting, class G>
Field field(const std::string& control, Setting& setting, G S::*member, double shown,
            double entered)
{
    return Field{control,
                 false,
                 shown,
                 entered,
                 [&setting] { return static_cast<double>(setting); },
                 [&setting](double v) { setting = static_cast<Setting>(v); },
                 [member](const S& s) { return static_cast<double>(s.*member); },
                 [member](S& s, double v) { s.*member = static_cast<G>(v); }};
}

// Builds the same field and only marks it as a ring, which changes how enter() feeds the value in
// and nothing about how it is read or compared.
template <class Setting, class G>
Field ring(const std::string& control, Setting& setting, G S::*member, double shown, double entered)
{
    Field f = field(control, setting, member, shown, entered);
    f.ring = true;
    return f;
}

// The operator enters a value in a field.
void enter(userint::script::Operator& op, int resource, const Field& f, double value)
{
    // A ring takes an item value as an integer, so the double is cut to int here; ring rows must
    // therefore hold whole numbers, such as 1 and 2 for HALF_SHAPE.
    if (f.ring)
        op.choose(resource, f.control, static_cast<int>(value));
    else
        op.set(resource, f.control, value);
}

// One driver call and what the operator is told when it fails. The lists of these also serve as
// the expected call sequences, so their order matters as much as their texts.
struct Failure {
    std::string call;
    int skip;  // calls of that name that run before the failing one
    std::string title;
    std::string phrase;
    // Filled for a failed query, whose value never arrived; empty for a failed apply call, after
    // which the entered values are stored anyway.
    std::vector<std::string> keeps;  // controls whose settings keep their value
};

// All that sets one panel apart from the others. The private part is a static function only, so
// the struct stays an aggregate and rows() can fill it with braces in declaration order; moving a
// member means reordering every row, and a private data member would stop the braces from
// compiling.
struct PanelRow {
    std::string name;
    int resource;
    int mode;  // function mode: item of MAIN_FUNCTION_MODE, selected by the apply
    // Joined with "_APPLY" and "_EXIT" to name the panel's buttons.
    std::string prefix;
    bool focuses;  // the apply moves the focus to control 2
    // Kept so that a test can call the callback directly with an event other than a commit.
    CtrlCallbackPtr apply;
    // The first entry also serves as the starting point of the focus check, so the list must not
    // be empty.
    std::vector<Field> fields;
    std::vector<Failure> openFailures;   // one per query, in call order
    std::vector<Failure> applyFailures;  // one per call, in call order

    // The expected sequence is derived from the failures, so a call the panel makes needs an entry
    // there or the exact comparison fails. For HalfCycle this gives five queries on opening and
    // six calls on applying.
    std::vector<std::string> open_calls() const { return calls(openFailures); }
    std::vector<std::string> apply_calls() const { return calls(applyFailures); }

private:
    // Keeps order and duplicates, as the results are compared element by element with the recorded
    // calls.
    static std::vector<std::string> calls(const std::vector<Failure>& failures)
    {
        std::vector<std::string> out;
        for (const Failure& f : failures)
            out.push_back(f.call);
        return out;
    }
};

// Shared by the three rows as the last call of each apply: the values are programmed before the
// mode is selected.
constexpr const char* SELECT_MODE = "kx7468k_select_waveform_mode";

// A failing query costs exactly one control its new value, so the single name becomes the keeps
// list. The skip is 0: the first call of that name fails.
Failure query(const std::string& call, const std::string& title, const std::string& phrase,
              const std::string& control)
{
    return {call, 0, title, phrase, {control}};
}

// The counterpart for applying, with an empty keeps list because a failed programming call holds
// back no setting.
Failure step(const std::string& call, const std::string& title, const std::string& phrase)
{
    return {call, 0, title, phrase, {}};
}

// The table is built on the first call and lives until the program ends, so references into it
// stay valid in the closures of the tests. The order is part of its contract: Refusal picks a row
// by index, 0 for HalfCycle, 1 for DigitalPulse and 2 for Counter, so a new row belongs at the
// end.
const std::vector<PanelRow>& rows()
{
    static const std::vector<PanelRow> all = [] {
        std::vector<PanelRow> r;
        // Each field gives its shown value first, then the entered one: HALF_DCYCLE opens at 30
        // and is applied as 70. The fields, queries and set calls follow the same order here.
        r.push_back(PanelRow{
            "HalfCycle",
            HALF,
            6,
            "HALF",
            true,
            apply_halfcycle,
            {ring("HALF_SHAPE", current_half_shape, &S::half_shape, 1, 2),
             field("HALF_DELAY", current_half_delay, &S::half_delay, 0.002, 0.5),
             field("HALF_DCYCLE", current_half_dcycle, &S::half_dcycle, 30, 70),
             field("HALF_FREQ", current_half_frequency, &S::half_frequency, 2500, 12345.5),
             field("HALF_PHASE", current_half_phase, &S::half_phase, 90, 180)},
            {query("kx7468k_query_half_cycle_waveform", "Half Cycle Waveform Query Error",
                   "reading half cycle waveform", "HALF_SHAPE"),
             query("kx7468k_query_half_cycle_delay", "Half Cycle Delay Query Error",
                   "reading half cycle delay", "HALF_DELAY"),
             query("kx7468k_query_half_cycle_duty_cycle", "Half Cycle Duty Cycle Query Error",
                   "reading half cycle duty cycle", "HALF_DCYCLE"),
             query("kx7468k_query_half_cycle_frequency", "Half Cycle Frequency Query Error",
                   "reading half cycle frequency", "HALF_FREQ"),
             query("kx7468k_query_half_cycle_phase", "Half Cycle Phase Query Error",
                   "reading half cycle phase", "HALF_PHASE")},
            {step("kx7468k_set_half_cycle_waveform", "Select Half Cycle Waveform Error",
                  "selecting the half cycle waveform"),
             step("kx7468k_set_half_cycle_delay", "Set Half Cycle Delay Error",
                  "setting the half cycle delay"),
             step("kx7468k_set_half_cycle_duty_cycle", "Set Half Cycle Duty Cycle Error",
                  "setting the half cycle duty cycle"),
             step("kx7468k_set_half_cycle_frequency", "Set Half Cycle Frequency Error",
                  "setting the half cycle frequency"),
             step("kx7468k_set_half_cycle_phase", "Set Half Cycle Phase Error",
                  "setting the half cycle phase"),
             // The same title as the waveform's, another phrase.
             step(SELECT_MODE, "Select Half Cycle Waveform Error",
                  "selecting the half cycle waveform mode")}});
        // A high level below the low level and a high time longer than the
        // period go to the generator as entered.
        r.push_back(PanelRow{
            "DigitalPulse",
            DPULSE,
            5,
            "DPULSE",
            true,
            apply_dpulse_panel,
            {field("DPULSE_DELAY", current_dpulse_delay, &S::dpulse_delay, 0.001, 0.002),
             field("DPULSE_DOUBLE_DELAY", current_dpulse_double_delay, &S::dpulse_double_delay,
                   0.003, 0.004),
             field("DPULSE_HIGH_LEVEL", current_dpulse_level_high, &S::dpulse_high_level, 4, -3.5),
             field("DPULSE_LOW_LEVEL", current_dpulse_level_low, &S::dpulse_low_level, -1, 2.5),
             field("DPULSE_HIGH_TIME", current_dpulse_high, &S::dpulse_high_time, 0.002, 0.05),
             ring("DPULSE_POLARITY", current_dpulse_polarity, &S::dpulse_polarity, 1, 2),
             field("DPULSE_PERIOD", current_dpulse_period, &S::dpulse_period, 0.02, 0.005),
             field("DPULSE_RISE", current_dpulse_rise_time, &S::dpulse_rise_time, 1e-6, 2e-6),
             field("DPULSE_FALL", current_dpulse_fall_time, &S::dpulse_fall_time, 3e-6, 4e-6)},
            {query("kx7468k_query_pulse_delay", "Digital Pulse Delay Query Error",
                   "reading digital pulse delay", "DPULSE_DELAY"),
             query("kx7468k_query_double_pulse_delay", "Digital Pulse Double Delay Query Error",
                   "reading digital pulse double delay", "DPULSE_DOUBLE_DELAY"),
             query("kx7468k_query_double_pulse_state", "Digital Pulse Double State Query Error",
                   "reading digital pulse double state", "DPULSE_DOUBLE_STATE"),
             query("kx7468k_query_pulse_high_level", "Digital Pulse High Level Query Error",
                   "reading digital pulse high level", "DPULSE_HIGH_LEVEL"),
             query("kx7468k_query_pulse_low_level", "Digital Pulse Low Level Query Error",
                   "reading digital pulse low level", "DPULSE_LOW_LEVEL"),
             query("kx7468k_query_pulse_high_time", "Digital Pulse High Time Query Error",
                   "reading digital pulse high time", "DPULSE_HIGH_TIME"),
             query("kx7468k_query_pulse_polarity", "Digital Pulse Polarity Query Error",
                   "reading digital pulse polatity", "DPULSE_POLARITY"),
             query("kx7468k_query_pulse_period", "Digital Pulse Period Query Error",
                   "reading digital pulse period", "DPULSE_PERIOD"),
             query("kx7468k_query_pulse_rise_time", "Digital Pulse Rise Time Query Error",
                   "reading digital pulse rise time", "DPULSE_RISE"),
             query("kx7468k_query_pulse_fall_time", "Digital Pulse Fall Time Query Error",
                   "reading digital pulse fall time", "DPULSE_FALL")},
            {step("kx7468k_set_pulse_delay", "Set Digital Pulse Delay Error",
                  "setting digital pulse delay"),
             step("kx7468k_set_double_pulse_delay", "Set Digital Pulse Double Delay Error",
                  "setting digital pulse double delay"),
             step("kx7468k_set_pulse_high_level", "Set Digital Pulse High Level Error",
                  "setting digital pulse high level"),
             step("kx7468k_set_pulse_low_level", "Set Digital Pulse Low Level Error",
                  "setting digital pulse low level"),
             step("kx7468k_set_pulse_high_time", "Set Digital Pulse High Time Error",
                  "setting digital pulse high time"),
             step("kx7468k_set_pulse_polarity", "Set Digital Pulse Polarity Error",
                  "setting digital pulse polarity"),
             step("kx7468k_set_pulse_period", "Set Digital Pulse Period Error",
                  "setting digital pulse period"),
             step("kx7468k_set_pulse_rise_time", "Set Digital Pulse Rise Time Error",
                  "setting digital pulse rise time"),
             step("kx7468k_set_pulse_fall_time", "Set Digital Pulse Fall Time Error",
                  "setting digital pulse fall time"),
             step(SELECT_MODE, "Select Digital Pulse Mode Error",
                  "selecting digital pulse mode")}});
        // The one row whose apply leaves the focus alone. COUNTER_DISPLAY_MODE is entered as 0, so
        // a zero item has to reach the generator like any other value.
        r.push_back(PanelRow{
            "Counter",
            COUNTER,
            7,
            "COUNTER",
            false,
            apply_counter,
            {ring("COUNTER_FUNCTION", current_counter_function, &S::counter_function, 1, 3),
             ring("COUNTER_DISPLAY_MODE", current_counter_display_mode, &S::counter_display_mode, 1,
                  0),
             field("COUNTER_GATE_TIME", current_counter_gate_time, &S::counter_gate_time, 0.1,
                   2.5)},
            {query("kx7468k_query_counter_function", "Read Counter Function Error",
                   "reading counter function", "COUNTER_FUNCTION"),
             query("kx7468k_query_counter_display_mode", "Read Counter Display Mode Error",
                   "reading counter display mode", "COUNTER_DISPLAY_MODE"),
             query("kx7468k_query_counter_gate_time", "Read Counter Gate_Time Error",
                   "reading counter gate time", "COUNTER_GATE_TIME")},
            {step("kx7468k_set_counter_function", "Set Counter Function Error",
                  "setting counter function"),
             step("kx7468k_set_counter_display_mode", "Set Counter Display Mode Error",
                  "setting counter display mode"),
             step("kx7468k_set_counter_gate_time", "Set Counter Gate Time Error",
                  "setting counter gate time"),
             step(SELECT_MODE, "Select Function Mode Counter Error",
                  "selecting the counter mode")}});
        return r;
    }();
    return all;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes, so it must stay in the same namespace as PanelRow.
void PrintTo(const PanelRow& row, std::ostream* os) { *os << row.name; }

// Serves each parameter type here that has a name member. GoogleTest builds the test name from it,
// so names must be unique within a suite and hold only letters, digits and underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The steps shared by the three tests below, all driven by the row, so a panel is added by
// extending rows() and not by writing new tests.
class SpecialPanelTest : public standard_test::RowPanelTest<PanelRow> {
protected:
    void open_panel() { op().choose(MAIN, "MAIN_FUNCTION_MODE", row().mode); }
    void enter_values()
    {
        for (const Field& f : row().fields)
            enter(op(), row().resource, f, f.entered);
    }
    // Looks at the program's own variables, not at the generator, and so holds in the
    // demonstration and after a failed call too.
    void expect_stored()
    {
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
        EXPECT_EQ(current_function_mode, row().mode);
    }
};

// Opening reads the listed values in order and shows them; applying sends
// exactly the listed calls in order, the mode last, and the generator then
// holds the values and the mode; the main panel follows once it closes.
TEST_P(SpecialPanelTest, OpenShowsTheGeneratorAndApplyProgramsIt)
{
    auto gen = add_generator("7468K");
    // The generator is loaded before the watch starts and before the panel opens, so the names
    // compared next belong to the opening alone.
    op().call([&] {
        preset_generator(*gen);
        start_watch();
    });
    open_panel();
    op().call([&] {
        // Whole lists are compared, so a missing, extra or swapped query fails the test.
        EXPECT_EQ(names_since_mark(), row().open_calls());
        // The busy cursor has to be on during each driver call and off again once the opening is
        // done.
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        EXPECT_TRUE(panel_dimmed(MAIN));
        EXPECT_TRUE(dimmed(MAIN, "MAIN_WAVEFORM"));
        expect_shown();
        // Half cycle and digital pulse move the focus on any event, the
        // counter never; only a commit applies.
        const int first = panel(row().resource)->desc->control(row().fields[0].control)->id;
        // The focus is put on a known control first; otherwise an unmoved focus could not be told
        // from one moved elsewhere.
        SetActiveCtrl(handle(), first);
        mark();
        row().apply(handle(), 2, EVENT_VAL_CHANGED, nullptr, 0, 0);
        EXPECT_EQ(GetActiveCtrl(handle()), row().focuses ? 2 : first);
        // A changed value alone must not reach the generator.
        EXPECT_THAT(names_since_mark(), IsEmpty());
    });
    enter_values();
    // The watch is restarted here, so the opening's queries do not count among the calls of the
    // apply.
    op().call([&] { start_watch(); }).press(row().resource, apply_button()).call([&] {
        EXPECT_EQ(names_since_mark(), row().apply_calls());
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        // A copy of the state after the apply. The generator counts channels from 1, while
        // modify() reaches the same channel as channels[0].
        const S held = gen->channel(1);
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(f.held(held), f.entered) << f.control;
        EXPECT_EQ(held.function_mode, row().mode);
        expect_stored();
        // Applying leaves the panel open; only the exit button closes it, and the main panel is
        // dimmed until then.
        EXPECT_TRUE(panel_exists(row().resource));
    });
    op().press(row().resource, exit_button()).call([&] {
        EXPECT_FALSE(panel_exists(row().resource));
        EXPECT_FALSE(panel_dimmed(MAIN));
        EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), row().mode);
    });
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// A failed query is reported, the next query still runs and its setting keeps
// the value it had; a failed programming call is reported, the next call
// still runs and the entered values and the mode are stored all the same.
TEST_P(SpecialPanelTest, EveryFailureIsReportedAndTheNextCallRuns)
{
    auto gen = add_generator("7468K");
    // Written in one step and read in a later one through a reference, so it has to live outside
    // the loops and until run_program() returns.
    std::size_t popupIndex = 0;

    for (const Failure& failure : row().openFailures) {
        // The failure is captured by copy, so each step keeps its own one however late it runs.
        op().call([&, failure] {
            // Generator and settings start out different, which shows where each value came from.
            // With the delay query of HalfCycle failing, HALF_DELAY must keep 0.5 while
            // HALF_DCYCLE changes from 70 to the generator's 30.
            preset_generator(*gen);
            set_settings(&Field::entered);
            // The failure must be used up within its round, as the next round expects exactly one
            // new popup.
            driver().fail(failure.call, VI_ERROR_TMO, 1, failure.skip);
            popupIndex = popups().size();
            start_watch();
        });
        open_panel();
        op().dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            EXPECT_EQ(names_since_mark(), row().open_calls());
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_FALSE(op().cursor_on());
            // Popups add up over the rounds, so the new one is found at the count noted before the
            // panel opened.
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, failure.title, failure.phrase);
            expect_shown(failure.keeps);
        });
        // The queries run on opening only, so the panel is closed each time to let the next round
        // open it afresh.
        op().press(row().resource, exit_button());
    }

    // One opening is enough for the apply failures: the controls keep what was entered, and each
    // round presses the button again.
    open_panel();
    enter_values();
    for (const Failure& failure : row().applyFailures) {
        op().call([&, failure] {
            // Winds the settings back before each press, so that expect_stored() cannot pass on
            // values left by the round before. HALF_DCYCLE returns to 30 and the mode to 0, and
            // this press alone must bring back 70 and 6.
            set_settings(&Field::shown);
            current_function_mode = 0;
            driver().fail(failure.call, VI_ERROR_TMO, 1, failure.skip);
            popupIndex = popups().size();
            start_watch();
        });
        op().press(row().resource, apply_button()).dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            // The failing call is in the list as well, followed by the ones after it, so the full
            // sequence is expected whichever call fails.
            EXPECT_EQ(names_since_mark(), row().apply_calls());
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_FALSE(op().cursor_on());
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, failure.title, failure.phrase);
            expect_stored();
        });
    }
    op().press(row().resource, exit_button()).press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// In the demonstration the panel shows and stores the in-memory values only;
// reopening shows what was applied, and the main panel the new mode.
TEST_P(SpecialPanelTest, DemonstrationStoresWithoutTheDriver)
{
    start_demo();
    // Started once and not again, so the empty list checked at the end covers opening, applying
    // and reopening.
    op().call([&] { start_watch(); });
    open_panel();
    op().call([&] {
        // No generator supplies values here, so the controls are compared with whatever the
        // settings hold at that moment.
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(number(row().resource, f.control), f.setting()) << f.control;
    });
    enter_values();
    op().press(row().resource, apply_button()).press(row().resource, exit_button()).call([&] {
        expect_stored();
        EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), row().mode);
    });
    // The list already shows this mode; choosing it again must still open the panel.
    open_panel();
    op().call([&] {
            for (const Field& f : row().fields)
                EXPECT_DOUBLE_EQ(number(row().resource, f.control), f.entered) << f.control;
        })
        .press(row().resource, exit_button())
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(names_since_mark(), IsEmpty());
    EXPECT_EQ(popups().size(), 1u);  // the demonstration question
}

// Runs each of the three tests once per row, with the row's name as suffix.
INSTANTIATE_TEST_SUITE_P(Panels, SpecialPanelTest, ::testing::ValuesIn(rows()),
                         case_name<PanelRow>);

// ---------------------------------------------------------------------------
// Values the model refuses: the panel sends them as entered, the refusal is
// reported under its call's title, the generator keeps its value and the
// calls after it still run.

struct Refusal {
    // One value that one model turns down, with the row it belongs to. Everything else on the
    // panel is entered as in that row.
    std::string name;
    std::size_t panel;  // index in rows()
    std::string model;
    // Must equal a field name of the chosen row; with a misspelt name no control would get the
    // refused value.
    std::string control;
    double entered;
    std::string title;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SpecialRefusalTest : public StandardTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SpecialRefusalTest, RefusedValueIsReportedAndLeavesTheGenerator)
{
    // Both references outlive the steps that use them: the parameter lasts as long as the test,
    // and the row is static.
    const Refusal& refusal = GetParam();
    const PanelRow& p = rows()[refusal.panel];
    auto gen = add_generator(refusal.model);
    op().call([&] {
        gen->modify([&](simgen::State& s) {
            // Loads the shown values so that "kept its value" has a known number to be compared
            // with.
            for (const Field& f : p.fields)
                f.preset(s.channels[0], f.shown);
        });
    });
    op().choose(MAIN, "MAIN_FUNCTION_MODE", p.mode);
    // Exactly one control gets the refused value. For PulsePeriodOn74681H the period is 1e-7
    // instead of 0.005, and the other eight fields take their usual entries.
    for (const Field& f : p.fields)
        enter(op(), p.resource, f, f.control == refusal.control ? refusal.entered : f.entered);
    op().call([&] { mark(); })
        .press(p.resource, p.prefix + "_APPLY")
        .dismiss()
        .call([&] {
            EXPECT_EQ(names_since_mark(), p.apply_calls());
            const S held = gen->channel(1);
            // Generator and program part ways for the refused field alone. With HALF_FREQ at 1.5e6
            // the generator stays at 2500 while the setting becomes 1.5e6; each other field agrees
            // on both sides.
            for (const Field& f : p.fields) {
                const bool refused = f.control == refusal.control;
                EXPECT_DOUBLE_EQ(f.held(held), refused ? f.shown : f.entered) << f.control;
                // Stored as entered all the same.
                EXPECT_DOUBLE_EQ(f.setting(), refused ? refusal.entered : f.entered) << f.control;
            }
            // The mode is selected last and still goes through after the refusal.
            EXPECT_EQ(held.function_mode, p.mode);
        })
        .press(p.resource, p.prefix + "_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // Stops the test here on a wrong count, since the next lines index the first popup.
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, refusal.title);
    EXPECT_THAT(popups()[0].text, HasSubstr("-222"));
}

// The second member is the row index, so these cases depend on the order in rows().
INSTANTIATE_TEST_SUITE_P(
    Models, SpecialRefusalTest,
    ::testing::Values(Refusal{"HalfCycleFrequencyOn7468K", 0, "7468K", "HALF_FREQ", 1.5e6,
                              "Set Half Cycle Frequency Error"},
                      Refusal{"PulseHighLevelOn74681H", 1, "74681H", "DPULSE_HIGH_LEVEL", 6,
                              "Set Digital Pulse High Level Error"},
                      Refusal{"PulsePeriodOn74681H", 1, "74681H", "DPULSE_PERIOD", 1e-7,
                              "Set Digital Pulse Period Error"},
                      Refusal{"GateTimeOn74681H", 2, "74681H", "COUNTER_GATE_TIME", 0.005,
                              "Set Counter Gate Time Error"}),
    case_name<Refusal>);

// ---------------------------------------------------------------------------
// The double-pulse switch acts at once, without the busy cursor; the apply
// never sends it.

TEST_F(StandardTest, DoublePulseSwitchProgramsItsStateAtOnce)
{
    auto gen = add_generator("7468K");
    std::size_t cursorChanges = 0;
    // The generator starts with the state on, so the 1 seen after opening must have been read from
    // it, and the first toggle has a known direction: to 0.
    op().call([&] { gen->modify([](simgen::State& s) { s.channels[0].dpulse_double_state = 1; }); })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 5)
        .call([&] {
            EXPECT_EQ(number(DPULSE, "DPULSE_DOUBLE_STATE"), 1);
            EXPECT_EQ(current_dpulse_double_state, 1);
            start_watch();
            // Noted after the opening, which does change the cursor, so that only the toggle is
            // measured.
            cursorChanges = op().cursor_changes().size();
        })
        .toggle(DPULSE, "DPULSE_DOUBLE_STATE")
        .call([&] {
            EXPECT_THAT(names_since_mark(), ElementsAre("kx7468k_set_double_pulse_state"));
            EXPECT_EQ(op().cursor_changes().size(), cursorChanges);
            EXPECT_EQ(gen->channel(1).dpulse_double_state, 0);
            EXPECT_EQ(current_dpulse_double_state, 0);
            // Armed after the first toggle succeeded, so it hits the second one, which goes from 0
            // back to 1.
            driver().fail("kx7468k_set_double_pulse_state", VI_ERROR_TMO, 1);
        })
        .toggle(DPULSE, "DPULSE_DOUBLE_STATE")
        .dismiss()
        .call([&] {
            // The state follows the switch, not the generator.
            EXPECT_EQ(current_dpulse_double_state, 1);
            EXPECT_EQ(gen->channel(1).dpulse_double_state, 0);
            mark();
        })
        .press(DPULSE, "DPULSE_APPLY")
        .call([&] {
            // The two are the toggles, the failed one included; a third would mean that the apply
            // had sent the state.
            EXPECT_EQ(driver().count("kx7468k_set_double_pulse_state"), 2);
            EXPECT_EQ(current_dpulse_double_state, 1);
        })
        .press(DPULSE, "DPULSE_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    // The title has two spaces before "error" and is matched as it stands.
    expect_error_popup(0, "Double Pulse State  error", "changing double pulse on/off state");
}

TEST_F(StandardTest, DoublePulseSwitchInTheDemonstrationOnlyStores)
{
    start_demo();
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 5)
        .call([&] { start_watch(); })
        .toggle(DPULSE, "DPULSE_DOUBLE_STATE")
        .call([&] {
            // The setting changes to 1 although no driver call was made.
            EXPECT_THAT(names_since_mark(), IsEmpty());
            EXPECT_EQ(current_dpulse_double_state, 1);
        })
        .press(DPULSE, "DPULSE_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// ---------------------------------------------------------------------------
// The counter reset asks first and resets only on a yes; the count shown goes
// to 0 after every press.

struct ResetCase {
    // The outcome is spelt out per case instead of being computed, which keeps the expectation for
    // the generator independent of the test's own logic.
    std::string name;
    bool demo;
    bool yes;
    // Sensible only with a yes outside the demonstration: the driver call is not made otherwise,
    // and the test would wait to dismiss an error popup that never comes.
    bool fails;
    bool resets;  // the generator's count goes to 0
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class CounterResetTest : public StandardTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(CounterResetTest, CountShowsZeroAfterEveryPress)
{
    const ResetCase& c = GetParam();
    // Stays null in the demonstration, so each use below is guarded.
    std::shared_ptr<simgen::Generator> gen;
    if (c.demo)
        start_demo();
    else
        gen = add_generator("7468K");
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 7).call([&] {
        // Generator and display both start at 1234, so a 0 seen later must come from the press.
        // The call is made once the panel is open, as the display needs its handle.
        if (gen) gen->modify([](simgen::State& s) { s.channels[0].counter_count = 1234; });
        if (c.fails) driver().fail("kx7468k_reset_counter", VI_ERROR_TMO, 1);
        SetCtrlVal(setup_panel, COUNTER_COUNT, 1234);
        // A value that neither outcome leaves behind, so 0 or VI_ERROR_TMO afterwards shows that
        // the reset wrote it.
        last_status = 1;
        start_watch();
    });
    op().press(COUNTER, "COUNTER_RESET").answer(c.yes);
    // The question is closed by the answer; the error popup is a second one and needs its own
    // dismissal.
    if (c.fails) op().dismiss();
    op().call([&] {
            EXPECT_EQ(number(COUNTER, "COUNTER_COUNT"), 0);
            // The driver is reached only if both hold: the operator agreed and a generator is
            // connected.
            const bool sent = c.yes && !c.demo;
            EXPECT_EQ(names_since_mark(), sent ? std::vector<std::string>{"kx7468k_reset_counter"}
                                               : std::vector<std::string>{});
            if (gen) {
                // When the call fails, the panel shows 0 while the generator still holds 1234.
                EXPECT_EQ(gen->channel(1).counter_count, c.resets ? 0 : 1234);
            }
            if (sent) {
                EXPECT_EQ(last_status, c.fails ? VI_ERROR_TMO : 0);
            }
            EXPECT_FALSE(op().cursor_on());
        })
        .press(COUNTER, "COUNTER_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // In the demonstration, its opening question takes index 0 and moves the reset question to
    // index 1.
    const std::size_t question = c.demo ? 1 : 0;
    ASSERT_GT(popups().size(), question);
    EXPECT_EQ(popups()[question].title, "Reset Counter");
    EXPECT_EQ(popups()[question].text, "Do you really want to reset counter?");
    // A failure adds one popup to the question: YesButTheCallFails gives 0 + 2 = 2, and
    // YesInTheDemonstration 1 + 1 = 2.
    ASSERT_EQ(popups().size(), question + (c.fails ? 2 : 1));
    if (c.fails) expect_error_popup(question + 1, "Reset Counter Error", "resetting counter");
}

// The flags are demo, yes, fails and resets, in that order; only the plain "Yes" clears the
// generator's count.
INSTANTIATE_TEST_SUITE_P(
    Answers, CounterResetTest,
    ::testing::Values(ResetCase{"Yes", false, true, false, true},
                      ResetCase{"No", false, false, false, false},
                      ResetCase{"YesButTheCallFails", false, true, true, false},
                      ResetCase{"YesInTheDemonstration", true, true, false, false},
                      ResetCase{"NoInTheDemonstration", true, false, false, false}),
    case_name<ResetCase>);

}  // namespace
