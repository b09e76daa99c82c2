// The real program waiting on a silent generator: the main window stays
// painted through the VISA wait hook the application installs, and the
// failed call is reported once the driver gives up.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"
#include "simgen.h"
#include "userint.h"
#include "visa.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using qt_test::press_named;
using qt_test::ProgramRun;

// What the window shows on the screen now (its backing store), not a fresh
// rendering of its widgets.
QImage on_screen(QWidget* window)
{
    return window->screen()
        ->grabWindow(window->windowHandle()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRect area(const QWidget* window, const QWidget* part)
{
    return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

QImage region(const QImage& shot, const QWidget* window, const QWidget* part)
{
    return shot.copy(area(window, part));
}

// A fresh rendering of that part of the window, in the screen's pixels.
QImage rendered(QWidget* window, const QWidget* part)
{
    return window->grab(area(window, part)).toImage().convertToFormat(QImage::Format_RGB32);
}

// The named switch, found as assistive technology finds it (a switch is a
// checkable button); nullptr when none.
QWidget* switch_named(QWidget* window, const QString& name)
{
    QAccessibleInterface* found =
        qt_test::find_named(qt_test::accessible(window), name, QAccessible::CheckBox);
    return found ? qobject_cast<QWidget*>(found->object()) : nullptr;
}

QMessageBox* modal_box(const QString& title)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->windowTitle() == title ? box : nullptr;
}

// What the hook sees of the wait.
struct Probe {
    int panel = 0;
    QWidget* window = nullptr;
    QLineEdit* model = nullptr;
    clock_type::time_point first{}, last{};
    clock_type::duration longestGap{};
    int calls = 0;
    QImage before{}, midway{}, modelRendered{};
    QString modelShown{};
};

constexpr const char* kWaitingText = "Waiting for the 7468K";

// Installed as the application installs its hook, plus the probe.
void probing_hook(void* context)
{
    auto& p = *static_cast<Probe*>(context);
    userint::keep_painted();
    const auto now = clock_type::now();
    if (++p.calls == 1) {
        p.first = now;
        p.before = on_screen(p.window);
        // A change the window can only show if it handles events during the
        // wait: it comes from a timer, and must then be painted.
        QTimer::singleShot(50, p.window,
                           [panel = p.panel] { SetCtrlVal(panel, MAIN_MODEL, kWaitingText); });
    }
    if (p.calls > 1) p.longestGap = std::max(p.longestGap, now - p.last);
    p.last = now;
    if (p.midway.isNull() && now - p.first >= 300ms) {
        p.midway = on_screen(p.window);
        p.modelRendered = rendered(p.window, p.model);
        p.modelShown = p.model->text();
    }
}

TEST(MainWindowWait, ASilentGeneratorsOutputCallKeepsTheMainWindowPainted)
{
    ProgramRun run;
    auto generator = simgen::add_generator(simgen::Config{});
    Probe probe;
    QString reported;

    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               probe.panel = run.panel(MAIN)->handle;
               probe.window = run.window(MAIN);
               probe.model =
                   qobject_cast<QLineEdit*>(run.view().control_widget(probe.panel, MAIN_MODEL));
               ASSERT_NE(probe.model, nullptr);
               visa::set_wait_hook(probing_hook, &probe);
               generator->set_silent(true);
               QWidget* output = switch_named(probe.window, "Output");
               ASSERT_NE(output, nullptr);
               qt_test::click_at(output, output->rect().center());
           })
        .when(
            "error popup", [] { return modal_box("output error") != nullptr; },
            [&] {
                generator->set_silent(false);
                QMessageBox* box = modal_box("output error");
                reported = box->text();
                EXPECT_TRUE(press_named(box, "OK"));
            })
        .when(
            "main panel again", [&] { return run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    const int result = run.run();
    visa::set_wait_hook(nullptr, nullptr);
    EXPECT_EQ(result, 0);

    // The driver waited out its 2 s timeout, calling the hook all along: by
    // the longest gap between two calls, not by their number, which a busy
    // machine lowers (the interval runs from the end of the hook's call).
    EXPECT_GE(probe.last - probe.first, 1800ms);
    EXPECT_GE(probe.calls, 4);
    EXPECT_LE(probe.longestGap, 10 * visa::wait_hook_interval)
        << std::chrono::duration_cast<std::chrono::milliseconds>(probe.longestGap).count() << " ms";
    ASSERT_FALSE(probe.midway.isNull()) << "the hook never ran 300 ms into the wait";
    const auto png = qt_test::output_dir() / "main-window-mid-wait.png";
    std::filesystem::remove(png);
    EXPECT_TRUE(probe.midway.save(QString::fromStdString(png.string()), "PNG"));
    // Painted mid-wait: the timer ran, and its change is on the screen as
    // the window renders it.
    EXPECT_EQ(probe.modelShown.toStdString(), kWaitingText);
    QWidget* model = probe.model;
    EXPECT_NE(region(probe.midway, probe.window, model), region(probe.before, probe.window, model));
    EXPECT_EQ(region(probe.midway, probe.window, model), probe.modelRendered);

    EXPECT_TRUE(reported.contains("changing output on/off state")) << reported.toStdString();
    EXPECT_TRUE(reported.contains("BFFF0015")) << reported.toStdString();  // timeout
}

}  // namespace
