// The nine standard waveform panels and the parameters panel, each described
// by one row: its controls with the setting and the generator value behind
// each, the driver calls of opening and of applying, and their failure texts.
// Every scenario runs the whole program against the simulated generator or
// in the demonstration.
#include "connection.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "settings.h"
#include "standard_panels.h"
#include "standard_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using standard_test::StandardTest;
using ::testing::IsEmpty;

// One value control: what the generator holds before opening (and the panel
// then shows), what the operator enters, and what the generator then holds.
struct Field {
    std::string control;
    // Preset in the generator before the panel opens. It differs from the entered value in the
    // rows below, so a check cannot pass on a value left over from the other stage.
    double shown = 0.0;
    double entered = 0.0;
    // Equals the entered value unless field() is given its own: a time constant entered as -10.7
    // is sent as -10.
    double sent = 0.0;
    // These four functions hide the real types of the setting and the generator's member, so
    // whole-number and floating-point values fit in one list and are compared as doubles.
    std::function<double()> setting;
    std::function<void(double)> set_setting;
    std::function<double(const simgen::ChannelState&)> held;
    std::function<void(simgen::ChannelState&, double)> preset;
};

// Builds a Field from a setting and a pointer to a member of the channel state. The setting is
// captured by reference, so it must outlive the rows and is read afresh at each use. Both writers
// cast back to the real type, which cuts off a fraction where that type is a whole number.
template <class S, class G>
Field field(const std::string& control, S& setting, G simgen::ChannelState::*member, double shown,
            double entered, std::optional<double> sent = std::nullopt)
{
    return Field{control,
                 shown,
                 entered,
                 sent.value_or(entered),
                 [&setting] { return static_cast<double>(setting); },
                 [&setting](double v) { setting = static_cast<S>(v); },
                 [member](const simgen::ChannelState& s) { return static_cast<double>(s.*member); },
                 [member](simgen::ChannelState& s, double v) { s.*member = static_cast<G>(v); }};
}

// One driver call made to fail, with the popup it must raise. Openings and applies share the type,
// but the list of kept controls is used only for openings.
struct Failure {
    std::string call;
    int skip;  // calls of that name that run before the failing one
    std::string title;
    std::string phrase;
    // A query that supplies several values puts all its controls here: a failed pulse data query
    // keeps delay, rise, high and fall.
    std::vector<std::string> keeps;  // controls whose settings keep their value
};

// Everything the shared tests need to know about one panel. The order within the call lists is
// part of the expectation, because they are compared as whole lists.
struct PanelRow {
    std::string name;
    int resource;
    ViInt16 code;  // waveform code and item of MAIN_WAVEFORM; 0 = parameters panel
    std::string prefix;
    // Control that must have the focus after any event reaches the apply callback.
    int focus;
    // The panel's own callback, called directly by a test to deliver an event that is not a
    // commit.
    CtrlCallbackPtr apply;
    bool validated;  // apply runs the amplitude and offset check
    std::vector<Field> fields;
    std::vector<std::string> openCalls;
    // Played one at a time, with the panel opened afresh for each entry.
    std::vector<Failure> openFailures;
    std::vector<std::string> applyCalls;
    std::vector<Failure> applyFailures;
};

constexpr const char* STATUS_QUERY = "kx7468k_status_query";
constexpr const char* SELECT_MODE = "kx7468k_select_waveform_mode";
// The default wording for a failed status query; the pulse row replaces it with one that has no
// ampersand.
const char* const AMPERSAND_PHRASE = "reading frequency, amplitude, &offset";

// The three controls shared by the panels that have an amplitude. Both sets of values stay inside
// the 8 V limit, so only the refusal test runs into it: 3/2 + 0.5 = 2 when shown and 4/2 + 1.25 =
// 3.25 when entered.
std::vector<Field> output_fields(const std::string& prefix)
{
    return {
        field(prefix + "_FREQ", current_freq, &simgen::ChannelState::frequency, 2500.0, 12345.5),
        field(prefix + "_AMPL", current_ampl, &simgen::ChannelState::amplitude, 3.0, 4.0),
        field(prefix + "_OFFSET", current_offset, &simgen::ChannelState::offset, 0.5, -1.25)};
}

