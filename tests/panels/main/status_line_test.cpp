// The status lines an apply leaves: what it did, on the panel and on the
// main panel, only when it went through; a refusal or a failed call keeps
// its popup and clears the line.
#include "front_panel_fixture.h"
#include "kx7468fp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using userint::script::StatusLineRecord;

class StatusLineTest : public fp_test::FrontPanelTest {
protected:
    std::string main_line() const { return status_line(MAIN); }
};

// One row per way an apply is reached: the shared pattern, and the panels
// that apply in callbacks of their own.
TEST_F(StatusLineTest, EachApplySaysWhatItDidOnItsPanelAndTheMainPanel)
{
    struct Row {
        int resource;
        const char* apply;
        const char* exit;
        std::function<void(userint::script::Operator&)> open;
        const char* said;
    };
    const Row rows[] = {
        {SINE, "SINE_APPLY", "SINE_EXIT", [](auto& o) { o.choose(MAIN, "MAIN_WAVEFORM", 1); },
         "Sine Waveform applied"},
        {PARAMS, "PARAMS_APPLY", "PARAMS_EXIT", [](auto& o) { o.press(MAIN, "MAIN_PARAMETERS"); },
         "Frequency, Amplitude and Offset applied"},
        {PLL, "PLL_APPLY", "PLL_EXIT", [](auto& o) { o.press(MAIN, "MAIN_PHASE_LOCK"); },
         "Phase Lock Loop applied"},
        {SEQ, "SEQ_APPLY", "SEQ_EXIT", [](auto& o) { o.choose(MAIN, "MAIN_FUNCTION_MODE", 3); },
         "Sequence applied"},
        {SEGTABLE, "SEGTABLE_APPLY", "SEGTABLE_EXIT",
         [](auto& o) { o.press(MAIN, "MAIN_SEGMENT_TABLE"); }, "Segment Table applied"},
        {SWEEP, "SWEEP_APPLY", "SWEEP_EXIT",
         [](auto& o) { o.choose(MAIN, "MAIN_FUNCTION_MODE", 2); }, "Sweep applied"},
    };
    for (const bool demo : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.said) + (demo ? " (demonstration)" : " (connected)"));
            fresh();
            const std::size_t popupsBefore = popups().size();
            start_demo_or_connected(demo);
            row.open(op());
            op().call([&] { EXPECT_EQ(status_line(row.resource), ""); })
                .press(row.resource, row.apply)
                .call([&] {
                    EXPECT_EQ(status_line(row.resource), row.said);
                    EXPECT_EQ(main_line(), row.said);
                })
                .press(row.resource, row.exit)
                .press(MAIN, "MAIN_QUIT");
            EXPECT_EQ(run_program(), 0);
            // No popup but the demonstration question.
            EXPECT_EQ(popups().size() - popupsBefore, demo ? 1u : 0u);
            // Kept after the panel closed and the main panel was refreshed.
            EXPECT_EQ(main_line(), row.said);
        }
    }
}

TEST_F(StatusLineTest, ArbitrarySendSaysTheSegmentAndItsPoints)
{
    namespace fs = std::filesystem;
    const auto path =
        (fs::temp_directory_path() / ("status_" + std::to_string(::getpid()) + ".asc")).string();
    {
        std::ofstream file(path);
        for (int i = 0; i < 16; ++i)
            file << (i % 2 ? "0.5\n" : "-0.5\n");
    }
    add_generator("7468K");
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 1)
        .press(ARB, "ARB_SEND")
        .call([&] { EXPECT_EQ(main_line(), "Arbitrary mode selected"); })
        .set_text(ARB, "ARB_FILE_NAME", path)
        .set(ARB, "ARB_POINTS", 16)
        .set(ARB, "ARB_SEGMENT", 4)
        .press(ARB, "ARB_SEND")
        .call([&] { EXPECT_EQ(main_line(), "Segment 4: 16 points loaded"); })
        .press(ARB, "ARB_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(popups().empty());
    EXPECT_THAT(op().status_lines(),
                Contains(StatusLineRecord{MAIN, "Segment 4: 16 points loaded"}));
    fs::remove(path);
}

TEST_F(StatusLineTest, RefusedOrFailedApplyClearsTheLineAndKeepsItsPopup)
{
    add_generator("7468K");
    op().choose(MAIN, "MAIN_WAVEFORM", 1)
        .press(SINE, "SINE_APPLY")
        .call([&] { EXPECT_EQ(main_line(), "Sine Waveform applied"); })
        // Refused by the amplitude and offset check: its popup, nothing said.
        .set(SINE, "SINE_AMPL", 16)
        .set(SINE, "SINE_OFFSET", 7)
        .press(SINE, "SINE_APPLY")
        .dismiss()
        .call([&] {
            EXPECT_EQ(main_line(), "");
            EXPECT_EQ(status_line(SINE), "");
        })
        .set(SINE, "SINE_AMPL", 1)
        .set(SINE, "SINE_OFFSET", 0)
        .press(SINE, "SINE_APPLY")
        .call([&] {
            EXPECT_EQ(main_line(), "Sine Waveform applied");
            driver().fail("kx7468k_select_waveform_mode", -1073807343);
        })
        // A failed call: the same error popup as ever, the line cleared.
        .press(SINE, "SINE_APPLY")
        .dismiss()
        .call([&] {
            EXPECT_EQ(popups().back().text.rfind("Error while ", 0), 0u);
            EXPECT_EQ(main_line(), "");
            driver().clear();
        })
        .press(SINE, "SINE_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(popups().size(), 2u);
}

}  // namespace
