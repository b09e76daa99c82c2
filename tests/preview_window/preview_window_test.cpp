// The preview window offscreen: it opens on every mode of the demonstration,
// says why when there is nothing to draw, reads cursors and exports.
#include "connection.h"
#include "preview_setup.h"
#include "preview_window.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <qcustomplot.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks the preview window through the program's global settings: tests put values there,
// construct or refresh a window, and look at its heading, message, plot, cursors or saved files. A
// global environment creates the QApplication that widgets need before the first test runs. The
// fixture then restores the demonstration's settings for each window test, since the globals and
// the noted segment files outlive a test. The number formatting test at the end uses neither.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Has to come before the QApplication, which picks its platform on construction. A
        // platform already set in the environment is kept, so the tests can also run on a real
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

private:
    // QApplication keeps a reference to the count and uses the argument array for as long as it
    // lives, so these are members and not locals of SetUp. The name is an array because the
    // arguments must be writable.
    int argc_ = 1;
    char name_[24] = "preview_window_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
// Registered during static initialisation, before main; the variable exists only for that call.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void set_text(char* field, const std::string& text)
{
    // Copies at most SETTING_TEXT_LEN - 1 bytes and fills the rest of that length with zeros, so
    // nothing of a longer earlier path remains. The field must have room for that many bytes even
    // when the text is empty.
    std::strncpy(field, text.c_str(), SETTING_TEXT_LEN - 1);
}

class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo_mode = 1;
        channel_count = 1;
        set_text(instrument_model, "7468K");
        // Comes before the file names are set below, so that the names chosen here are the ones
        // that stay.
        restore_demonstration_defaults();
        set_text(current_ascii_filename, "");
        set_text(current_lumetra_filename, "");
        // Files noted for segments are remembered beyond a single window, so one test's segments
        // would otherwise appear in the next.
        fp::workbench::forget_segment_files();
        const std::string modulation = std::string(FP_BIN_DIR) + "/modulation files/";
        set_text(current_fsk_filename, modulation + "pattern.fsk");
        set_text(current_ask_filename, modulation + "pattern.ask");
        set_text(current_psk_filename, modulation + "pattern.psk");
        set_text(current_fm_filename, modulation + "sine.wvf");
        set_text(current_fhop_filename, modulation + "hops.hop");
        set_text(current_ahop_filename, modulation + "levels.ahpf");
    }
};

TEST_F(PreviewWindowTest, OpensOnEveryModeOfTheDemonstration)
{
    // The three numbers select the mode; fm_wave is 4 in the FM row alone, where the modulation
    // comes from the file named in SetUp.
    struct Row {
        int function_mode, modulation_type, fm_wave;
        const char* says;  // in the heading, or the message when nothing is drawn
        bool drawn;
    };
    const Row rows[] = {
        {0, 0, 0, "Sine", true},       {1, 0, 0, "Segment 1", true},
        {2, 0, 0, "Sweep", true},      {3, 0, 0, "Sequence of 1 steps", true},
        {4, 0, 0, "Carrier", true},    {4, 1, 0, "AM", true},
        {4, 2, 4, "FM", true},         {4, 4, 0, "FSK", true},
        {4, 5, 0, "ASK", true},        {4, 6, 0, "PSK", true},
        {4, 7, 0, "FHOP", true},       {4, 8, 0, "AHOP", true},
        {4, 9, 0, "3D", true},         {4, 10, 0, "Arbitrary AM", true},
        {5, 0, 0, "Pulse", true},      {6, 0, 0, "Half cycle", true},
        {7, 0, 0, "no output", false},
    };
    // An arbitrary file applied to segment 1, as the arbitrary panel stores it.
    const std::string sine = std::string(FP_BIN_DIR) + "/waveforms/sine.asc";
    set_text(current_ascii_filename, sine);
    current_segment_number = 1;
    // All its points, as the panel counts them: the driver refuses a file
    // much longer than the points it is asked to load.
    std::ifstream text(sine);
    ViInt32 points = 0;
    // Counts the values separated by white space, not the lines.
    for (std::string value; text >> value;)
        ++points;
    current_ascii_num_points = points;
    // A table of one step, segment 1 played three times, which the sequence row expects as
    // "Sequence of 1 steps".
    seq_table_seg[0] = 1;
    seq_table_repeat[0] = 3;
    current_seq_max_step = 1;
    for (const Row& row : rows) {
        current_function_mode = static_cast<ViInt16>(row.function_mode);
        current_modulation_type = static_cast<ViInt16>(row.modulation_type);
        current_FM_wave = static_cast<ViInt16>(row.fm_wave);
        // A new window for each row starts from the settings just stored and carries nothing over
        // from the row before.
        fp::workbench::PreviewWindow window;
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        // The expected text may be in either place: a drawn mode names itself in the heading, an
        // undrawn one explains itself in the message.
        const QString shown = window.heading() + "\n" + window.message();
        EXPECT_TRUE(shown.contains(row.says)) << shown.toStdString();
        // Graph 0 is the applied output; it must stay empty for the mode without an output.
        EXPECT_EQ(window.plot()->graph(0)->dataCount() > 0, row.drawn) << shown.toStdString();
        // 3D draws the carrier and says why.
        if (row.drawn && row.modulation_type != 9) {
            EXPECT_TRUE(window.message().isEmpty()) << shown.toStdString();
        }
        EXPECT_TRUE(window.heading().contains("demonstration"));
    }
}

