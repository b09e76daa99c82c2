// Reset, about and the format-mode switch.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "lifecycle.h"
#include "settings.h"
#include "version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Uses the common fixture unchanged. Operator steps run in the order they are queued, so a call
// placed between two presses sees the state after the first and before the second.
class InstrumentTest : public fp_test::FrontPanelTest {};

TEST_F(InstrumentTest, DemonstrationResetRestoresTheDefaultsAndKeepsTheRest)
{
    start_demo();
    // Moves each value away from its default first, so the checks after the reset can tell a
    // restored value from one that was never touched.
    op().call([] {
            current_freq = 123;
            current_function_mode = 2;
            current_output_state = 1;
            current_instrument_mode = 1;
            current_format_mode = 1;
            current_segment_number = 5;
            std::strcpy(current_ascii_filename, "wave.asc");
            std::strcpy(current_fm_filename, "mod.wvf");
        })
        .press(MAIN, "MAIN_RESET")
        .call([this] {
            EXPECT_EQ(current_freq, 1000000);
            EXPECT_EQ(current_function_mode, 0);
            EXPECT_EQ(current_output_state, 0);
            EXPECT_EQ(current_instrument_mode, 0);
            // From here on the values must survive the reset: format mode, segment number and both
            // file names belong to what the operator has set up, not to the defaults.
            EXPECT_EQ(current_format_mode, 1);
            EXPECT_EQ(current_segment_number, 5);
            EXPECT_STREQ(current_ascii_filename, "wave.asc");
            EXPECT_STREQ(current_fm_filename, "mod.wvf");
            // Shown on the main panel.
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 0);
            EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM").size(), 9u);
            EXPECT_EQ(number(MAIN, "MAIN_OUTPUT"), 0);
            EXPECT_EQ(number(MAIN, "MAIN_INSTRUMENT_MODE"), 0);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
            EXPECT_FALSE(op().cursor_on());
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // In the demonstration the reset works on the program's own variables alone, and the driver is
    // never called.
    EXPECT_TRUE(driver().calls().empty());
}

TEST_F(InstrumentTest, ConnectedResetReadsTheSetupAndTheFormatMode)
{
    auto gen = add_generator("7468K");
    // The generator comes out of its reset in format mode 1.
    driver().when("kx7468k_reset",
                  [gen] { gen->modify([](simgen::State& s) { s.format_mode = 1; }); });
    // The toggle takes the instrument mode off 0, so the reset has something to bring back. It
    // comes before mark(), which keeps its own driver calls out of the list compared below.
    op().toggle(MAIN, "MAIN_INSTRUMENT_MODE")
        .call([this] { mark(); })
        .press(MAIN, "MAIN_RESET")
        .call([this] {
            // The format query appears twice on purpose. The first belongs to the refresh that
            // follows a reset, the second is made by the reset itself.
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_reset", "kx7468k_query_output", "kx7468k_mode_query",
                                    "kx7468k_status_query", "kx7468k_query_modulation_type",
                                    "kx7468k_query_format_instrument",
                                    "kx7468k_query_format_instrument"));
            EXPECT_EQ(current_format_mode, 1);
            // The number of points goes with the format mode: 16 in mode 1 and 10 in mode 0.
            EXPECT_EQ(current_ascii_num_points, 16);
            EXPECT_EQ(current_instrument_mode, 0);
            EXPECT_EQ(number(MAIN, "MAIN_INSTRUMENT_MODE"), 0);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
            EXPECT_FALSE(op().cursor_on());
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

// Reset takes format mode 0 for a 7467H although its refresh read another.
TEST_F(InstrumentTest, ResetOfA7467HForcesFormatModeZero)
{
    // The hook puts the generator in format mode 1 at the reset, so the refresh reads 1 and the 0
    // expected at the end can come only from the reset's own handling of this model.
    auto gen = add_generator("7467H");
    driver().when("kx7468k_reset",
                  [gen] { gen->modify([](simgen::State& s) { s.format_mode = 1; }); });
    op().call([this] {
            // Starts from the count that goes with mode 1, so that the 10 expected later shows the
            // reset has set it.
            current_ascii_num_points = 16;
            mark();
        })
        .press(MAIN, "MAIN_RESET")
        .call([this] {
            // Only the refresh asks for the format mode; reset itself does not.
            const auto names = names_since_mark();
            // One query here against two for the 7468K: on this model the reset sets the mode
            // without asking for it.
            EXPECT_EQ(std::count(names.begin(), names.end(), "kx7468k_query_format_instrument"), 1);
            EXPECT_EQ(current_format_mode, 0);
            EXPECT_EQ(current_ascii_num_points, 10);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 0);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(InstrumentTest, ResetFailuresAreReportedAndResetGoesOn)
{
    add_generator("7468K");
    // The failures are set up once the main panel is running, so that calls made while connecting
    // cannot use them up.
    op().call([this] {
            // The third argument limits the failure to one call. In the format query below, the
            // fourth lets one call through first.
            driver().fail("kx7468k_reset", VI_ERROR_TMO, 1);
            // The refresh's format query works; reset's own fails.
            driver().fail("kx7468k_query_format_instrument", VI_ERROR_TMO, 1, 1);
            // Set to 1 so that the 0 checked at the end proves that the reset carried on after its
            // driver call had failed.
            current_instrument_mode = 1;
        })
        .press(MAIN, "MAIN_RESET")
        .dismiss()
        .dismiss()
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 2u);
    // The popups are expected in the order of the driver calls: the reset itself, then its own
    // format query after the refresh.
    expect_error_popup(0, "Reset Error", "resetting the 7468K");
    expect_error_popup(1, "Format Instrument Error Error", "querying format instrument");
    EXPECT_EQ(current_instrument_mode, 0);
    EXPECT_FALSE(op().cursor_on());
}

// A dialog panel opened and closed from the main panel: the main panel is
// dimmed while it is open, usable and refreshed afterwards.
TEST_F(InstrumentTest, AboutInTheDemonstration)
{
    start_demo();
    op().press(MAIN, "MAIN_ABOUT")
        .call([this] {
            EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "Demo");
            EXPECT_TRUE(panel(ABOUT)->displayed);
            EXPECT_TRUE(panel_dimmed(MAIN));
            // While the dialog is open, handler and setup_panel both hold its handle.
            EXPECT_EQ(handler, setup_panel);
            EXPECT_EQ(panel(ABOUT)->handle, setup_panel);
            current_output_state = 1;  // shown only by the refresh after the exit
        })
        .press(ABOUT, "ABOUT_EXIT")
        .call([this] {
            EXPECT_FALSE(panel_exists(ABOUT));
            EXPECT_FALSE(panel_dimmed(MAIN));
            // The variable was changed behind the control's back, so a 1 shown here means that
            // closing the dialog refreshed the main panel.
            EXPECT_EQ(number(MAIN, "MAIN_OUTPUT"), 1);
        })
        .toggle(MAIN, "MAIN_OUTPUT")  // the main panel takes input again
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // The toggle took the output from 1 back to 0, which could not happen if the main panel were
    // still dimmed.
    EXPECT_EQ(current_output_state, 0);
    EXPECT_TRUE(driver().calls().empty());
}

TEST_F(InstrumentTest, AboutShowsTheFirmwareRevisionThenRefreshes)
{
    simgen::Config config = numbered_config("7468K");
    // A revision chosen by the test, so the text on the panel must have been read from this
    // generator.
    config.firmware = "3.17";
    add_generator(config);
    op().call([this] { mark(); })
        .press(MAIN, "MAIN_ABOUT")
        .call([this] {
            EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "3.17");
            EXPECT_EQ(text(ABOUT, "ABOUT_VERSION"), fp::program_version());
        })
        .press(ABOUT, "ABOUT_EXIT")
        .call([this] {
            // The revision is asked for once, when the dialog opens. The five queries after it are
            // the refresh that runs on leaving the dialog.
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_revision_query", "kx7468k_query_output",
                                    "kx7468k_mode_query", "kx7468k_status_query",
                                    "kx7468k_query_modulation_type",
                                    "kx7468k_query_format_instrument"));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
}

TEST_F(InstrumentTest, AboutAfterAFailedRevisionQuery)
{
    add_generator("7468K");
    // A failed query does not keep the dialog from opening: once the popup is dismissed, the panel
    // appears with an error text in place of the revision and closes as usual.
    op().call([this] { driver().fail("kx7468k_revision_query", VI_ERROR_TMO); })
        .press(MAIN, "MAIN_ABOUT")
        .dismiss()
        .call([this] { EXPECT_EQ(text(ABOUT, "ABOUT_FIRMWARE"), "Error reading revision"); })
        .press(ABOUT, "ABOUT_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    expect_error_popup(0, "Revision Query Error", "reading firmware revision");
}

// In the demonstration the switch restores every default, then applies the
// new format mode.
TEST_F(InstrumentTest, FormatModeInTheDemonstration)
{
    start_demo();
    // Frequency and instrument mode are expected back at their defaults, while the segment number
    // is expected to survive, just as in a reset.
    op().call([] {
            current_freq = 7;
            current_segment_number = 3;
            current_instrument_mode = 1;
        })
        .toggle(MAIN, "MAIN_FORMAT_MODE")
        .call([this] {
            EXPECT_EQ(current_freq, 1000000);
            EXPECT_EQ(current_segment_number, 3);
            // Has to be applied after the defaults. The two resolutions and the number of points
            // follow the mode: 1, 1 and 16 in mode 1, then 0, 0 and 10 after the second toggle.
            EXPECT_EQ(current_format_mode, 1);
            EXPECT_EQ(current_ascii_resolution, 1);
            EXPECT_EQ(current_lumetra_resolution, 1);
            EXPECT_EQ(current_ascii_num_points, 16);
            EXPECT_EQ(current_instrument_mode, 0);
            EXPECT_EQ(number(MAIN, "MAIN_INSTRUMENT_MODE"), 0);
        })
        .toggle(MAIN, "MAIN_FORMAT_MODE")
        .call([] {
            EXPECT_EQ(current_format_mode, 0);
            EXPECT_EQ(current_ascii_resolution, 0);
            EXPECT_EQ(current_lumetra_resolution, 0);
            EXPECT_EQ(current_ascii_num_points, 10);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(driver().calls().empty());
}

TEST_F(InstrumentTest, FormatModeProgramsTheGeneratorThenRefreshes)
{
    auto gen = add_generator("7468K");
    op().call([this] { mark(); })
        .toggle(MAIN, "MAIN_FORMAT_MODE")
        .call([&] {
            // The new mode is sent first and the refresh comes after it, so the format query at
            // the end reads back what was just programmed.
            EXPECT_THAT(names_since_mark(),
                        ElementsAre("kx7468k_format_instrument", "kx7468k_query_output",
                                    "kx7468k_mode_query", "kx7468k_status_query",
                                    "kx7468k_query_modulation_type",
                                    "kx7468k_query_format_instrument"));
            // The argument at index 1 is the new mode.
            EXPECT_EQ(driver().last("kx7468k_format_instrument").args.at(1), "1");
            EXPECT_EQ(gen->state().format_mode, 1);
            EXPECT_EQ(current_format_mode, 1);
            EXPECT_EQ(current_ascii_num_points, 16);
            // Set up inside the run, after the first switch has succeeded, so that only the second
            // toggle meets the failure.
            driver().fail("kx7468k_format_instrument", VI_ERROR_TMO);
        })
        .toggle(MAIN, "MAIN_FORMAT_MODE")
        .dismiss()
        .call([this] {
            // The entered value is kept although the generator refused it.
            EXPECT_EQ(current_format_mode, 0);
            // The number of points follows the mode that was entered, so the two still agree after
            // the refusal.
            EXPECT_EQ(current_ascii_num_points, 10);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    expect_error_popup(0, "Format Instrument Error", "formatting instrument");
}

}  // namespace
