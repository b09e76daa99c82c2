// The preview window beside the running program: it looks again when the
// program has handled the operator's input, never by itself, and draws the
// values entered in an open panel as a second output trace until they are
// applied or the panel closes.
#include "applied_sequence.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "preview_setup.h"
#include "preview_window.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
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

// The sweep panel applies through a callback of its own; what it would keep
// is read from its controls all the same, and the exported CSV carries the
// entered trace beside the applied one while it is shown.
TEST_F(PreviewBesideThePanels, EnteredSweepIsASecondTraceUntilApplied)
{
    const auto csv = std::filesystem::temp_directory_path() / "preview_entered_sweep.csv";
    const auto header = [&] {
        QFile file(QString::fromStdString(csv.string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed()
                                              : QString();
    };
    start_demo();
    std::unique_ptr<PreviewWindow> window;
    op().call([&] {
            window = std::make_unique<PreviewWindow>();
            window->show();
        })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 2)
        .press(SWEEP, "SWEEP_APPLY")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered()) << window->heading().toStdString();
            EXPECT_TRUE(window->heading().contains("Sweep linear 10 kHz to 1 MHz"))
                << window->heading().toStdString();
            ASSERT_TRUE(window->save_csv(QString::fromStdString(csv.string())));
            EXPECT_EQ(header(), "time_s,output_min_V,output_max_V,Frequency_min,Frequency_max");
        })
        .set(SWEEP, "SWEEP_STOP_FREQ", 2e6)
        .call([&] {
            settle();
            ASSERT_TRUE(window->entered());
            EXPECT_GT(entered_points(*window), 0);
            EXPECT_TRUE(window->heading().contains(
                "entered, not applied (dash-dot): Sweep linear 10 kHz to 2 MHz"))
                << window->heading().toStdString();
            EXPECT_EQ(current_sweep_stop_freq, 1e6) << "the preview changes no setting";
            ASSERT_TRUE(window->save_csv(QString::fromStdString(csv.string())));
            EXPECT_EQ(header(), "time_s,output_min_V,output_max_V,Frequency_min,Frequency_max,"
                                "entered_min_V,entered_max_V");
        })
        .press(SWEEP, "SWEEP_APPLY")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered());
            EXPECT_EQ(entered_points(*window), 0);
            EXPECT_TRUE(window->heading().contains("Sweep linear 10 kHz to 2 MHz"))
                << window->heading().toStdString();
        })
        .press(SWEEP, "SWEEP_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    std::filesystem::remove(csv);
}

// Step edits go into the in-memory table at once but reach the generator
// only with the apply: until then they are the entered sequence, and a panel
// closed unapplied leaves the applied one as it was.
TEST_F(PreviewBesideThePanels, EditedSequenceStepsAreEnteredUntilApplied)
{
    start_demo();
    std::unique_ptr<PreviewWindow> window;
    const auto applied_steps = [] { return fp::workbench::applied_preview_setup().steps.size(); };
    op().call([&] {
            window = std::make_unique<PreviewWindow>();
            window->show();
        })
        .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
        .press(SEQ, "SEQ_APPLY")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered()) << window->heading().toStdString();
            EXPECT_TRUE(window->heading().contains("Sequence of 1 steps"))
                << window->heading().toStdString();
        })
        .set(SEQ, "SEQ_NUM_STEPS", 2)
        .set(SEQ, "SEQ_STEP", 2)
        .set(SEQ, "SEQ_SEGMENT", 2)
        .call([&] {
            settle();
            ASSERT_TRUE(window->entered());
            EXPECT_TRUE(window->heading().contains(
                "Sequence of 1 steps — applied setup; entered, not applied (dash-dot): "
                "Sequence of 2 steps"))
                << window->heading().toStdString();
            EXPECT_EQ(applied_steps(), 1u);
        })
        .press(SEQ, "SEQ_EXIT")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered()) << "closed without an apply";
            EXPECT_EQ(entered_points(*window), 0);
            EXPECT_EQ(applied_steps(), 1u);
            ASSERT_EQ(applied_sequence().size(), 1u);
            EXPECT_EQ(applied_sequence()[0].segment, 1);
            EXPECT_EQ(current_function_mode, 3);
            EXPECT_EQ(current_ampl, 5);
        })
        // Opened again, the edits kept in the table are still not applied;
        // the apply sends them.
        .choose(MAIN, "MAIN_FUNCTION_MODE", 3)
        .call([&] {
            settle();
            EXPECT_TRUE(window->entered());
        })
        .press(SEQ, "SEQ_APPLY")
        .call([&] {
            settle();
            EXPECT_FALSE(window->entered());
            ASSERT_EQ(applied_steps(), 2u);
            EXPECT_EQ(fp::workbench::applied_preview_setup().steps[1].segment, 2);
        })
        .press(SEQ, "SEQ_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

}  // namespace
