// The Qt view while the program is busy: in Delay, and in a blocking VISA
// read that keeps the windows painted through the VISA wait hook.  Windows
// repaint and timers run; operator input made meanwhile never acts.
#include "qt_support.h"

#include "model.h"
#include "qtview.h"
#include "simbus.h"
#include "userint.h"
#include "visa.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;
using userint::Toolkit;
using userint::qt::QtView;

namespace {

int presses = 0;

int exits = 0;

int pressed(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT) ++presses;
    return 0;
}

int exited(int, int, int event, void*, int, int)
{
    if (event == EVENT_COMMIT) ++exits;
    return 0;
}

const userint::CallbackRegistration registration{{"wait_test_pressed", pressed},
                                                 {"exit_wait_test", exited}};

constexpr int kPanel = 7;
enum : int { STATUS = 2, APPLY, EXIT };

const char* const kResource = R"({
  "format": "kx7468 panel resources", "version": 1,
  "panels": [
    {"id": 7, "name": "WT", "title": "Busy", "controls": [
      {"id": 2, "name": "WT_STATUS", "kind": "indicator", "type": "string", "label": "Status", "default": "Idle"},
      {"id": 3, "name": "WT_APPLY", "kind": "button", "label": "Apply", "callback": "wait_test_pressed"},
      {"id": 4, "name": "WT_EXIT", "kind": "button", "label": "Exit", "callback": "exit_wait_test"}
    ]}
  ]
})";

// A generator that never answers.
class SilentDevice final : public visa::sim::Device {
public:
    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    void write_message(const std::string&) override {}
    bool read_message(std::string&) override { return false; }
};

// A click as the window system delivers it, queued rather than sent.
void post_click(QWidget* target)
{
    const QPointF local(target->rect().center());
    const QPointF global(target->mapToGlobal(target->rect().center()));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void post_space(QWidget* target)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" ")));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" ")));
}

