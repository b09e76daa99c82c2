// The trace and console window under the offscreen platform: live rows,
// failures highlighted, filter, pause, clear, the console line, and the
// README's screenshot.
#include "connection.h"
#include "front_panel_fixture.h"
#include "trace_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

#include <cstdlib>
#include <filesystem>

namespace {

using fp::workbench::qt::TraceTable;
using fp::workbench::qt::TraceWindow;
using ::testing::HasSubstr;

// Makes the one QApplication of the process on the first call and returns the same one after that;
// Qt allows only one at a time and needs it before any widget. It is never deleted, so it outlives
// every test.
QApplication& application()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does. The
    // list ends in a null pointer, as main's does.
    static int argc = 1;
    static char name[] = "workbench_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Driver calls reach the table through the event loop, so run this after a call and before reading
// rows or the status label.
void settle() { QApplication::processEvents(); }

// These tests call the driver directly and never run the program, so the fixture opens the session
// that the window's console and the calls share.
class TraceWindowTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        // Comes first because no widget can be made without it.
        application();
        FrontPanelTest::SetUp();
        gen_ = add_generator("7468K");
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_EQ(
            kx7468k_init(gen_->config().resource.c_str(), VI_TRUE, VI_TRUE, &instrument_session),
            VI_SUCCESS);
        demo_mode = 0;
    }
    void TearDown() override
    {
        // The session is closed while gen_ still holds the generator, and before the base class
        // takes down its part.
        kx7468k_close(instrument_session);
        FrontPanelTest::TearDown();
    }
    QString cell(const TraceWindow& w, int row, int column) const
    {
        // Reads through the view's own model, so rows are counted as shown, after the filter.
        auto* model = w.table()->model();
        return model->data(model->index(row, column)).toString();
    }
    std::shared_ptr<simgen::Generator> gen_;
};

TEST_F(TraceWindowTest, ShowsCallsLiveWithFailuresHighlightedFilterPauseAndClear)
{
    TraceWindow w;
    kx7468k_set_frequency(instrument_session, 1e5);  // not shown yet: not recorded
    w.show();
    kx7468k_set_frequency(instrument_session, 2e5);
    kx7468k_set_frequency(instrument_session, 9e9);  // refused by the generator
    kx7468k_set_amplitude(instrument_session, 1.5);
    settle();
    // Three rows for four calls so far: the one made before show() was not recorded.
    ASSERT_EQ(w.table()->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 0, TraceTable::Call),
              "kx7468k_set_frequency(" + QString::number(instrument_session) + ", 2e+05)");
    EXPECT_EQ(cell(w, 1, TraceTable::Status), QString::number(KX7468K_ERROR_INSTRUMENT));
    EXPECT_THAT(cell(w, 1, TraceTable::Text).toStdString(),
                HasSubstr("-222,\"Data out of range; FREQ 9e+09\""));
    EXPECT_EQ(cell(w, 2, TraceTable::Text), "");
    auto* model = w.table()->model();
    const auto background = [&](int row) {
        return model->data(model->index(row, TraceTable::Call), Qt::BackgroundRole);
    };
    // The refused call has a background brush. The accepted one gives an invalid variant, which
    // leaves the view's own colour.
    EXPECT_TRUE(background(1).canConvert<QBrush>());
    EXPECT_FALSE(background(0).isValid());

    // The recorded argument reads 9e+09, so this also shows that case is ignored. Only the refused
    // call matches.
    w.filter()->setText("9E+09");
    EXPECT_EQ(model->rowCount(), 1);
    kx7468k_set_frequency(instrument_session, 9e9);  // matches: shown as it comes
    kx7468k_set_amplitude(instrument_session, 1);
    settle();
    // The amplitude call is hidden but still kept, hence 2 shown of 3 + 2 = 5.
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_THAT(w.status_label()->text().toStdString(), HasSubstr("2 calls shown of 5 kept"));
    w.filter()->clear();
    EXPECT_EQ(model->rowCount(), 5);

    w.pause_button()->click();
    kx7468k_set_amplitude(instrument_session, 2);
    settle();
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_THAT(w.status_label()->text().toStdString(), HasSubstr("paused"));
    w.pause_button()->click();

    // Found by its caption, where the ampersand marks the shortcut letter. If the caption changes
    // nothing is clicked, and the row count below fails.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "C&lear") b->click();
    EXPECT_EQ(model->rowCount(), 0);
    kx7468k_set_amplitude(instrument_session, 2);
    settle();
    // Numbering goes on after a clear; calls while paused were not counted.
    EXPECT_EQ(cell(w, 0, TraceTable::Number), "6");

    w.hide();  // closed: no longer attached
    kx7468k_set_amplitude(instrument_session, 3);
    settle();
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(TraceWindowTest, ConsoleLineSendsRepliesWithTheErrorQueueAndWalksTheHistory)
{
    TraceWindow w;
    w.show();
    // The first command gives a reply; the second gives none and leaves an error in the queue,
    // which the console must show in its place.
    for (const char* command : {"*IDN?", "FREQ 9e9"}) {
        w.command_line()->setText(command);
        w.send_command();
    }
    const std::string shown = w.console_output()->toPlainText().toStdString();
    EXPECT_THAT(shown, HasSubstr("> *IDN?\n  KXI,7468K,0,2.0\n"));
    EXPECT_THAT(shown, HasSubstr("> FREQ 9e9\n  error queue: -222,"));
    EXPECT_TRUE(w.command_line()->text().isEmpty());
    // sendEvent delivers at once and does not take ownership, so one event on the stack serves
    // twice: the first Up recalls FREQ 9e9, the second *IDN?.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w.command_line(), &up);
    QApplication::sendEvent(w.command_line(), &up);
    EXPECT_EQ(w.command_line()->text(), "*IDN?");
    settle();
    // The console's own exchanges are in the list like every call.
    EXPECT_GE(w.table()->model()->rowCount(), 4);
}