TEST_F(PreviewWindowTest, CursorsAndExport)
{
    current_function_mode = 0;
    current_waveform = 1;
    current_freq = 1000;
    current_ampl = 2;
    current_offset = 0;
    fp::workbench::PreviewWindow window;
    window.show();
    QApplication::processEvents();
    window.place_cursor(0, 0);
    // An amplitude of 2 V peak to peak at 1 kHz rises from 0 to its 1 V peak in a quarter period,
    // hence the readout of 250 µs and 1 V.
    window.place_cursor(1, 0.25e-3);
    EXPECT_TRUE(window.cursor_readout().contains("Δt = 250 µs, Δv = 1 V"))
        << window.cursor_readout().toStdString();

    const auto dir = std::filesystem::temp_directory_path();
    const QString png = QString::fromStdString((dir / "preview_window_test.png").string());
    const QString csv = QString::fromStdString((dir / "preview_window_test.csv").string());
    ASSERT_TRUE(window.save_png(png));
    EXPECT_FALSE(QImage(png).isNull());
    ASSERT_TRUE(window.save_csv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // A plain sine has no second trace and nothing is entered in a panel, so only the time and the
    // output's limits have columns.
    EXPECT_EQ(lines.first(), "time_s,output_min_V,output_max_V");
    EXPECT_GT(lines.size(), 16);
    std::filesystem::remove(png.toStdString());
    std::filesystem::remove(csv.toStdString());
}

TEST_F(PreviewWindowTest, FollowsTheActiveChannelAndTheAppliedSetup)
{
    channel_count = 2;
    set_text(instrument_model, "7400");
    current_active_channel = 2;
    current_function_mode = 0;
    current_waveform = 3;
    fp::workbench::PreviewWindow window;
    // The heading is right without show(): the constructor has already read the settings.
    EXPECT_TRUE(window.heading().contains("7400, channel 2")) << window.heading().toStdString();
    EXPECT_TRUE(window.heading().contains("Square"));
    current_active_channel = 1;
    current_waveform = 2;
    // Changing the globals does not redraw the window here; refresh() makes it read them again.
    window.refresh();
    EXPECT_TRUE(window.heading().contains("channel 1"));
    EXPECT_TRUE(window.heading().contains("Triangle"));
}

// The test screen (800 px wide) is narrower than the window's own size: it
// opens within the screen, its buttons whole.
TEST_F(PreviewWindowTest, OpensWithinASmallScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // On a wider screen the window would fit anyway and the test would show nothing, so it stops
    // here.
    ASSERT_LT(free.width(), 900);
    fp::workbench::PreviewWindow window;
    window.show();
    QApplication::processEvents();
    EXPECT_LE(window.frameGeometry().width(), free.width());
    EXPECT_LE(window.frameGeometry().height(), free.height());
    // The size hint is the width a button needs for its whole text; a narrower one would be cut
    // off.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
}

// The README's pictures: a sine burst, an arbitrary segment, a sequence, an
// FSK stream and a sweep, written to the test output folder.
TEST_F(PreviewWindowTest, Screenshots)
{
    const char* folder = std::getenv("FP_TEST_OUTPUT");
    // The pictures are left on disk, so they are made only when a folder is named.
    if (!folder) GTEST_SKIP() << "FP_TEST_OUTPUT not set";
    std::filesystem::create_directories(folder);
    const std::string ramp = std::string(FP_BIN_DIR) + "/waveforms/burst.wav";
    set_text(current_lumetra_filename, ramp);
    current_segment_number = 2;
    fp::workbench::applied_preview_setup();  // notes the file under segment 2
    // The settings hold one current segment at a time. Segment 2 therefore had to be noted first;
    // from here on segment 1 is current, and the sequence can draw both.
    set_text(current_ascii_filename, std::string(FP_BIN_DIR) + "/waveforms/sine.asc");
    current_segment_number = 1;
    std::ifstream text(std::string(FP_BIN_DIR) + "/waveforms/sine.asc");
    ViInt32 points = 0;
    for (std::string value; text >> value;)
        ++points;
    current_ascii_num_points = points;
    // Segment 1 twice, then segment 2 once, then segment 1 once more.
    seq_table_seg[0] = 1, seq_table_repeat[0] = 2;
    seq_table_seg[1] = 2, seq_table_repeat[1] = 1;
    seq_table_seg[2] = 1, seq_table_repeat[2] = 1;
    current_seq_max_step = 3;
    struct Shot {
        const char* name;
        int function_mode, modulation_type, run_mode;
    };
    for (const Shot& shot : {Shot{"preview-sine-burst", 0, 0, 3},
                             Shot{"preview-arbitrary", 1, 0, 0}, Shot{"preview-sequence", 3, 0, 0},
                             Shot{"preview-fsk", 4, 4, 0}, Shot{"preview-sweep", 2, 0, 0}}) {
        current_function_mode = static_cast<ViInt16>(shot.function_mode);
        current_modulation_type = static_cast<ViInt16>(shot.modulation_type);
        current_trigger_mode = static_cast<ViInt16>(shot.run_mode);
        // The trigger, burst and sweep values are stored for every shot, but only the first has
        // run mode 3 and so plays as a burst.
        current_trigger_source = 2;
        current_trigger_timer = 6e-6;
        current_burst_count = 3;
        current_sweep_start_freq = 1e3;
        current_sweep_stop_freq = 2e4;
        fp::workbench::PreviewWindow window;
        window.resize(900, 520);
        window.show();
        QApplication::processEvents();
        // Gives the modulated shot a fixed range of 0 to 0.8 ms in place of the one the window
        // opened with.
        if (shot.function_mode == 4) window.show_window(0, 8e-4);
        const std::string png = std::string(folder) + "/" + shot.name + ".png";
        EXPECT_TRUE(window.grab().save(QString::fromStdString(png))) << png;
    }
}

TEST(PreviewSiText, PrefixesAndDigits)
{
    struct Row {
        double value;
        const char* unit;
        const char* text;
    };
    // The prefix follows the magnitude, so -0.12 becomes -120 mV. Trailing zeros are dropped, zero
    // takes no prefix, and an empty unit leaves no space behind the number.
    for (const Row& row :
         {Row{0.0025, "s", "2.5 ms"}, Row{-0.12, "V", "-120 mV"}, Row{1.01e6, "Hz", "1.01 MHz"},
          Row{0, "V", "0 V"}, Row{2.5e-7, "s", "250 ns"}, Row{5, "", "5"}})
        EXPECT_EQ(preview::si_text(row.value, row.unit), row.text) << row.value;
}

}  // namespace
