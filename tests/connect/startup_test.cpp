/*
 * Runs the front-panel program from start to exit, either in demonstration mode or with a
 * simulated generator connected. The tests first set up the generator and the driver, then queue
 * operator steps with op(), and then call run_program(), which carries those steps out and returns
 * the exit status. Checks made inside op().call() see the panel while the program is running;
 * checks after run_program() see what is left once it has ended. The recorded driver calls and
 * popups show which path start-up took, so the order of calls counts as much as the values on the
 * panel.
 */
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"
#include "start_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using StartupTest = fp_test::FrontPanelTest;

// Driver calls expected, in this order, before the refresh queries when a generator is connected.
const std::vector<std::string> CONNECTION = {"kx7468k_init", "kx7468k_output",
                                             "kx7468k_query_instrument_data"};
// The refresh without the modulation type and format queries; in the model table below, 7468 and
// 7468H use it.
const std::vector<std::string> REFRESH_THREE = {"kx7468k_query_output", "kx7468k_mode_query",
                                                "kx7468k_status_query"};
const std::vector<std::string> REFRESH_FIVE = {
    "kx7468k_query_output", "kx7468k_mode_query", "kx7468k_status_query",
    "kx7468k_query_modulation_type", "kx7468k_query_format_instrument"};

// Joins the groups in the order given, so an expected call list reads like the start-up sequence:
// CONNECTION, REFRESH_FIVE and one close make 3 + 5 + 1 = 9 names.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_F(StartupTest, DemonstrationShowsTheStartValuesWithoutTouchingAnyGenerator)
{
    start_demo();
    // These checks have to run before the quit step, because quitting changes the panel:
    // MAIN_SELECT_MODE is 1 here and 0 once run_program() has returned.
    op().call([this] {
            EXPECT_EQ(number(MAIN, "MAIN_SLOT"), 12);
            EXPECT_EQ(text(MAIN, "MAIN_MODEL"), "7468K");
            EXPECT_EQ(number(MAIN, "MAIN_SELECT_MODE"), 1);
            EXPECT_THAT(item_labels(MAIN, "MAIN_FUNCTION_MODE"),
                        ElementsAre("STANDARD", "ARBITRARY", "SWEEP", "SEQUENCE", "MODULATION",
                                    "DIGITAL PULSE", "HALF CYCLE", "COUNTER"));
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 0);
            EXPECT_THAT(item_labels(MAIN, "MAIN_WAVEFORM"),
                        ElementsAre("Sine", "Triangle", "Square", "Pulse", "Ramp", "Sinc",
                                    "Gaussian", "Exponential", "DC"));
            EXPECT_EQ(number(MAIN, "MAIN_WAVEFORM"), 1);
            EXPECT_FALSE(dimmed(MAIN, "MAIN_WAVEFORM"));
            EXPECT_EQ(number(MAIN, "MAIN_OUTPUT"), 0);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 0);
            EXPECT_FALSE(visible(MAIN, "MAIN_CHANNEL"));
            EXPECT_TRUE(visible(MAIN, "MAIN_SEGMENT_TABLE"));
            EXPECT_FALSE(dimmed(MAIN, "MAIN_PHASE_LOCK"));
            EXPECT_TRUE(panel(MAIN)->displayed);
            // No busy cursor: nothing talks to a generator.
            EXPECT_THAT(op().cursor_changes(), ::testing::Not(::testing::Contains(true)));
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);

    EXPECT_EQ(number(MAIN, "MAIN_SELECT_MODE"), 0);
    // Not even a close is expected: without a session, quitting must leave the driver alone.
    EXPECT_TRUE(driver().calls().empty());
    // The demonstration keeps the start value of 10 points, whereas the connected 7468K in the
    // next test ends up with 16.
    EXPECT_EQ(current_ascii_num_points, 10);
    EXPECT_TRUE(std::all_of(std::begin(seq_table_seg), std::end(seq_table_seg),
                            [](ViInt32 v) { return v == 1; }));
    EXPECT_TRUE(std::all_of(std::begin(seq_table_repeat), std::end(seq_table_repeat),
                            [](ViInt32 v) { return v == 1; }));
    EXPECT_TRUE(std::all_of(std::begin(seq_table_mode), std::end(seq_table_mode),
                            [](ViInt8 v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(segment_table_size), std::end(segment_table_size),
                            [](ViInt32 v) { return v == 1024; }));
}