// One status query supplies frequency, amplitude and offset together, so its failure has to leave
// all three settings as they were.
Failure status_failure(const std::string& prefix, const char* phrase = AMPERSAND_PHRASE)
{
    return {STATUS_QUERY,
            0,
            "Status Query Error",
            phrase,
            {prefix + "_FREQ", prefix + "_AMPL", prefix + "_OFFSET"}};
}

Failure select_failure()
{
    return {SELECT_MODE, 0, "Select Waveform Error", "selecting the waveform mode", {}};
}

// A panel of the common pattern: status query plus its own queries; mode
// selection, then the waveform.
PanelRow pattern_row(std::string name, int resource, ViInt16 code, std::string prefix,
                     CtrlCallbackPtr apply, std::vector<Field> shape, std::vector<Failure> queries,
                     const std::string& waveCall, const std::string& waveTitle,
                     const std::string& wavePhrase)
{
    // Starts with what the pattern shares: focus on control 2, the amplitude check, the status
    // query first when opening, and the mode selection before the waveform call when applying. A
    // panel that departs from this changes the finished row.
    PanelRow row{name,
                 resource,
                 code,
                 prefix,
                 2,
                 apply,
                 true,
                 output_fields(prefix),
                 {STATUS_QUERY},
                 {status_failure(prefix)},
                 {SELECT_MODE, waveCall},
                 {select_failure(), {waveCall, 0, waveTitle, wavePhrase, {}}}};
    // The panel's own controls go behind the three common ones, so fields[0] stays the frequency,
    // which a test uses as the control to move the focus away from.
    row.fields.insert(row.fields.end(), shape.begin(), shape.end());
    for (Failure& q : queries) {
        // The name has to be copied before the next line moves the entry away. Filling both lists
        // in one pass keeps each query's expected call and its failure in the same order.
        row.openCalls.push_back(q.call);
        row.openFailures.push_back(std::move(q));
    }
    return row;
}

