// The preview window beside the running program: it looks again when the
// program has handled the operator's input, never by itself, and draws the
// values entered in an open panel as a second output trace until they are
// applied or the panel closes.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "preview_setup.h"
#include "preview_window.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using fp::workbench::PreviewWindow;

class PreviewBesideThePanels : public fp_test::FrontPanelTest {
protected:
    // What the window has drawn: the applied output and the entered one.
    static int entered_points(const PreviewWindow& w) { return w.plot()->graph(2)->dataCount(); }
    static void settle() { QApplication::processEvents(); }
};

TEST_F(PreviewBesideThePanels, EnteredValuesAreASecondTraceUntilAppliedOrClosed)
{
    start_demo();
    std::unique_ptr<PreviewWindow> window;
    op().call([&] {
            window = std::make_unique<PreviewWindow>();
            window->show();
            settle();
            // Idle costs nothing: no timer runs, nothing is entered.
            for (const QTimer* timer : window->findChildren<QTimer*>())
                EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
            EXPECT_FALSE(window->entered());
            EXPECT_EQ(entered_points(*window), 0);
            EXPECT_TRUE(window->heading().contains("Sine 1 MHz"))
                << window->heading().toStdString();
        })
        .choose(MAIN, "MAIN_WAVEFORM", 1)
        .set(SINE, "SINE_FREQ", 1000)
        .call([&] {
            settle();
            ASSERT_TRUE(window->entered());
            EXPECT_GT(entered_points(*window), 0);
            EXPECT_GT(window->plot()->graph(0)->dataCount(), 0);
            EXPECT_TRUE(window->heading().contains("Sine 1 MHz — applied setup; entered"))
                << window->heading().toStdString();
            EXPECT_TRUE(window->heading().contains("Sine 1 kHz"))
                << window->heading().toStdString();
            EXPECT_EQ(current_freq, 1e6) << "the preview changes no setting";
        })
        .press(SINE, "SINE_APPLY")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered());
            EXPECT_EQ(entered_points(*window), 0);
            EXPECT_TRUE(window->heading().contains("Sine 1 kHz — applied setup"))
                << window->heading().toStdString();
        })
        .set(SINE, "SINE_AMPL", 1)
        .call([&] {
            settle();
            EXPECT_TRUE(window->entered());
        })
        .press(SINE, "SINE_EXIT")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered()) << "closed without an apply";
            EXPECT_EQ(entered_points(*window), 0);
            EXPECT_EQ(current_ampl, 5);
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The mode an apply records is part of what is entered: the square panel
// open over an applied sine previews a square.
TEST_F(PreviewBesideThePanels, EnteredSetupTakesThePanelsMode)
{
    start_demo();
    std::unique_ptr<PreviewWindow> window;
    op().call([&] { window = std::make_unique<PreviewWindow>(); })
        .choose(MAIN, "MAIN_WAVEFORM", 3)
        .call([&] {
            settle();
            ASSERT_TRUE(window->entered());
            EXPECT_TRUE(window->heading().contains("entered, not applied (dash-dot): Square"))
                << window->heading().toStdString();
            EXPECT_EQ(current_waveform, 1);
        })
        .press(SQUARE, "SQUARE_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// A file entered on the arbitrary panel is previewed in the segment entered,
// and is not taken for the data of that segment once the panel closes
// unapplied.
TEST_F(PreviewBesideThePanels, AnEnteredFileIsPreviewedButNotNotedAsLoaded)
{
    const auto path = std::filesystem::temp_directory_path() / "preview_entered.asc";
    {
        std::ofstream file(path);
        for (double v : {0.0, 0.5, 1.0, 0.5, 0.0, -0.5, -1.0, -0.5, 0.25, -0.25, 0.75, 0.0})
            file << v << "\n";
    }
    start_demo();
    std::unique_ptr<PreviewWindow> window;
    op().call([&] { window = std::make_unique<PreviewWindow>(); })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
        .set_text(ARB, "ARB_FILE_NAME", path.string())
        .set(ARB, "ARB_POINTS", 12)
        .set(ARB, "ARB_SEGMENT", 3)
        .call([&] {
            settle();
            ASSERT_TRUE(window->entered());
            EXPECT_NE(window->entered()->title.find("Segment 3"), std::string::npos)
                << window->entered()->title;
            EXPECT_NE(window->entered()->title.find("12 points"), std::string::npos)
                << window->entered()->title;
            EXPECT_TRUE(window->entered()->message.empty()) << window->entered()->message;
        })
        .press(ARB, "ARB_EXIT")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered());
            // Segment 3 may be in the segment table, its data unknown.
            const auto applied = fp::workbench::applied_preview_setup();
            const auto segment = applied.segments.find(3);
            EXPECT_TRUE(segment == applied.segments.end() ||
                        segment->second.kind == preview::SegmentSource::Kind::unknown);
            EXPECT_STREQ(current_ascii_filename, "");
        })
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    std::filesystem::remove(path);
}

}  // namespace