// Start-up order with one connected 7468K: connection, refresh, quit.
TEST_F(StartupTest, ConnectedStartUpReadsTheSetupAndTheSlot)
{
    // Slot 5 differs from the 0 that is shown when the slot cannot be read, so a match proves that
    // the attribute was really read.
    simgen::Config config = numbered_config("7468K");
    config.slot = 5;
    auto gen = add_generator(config);
    // The generator's state is changed in step with the kx7468k_init call. Format 1, shape 3 and
    // filter 2 all differ from the program's start values 0, 1 and 0, so they can reach the panel
    // only through the refresh that follows.
    driver().when("kx7468k_init", [gen] {
        gen->modify([](simgen::State& s) {
            s.format_mode = 1;
            s.channels[0].shape = 3;
            s.channels[0].filter = 2;
        });
    });
    op().call([this] {
            EXPECT_EQ(number(MAIN, "MAIN_SLOT"), 5);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
            EXPECT_EQ(number(MAIN, "MAIN_WAVEFORM"), 3);
            EXPECT_EQ(number(MAIN, "MAIN_FILTER"), 2);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);

    // An exact match in order: a query that is added, dropped or moved during start-up fails here
    // and needs the lists at the top changed too.
    EXPECT_THAT(driver().names(),
                ElementsAreArray(concat({CONNECTION, REFRESH_FIVE, {"kx7468k_close"}})));
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(instrument_slot, 5);
    EXPECT_EQ(current_format_mode, 1);
    EXPECT_EQ(current_ascii_num_points, 16);
    EXPECT_EQ(current_waveform, 3);
    EXPECT_EQ(current_filter_type, 2);
    EXPECT_EQ(number(MAIN, "MAIN_SELECT_MODE"), 0);
    EXPECT_FALSE(op().cursor_on());
}

TEST_F(StartupTest, UnreadableSlotShowsZeroWithoutAComplaint)
{
    // Only the slot attribute fails, so the connection itself goes on; the program must fall back
    // to slot 0 and open no popup, which would otherwise wait for an operator step that is not
    // queued.
    add_generator("7468K")->set_attribute_failure(VI_ATTR_SLOT, true);
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(instrument_slot, 0);
    EXPECT_EQ(number(MAIN, "MAIN_SLOT"), 0);
    EXPECT_TRUE(popups().empty());
}

// Model-dependent controls, the function-mode list and the refresh queries.
struct ModelRow {
    const char* model;
    // What the main panel shows and dims for the model. In the rows below, a dimmed format control
    // goes together with the short list of 4 function modes.
    bool channelShown, segmentTableShown, phaseLockDimmed, amDimmed, formatDimmed;
    std::size_t functionModes;
    // True expects REFRESH_FIVE, false REFRESH_THREE.
    bool fiveQueries;
};

class ModelStartupTest : public fp_test::FrontPanelTest,
                         public ::testing::WithParamInterface<ModelRow> {};

TEST_P(ModelStartupTest, ControlsFollowTheModel)
{
    const ModelRow& row = GetParam();
    add_generator(row.model);
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);

    EXPECT_EQ(visible(MAIN, "MAIN_CHANNEL"), row.channelShown);
    EXPECT_EQ(visible(MAIN, "MAIN_SEGMENT_TABLE"), row.segmentTableShown);
    EXPECT_EQ(dimmed(MAIN, "MAIN_PHASE_LOCK"), row.phaseLockDimmed);
    // Visible for all models in the table; only its dimming depends on the model.
    EXPECT_TRUE(visible(MAIN, "MAIN_AM"));
    EXPECT_EQ(dimmed(MAIN, "MAIN_AM"), row.amDimmed);
    EXPECT_EQ(dimmed(MAIN, "MAIN_FORMAT_MODE"), row.formatDimmed);
    EXPECT_EQ(item_labels(MAIN, "MAIN_FUNCTION_MODE").size(), row.functionModes);
    EXPECT_TRUE(popups().empty());

    std::vector<std::string> expected =
        concat({CONNECTION, row.fiveQueries ? REFRESH_FIVE : REFRESH_THREE});
    // The channel query belongs only to models that show the channel control, and it comes after
    // the refresh and before the close. 7400-A-B thus expects 3 + 5 + 1 + 1 = 10 calls, while 7468
    // expects 3 + 3 + 1 = 7.
    if (row.channelShown) expected.push_back("kx7468k_query_active_channel");
    expected.push_back("kx7468k_close");
    EXPECT_THAT(driver().names(), ElementsAreArray(expected));
}

//              model       channel segTable PLLdim LumDim FmtDim modes five
INSTANTIATE_TEST_SUITE_P(
    Family, ModelStartupTest,
    ::testing::Values(ModelRow{"7468K", false, true, false, true, false, 8, true},
                      ModelRow{"7467K", false, true, true, true, false, 8, true},
                      ModelRow{"7467H", false, false, true, false, true, 4, true},
                      ModelRow{"7468", false, false, false, false, true, 4, false},
                      ModelRow{"7468H", false, false, false, false, true, 4, false},
                      ModelRow{"74681H", false, false, false, true, false, 8, true},
                      ModelRow{"7400-A", false, true, false, true, false, 8, true},
                      ModelRow{"7400-A-B", true, true, false, true, false, 8, true}));