// Built once on first use and then returned by reference, so both test suites draw on the same
// rows. The entries refer to the program's settings themselves, not to copies of them.
const std::vector<PanelRow>& rows()
{
    static const std::vector<PanelRow> all = [] {
        using S = simgen::ChannelState;
        std::vector<PanelRow> r;
        // Opening is expected to call the status query, then phase, then power. If only the phase
        // query fails, the phase keeps its setting while the power is still read from the
        // generator.
        r.push_back(pattern_row("Sine", SINE, 1, "SINE", sine_waveform,
                                {field("SINE_PHASE", current_sine_phase, &S::sine_phase, 90, -45),
                                 field("SINE_POWER", current_sine_power, &S::sine_power, 3, 7)},
                                {{"kx7468k_sine_phase_query",
                                  0,
                                  "Sine Phase Query Error",
                                  "reading sine phase",
                                  {"SINE_PHASE"}},
                                 {"kx7468k_sine_power_query",
                                  0,
                                  "Sine Power Query Error",
                                  "reading sine power",
                                  {"SINE_POWER"}}},
                                "kx7468k_sine_wave", "Sine Wave Error", "programming sine wave"));
        // The driver's call is named triangular, while the popup texts say triangle; both are
        // compared as they stand.
        r.push_back(pattern_row(
            "Triangle", TRIANGLE, 2, "TRIANGLE", triangle_waveform,
            {field("TRIANGLE_PHASE", current_triangle_phase, &S::triangle_phase, 120, 30),
             field("TRIANGLE_POWER", current_triangle_power, &S::triangle_power, 2, 5)},
            {{"kx7468k_triangle_phase_query",
              0,
              "Triangle Phase Query Error",
              "reading triangle phase",
              {"TRIANGLE_PHASE"}},
             {"kx7468k_triangle_power_query",
              0,
              "Triangle Power Query Error",
              "reading triangle power",
              {"TRIANGLE_POWER"}}},
            "kx7468k_triangular_wave", "Triangle Wave Error", "programming triangle wave"));
        r.push_back(
            pattern_row("Square", SQUARE, 3, "SQUARE", square_waveform,
                        {field("SQUARE_DCYCLE", current_square_dcycle, &S::square_dcycle, 25, 75)},
                        {{"kx7468k_square_dcycle_query",
                          0,
                          "Square Duty Cycle Query Error",
                          "reading square duty cycle",
                          {"SQUARE_DCYCLE"}}},
                        "kx7468k_square_wave", "Square Wave Error", "programming square wave"));
        // Pulse times summing to exactly 100 are accepted.
        PanelRow pulse =
            pattern_row("Pulse", PULSE, 4, "PULSE", pulse_waveform,
                        {field("PULSE_DELAY", current_pulse_delay, &S::pulse_delay, 5, 10),
                         field("PULSE_RISE", current_pulse_rise, &S::pulse_rise, 15, 20),
                         field("PULSE_HIGH", current_pulse_high, &S::pulse_high, 20, 30),
                         field("PULSE_FALL", current_pulse_fall, &S::pulse_fall, 25, 40)},
                        {{"kx7468k_pulse_data_query",
                          0,
                          "Pulse Data Query Error",
                          "reading pulse data",
                          {"PULSE_DELAY", "PULSE_RISE", "PULSE_HIGH", "PULSE_FALL"}}},
                        "kx7468k_pulse_wave", "Pulse Wave Error", "programming pulse wave");
        // Entry 0 is the status query, because pattern_row() puts it ahead of the panel's own
        // queries. Only the phrase changes; the title and the kept controls stay the same.
        pulse.openFailures[0] = status_failure("PULSE", "reading frequency, amplitude, offset");
        r.push_back(pulse);
        // The entered times also add up to exactly 100: 50 + 30 + 20. A single query supplies all
        // three, so its failure keeps all three settings.
        PanelRow ramp =
            pattern_row("Ramp", RAMP, 5, "RAMP", ramp_waveform,
                        {field("RAMP_DELAY", current_ramp_delay, &S::ramp_delay, 20, 50),
                         field("RAMP_RISE", current_ramp_rise, &S::ramp_rise, 25, 30),
                         field("RAMP_FALL", current_ramp_fall, &S::ramp_fall, 30, 20)},
                        {{"kx7468k_ramp_data_query",
                          0,
                          "Ramp Data Query Error",
                          "reading ramp data",
                          {"RAMP_DELAY", "RAMP_RISE", "RAMP_FALL"}}},
                        "kx7468k_ramp_wave", "Ramp Wave Error", "programming ramp wave");
        // The pattern's default is 2; here the focus belongs on control 3.
        ramp.focus = 3;
        r.push_back(ramp);
        r.push_back(
            pattern_row("Sinc", SINC, 6, "SINC", sinc_waveform,
                        {field("SINC_NCYCLE", current_sinc_ncycle, &S::sinc_ncycle, 20, 40)},
                        {{"kx7468k_sinc_ncycle_query",
                          0,
                          "Sinc NCycle Query Error",
                          "reading sinc ncycle",
                          {"SINC_NCYCLE"}}},
                        "kx7468k_sinc_wave", "Sinc Wave Error", "programming sinc wave"));
        r.push_back(pattern_row(
            "Gaussian", GAUSS, 7, "GAUSS", gauss_waveform,
            {field("GAUSS_EXPONENT", current_gauss_exponent, &S::gauss_exponent, 50, 150)},
            {{"kx7468k_gauss_exp_query",
              0,
              "Gauss Exponent Query Error",
              "reading gauss exponent",
              {"GAUSS_EXPONENT"}}},
            "kx7468k_gaussian_wave", "Gaussian Wave Error", "programming gaussian wave"));
        // The time constant is kept as entered and sent truncated toward zero.
        r.push_back(pattern_row("Exponential", EXPONENTIAL, 8, "EXPONENTIAL", exponential_waveform,
                                {field("EXPONENTIAL_EXPONENT", current_exponent_exponent,
                                       &S::exponential_exponent, 25, -10.7, -10)},
                                {{"kx7468k_exponential_exp_query",
                                  0,
                                  "Exponential Exponent Query Error",
                                  "reading exponential exponent",
                                  {"EXPONENTIAL_EXPONENT"}}},
                                "kx7468k_exponential_wave", "Exponential Wave Error",
                                "programming exponential wave"));
        // DC: no status query, no check, the mode last.
        r.push_back(
            PanelRow{"DC",
                     DC,
                     9,
                     "DC",
                     2,
                     dc_signal,
                     false,
                     {field("DC_PERCENT", current_dc_voltage, &S::dc_percent, 50, -75),
                      field("DC_LEVEL", current_dc_level, &S::dc_level, 2.5, -3.25)},
                     {"kx7468k_dc_amplitude_query", "kx7468k_query_dc_level"},
                     {{"kx7468k_dc_amplitude_query",
                       0,
                       "DC Amplitude Query Error",
                       "reading DC Amplitude",
                       {"DC_PERCENT"}},
                      {"kx7468k_query_dc_level",
                       0,
                       "DC Level Query Error",
                       "reading DC Level",
                       {"DC_LEVEL"}}},
                     {"kx7468k_dc_signal", "kx7468k_set_dc_level", SELECT_MODE},
                     {{"kx7468k_dc_signal",
                       0,
                       "DC Signal Error",
                       "programming DC signal percent amplitude",
                       {}},
                      {"kx7468k_set_dc_level", 0, "DC Level Error", "programming DC level", {}},
                      {SELECT_MODE,
                       0,
                       "Select Standard Function Mode  Error",
                       "selecting the standard mode",
                       {}}}});
        // Parameters: the offset goes to 0 while the amplitude changes.
        r.push_back(PanelRow{
            "Parameters",
            PARAMS,
            0,
            "PARAMS",
            2,
            apply_parameters,
            true,
            output_fields("PARAMS"),
            {STATUS_QUERY},
            {status_failure("PARAMS")},
            {"kx7468k_set_frequency", "kx7468k_set_offset", "kx7468k_set_amplitude",
             "kx7468k_set_offset"},
            {{"kx7468k_set_frequency", 0, "Set Frequency Error", "setting frequency", {}},
             {"kx7468k_set_offset", 0, "Set Offset Error", "setting the Offset to 0.0", {}},
             {"kx7468k_set_amplitude", 0, "Set Amplitude Error", "setting the amplitude", {}},
             {"kx7468k_set_offset", 1, "Set Offset Error", "setting the offset", {}}}});
        return r;
    }();
    return all;
}

