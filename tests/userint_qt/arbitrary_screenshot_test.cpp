// The README's screenshots of the arbitrary-mode and frequency-hopping
// panels, from the running demonstration.
#include "kx7468fp.h"
#include "program_run.h"
#include "qt_support.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <filesystem>

namespace {

using namespace qt_test;

// Drives the running demonstration through its accessible controls to save one picture each of the
// arbitrary and hopping panels. Each test queues condition and action pairs on a ProgramRun, and
// run() then plays them: choose rows on the main panel, save the opened panel, press Exit, then
// Quit. The queued lambdas capture locals by reference, so these must outlive run().
TEST(OperatorScreenshots, ArbitraryPanelOfTheDemonstration)
{
    const auto png = qt_test::output_dir() / "arbitrary-panel.png";
    // A picture left by an earlier run would satisfy the exists check at the end even if this run
    // saved none.
    std::filesystem::remove(png);
    ProgramRun run;
    start_demo(run)
        .when(
            "main panel", [&] { return run.ready(MAIN); },
            [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Function mode", "ARBITRARY")); })
        .when(
            "arbitrary panel", [&] { return run.ready(ARB); },
            [&] {
                // Saved before Exit is pressed, while the panel and its handle still exist.
                EXPECT_TRUE(run.view().save_screenshot(run.panel(ARB)->handle, png.string()));
                EXPECT_TRUE(press_named(run.window(ARB), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(ARB) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
}

TEST(OperatorScreenshots, FrequencyHoppingPanelOfTheDemonstration)
{
    const auto png = qt_test::output_dir() / "hopping-panel.png";
    std::filesystem::remove(png);
    ProgramRun run;
    // gone(FHOP) also holds before the panel has ever opened, so the last step needs this flag to
    // tell closed from not yet opened.
    bool chosen = false;
    // The modulation mode lists the modulation types in place of the
    // waveforms, once its event has run.
    const auto fhop_row = [&] {
        // Searches for the row inside the Waveform list only; null until the list offers FHOP,
        // which the second step waits for.
        return find_named(find_named(accessible(run.window(MAIN)), "Waveform", QAccessible::List),
                          "FHOP", QAccessible::ListItem);
    };
    start_demo(run)
        .when(
            "main panel", [&] { return run.ready(MAIN); },
            [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Function mode", "MODULATION")); })
        .when(
            "modulation types listed", [&] { return run.ready(MAIN) && fhop_row() != nullptr; },
            [&] {
                EXPECT_TRUE(activate_row(run.window(MAIN), "Waveform", "FHOP"));
                chosen = true;
            })
        .when(
            "hopping panel", [&] { return run.ready(FHOP); },
            [&] {
                EXPECT_TRUE(run.view().save_screenshot(run.panel(FHOP)->handle, png.string()));
                EXPECT_TRUE(press_named(run.window(FHOP), "Exit"));
            })
        .when(
            "main panel again", [&] { return chosen && run.gone(FHOP) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
}

}  // namespace