// The test screen (800 px wide) is narrower than the window's own size.
TEST_F(TraceWindowTest, OpensWithinASmallScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen at least as wide as the window the size checks would prove nothing, so the test
    // stops here instead.
    ASSERT_LT(free.width(), 1120);
    TraceWindow w;
    w.show();
    QApplication::processEvents();
    EXPECT_LE(w.frameGeometry().width(), free.width());
    EXPECT_LE(w.frameGeometry().height(), free.height());
}

TEST_F(TraceWindowTest, ScreenshotOfASession)
{
    TraceWindow w;
    w.resize(1120, 600);  // the README's size, on any test screen
    w.show();
    kx7468k_select_waveform_mode(instrument_session, 0);
    kx7468k_sine_wave(instrument_session, 1e6, 5, 0, 0, 1);
    kx7468k_set_frequency(instrument_session, 9e9);
    kx7468k_output(instrument_session, 1);
    ViInt16 state = 0;
    kx7468k_query_output(instrument_session, &state);
    // Puts 32 rising points, 0x2000 up to 0x3F00, into segment 1 straight in the generator's
    // state, with no driver call in the trace.
    gen_->modify([](simgen::State& s) {
        for (int i = 0; i < 32; ++i)
            s.memory[0].segments[1].push_back(static_cast<std::uint16_t>(0x2000 + 0x100 * i));
    });
    for (const char* command : {"*IDN?", "VOLT 25", "TRAC:DATA?"}) {
        w.command_line()->setText(command);
        w.send_command();
    }
    // Left unsent, so that the picture shows a command being typed.
    w.command_line()->setText("FREQ?");
    settle();
    const char* env = std::getenv("FP_TEST_OUTPUT");
    // An empty variable counts as unset. The picture is left in the folder after the test.
    const std::filesystem::path dir =
        env && *env ? env : std::filesystem::temp_directory_path() / "fp-test-output";
    std::filesystem::create_directories(dir);
    const auto png = dir / "trace-window.png";
    // Checks only that the image could be written, not what it shows.
    EXPECT_TRUE(w.grab().save(QString::fromStdString(png.string())));
}

}  // namespace
