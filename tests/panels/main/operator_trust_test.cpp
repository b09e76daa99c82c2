// What the window tells an operator beyond the panels' own texts: ranges
// that follow the connected model, which generator the main panel drives and
// whether its output is on, what the last action did, and how many points a
// named data file holds.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class OperatorTrustTest : public fp_test::FrontPanelTest {
protected:
    double max_of(int resourceId, const std::string& name) const
    {
        const userint::Control* c = control(resourceId, name);
        return c && c->max ? *c->max : -1;
    }
    double min_of(int resourceId, const std::string& name) const
    {
        const userint::Control* c = control(resourceId, name);
        return c && c->min ? *c->min : -1;
    }
};

// The highest frequency, sample clock, waveform length and segment of each
// model, as the open panels offer them.
TEST_F(OperatorTrustTest, EntryRangesFollowTheConnectedModel)
{
    struct Row {
        const char* model;  // null: the demonstration, which runs as a 7468K
        double frequency, sampleClock, points, segments;
    };
    const Row rows[] = {
        {nullptr, 50e6, 100e6, 1048576, 4096}, {"7468K", 50e6, 100e6, 1048576, 4096},
        {"74681H", 50e6, 100e6, 524288, 4096}, {"7400", 50e6, 100e6, 2097152, 4096},
        {"7468", 16e6, 32e6, 262144, 1024},    {"7468H", 16e6, 32e6, 262144, 1024},
        {"7467H", 16e6, 32e6, 262144, 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model ? row.model : "demonstration");
        fresh();
        if (row.model)
            add_generator(row.model);
        else
            start_demo();
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 0)
            .choose(MAIN, "MAIN_WAVEFORM", 1)
            .call([&] {
                EXPECT_EQ(max_of(SINE, "SINE_FREQ"), row.frequency);
                EXPECT_EQ(min_of(SINE, "SINE_FREQ"), 100e-6);
                // Fields the model does not limit keep the resource's range.
                EXPECT_EQ(max_of(SINE, "SINE_AMPL"), 16.0);
            })
            .press(SINE, "SINE_EXIT")
            .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
            .call([&] {
                EXPECT_EQ(max_of(ARB, "ARB_SCLK"), row.sampleClock);
                EXPECT_EQ(max_of(ARB, "ARB_POINTS"), row.points);
                EXPECT_EQ(max_of(ARB, "ARB_SEGMENT"), row.segments);
                // The format mode's least number of points is kept beside it.
                EXPECT_EQ(min_of(ARB, "ARB_POINTS"), current_format_mode != 0 ? 16 : 10);
            })
            .press(ARB, "ARB_DELETE")
            .call([&] { EXPECT_EQ(max_of(DELSEG, "DELSEG_SEGMENT"), row.segments); })
            .press(DELSEG, "DELSEG_EXIT")
            .press(ARB, "ARB_EXIT")
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

// The title names the demonstration or the generator; the output state is
// said in words, and a flip of the switch in the status line.
TEST_F(OperatorTrustTest, MainPanelNamesWhatItDrivesAndSaysTheOutputState)
{
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demonstration" : "connected");
        fresh();
        start_demo_or_connected(demo);
        op().call([&] {
                EXPECT_EQ(panel(MAIN)->title,
                          demo ? "7468 Arbitrary Waveform Generator — Demonstration"
                               : "7468 Arbitrary Waveform Generator — VXI0::1::INSTR (7468K, "
                                 "slot 1)");
                EXPECT_EQ(text(MAIN, "MAIN_OUTPUT_STATE"), "Output off");
            })
            .toggle(MAIN, "MAIN_OUTPUT")
            .call([&] {
                EXPECT_EQ(text(MAIN, "MAIN_OUTPUT_STATE"), "Output on");
                EXPECT_EQ(status_line(MAIN), "Output on");
            })
            // A panel's closing refreshes the main panel: the words follow.
            .press(MAIN, "MAIN_PARAMETERS")
            .press(PARAMS, "PARAMS_EXIT")
            .call([&] { EXPECT_EQ(text(MAIN, "MAIN_OUTPUT_STATE"), "Output on"); })
            .toggle(MAIN, "MAIN_OUTPUT")
            .call([&] {
                EXPECT_EQ(text(MAIN, "MAIN_OUTPUT_STATE"), "Output off");
                EXPECT_EQ(status_line(MAIN), "Output off");
            })
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }

    // A failed switch keeps its popup and says nothing.
    fresh();
    add_generator("7468K");
    op().call([&] { driver().fail("kx7468k_output", -1073807343); })
        .toggle(MAIN, "MAIN_OUTPUT")
        .dismiss()
        .call([&] {
            EXPECT_EQ(status_line(MAIN), "");
            driver().clear();
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// Actions of a panel that are no apply say what they did as an apply does,
// on their panel and the panel it dims.
TEST_F(OperatorTrustTest, PanelActionsBesidesApplySayWhatTheyDid)
{
    using Script = std::function<void(userint::script::Operator&)>;
    struct Row {
        const char* what;
        int resource;  // the panel acting
        int parent;    // the panel it dims
        Script act;
        const char* said;
    };
    const auto openArb = [](auto& o) { o.choose(MAIN, "MAIN_FUNCTION_MODE", 1); };
    const Row rows[] = {
        {"delete one segment", DELSEG, ARB,
         [&](auto& o) {
             openArb(o);
             o.press(ARB, "ARB_DELETE")
                 .set(DELSEG, "DELSEG_SEGMENT", 3)
                 .press(DELSEG, "DELSEG_DELETE");
         },
         "Segment 3 deleted"},
        {"delete all segments", DELSEG, ARB,
         [&](auto& o) {
             openArb(o);
             o.press(ARB, "ARB_DELETE").press(DELSEG, "DELSEG_DELETE_ALL").answer(true);
         },
         "All segments deleted"},
        {"delete the sequence", SEQ, MAIN,
         [](auto& o) {
             o.choose(MAIN, "MAIN_FUNCTION_MODE", 3).toggle(SEQ, "SEQ_DELETE").answer(true);
         },
         "Sequence deleted"},
        {"reset the counter", COUNTER, MAIN,
         [](auto& o) {
             o.choose(MAIN, "MAIN_FUNCTION_MODE", 7).press(COUNTER, "COUNTER_RESET").answer(true);
         },
         "Counter reset"},
        {"phase lock on", PLL, MAIN,
         [](auto& o) { o.press(MAIN, "MAIN_PHASE_LOCK").toggle(PLL, "PLL_STATE"); },
         "Phase lock on"},
        {"sync output on", SYNC, MAIN,
         [](auto& o) { o.press(MAIN, "MAIN_SYNC").toggle(SYNC, "SYNC_STATE"); }, "Sync output on"},
    };
    for (const bool demo : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (demo ? " (demonstration)" : " (connected)"));
            fresh();
            const std::size_t popupsBefore = popups().size();
            start_demo_or_connected(demo);
            row.act(op());
            op().call([&] {
                EXPECT_EQ(status_line(row.resource), row.said);
                EXPECT_EQ(status_line(row.parent), row.said);
            });
            if (row.resource == DELSEG) op().press(DELSEG, "DELSEG_EXIT").press(ARB, "ARB_EXIT");
            if (row.resource == SEQ) op().press(SEQ, "SEQ_EXIT");
            if (row.resource == COUNTER) op().press(COUNTER, "COUNTER_EXIT");
            if (row.resource == PLL) op().press(PLL, "PLL_EXIT");
            if (row.resource == SYNC) op().press(SYNC, "SYNC_EXIT");
            op().press(MAIN, "MAIN_QUIT");
            EXPECT_EQ(run_program(), 0);
            // Only the questions: no error popup.
            for (std::size_t i = popupsBefore; i < popups().size(); ++i)
                EXPECT_EQ(popups()[i].text.rfind("Error while ", 0), std::string::npos)
                    << popups()[i].text;
        }
    }
}

// A file name typed, or remembered from the last send, is counted as a
// chosen one.
TEST_F(OperatorTrustTest, TypedOrRememberedFileNameShowsItsPoints)
{
    const fs::path dir = fs::temp_directory_path() / ("Trust_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string twelve = (dir / "Twelve.asc").string();
    std::ofstream(twelve) << "0 0.5 1 0.5 0 -0.5 -1 -0.5 0.25 -0.25 0.75 0";

    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demonstration" : "connected");
        fresh();
        start_demo_or_connected(demo);
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 1)
            .call([&] { EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), ""); })
            .set_text(ARB, "ARB_FILE_NAME", twelve)
            .call([&] {
                EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), "12");
                EXPECT_EQ(status_line(ARB),
                          "Number of points 10 is less than the file holds (12): only "
                          "the first 10 will be loaded");
            })
            // Emptied: nothing counted, nothing warned of.
            .set_text(ARB, "ARB_FILE_NAME", "")
            .call([&] {
                EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), "");
                EXPECT_EQ(status_line(ARB), "");
            })
            .set_text(ARB, "ARB_FILE_NAME", twelve)
            .set(ARB, "ARB_POINTS", 12)
            .press(ARB, "ARB_SEND")
            .press(ARB, "ARB_EXIT")
            // Opened again with the name it remembers.
            .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
            .call([&] {
                EXPECT_EQ(text(ARB, "ARB_FILE_NAME"), twelve);
                EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), "12");
                EXPECT_EQ(status_line(ARB), "");
            })
            .set(ARB, "ARB_POINTS", 20)
            .call([&] {
                EXPECT_EQ(status_line(ARB),
                          "Number of points 20 is more than the file holds (12): the send will "
                          "fail");
            })
            .press(ARB, "ARB_EXIT")
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