void PrintTo(const PanelRow& row, std::ostream* os) { *os << row.name; }

// Gives the tests their suffix, so a failing panel is named instead of numbered. The names must be
// unique within a suite.
std::string row_name(const ::testing::TestParamInfo<PanelRow>& info) { return info.param.name; }

// Adds the steps shared by the tests below. open_panel() and enter_values() only queue work for
// run_program(), while expect_stored() checks at once and therefore belongs inside a queued step.
class PanelTest : public standard_test::RowPanelTest<PanelRow> {
protected:
    void open_panel()
    {
        // Code 0 marks the parameters panel, which has its own button instead of an item in the
        // waveform list.
        if (row().code > 0)
            op().choose(MAIN, "MAIN_WAVEFORM", row().code);
        else
            op().press(MAIN, "MAIN_PARAMETERS");
    }
    void enter_values()
    {
        for (const Field& f : row().fields)
            op().set(row().resource, f.control, f.entered);
    }
    void expect_stored()
    {
        // Compares with the entered value, not the sent one: the time constant setting holds -10.7
        // although the generator received -10.
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
        // Skipped for the parameters panel, which programs the output without selecting a
        // waveform.
        if (row().code > 0) {
            EXPECT_EQ(current_waveform, row().code);
            EXPECT_EQ(current_function_mode, 0);
        }
    }
};