TEST_F(StartupTest, TwoChannel7400ShowsTheActiveChannelOfTheGenerator)
{
    // Channel 2 is chosen because the program starts with channel 1: the value can only have come
    // from the query.
    auto gen = add_generator("7400-A-B");
    driver().when("kx7468k_init",
                  [gen] { gen->modify([](simgen::State& s) { s.active_channel = 2; }); });
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(channel_count, 2);
    EXPECT_EQ(current_active_channel, 2);
    EXPECT_EQ(number(MAIN, "MAIN_CHANNEL"), 2);
}

TEST_F(StartupTest, FailedActiveChannelQueryIsReported)
{
    add_generator("7400-A-B");
    driver().fail("kx7468k_query_active_channel", VI_ERROR_TMO);
    // The dismiss step is queued ahead of the quit because the error popup opens during start-up,
    // before the operator can reach the button.
    op().dismiss().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Active Channel Error");
    // rfind with position 0 finds the text only at the very beginning, so this checks the first
    // line and leaves the status code and driver text open.
    EXPECT_EQ(popups()[0].text.rfind("Error while querying the active channel\n", 0), 0u);
    EXPECT_EQ(current_active_channel, 1);  // kept
}

TEST_F(StartupTest, QuitClosesTheSessionAndReportsAFailedClose)
{
    add_generator("7468K");
    // The failure is armed from within the running program, just before the quit, and the dismiss
    // comes after the press because the popup is a result of quitting.
    op().call([this] { driver().fail("kx7468k_close", VI_ERROR_CONN_LOST); })
        .press(MAIN, "MAIN_QUIT")
        .dismiss();
    // A failed close is reported to the operator but does not change the exit status.
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].title, "Closing the 7468K");
    EXPECT_EQ(popups()[0].text.rfind("Error while closing the 7468k\n", 0), 0u);
    EXPECT_EQ(driver().names().back(), "kx7468k_close");
    EXPECT_EQ(number(MAIN, "MAIN_SELECT_MODE"), 0);
    EXPECT_FALSE(op().cursor_on());
}

// Without its main panel the program says why and ends with a non-zero status.
TEST_F(StartupTest, MainPanelThatCannotBeLoadedEndsTheProgram)
{
    struct Row {
        const char* name;
        const char* content;  // nullptr: no file at all
    };
    // Three ways for loading to fail: no file, a file that breaks off in the middle of the JSON,
    // and a complete panel whose button names a callback that does not exist.
    const Row rows[] = {
        {"missing", nullptr},
        {"malformed", "{ \"format\": \"kx7468 panel resources\", \"panels\": [ "},
        {"unknown callback",
         R"({"format": "kx7468 panel resources", "version": 1, "panels": [
             {"id": 19, "name": "MAIN", "title": "t", "controls": [
               {"id": 16, "name": "MAIN_QUIT", "kind": "button", "label": "Quit",
                "callback": "no_such_callback"}]}]})"},
    };
    const auto dir = std::filesystem::temp_directory_path() / "kx7468fp-startup-test";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The directory is emptied for each row so that a file from an earlier row, or from a run
        // that stopped early, cannot stand in for the missing one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program tries to load it.
        if (row.content) std::ofstream(dir / "kx7468fp.uir") << row.content;
        // The program runs once per row within a single test, so the toolkit, the settings and the
        // operator script are brought back to a fresh state by hand here.
        userint::Toolkit::instance().reset();
        userint::Toolkit::instance().set_project_dir(dir.string());
        restore_start_values();
        op().clear();
        start_demo();
        op().dismiss();

        ::testing::internal::CaptureStderr();
        // The capture has to begin before the run and is ended right after it, so that the text
        // holds just what the program wrote to stderr.
        EXPECT_EQ(run_program(), 1);
        const std::string console = ::testing::internal::GetCapturedStderr();

        // Demonstration mode accounts for the first popup and the load failure for the second. The
        // assertion also protects the index 1 used below.
        ASSERT_EQ(popups().size(), 2u);
        EXPECT_EQ(popups()[1].kind, userint::script::PopupRecord::Kind::Message);
        EXPECT_EQ(popups()[1].title, "Front Panel Error");
        EXPECT_THAT(popups()[1].text, HasSubstr("kx7468fp.uir"));
        // The popup and the console must both carry the toolkit's own reason, so the cause can
        // still be read when nobody sees the panel.
        EXPECT_THAT(popups()[1].text, HasSubstr(userint::last_error()));
        EXPECT_THAT(console, HasSubstr(userint::last_error()));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
