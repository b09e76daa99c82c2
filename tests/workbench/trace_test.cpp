// The trace pane's rows: a scripted session of the program seen call by
// call, the bounds, pause, clear, filter and the saved text.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using fp::workbench::TraceModel;
using fp::workbench::TraceRow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TraceModelTest : public fp_test::FrontPanelTest {};

// Every call of a connected session, in order, with its arguments and
// status, as the recorder (and the trace file) see them; a refused setting
// carries the driver's text, the same one the error popup shows.
TEST_F(TraceModelTest, KeepsEveryCallOfAScriptedSessionInOrder)
{
    TraceModel pane;
    pane.attach();
    auto gen = add_generator("7468K");
    op().toggle(MAIN, "MAIN_OUTPUT").call([&] {
        driver().fail("kx7468k_output", KX7468K_ERROR_INSTRUMENT, 1);
    });
    op().toggle(MAIN, "MAIN_OUTPUT").dismiss().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    pane.detach();

    const std::vector<TraceRow> rows = pane.rows();
    ASSERT_EQ(rows.size(), driver().calls().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].number, i + 1);
        EXPECT_EQ(rows[i].name, driver().calls()[i].name);
        EXPECT_EQ(rows[i].args, driver().calls()[i].args);
        EXPECT_EQ(rows[i].status, driver().calls()[i].status);
        EXPECT_EQ(rows[i].failure.empty(), rows[i].status >= 0);
        if (i > 0) {
            EXPECT_LE(rows[i - 1].started, rows[i].started);
        }
    }
    // The injected failure's text and the one the popup got agree.
    bool paired = false;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].status >= 0 || rows[i + 1].name != "kx7468k_error_message") continue;
        const std::string& popup_text = rows[i + 1].args.back();  // *message="..."
        EXPECT_THAT(popup_text, HasSubstr(rows[i].failure.substr(0, 20))) << rows[i].name;
        paired = true;
    }
    EXPECT_TRUE(paired);
    // The driver's messages come with each call: a setting and its error check.
    for (const TraceRow& row : rows) {
        if (row.name == "kx7468k_output" && row.status == 0) {
            EXPECT_THAT(row.messages, ElementsAre(::testing::StartsWith("OUTP "), "SYST:ERR?"));
        }
    }
}

fp::workbench::TraceRow feed(TraceModel& pane, const std::string& name, ViStatus status,
                             std::size_t message_bytes = 0)
{
    kx7468k::CallRecord record;
    record.name = name;
    record.args = {"1", "2.5"};
    record.status = status;
    if (status < 0) record.failure = "Instrument error -222,\"Data out of range; FREQ 9e+09\"";
    if (message_bytes) record.messages = {std::string(message_bytes, 'x')};
    pane.after(record);
    return pane.rows().back();
}

TEST(TraceModel, DropsTheOldestBeyondItsBoundsAndSaysHowMany)
{
    TraceModel pane(3, 1u << 20);
    for (int i = 0; i < 5; ++i)
        feed(pane, "kx7468k_set_frequency", 0);
    EXPECT_EQ(pane.size(), 3u);
    EXPECT_EQ(pane.dropped(), 2u);
    EXPECT_EQ(pane.first_number(), 3u);
    EXPECT_EQ(pane.rows_after(4).size(), 1u);
    EXPECT_THAT(pane.text(), HasSubstr("3 kept, 2 older ones dropped"));

    // A waveform's block counts with its size: two do not fit in 1 MiB.
    TraceModel small(100, 1u << 20);
    feed(small, "kx7468k_load_ascii_file", 0, 700000);
    feed(small, "kx7468k_load_ascii_file", 0, 700000);
    EXPECT_EQ(small.size(), 1u);
    EXPECT_EQ(small.dropped(), 1u);
    // One row alone over the bound is still kept.
    feed(small, "kx7468k_load_ascii_file", 0, 2u << 20);
    EXPECT_EQ(small.size(), 1u);
}

TEST(TraceModel, PauseKeepsNothingClearEmptiesAndNumberingGoesOn)
{
    TraceModel pane;
    feed(pane, "kx7468k_output", 0);
    pane.set_paused(true);
    kx7468k::CallRecord record{"kx7468k_reset", {"1"}, 0, {}, {}, {}};
    pane.after(record);
    EXPECT_EQ(pane.size(), 1u);
    EXPECT_EQ(pane.dropped(), 0u);
    pane.set_paused(false);
    pane.clear();
    EXPECT_EQ(pane.size(), 0u);
    EXPECT_EQ(feed(pane, "kx7468k_reset", 0).number, 2u);
}

TEST(TraceModel, FilterMatchesCallStatusAndDriverTextIgnoringCase)
{
    TraceModel pane;
    const TraceRow ok = feed(pane, "kx7468k_set_amplitude", 0);
    const TraceRow bad = feed(pane, "kx7468k_set_frequency", KX7468K_ERROR_INSTRUMENT);
    struct Case {
        std::string filter;
        bool ok, bad;
    };
    for (const Case& c : {Case{"", true, true}, Case{"SET_FREQ", false, true},
                          Case{"data out of range", false, true}, Case{"2.5)", true, true},
                          Case{std::to_string(KX7468K_ERROR_INSTRUMENT), false, true},
                          Case{"set_offset", false, false}}) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(TraceModel::matches(ok, c.filter), c.ok);
        EXPECT_EQ(TraceModel::matches(bad, c.filter), c.bad);
    }
}

TEST(TraceModel, SavesTheFilteredRowsAsTextAndNamesAFileItCannotWrite)
{
    TraceModel pane;
    feed(pane, "kx7468k_set_amplitude", 0);
    feed(pane, "kx7468k_set_frequency", KX7468K_ERROR_INSTRUMENT);
    const auto path = std::filesystem::temp_directory_path() / "kx7468fp-trace-save.txt";
    std::string error;
    ASSERT_TRUE(pane.save(path.string(), "frequency", error)) << error;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("filter \"frequency\"\n"));
    EXPECT_THAT(text.str(), HasSubstr("kx7468k_set_frequency(1, 2.5) -> -1074118656  Instrument "
                                      "error -222,\"Data out of range; FREQ 9e+09\"\n"));
    EXPECT_THAT(text.str(), ::testing::Not(HasSubstr("set_amplitude")));
    std::filesystem::remove(path);

    EXPECT_FALSE(pane.save("/nonexistent-dir/trace.txt", "", error));
    EXPECT_THAT(error, HasSubstr("Cannot write \"/nonexistent-dir/trace.txt\""));
}

}  // namespace
