// Main-panel refresh, the dispatch from its lists, its switches and the
// dialog-panel life cycle.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "standard_panels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// The position in this list is not the value of the item: values start at 1, so choosing 1 opens
// the sine panel.
const std::vector<std::string> STANDARD_LABELS = {
    "Sine", "Triangle", "Square", "Pulse", "Ramp", "Sinc", "Gaussian", "Exponential", "DC"};
// Here the value equals the position, starting with OFF at 0: FHOP is 7, AHOP is 8 and 3D is 9,
// the numbers the hopping and 3D test uses.
const std::vector<std::string> MODULATION_LABELS = {"OFF", "AM",   "FM",   "SWEEP", "FSK",   "ASK",
                                                    "PSK", "FHOP", "AHOP", "3D",    "ARB.AM"};

class MainPanelTest : public fp_test::FrontPanelTest {
protected:
    // For tests where only the number of driver calls matters, mostly to show that a choice sent
    // nothing.
    std::size_t calls_since_mark() const { return names_since_mark().size(); }
};

// ---------------------------------------------------------------------------
// Refresh

// What set_values_main_panel shows for each function mode.
struct ModeRow {
    int mode;
    bool waveformsDimmed;
    // Labels in list order. In the rows below the list is empty exactly when it is dimmed, which
    // is for every mode except 0 and 4.
    std::vector<std::string> waveforms;
};

class FunctionModeDisplayTest : public MainPanelTest,
                                public ::testing::WithParamInterface<ModeRow> {};

TEST_P(FunctionModeDisplayTest, ShownOnTheMainPanel)
{
    const ModeRow& row = GetParam();
    start_demo();
    // Stored before the program runs, so the refresh at start-up has to show it. This works in the
    // demonstration, where no generator is asked and the stored mode is not replaced.
    current_function_mode = static_cast<ViInt16>(row.mode);
    op().call([&] {
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), row.mode);
            EXPECT_EQ(dimmed(MAIN, "MAIN_WAVEFORM"), row.waveformsDimmed);
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), row.waveforms);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, FunctionModeDisplayTest,
                         ::testing::Values(ModeRow{0, false, STANDARD_LABELS}, ModeRow{1, true, {}},
                                           ModeRow{2, true, {}}, ModeRow{3, true, {}},
                                           ModeRow{4, false, MODULATION_LABELS},
                                           ModeRow{5, true, {}}, ModeRow{6, true, {}},
                                           ModeRow{7, true, {}}));

// An unknown mode leaves both lists as the last refresh left them.
TEST_F(MainPanelTest, UnknownFunctionModeLeavesTheLists)
{
    start_demo();
    // Mode 9 lies past the last known mode, 7. The refresh at start-up has already shown mode 0
    // with the standard list, and the second refresh must leave both in place although the stored
    // mode is now 9.
    op().call([] {
            current_function_mode = 9;
            set_values_main_panel();
        })
        .call([this] {
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 0);
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), STANDARD_LABELS);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

