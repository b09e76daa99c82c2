// The waveforms' own checks, the DC panel per model, the parameters panel's
// offset order and the main panel's filter selector.
#include "connection.h"
#include "kx7468fp.h"
#include "settings.h"
#include "standard_panels.h"
#include "standard_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using standard_test::StandardTest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------
// Own checks: entered values on a panel, then either a refusal before any
// driver call or the two programming calls.

struct CheckRow {
    const char* name;
    int resource;
    ViInt16 code;
    // Start of the panel's control names; the test appends _APPLY and _EXIT to find the buttons.
    const char* prefix;
    // Entered in this order after the panel has opened. Controls not listed keep what opening put
    // there.
    std::vector<std::pair<std::string, double>> values;
    const char* title;  // nullptr: accepted
    const char* text;
    // Null in the refused rows, where no call may happen; the test returns before it would use it.
    const char* waveCall;
    std::vector<std::string> waveArgs;  // after session, frequency, amplitude, offset
};

// Lets the test framework print the row's name in its messages instead of the bytes of the struct.
void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }

// Both texts are compared with the popup character by character, so the outer blanks and the
// double blank before <= belong to the expectation.
const char* const PULSE_SUM = " delay_time + rise_time + high_time + fall_time  <= 100 ";
const char* const RAMP_SUM = " delay_time + rise_time + fall_time  <= 100 ";

// The rows sit on both sides of each limit. Pulse times of 10 + 10 + 10 + 70 = 100 pass and a fall
// of 70.5 makes 100.5, which is refused; ramp times of 50 + 30 + 20 = 100 pass and 100.1 is
// refused. In the limit row the amplitude and offset give 10/2 + 3.5 = 8.5, above 8. A time
// constant of 0 is refused, while 10.9 is accepted and reaches the driver as 10.
const CheckRow CHECK_ROWS[] = {
    {"PulseSumOf100",
     PULSE,
     4,
     "PULSE",
     {{"PULSE_DELAY", 10}, {"PULSE_RISE", 10}, {"PULSE_HIGH", 10}, {"PULSE_FALL", 70}},
     nullptr,
     nullptr,
     "kx7468k_pulse_wave",
     {"10", "10", "10", "70"}},
    {"PulseSumAbove100",
     PULSE,
     4,
     "PULSE",
     {{"PULSE_DELAY", 10}, {"PULSE_RISE", 10}, {"PULSE_HIGH", 10}, {"PULSE_FALL", 70.5}},
     "Parameters Out of Range",
     PULSE_SUM,
     nullptr,
     {}},
    // The 8 V limit comes first: the sum is not looked at.
    {"PulseLimitBeforeSum",
     PULSE,
     4,
     "PULSE",
     {{"PULSE_AMPL", 10}, {"PULSE_OFFSET", 3.5}, {"PULSE_FALL", 70.5}},
     "Amplitude/Offset Out of Range",
     " Amplitude/2 + |Offset| > 8.00  ",
     nullptr,
     {}},
    {"RampSumOf100",
     RAMP,
     5,
     "RAMP",
     {{"RAMP_DELAY", 50}, {"RAMP_RISE", 30}, {"RAMP_FALL", 20}},
     nullptr,
     nullptr,
     "kx7468k_ramp_wave",
     {"50", "30", "20"}},
    {"RampSumAbove100",
     RAMP,
     5,
     "RAMP",
     {{"RAMP_DELAY", 50}, {"RAMP_RISE", 30}, {"RAMP_FALL", 20.1}},
     "Parameters Out of Range",
     RAMP_SUM,
     nullptr,
     {}},
    {"ZeroTimeConstant",
     EXPONENTIAL,
     8,
     "EXPONENTIAL",
     {{"EXPONENTIAL_EXPONENT", 0}},
     "Parameters Out of Range",
     " Zero time constant not allowed ",
     nullptr,
     {}},
    {"WholeTimeConstant",
     EXPONENTIAL,
     8,
     "EXPONENTIAL",
     {{"EXPONENTIAL_EXPONENT", -10}},
     nullptr,
     nullptr,
     "kx7468k_exponential_wave",
     {"-10"}},
    {"PositiveTimeConstantTruncated",
     EXPONENTIAL,
     8,
     "EXPONENTIAL",
     {{"EXPONENTIAL_EXPONENT", 10.9}},
     nullptr,
     nullptr,
     "kx7468k_exponential_wave",
     {"10"}},
};

class CheckTest : public StandardTest, public ::testing::WithParamInterface<CheckRow> {};