// What the window shows on the screen now (its backing store), not a fresh
// rendering of its widgets.
QImage on_screen(QWidget* window)
{
    QScreen* screen = window->screen();
    return screen->grabWindow(window->windowHandle()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage region(const QImage& shot, const QWidget* window, const QWidget* part)
{
    const QRect r(part->mapTo(window, QPoint(0, 0)), part->size());
    return shot.copy(r);
}

// A fresh rendering of one widget, in the screen's pixels.
QImage rendered(QWidget* part)
{
    return part->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class BusyView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Toolkit::instance().reset();
        view_ = std::make_unique<QtView>();
        Toolkit::instance().set_view(view_.get());
        dir_ = fs::temp_directory_path() / ("userint_qt_wait-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const std::string resource = (dir_ / "wait_test.uir").string();
        std::ofstream(resource) << kResource;
        presses = 0;
        exits = 0;
        panel_ = LoadPanel(0, resource.c_str(), kPanel);
        ASSERT_GT(panel_, 0) << userint::last_error();
        ASSERT_EQ(DisplayPanel(panel_), 0);
        window_ = view_->panel_widget(panel_);
        status_ = view_->control_widget(panel_, STATUS);
        apply_ = view_->control_widget(panel_, APPLY);
        exit_ = view_->control_widget(panel_, EXIT);
        ASSERT_TRUE(window_ && status_ && apply_ && exit_);
        settle();
    }
    void TearDown() override
    {
        visa::set_wait_hook(nullptr, nullptr);
        visa::sim::Bus::instance().clear();
        Toolkit::instance().reset();
        Toolkit::instance().set_view(nullptr);
        view_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The program back in its event loop for a while.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            ProcessSystemEvents();
    }

    // The same gestures outside a busy spell do reach the button, so the
    // checks that they are dropped while busy are not vacuous.
    void expect_gestures_work_when_idle()
    {
        post_click(apply_);
        settle();
        apply_->setFocus();
        post_space(apply_);
        settle();
        EXPECT_EQ(presses, 2);
    }

    std::unique_ptr<QtView> view_;
    fs::path dir_;
    int panel_ = 0;
    QWidget* window_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* apply_ = nullptr;
    QWidget* exit_ = nullptr;
};

TEST_F(BusyView, DelaySleepsKeepingTheWindowPaintedAndTakesNoInput)
{
    const QImage before = on_screen(window_);
    bool timerRan = false;
    QImage midway;
    QTimer::singleShot(20, window_, [&] {
        timerRan = true;
        SetCtrlVal(panel_, STATUS, "Pausing");
        post_click(apply_);
        apply_->setFocus();
        post_space(apply_);
    });
    QTimer::singleShot(150, window_, [&] { midway = on_screen(window_); });

    const auto start = clock_type::now();
    const double cpuStart = cpu_seconds();
    EXPECT_EQ(Delay(0.2), 0);
    const double cpu = cpu_seconds() - cpuStart;
    const std::chrono::duration<double> wall = clock_type::now() - start;

    EXPECT_GE(wall, 200ms);
    EXPECT_LT(wall, 2s);
    // Asleep in the event loop, not spinning on the clock.
    EXPECT_LT(cpu, 0.3 * wall.count()) << "CPU " << cpu << " s in " << wall.count() << " s";
    EXPECT_TRUE(timerRan);
    ASSERT_FALSE(midway.isNull());
    EXPECT_NE(region(midway, window_, status_), region(before, window_, status_));
    EXPECT_EQ(region(midway, window_, status_), rendered(status_));

    settle();
    EXPECT_EQ(presses, 0) << "input made during Delay acted afterwards";
    expect_gestures_work_when_idle();
}

TEST_F(BusyView, ASilentGeneratorsReadKeepsTheWindowPaintedAndDropsClicks)
{
    visa::sim::Bus::instance().add("VXI0::9::INSTR", std::make_shared<SilentDevice>());
    ViSession rm = VI_NULL, session = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "VXI0::9::INSTR", VI_NO_LOCK, 0, &session), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_TMO_VALUE, 400), VI_SUCCESS);

    struct Probe {
        QWidget* window;
        QWidget* button;
        clock_type::time_point start{};
        int calls = 0;
        QImage midway{};
    } probe{window_, apply_};
    visa::set_wait_hook(
        [](void* context) {
            auto& p = *static_cast<Probe*>(context);
            userint::keep_painted();
            if (++p.calls == 1) {
                post_click(p.button);
                p.button->setFocus();
                post_space(p.button);
            }
            if (p.midway.isNull() && clock_type::now() - p.start >= 200ms)
                p.midway = on_screen(p.window);
        },
        &probe);

    const QImage before = on_screen(window_);
    // A change the window can only show if events are handled during the read:
    // it comes from a timer, and must then be painted.
    QTimer::singleShot(10, window_, [this] { SetCtrlVal(panel_, STATUS, "Waiting for reply"); });
    probe.start = clock_type::now();
    ViByte buffer[64];
    ViUInt32 count = 0;
    EXPECT_EQ(viRead(session, buffer, sizeof buffer, &count), VI_ERROR_TMO);
    const auto waited = clock_type::now() - probe.start;
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 1000ms);
    EXPECT_GE(probe.calls, 400ms / visa::wait_hook_interval - 2);

    ASSERT_FALSE(probe.midway.isNull());
    const fs::path png = qt_test::output_dir() / "mid-wait.png";
    fs::remove(png);
    EXPECT_TRUE(probe.midway.save(QString::fromStdString(png.string()), "PNG"));
    EXPECT_NE(region(probe.midway, window_, status_), region(before, window_, status_));
    EXPECT_EQ(region(probe.midway, window_, status_), rendered(status_));
    EXPECT_EQ(qobject_cast<QLineEdit*>(status_)->text(), "Waiting for reply");

    // A click still queued when the read ends, before the program is back
    // in its event loop, was made while it was busy too.
    post_click(apply_);
    settle();
    EXPECT_EQ(presses, 0) << "input made during the read acted afterwards";
    expect_gestures_work_when_idle();
    viClose(rm);
}

namespace sleeping_wait {
int ticks = 0;
void tick() { ++ticks; }
}  // namespace sleeping_wait