TEST_F(MainPanelTest, OlderModelsGetOnlyAMAsModulation)
{
    add_generator("7467H");
    // The mode list of this model has no modulation entry to choose, so mode 4 is stored directly
    // and the refresh is called by hand to fill the waveform list.
    op().call([] {
            current_function_mode = 4;
            set_values_main_panel();
        })
        .call([this] {
            EXPECT_THAT(item_labels(MAIN, "MAIN_WAVEFORM"), ElementsAre("AM"));
            EXPECT_THAT(item_labels(MAIN, "MAIN_FUNCTION_MODE"),
                        ElementsAre("STANDARD", "ARBITRARY", "SWEEP", "SEQUENCE"));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The readout shows the output the refresh read (without storing it) and
// where the program is connected.
TEST_F(MainPanelTest, ReadoutShowsTheOutputReadAndTheConnection)
{
    fresh();
    auto gen = add_generator("7468K");
    op().call([&] {
            // The generator is changed after the refresh at start-up, so the new numbers can reach
            // the panel only through the query_present_setup() call that follows.
            gen->modify([](simgen::State& s) {
                s.channels[0].frequency = 2e6;
                s.channels[0].amplitude = 2.5;
                s.channels[0].offset = -0.5;
            });
            query_present_setup();
        })
        .call([this] {
            EXPECT_EQ(number(MAIN, "MAIN_FREQUENCY"), 2e6);
            EXPECT_EQ(number(MAIN, "MAIN_AMPLITUDE"), 2.5);
            EXPECT_EQ(number(MAIN, "MAIN_OFFSET"), -0.5);
            EXPECT_EQ(text(MAIN, "MAIN_CONNECTION"), "VXI0::1::INSTR, slot 1");
            // The stored frequency must not take the value read: the panel shows 2e6 while
            // current_freq stays different.
            EXPECT_NE(current_freq, 2e6);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);

    fresh();
    start_demo();
    // With no generator to read, the readout falls back on the stored frequency, amplitude and
    // offset.
    op().call([this] {
            EXPECT_EQ(text(MAIN, "MAIN_CONNECTION"), "Demonstration");
            EXPECT_EQ(number(MAIN, "MAIN_FREQUENCY"), current_freq);
            EXPECT_EQ(number(MAIN, "MAIN_AMPLITUDE"), current_ampl);
            EXPECT_EQ(number(MAIN, "MAIN_OFFSET"), current_offset);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The format-mode query is the one failure that ends the refresh: the panel
// keeps what it showed, apart from the output shown at once.
TEST_F(MainPanelTest, FailedFormatQueryLeavesThePanelAsItWas)
{
    auto gen = add_generator("7468K");
    op().call([&] {
            // All three values differ from the 0 that the panel shows after start-up. Output
            // reaches the panel at once and becomes 1. Mode 2 and filter 3 are stored as they are
            // read, but the panel would show them only after the format query, so their controls
            // stay at 0.
            gen->modify([](simgen::State& s) {
                s.channels[0].function_mode = 2;
                s.channels[0].output = 1;
                s.channels[0].filter = 3;
            });
            // Planned after start-up, so the first refresh succeeds and gives the panel a known
            // state to keep. The failure holds for one call.
            driver().fail("kx7468k_query_format_instrument", VI_ERROR_TMO, 1);
            query_present_setup();
        })
        .dismiss()
        .call([this] {
            EXPECT_EQ(number(MAIN, "MAIN_OUTPUT"), 1);
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 0);
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), STANDARD_LABELS);
            EXPECT_FALSE(dimmed(MAIN, "MAIN_WAVEFORM"));
            EXPECT_EQ(number(MAIN, "MAIN_FILTER"), 0);
            // The settings read before the failure are stored.
            EXPECT_EQ(current_function_mode, 2);
            EXPECT_EQ(current_filter_type, 3);
            EXPECT_FALSE(op().cursor_on());
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Format Instrument Error");
    EXPECT_EQ(popups()[0].text.rfind("Error while querying format instrument\n", 0), 0u);
}

// Every other failed query is reported and the refresh goes on; the setting
// keeps its value.
TEST_F(MainPanelTest, OtherFailedQueriesAreReportedAndTheRefreshGoesOn)
{
    struct Row {
        const char* call;
        const char* title;
        const char* phrase;
    };
    const Row rows[] = {
        {"kx7468k_query_output", "Output Error", "querying the output state"},
        {"kx7468k_mode_query", "Mode query Error", "querying the function mode and waveform type"},
        {"kx7468k_status_query", "Status Query Error",
         "reading frequency, amplitude, offset and filter type"},
        {"kx7468k_query_modulation_type", "Modulation Type Error", "querying modulation type"},
    };
    auto gen = add_generator("7468K");
    for (const Row& row : rows) {
        // The row is copied into each step because the steps run in run_program(), after the loop
        // has ended. gen is taken by reference and has to live until then, which is why it is
        // declared outside the loop.
        op().call([&, row] {
                gen->modify([](simgen::State& s) { s.channels[0].function_mode = 3; });
                // Stored values that differ from what the generator reports, which is 0 for all
                // three. After the refresh a 1, 2 or 5 shows that its query failed and the setting
                // was kept, and a 0 shows that the query succeeded. When the status query fails,
                // for example, output and modulation type become 0 but the filter stays 2.
                current_output_state = 1;
                current_filter_type = 2;
                current_modulation_type = 5;
                // Limited to one call, so that the failure of one row doesn't reach the refresh of
                // the next.
                driver().fail(row.call, VI_ERROR_TMO, 1);
                mark();
                query_present_setup();
            })
            .dismiss()
            .call([&, row] {
                SCOPED_TRACE(row.call);
                EXPECT_EQ(names_since_mark().size(), 5u);  // all five queries made
                const auto& last = popups().back();
                EXPECT_EQ(last.title, row.title);
                EXPECT_EQ(last.text.rfind(std::string("Error while ") + row.phrase + "\n", 0), 0u);
                // The panel was refreshed all the same.
                const bool modeFailed = std::string(row.call) == "kx7468k_mode_query";
                EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), modeFailed ? 0 : 3);
                EXPECT_EQ(current_output_state,
                          std::string(row.call) == "kx7468k_query_output" ? 1 : 0);
                EXPECT_EQ(current_filter_type,
                          std::string(row.call) == "kx7468k_status_query" ? 2 : 0);
                EXPECT_EQ(current_modulation_type,
                          std::string(row.call) == "kx7468k_query_modulation_type" ? 5 : 0);
                EXPECT_FALSE(op().cursor_on());
                gen->modify([](simgen::State& s) { s.channels[0].function_mode = 0; });
            });
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// Outside the standard mode the generator reports waveform -1: the last
// standard waveform is kept and chosen again when STANDARD is picked.
TEST_F(MainPanelTest, WaveformMinusOneKeepsTheLastStandardWaveform)
{
    auto gen = add_generator("7468K");
    // The hook changes the mode during initialisation, before the first refresh, so the program
    // never sees this generator in standard mode.
    driver().when("kx7468k_init", [gen] {
        gen->modify([](simgen::State& s) { s.channels[0].function_mode = 1; });
    });
    // Set before the run, so it stands for the waveform last used. The refresh must not overwrite
    // it with -1, because choosing STANDARD later selects this value in the refilled list.
    current_waveform = 3;
    op().call([this] {
            EXPECT_EQ(current_function_mode, 1);
            EXPECT_EQ(current_waveform, 3);
            EXPECT_TRUE(dimmed(MAIN, "MAIN_WAVEFORM"));
            EXPECT_TRUE(item_labels(MAIN, "MAIN_WAVEFORM").empty());
            mark();
        })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 0)
        .call([this] {
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), STANDARD_LABELS);
            EXPECT_EQ(number(MAIN, "MAIN_WAVEFORM"), 3);
            EXPECT_FALSE(dimmed(MAIN, "MAIN_WAVEFORM"));
            EXPECT_EQ(calls_since_mark(), 0u);  // STANDARD sends nothing
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The 7467H offers no modulation mode but is asked for its modulation type
// and format mode all the same.
TEST_F(MainPanelTest, RefreshOfA7467HAsksFiveQueries)
{
    // There is no step besides quitting, so everything checked below comes from the single refresh
    // at start-up, and each query is counted once. Format mode 1 and function mode 2 are not zero,
    // so they can't be taken for values nobody read.
    auto gen = add_generator("7467H");
    driver().when("kx7468k_init", [gen] {
        gen->modify([](simgen::State& s) {
            s.format_mode = 1;
            s.channels[0].function_mode = 2;
        });
    });
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(driver().count("kx7468k_query_modulation_type"), 1);
    EXPECT_EQ(driver().count("kx7468k_query_format_instrument"), 1);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(current_format_mode, 1);
    EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 2);
    EXPECT_TRUE(dimmed(MAIN, "MAIN_WAVEFORM"));
}

// ---------------------------------------------------------------------------
// Dispatch

TEST_F(MainPanelTest, StandardAndModulationOnlyRefillTheWaveformList)
{
    add_generator("7468K");
    op().call([this] { mark(); })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .call([this] {
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), MODULATION_LABELS);
            // The refilled list starts on OFF, whose value is 0.
            EXPECT_EQ(number(MAIN, "MAIN_WAVEFORM"), 0);
            EXPECT_EQ(panel(MAIN)->activeCtrl, 2);
        })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 0)
        .call([this] {
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), STANDARD_LABELS);
            EXPECT_EQ(calls_since_mark(), 0u);
            // The main panel is the only one loaded.
            EXPECT_EQ(userint::Toolkit::instance().panels().size(), 1u);  // no panel opened
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The hopping and 3D types open their panels; exiting refreshes the main
// panel, which then shows the mode the generator is really in.
TEST_F(MainPanelTest, HoppingAndThreeDOpenTheirPanels)
{
    struct Row {
        int modulation;
        int resource;
        const char* exitButton;
    };
    const Row rows[] = {{7, FHOP, "FHOP_EXIT"}, {8, AHOP, "AHOP_EXIT"}, {9, MOD3D, "MOD3D_EXIT"}};
    start_demo();
    // Declared outside the loop because the steps refer to it and run only in run_program(). It is
    // filled in a step as well, since the demonstration question appears during the run and counts
    // as a popup.
    std::size_t popupsBefore = 0;
    for (const Row& row : rows) {
        // Modulation has to be chosen again for each row, because leaving the previous panel
        // refreshed the main panel to mode 0 and put the standard list back.
        op().call([&, this] { popupsBefore = popups().size(); })
            .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
            .choose(MAIN, "MAIN_WAVEFORM", row.modulation)
            .call([&, this, row] {
                SCOPED_TRACE(row.modulation);
                EXPECT_EQ(popups().size(), popupsBefore);
                EXPECT_EQ(userint::Toolkit::instance().panels().size(), 2u);
                EXPECT_TRUE(panel_dimmed(MAIN));
            })
            .press(row.resource, row.exitButton)
            .call([this] {
                // Choosing modulation changed only what the panel showed. The stored mode was
                // still 0, so the refresh on exit returns to STANDARD.
                EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 0);
                EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), STANDARD_LABELS);
                EXPECT_EQ(userint::Toolkit::instance().panels().size(), 1u);
            });
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

TEST_F(MainPanelTest, WaveformChosenOutsideStandardAndModulationOpensNothing)
{
    start_demo();
    // In this mode the waveform list is empty and dimmed, so no operator step could choose from
    // it; the callback is called directly. SetCtrlVal changes the control without raising an
    // event, so the mode callback doesn't run.
    op().call([] {
            SetCtrlVal(main_panel, MAIN_FUNCTION_MODE, 1);  // shows ARBITRARY
            select_waveform(main_panel, MAIN_WAVEFORM, EVENT_COMMIT, nullptr, 0, 0);
        })
        .call([this] { EXPECT_EQ(userint::Toolkit::instance().panels().size(), 1u); })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// A standard waveform opens its panel; exiting it refreshes the main panel.
TEST_F(MainPanelTest, WaveformOpensItsPanelAndTheMainPanelIsRefreshedAfterwards)
{
    add_generator("7468K");
    op().choose(MAIN, "MAIN_WAVEFORM", 1)
        .call([this] {
            EXPECT_TRUE(panel(SINE)->displayed);
            EXPECT_TRUE(panel_dimmed(MAIN));
            // While the sine panel is open, the current handler is the one shared by the waveform
            // panels.
            EXPECT_EQ(handler, waveform_panel);
            // Marked while the panel is open, so the list below holds only what the exit sends.
            // Those five queries, in this order, are one complete refresh.
            mark();
        })
        .press(SINE, "SINE_EXIT")
        .call([this] {
            EXPECT_FALSE(panel_exists(SINE));
            EXPECT_FALSE(panel_dimmed(MAIN));
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_query_output", "kx7468k_mode_query",
                                    "kx7468k_status_query", "kx7468k_query_modulation_type",
                                    "kx7468k_query_format_instrument"));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// ---------------------------------------------------------------------------
// Switches and the active channel

struct SwitchRow {
    const char* control;
    const char* call;
    const char* phrase;
    // Address of the stored setting that the switch must update. The row keeps a pointer and not a
    // value, so the test reads the setting after the switch has moved.
    ViInt16* setting;
};

class SwitchTest : public MainPanelTest, public ::testing::WithParamInterface<SwitchRow> {};

// The stored state follows the switch, also when the generator refused it.
TEST_P(SwitchTest, StoresTheValueAfterAFailedCall)
{
    const SwitchRow& row = GetParam();
    add_generator("7468K");
    op().call([&] { driver().fail(row.call, VI_ERROR_TMO); })
        .toggle(MAIN, row.control)
        .dismiss()
        .call([&] {
            EXPECT_EQ(*row.setting, 1);
            // The recorded arguments are text, and the one at index 1 is the new position of the
            // switch.
            EXPECT_EQ(driver().last(row.call).args.at(1), "1");
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "output error");
    EXPECT_EQ(popups()[0].text.rfind(std::string("Error while ") + row.phrase + "\n", 0), 0u);
}

// Toggled twice, from 0 to 1 and back, so that storing is seen in both directions. The last check
// covers the whole run, start-up included.
TEST_P(SwitchTest, DemonstrationOnlyStoresTheValue)
{
    const SwitchRow& row = GetParam();
    start_demo();
    op().toggle(MAIN, row.control)
        .call([&] { EXPECT_EQ(*row.setting, 1); })
        .toggle(MAIN, row.control)
        .call([&] { EXPECT_EQ(*row.setting, 0); })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(driver().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Main, SwitchTest,
                         ::testing::Values(SwitchRow{"MAIN_OUTPUT", "kx7468k_output",
                                                     "changing output on/off state",
                                                     &current_output_state},
                                           SwitchRow{"MAIN_INSTRUMENT_MODE", "kx7468k_change_mode",
                                                     "changing mode", &current_instrument_mode}));

// The successful side of the two switches: the output belongs to a channel, while the instrument
// mode belongs to the generator as a whole.
TEST_F(MainPanelTest, OutputSwitchProgramsTheGenerator)
{
    auto gen = add_generator("7468K");
    op().toggle(MAIN, "MAIN_OUTPUT")
        .call([&] { EXPECT_EQ(gen->channel(1).output, 1); })
        .toggle(MAIN, "MAIN_INSTRUMENT_MODE")
        .call([&] { EXPECT_EQ(gen->state().instrument_mode, 1); })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(MainPanelTest, ActiveChannelOfATwoChannel7400)
{
    auto gen = add_generator("7400-A-B");
    driver().when("kx7468k_init", [gen] {
        // Channel 2 is active at start, so choosing channel 1 later is a real change. The array
        // counts from 0, so channels[0] is channel 1, and its mode 3 is what the panel must show
        // after the switch.
        gen->modify([](simgen::State& s) {
            s.active_channel = 2;
            s.format_mode = 1;
            s.channels[0].function_mode = 3;
        });
    });
    op().call([this] {
            EXPECT_TRUE(visible(MAIN, "MAIN_CHANNEL"));
            EXPECT_EQ(number(MAIN, "MAIN_CHANNEL"), 2);
            // Both the stored and the shown format mode are put to 0 while the generator is in
            // mode 1. They can return to 1 only if choosing a channel reads the format mode again.
            current_format_mode = 0;
            SetCtrlVal(main_panel, MAIN_FORMAT_MODE, 0);
            mark();
        })
        .choose(MAIN, "MAIN_CHANNEL", 1)
        .call([&] {
            // Choosing a channel sets it, reads the format mode and then runs the usual refresh of
            // five queries. The format query therefore appears twice, second in the list and last.
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_set_active_channel", "kx7468k_query_format_instrument",
                                    "kx7468k_query_output", "kx7468k_mode_query",
                                    "kx7468k_status_query", "kx7468k_query_modulation_type",
                                    "kx7468k_query_format_instrument"));
            EXPECT_EQ(gen->state().active_channel, 1);
            EXPECT_EQ(current_active_channel, 1);
            EXPECT_EQ(current_format_mode, 1);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 3);  // channel 1's setup
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(MainPanelTest, ActiveChannelFailuresAreReportedAndTheChannelStored)
{
    add_generator("7400-A-B");
    // Both calls of the channel change fail, giving two popups in the order of the calls. The
    // format failure is limited to one call because the refresh that follows makes the same query,
    // and a second failure would add a third popup.
    op().call([this] {
            driver().fail("kx7468k_set_active_channel", VI_ERROR_TMO);
            driver().fail("kx7468k_query_format_instrument", VI_ERROR_TMO, 1);
        })
        .choose(MAIN, "MAIN_CHANNEL", 2)
        .dismiss()
        .dismiss()
        .call([] { EXPECT_EQ(current_active_channel, 2); })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 2u);
    EXPECT_EQ(popups()[0].title, "Set Active Channel error");
    EXPECT_EQ(popups()[0].text.rfind("Error while setting active channel\n", 0), 0u);
    EXPECT_EQ(popups()[1].title, "Format Instrument error");
    EXPECT_EQ(popups()[1].text.rfind("Error while querring format instrument\n", 0), 0u);
}

// In the demonstration the channel is only stored: no driver call, no refresh.
TEST_F(MainPanelTest, ActiveChannelInTheDemonstration)
{
    start_demo();
    // The callback is called directly after the control is set. It shows the stored format mode of
    // 1, but the output control stays at 0 although 1 is stored, which tells this update from a
    // refresh.
    op().call([] {
            current_format_mode = 1;
            current_output_state = 1;  // a refresh would show it
            SetCtrlVal(main_panel, MAIN_CHANNEL, 2);
            set_active_channel(main_panel, MAIN_CHANNEL, EVENT_COMMIT, nullptr, 0, 0);
        })
        .call([this] {
            EXPECT_EQ(current_active_channel, 2);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
            EXPECT_EQ(number(MAIN, "MAIN_OUTPUT"), 0);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(driver().calls().empty());
}

// ---------------------------------------------------------------------------
// Life cycle

TEST_F(MainPanelTest, ExitStdPanelUndimsTheMainPanelAndDiscardsItsOwn)
{
    start_demo();
    // The test builds by hand the state a dialog leaves while it is open: its own panel displayed
    // and the main panel dimmed. exit_std_panel() has to undo both, and takes the panel to discard
    // from its first argument.
    op().call([this] {
            const int p = LoadPanel(0, PANEL_FILE, ABOUT);
            DisplayPanel(p);
            SetPanelAttribute(main_panel, ATTR_DIMMED, 1);
            exit_std_panel(p, ABOUT_EXIT, EVENT_VAL_CHANGED, nullptr, 0, 0);  // ignored
            EXPECT_TRUE(panel_exists(ABOUT));
            EXPECT_TRUE(panel_dimmed(MAIN));
            exit_std_panel(p, ABOUT_EXIT, EVENT_COMMIT, nullptr, 0, 0);
            EXPECT_FALSE(panel_exists(ABOUT));
            EXPECT_FALSE(panel_dimmed(MAIN));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// An exit callback sets its flag only on commit; the wait clears the flag
// before it waits.
TEST_F(MainPanelTest, ExitCallbackSetsItsFlagOnCommitOnly)
{
    // The flag is a global that outlives a single test, so it is cleared before the first check.
    // No program runs here; the callback is called directly, first with an event it must ignore
    // and then with the commit.
    close_sine_panel = 0;
    exit_sine_panel(0, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(close_sine_panel, 0);
    exit_sine_panel(0, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(close_sine_panel, 1);
}

TEST_F(MainPanelTest, PanelThatCannotBeLoadedIsReported)
{
    // A recognisable number that must still be there afterwards: a failed load returns a negative
    // value and leaves the caller's handle untouched.
    int handle = 77;
    // Queued before the call, because the error popup waits for the operator inside
    // load_centred_panel() and a dismissal queued afterwards would come too late.
    op().dismiss();
    EXPECT_LT(load_centred_panel(&handle, 9999), 0);
    EXPECT_EQ(handle, 77);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Panel Error");
    EXPECT_THAT(popups()[0].text, ::testing::HasSubstr(userint::last_error()));
}

}  // namespace