// Opening reads the listed values in order and shows them; applying sends
// exactly the listed calls in order, and the generator then holds the values.
TEST_P(PanelTest, OpenShowsTheGeneratorAndApplyProgramsIt)
{
    auto gen = add_generator("7468K");
    op().call([&] {
        // The generator is filled before the watch starts and before the panel opens, so the
        // values on the panel can be traced to the queries.
        preset_generator(*gen);
        start_watch();
    });
    open_panel();
    op().call([&] {
        EXPECT_EQ(names_since_mark(), row().openCalls);
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        expect_shown();
        // Any event moves the focus; only a commit applies.
        SetActiveCtrl(handle(), panel(row().resource)->desc->control(row().fields[0].control)->id);
        // A new starting point for the call list: the opening queries were checked above, and the
        // next check must see only what the event causes.
        mark();
        // A value change instead of a commit. The focus was moved to another control just before,
        // so finding it at the row's focus shows that the callback handled the event, and an empty
        // call list that it did not apply.
        row().apply(handle(), row().focus, EVENT_VAL_CHANGED, nullptr, 0, 0);
        EXPECT_EQ(GetActiveCtrl(handle()), row().focus);
        EXPECT_THAT(names_since_mark(), IsEmpty());
    });
    enter_values();
    // Restarted after the entries, so only the calls made by pressing the button are compared.
    op().call([&] { start_watch(); }).press(row().resource, apply_button()).call([&] {
        EXPECT_EQ(names_since_mark(), row().applyCalls);
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        EXPECT_FALSE(op().cursor_on());
        const simgen::ChannelState held = gen->channel(1);
        // Compares with the sent value: for the time constant that is -10, while the setting
        // checked below is -10.7.
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(f.held(held), f.sent) << f.control;
        if (row().code > 0) {
            EXPECT_EQ(held.function_mode, 0);
            EXPECT_EQ(held.shape, row().code);
        }
        expect_stored();
        EXPECT_EQ(GetActiveCtrl(handle()), row().focus);
    });
    op().press(row().resource, exit_button()).press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// A failed query is reported, the next query still runs and its setting keeps
// the value it had; a failed programming call is reported, the next call
// still runs and the entered values are stored all the same.
TEST_P(PanelTest, EveryFailureIsReportedAndTheNextCallRuns)
{
    auto gen = add_generator("7468K");
    std::size_t popupIndex = 0;

    for (const Failure& failure : row().openFailures) {
        // The failure is captured by value because this step runs long after the loop has ended.
        // The popup index stays a reference, so the checking step sees what this one stored.
        op().call([&, failure] {
            preset_generator(*gen);
            // Settings and generator are given different values, so the panel reveals the source
            // of each number. If the sine phase query fails, the phase must stay at -45 from the
            // settings, while the power shows 3 from the generator.
            set_settings(&Field::entered);
            driver().fail(failure.call, VI_ERROR_TMO, 1, failure.skip);
            // Popups pile up over the whole run, so the new one is found at the count taken before
            // it appears.
            popupIndex = popups().size();
            start_watch();
        });
        open_panel();
        op().dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            // The complete list is expected although one call failed, which proves that the calls
            // after it were still made.
            EXPECT_EQ(names_since_mark(), row().openCalls);
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_FALSE(op().cursor_on());
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, failure.title, failure.phrase);
            expect_shown(failure.keeps);
        });
        // The panel is closed before the next round, because the queries run only when it opens.
        op().press(row().resource, exit_button());
    }

    // The second half opens the panel once and enters the values once; they stay on the controls
    // through all the failing applies.
    open_panel();
    enter_values();
    for (const Failure& failure : row().applyFailures) {
        op().call([&, failure] {
            // Puts the settings back to the shown values, so finding the entered ones afterwards
            // proves that this apply stored them and not the round before.
            set_settings(&Field::shown);
            driver().fail(failure.call, VI_ERROR_TMO, 1, failure.skip);
            popupIndex = popups().size();
            start_watch();
        });
        op().press(row().resource, apply_button()).dismiss().call([&, failure] {
            // The number tells apart two failures of the same call: on the parameters panel a skip
            // of 1 gives #2, the second setting of the offset.
            SCOPED_TRACE(failure.call + " #" + std::to_string(failure.skip + 1));
            EXPECT_EQ(names_since_mark(), row().applyCalls);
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

// An amplitude and offset beyond the 8 V limit are refused before anything is
// sent; generator and settings keep their values.
class RefusalTest : public PanelTest {};

// Runs for the rows with the amplitude check only. The other entered values are valid, so the
// refusal comes from amplitude and offset alone.
TEST_P(RefusalTest, RefusedAmplitudeAndOffsetChangeNothing)
{
    auto gen = add_generator("7468K");
    ViInt16 waveformBefore = 0;
    op().call([&] { preset_generator(*gen); });
    open_panel();
    enter_values();
    // Queued behind the regular entries, so these two values replace theirs: 10/2 + 3.5 = 8.5 is
    // above 8.
    op().set(row().resource, row().prefix + "_AMPL", 10.0)
        .set(row().resource, row().prefix + "_OFFSET", 3.5)
        .call([&] {
            // Taken just before the apply, since the code need not match the opened panel at that
            // point; the test only asks that the refusal leaves it alone.
            waveformBefore = current_waveform;
            start_watch();
        })
        .press(row().resource, apply_button())
        .dismiss()
        .call([&] {
            EXPECT_THAT(names_since_mark(), IsEmpty());
            const simgen::ChannelState held = gen->channel(1);
            // The settings equal the shown values because opening the panel read them from the
            // generator. An entered value found here would mean that part of the apply ran before
            // the check.
            for (const Field& f : row().fields) {
                EXPECT_DOUBLE_EQ(f.held(held), f.shown) << f.control;
                EXPECT_DOUBLE_EQ(f.setting(), f.shown) << f.control;
            }
            EXPECT_EQ(current_waveform, waveformBefore);
        })
        .press(row().resource, exit_button())
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Amplitude/Offset Out of Range");
    EXPECT_EQ(popups()[0].text, " Amplitude/2 + |Offset| > 8.00  ");
}

// In the demonstration the panel shows and stores the in-memory values only;
// reopening shows what was applied, and the main panel the new waveform.
TEST_P(PanelTest, DemonstrationStoresWithoutTheDriver)
{
    start_demo();
    // Never restarted in this test, so the empty list checked at the end covers both openings and
    // the apply.
    op().call([&] { start_watch(); });
    open_panel();
    op().call([&] {
        // The panel is compared with the settings, whatever they hold, because there is no
        // generator to read from.
        for (const Field& f : row().fields)
            EXPECT_DOUBLE_EQ(number(row().resource, f.control), f.setting()) << f.control;
        // The level stays enabled in the demonstration, unlike on the older models, which is why
        // enter_values() can fill it for the DC row.
        if (row().code == 9) {
            EXPECT_FALSE(dimmed(DC, "DC_LEVEL"));
        }
        // Leave the main list elsewhere: the refresh must bring it back.
        if (row().code > 0) SetCtrlVal(main_panel, MAIN_WAVEFORM, row().code == 1 ? 2 : 1);
    });
    enter_values();
    op().press(row().resource, apply_button()).press(row().resource, exit_button()).call([&] {
        // Checked after the panel has closed, when the main panel has been refreshed as well. For
        // Sine the list was moved to 2 and must be back at 1.
        expect_stored();
        if (row().code > 0) {
            EXPECT_EQ(number(MAIN, "MAIN_WAVEFORM"), row().code);
        }
    });
    // The second opening must bring back the applied values: a time constant reads -10.7, with its
    // fraction, since the cut to a whole number affects only what is sent.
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

// Runs every test of PanelTest once per row, DC and parameters included.
INSTANTIATE_TEST_SUITE_P(Panels, PanelTest, ::testing::ValuesIn(rows()), row_name);

// The DC panel has no amplitude and checks nothing.
std::vector<PanelRow> validated_rows()
{
    // Copies the rows that have the check, which drops DC and leaves nine of the ten. The refusal
    // test needs this filter because it writes to amplitude and offset controls that the DC row
    // does not list.
    std::vector<PanelRow> out;
    for (const PanelRow& row : rows())
        if (row.validated) out.push_back(row);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Panels, RefusalTest, ::testing::ValuesIn(validated_rows()), row_name);

}  // namespace