// The sleeping form of keep_painted: asleep in the event loop, it repaints
// what changes, runs the busy tick, and ends when another thread wakes it
// (also when the wake came before the wait), long before its bound.
TEST_F(BusyView, ASleepingWaitPaintsTicksAndEndsWhenWoken)
{
    sleeping_wait::ticks = 0;
    userint::set_busy_tick(sleeping_wait::tick);
    const QImage before = on_screen(window_);
    QImage midway;
    QTimer::singleShot(20, window_, [&] {
        SetCtrlVal(panel_, STATUS, "Waiting for reply");
        post_click(apply_);
    });
    QTimer::singleShot(250, window_, [&] { midway = on_screen(window_); });
    constexpr auto bound = 60s;

    const auto start = clock_type::now();
    const double cpuStart = cpu_seconds();
    std::thread waker([] {
        std::this_thread::sleep_for(500ms);
        userint::wake_waiting();
    });
    userint::keep_painted_for(bound);
    const std::chrono::duration<double> wall = clock_type::now() - start;
    const double cpu = cpu_seconds() - cpuStart;
    waker.join();
    userint::set_busy_tick(nullptr);

    EXPECT_LT(wall, bound);
    EXPECT_GE(wall, 500ms);
    EXPECT_GE(sleeping_wait::ticks, 2);
    EXPECT_LT(cpu, 0.3 * wall.count()) << "CPU " << cpu << " s in " << wall.count() << " s";
    ASSERT_FALSE(midway.isNull());
    EXPECT_NE(region(midway, window_, status_), region(before, window_, status_));
    EXPECT_EQ(region(midway, window_, status_), rendered(status_));

    // A wake that comes first ends the next wait at once.
    userint::wake_waiting();
    const auto again = clock_type::now();
    userint::keep_painted_for(bound);
    EXPECT_LT(clock_type::now() - again, bound);

    // A wait on another thread cannot use this thread's event loop: it only
    // sleeps, and is woken the same way.
    const auto other = clock_type::now();
    std::thread waiter([&] { userint::keep_painted_for(bound); });
    std::this_thread::sleep_for(100ms);
    userint::wake_waiting();
    waiter.join();
    EXPECT_LT(clock_type::now() - other, bound);

    settle();
    EXPECT_EQ(presses, 0) << "input made during the wait acted afterwards";
    expect_gestures_work_when_idle();
}

// The operator's clicks, keys and close requests made through Qt while the
// program waits (in Delay, or in a blocking read that keeps the windows
// painted), on a panel dimmed for the wait as the sweep's is and on one left
// as it was: none acts, during the wait or once the panel takes input again.
TEST_F(BusyView, RealInputDuringAWaitIsDroppedNotDeferred)
{
    const auto gestures = [this] {
        QTest::mouseClick(apply_, Qt::LeftButton);
        QTest::mouseClick(exit_, Qt::LeftButton);
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          exit_->mapTo(window_, exit_->rect().center()));
        apply_->setFocus();
        QTest::keyClick(apply_, Qt::Key_Space);
        QTest::keyClick(window_->windowHandle(), Qt::Key_Space);
        QCloseEvent close;
        QCoreApplication::sendEvent(window_->windowHandle(), &close);
    };
    const struct {
        const char* wait;
        std::function<void()> run;
    } waits[] = {
        {"Delay", [] { EXPECT_EQ(Delay(0.2), 0); }},
        {"blocking read",
         [] {
             // As the VISA wait hook calls it while a read blocks.
             const auto end = clock_type::now() + 200ms;
             while (clock_type::now() < end) {
                 userint::keep_painted();
                 std::this_thread::sleep_for(5ms);
             }
         }},
        {"sleeping read", [] { userint::keep_painted_for(200ms); }},
    };
    for (const auto& wait : waits)
        for (const bool dimmed : {true, false}) {
            SCOPED_TRACE(std::string(wait.wait) +
                         (dimmed ? ", panel dimmed" : ", panel as it was"));
            SetPanelAttribute(panel_, ATTR_DIMMED, dimmed ? 1 : 0);
            bool made = false;
            QTimer::singleShot(20, window_, [&] {
                gestures();
                made = true;
            });
            wait.run();
            ASSERT_TRUE(made);
            SetPanelAttribute(panel_, ATTR_DIMMED, 0);
            settle();
            EXPECT_EQ(presses, 0) << "an Apply made during the wait acted afterwards";
            EXPECT_EQ(exits, 0) << "an Exit made during the wait acted afterwards";
            presses = exits = 0;
        }

    // The same gestures do act when the program is not waiting.
    QTest::mouseClick(apply_, Qt::LeftButton);
    apply_->setFocus();
    QTest::keyClick(apply_, Qt::Key_Space);
    QTest::mouseClick(exit_, Qt::LeftButton);
    settle();
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(exits, 1);
}

}  // namespace