// One body serves both outcomes: a row with a title expects a popup and no driver call, a row
// without one expects exactly two calls and no popup. The calls and settings are checked in a step
// while the panel is still open, the popups after the program has ended.
TEST_P(CheckTest, RefusedBeforeAnyCallOrProgrammed)
{
    const CheckRow& row = GetParam();
    auto gen = add_generator("7468K");
    const std::string apply = std::string(row.prefix) + "_APPLY";
    // Length of the driver's call list just before the apply, used below as an index to the calls
    // that the apply adds.
    std::size_t callsBefore = 0;

    op().choose(MAIN, "MAIN_WAVEFORM", row.code);
    for (const auto& [control, value] : row.values)
        op().set(row.resource, control, value);
    op().call([&] {
        // Something else on the main panel: a refusal must not store the code.
        current_waveform = 1;
        // Set after the panel has opened, so the queries made by opening it do not count as calls
        // of the apply.
        start_watch();
        callsBefore = driver().calls().size();
    });
    op().press(row.resource, apply);
    // Queued for refused rows only, because an accepted row raises no popup to dismiss.
    if (row.title) op().dismiss();
    op().call([&] {
            if (row.title) {
                EXPECT_THAT(names_since_mark(), IsEmpty());
                EXPECT_EQ(current_waveform, 1);
                // The generator keeps its reset state.
                EXPECT_EQ(gen->channel(1).pulse_fall, 10);
                EXPECT_EQ(gen->channel(1).ramp_fall, 10);
                EXPECT_EQ(gen->channel(1).exponential_exponent, -10);
                // A refusal leaves the panel open, so the values can be corrected and applied
                // again.
                EXPECT_TRUE(panel(row.resource)->displayed);
                // Leaves this step only; the exit and quit steps queued behind it still run.
                return;
            }
            EXPECT_EQ(names_since_mark(),
                      (std::vector<std::string>{"kx7468k_select_waveform_mode", row.waveCall}));
            // The apply's first call is the mode selection at callsBefore, so the waveform call is
            // one further on.
            const auto& call = driver().calls().at(callsBefore + 1);
            // Must hold before the arguments are sliced: four common ones come first, then the
            // waveform's own. A pulse call therefore has 4 + 4 = 8 arguments and an exponential
            // call 4 + 1 = 5.
            ASSERT_EQ(call.args.size(), 4 + row.waveArgs.size());
            // The arguments are compared as text, so a time constant sent with a fraction would
            // not match "10".
            EXPECT_EQ(std::vector<std::string>(call.args.begin() + 4, call.args.end()),
                      row.waveArgs);
            EXPECT_EQ(current_waveform, row.code);
        })
        .press(row.resource, std::string(row.prefix) + "_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);

    if (row.title) {
        // Guards the access to the first popup; with an empty list the lines below would read past
        // its end.
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_EQ(popups()[0].title, row.title);
        EXPECT_EQ(popups()[0].text, row.text);
    } else {
        EXPECT_THAT(popups(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, CheckTest, ::testing::ValuesIn(CHECK_ROWS),
                         [](const auto& row) { return std::string(row.param.name); });

// Refused values leave the settings as they were.
TEST_F(StandardTest, RefusedTimeConstantKeepsTheSetting)
{
    // Both entered values have to be dropped, also the valid frequency: the exponent stays at -10
    // and the frequency at 1e6, not 2000.
    add_generator("7468K");
    op().choose(MAIN, "MAIN_WAVEFORM", 8)
        .set(EXPONENTIAL, "EXPONENTIAL_EXPONENT", 0)
        .set(EXPONENTIAL, "EXPONENTIAL_FREQ", 2000)
        .press(EXPONENTIAL, "EXPONENTIAL_APPLY")
        .dismiss()
        .call([] {
            EXPECT_EQ(current_exponent_exponent, -10);
            EXPECT_EQ(current_freq, 1e6);
        })
        .press(EXPONENTIAL, "EXPONENTIAL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// ---------------------------------------------------------------------------
// DC panel: the older models have no level in volts.

struct DcRow {
    // Passed to add_generator() and used as the test's name suffix as well, so it has to be unique
    // and free of punctuation.
    const char* model;
    bool hasLevel;
};

void PrintTo(const DcRow& row, std::ostream* os) { *os << row.model; }

class DcTest : public StandardTest, public ::testing::WithParamInterface<DcRow> {};

TEST_P(DcTest, LevelOnlyWhereTheModelHasIt)
{
    const DcRow& row = GetParam();
    auto gen = add_generator(row.model);
    op().call([&] {
        // Gives the generator a level of 1.5 V, while the setting below is 2.0. The number shown
        // on the panel then tells where it came from: 1.5 was read from the generator, 2.0 was
        // taken from the setting. Index 0 here is the channel that channel(1) reads later.
        gen->modify([](simgen::State& s) {
            s.channels[0].dc_percent = 40;
            s.channels[0].dc_level = 1.5;
        });
        current_dc_level = 2.0;
        start_watch();
    });
    op().choose(MAIN, "MAIN_WAVEFORM", 9).call([&] {
        if (row.hasLevel)
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_dc_amplitude_query", "kx7468k_query_dc_level"));
        else
            EXPECT_THAT(names_since_mark(), ElementsAre("kx7468k_dc_amplitude_query"));
        EXPECT_EQ(dimmed(DC, "DC_LEVEL"), !row.hasLevel);
        EXPECT_EQ(number(DC, "DC_PERCENT"), 40);
        EXPECT_EQ(number(DC, "DC_LEVEL"), row.hasLevel ? 1.5 : 2.0);
        start_watch();
    });
    op().set(DC, "DC_PERCENT", -20);
    // Entered only where the control is enabled; on the older models the panel keeps showing 2.0,
    // and the apply stores that.
    if (row.hasLevel) op().set(DC, "DC_LEVEL", -0.5);
    op().press(DC, "DC_APPLY")
        .call([&] {
            // The mode is selected last, after the levels have been sent, unlike the other
            // waveforms, which select it first.
            if (row.hasLevel)
                EXPECT_THAT(names_since_mark(),
                            ElementsAre("kx7468k_dc_signal", "kx7468k_set_dc_level",
                                        "kx7468k_select_waveform_mode"));
            else
                EXPECT_THAT(names_since_mark(),
                            ElementsAre("kx7468k_dc_signal", "kx7468k_select_waveform_mode"));
            EXPECT_EQ(gen->channel(1).dc_percent, -20);
            // On a model without the level the generator keeps the preset 1.5, since nothing was
            // sent for it.
            EXPECT_EQ(gen->channel(1).dc_level, row.hasLevel ? -0.5 : 1.5);
            // The level shown is stored for every model.
            EXPECT_EQ(current_dc_voltage, -20);
            EXPECT_EQ(current_dc_level, row.hasLevel ? -0.5 : 2.0);
            EXPECT_EQ(current_waveform, 9);
            EXPECT_EQ(current_function_mode, 0);
        })
        .press(DC, "DC_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, DcTest,
                         ::testing::Values(DcRow{"7468", false}, DcRow{"7468H", false},
                                           DcRow{"7467H", false}, DcRow{"7468K", true},
                                           DcRow{"74681H", true}),
                         [](const auto& row) { return std::string(row.param.model); });

// ---------------------------------------------------------------------------
// Parameters panel

TEST_F(StandardTest, ParametersBringTheOffsetToZeroBeforeTheAmplitude)
{
    add_generator("7468K");
    std::size_t callsBefore = 0;
    op().press(MAIN, "MAIN_PARAMETERS")
        .set(PARAMS, "PARAMS_FREQ", 2000)
        .set(PARAMS, "PARAMS_AMPL", 6)
        .set(PARAMS, "PARAMS_OFFSET", -1.5)
        .call([&] { callsBefore = driver().calls().size(); })
        .press(PARAMS, "PARAMS_APPLY")
        .call([&] {
            std::vector<std::string> sent;
            // Joins the call's name with its argument 1, the value sent; argument 0 is the
            // session. The mark is taken after the entries, so only the apply's calls are
            // collected.
            for (std::size_t i = callsBefore; i < driver().calls().size(); ++i)
                sent.push_back(driver().calls()[i].name + " " + driver().calls()[i].args.at(1));
            // The amplitude changes only while the offset is 0, so the new amplitude never meets
            // the previous offset in the generator. The wanted -1.5 follows as the last call.
            EXPECT_THAT(sent, ElementsAre("kx7468k_set_frequency 2000", "kx7468k_set_offset 0",
                                          "kx7468k_set_amplitude 6", "kx7468k_set_offset -1.5"));
            start_watch();
        })
        .press(PARAMS, "PARAMS_EXIT")
        .call([&] {
            // The main panel is refreshed from the generator once the panel closes.
            EXPECT_THAT(names_since_mark(), Contains("kx7468k_mode_query"));
            EXPECT_FALSE(op().cursor_on());
            EXPECT_FALSE(panel_dimmed(MAIN));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// ---------------------------------------------------------------------------
// Filter: programmed at once, without focus step or busy cursor.

TEST_F(StandardTest, FilterIsProgrammedAtOnce)
{
    auto gen = add_generator("7468K");
    std::size_t cursorChanges = 0;
    op().call([&] {
            start_watch();
            // Remembered so that an equal count after the selection proves that the cursor never
            // changed, not merely that it ended as it began.
            cursorChanges = op().cursor_changes().size();
        })
        .choose(MAIN, "MAIN_FILTER", 2)
        .call([&] {
            EXPECT_THAT(names_since_mark(), ElementsAre("kx7468k_filter"));
            EXPECT_EQ(gen->channel(1).filter, 2);
            EXPECT_EQ(current_filter_type, 2);
            EXPECT_EQ(op().cursor_changes().size(), cursorChanges);
            // Armed only after the first selection has succeeded, so the generator holds 2 when
            // the change to 3 fails and the two values can be told apart.
            driver().fail("kx7468k_filter", VI_ERROR_TMO, 1);
        })
        .choose(MAIN, "MAIN_FILTER", 3)
        .dismiss()
        .call([&] {
            // Stored even though the generator refused it.
            EXPECT_EQ(current_filter_type, 3);
            EXPECT_EQ(gen->channel(1).filter, 2);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    expect_error_popup(0, "Filter Error", "selecting the filter");
}

TEST_F(StandardTest, FilterInTheDemonstrationOnlyStores)
{
    start_demo();
    // The watch starts before the selection, so an empty list proves that the value was stored
    // without asking the driver.
    op().call([&] { start_watch(); })
        .choose(MAIN, "MAIN_FILTER", 1)
        .call([&] {
            EXPECT_THAT(names_since_mark(), IsEmpty());
            EXPECT_EQ(current_filter_type, 1);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

}  // namespace
