// The README's screenshot of the arbitrary-mode panel, from the running
// demonstration.
#include "kx7468fp.h"
#include "program_run.h"
#include "qt_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <filesystem>

namespace {

using namespace qt_test;

QMessageBox* question(const QString& title)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->windowTitle() == title ? box : nullptr;
}

TEST(OperatorScreenshots, ArbitraryPanelOfTheDemonstration)
{
    const auto png = qt_test::output_dir() / "arbitrary-panel.png";
    std::filesystem::remove(png);
    ProgramRun run;
    run.when(
           "demonstration question", [] { return question("No 7468's Found") != nullptr; },
           [] { EXPECT_TRUE(press_named(question("No 7468's Found"), "Yes")); })
        .when(
            "main panel", [&] { return run.ready(MAIN); },
            [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Function mode", "ARBITRARY")); })
        .when(
            "arbitrary panel", [&] { return run.ready(ARB); },
            [&] {
                EXPECT_TRUE(run.view().save_screenshot(run.panel(ARB)->handle, png.string()));
                EXPECT_TRUE(press_named(run.window(ARB), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(ARB) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
}

}  // namespace
