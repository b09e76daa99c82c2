/*
 * Plays a scripted operator against the real program. The constructor attaches a fresh Qt view to
 * the shared Toolkit, when() queues steps, and run() starts front_panel_main with a 2 ms timer
 * that fires inside the program's own event loops, those of its popups included. A step acts once
 * its check holds; one that stalls marks the run as failed, and wind_up() then closes things until
 * the program returns. The destructor clears the toolkit and the simulated bus for the next test.
 * The free functions find widgets by accessible name and press them through the accessibility
 * interface.
 */
#include "program_run.h"

#include "settings.h"
#include "simbus.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <filesystem>

namespace qt_test {

namespace {

using Clock = std::chrono::steady_clock;
// Allowed for one step, counted from the start of run() or from when the step before it became
// ready, not for the whole run.
constexpr auto kStepTimeout = std::chrono::seconds(15);

}  // namespace

// The toolkit is one shared instance, so what an earlier test left in it is dropped before the new
// view is attached.
ProgramRun::ProgramRun() : view_(std::make_unique<userint::qt::QtView>())
{
    auto& toolkit = userint::Toolkit::instance();
    toolkit.reset();
    toolkit.set_view(view_.get());
    // The build puts kx7468fp.uir beside the test executable.
    toolkit.set_project_dir(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    restore_start_values();
}

// The toolkit lets go of the view here, in the body, because the view_ member is destroyed right
// after it.
ProgramRun::~ProgramRun()
{
    auto& toolkit = userint::Toolkit::instance();
    toolkit.reset();
    toolkit.set_view(nullptr);
    visa::sim::Bus::instance().clear();
}

// Steps play in the order they are added. Add them all before run(): an action is called from its
// place in steps_, which a push_back could move.
ProgramRun& ProgramRun::when(std::string what, std::function<bool()> ready,
                             std::function<void()> act)
{
    steps_.push_back(Step{std::move(what), std::move(ready), std::move(act)});
    return *this;
}

// Blocks until the program ends. A failed run gives -1, so a caller that expects 0 fails as well.
// next_ and failed_ are not set back, so an object serves for one run.
int ProgramRun::run()
{
    QTimer timer;
    timer.setInterval(2);
    auto deadline = Clock::now() + kStepTimeout;
    QObject::connect(&timer, &QTimer::timeout, [this, &deadline] {
        // Repeated at each tick, since closing one popup may uncover another window to close.
        if (failed_) return wind_up();
        // With the steps used up the timer idles; the last step must have set the program on its
        // way out.
        if (next_ >= steps_.size()) return;
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "step never got ready: " << steps_[next_].what;
            failed_ = true;
            return;
        }
        // Kept in a local because next_ moves on before the action is called.
        const std::size_t at = next_;
        if (!steps_[at].ready()) return;
        ++next_;  // first, so a step whose action waits inside the program is not run again
        deadline = Clock::now() + kStepTimeout;
        steps_[at].act();
    });
    timer.start();
    char name[] = "kx7468fp";
    char* argv[] = {name, nullptr};
    const int result = front_panel_main(1, argv);
    timer.stop();
    EXPECT_EQ(next_, steps_.size()) << "the program ended before every step was played";
    return failed_ ? -1 : result;
}

// After a failure: answer popups with no, close every panel that can be
// closed and end the event loop, so the test ends instead of hanging.
void ProgramRun::wind_up()
{
    // One popup per tick. The panels beneath it are left for a later tick, when it no longer
    // blocks their input.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        return;
    }
    auto& toolkit = userint::Toolkit::instance();
    for (const userint::Panel* p : toolkit.panels()) {
        // Panels are closed through the program's own exits: a commit is queued for controls whose
        // callback is quit or begins with exit_ (rfind from position 0 tests the prefix), as if
        // the operator had pressed them.
        if (!p->displayed || !toolkit.accepts_input(*p)) continue;
        for (const userint::CtrlDesc& cd : p->desc->controls)
            if (cd.callback.rfind("exit_", 0) == 0 || cd.callback == "quit")
                toolkit.post_event(p->handle, cd.id, EVENT_COMMIT);
    }
    QuitUserInterface(1);
}

const userint::Panel* ProgramRun::panel(int resourceId) const
{
    // The search does not stop at the first match: when a resource is loaded twice, the later
    // entry of panels() is the one returned.
    const userint::Panel* found = nullptr;
    for (const userint::Panel* p : userint::Toolkit::instance().panels())
        if (p->desc && p->desc->id == resourceId) found = p;
    return found;
}

QWidget* ProgramRun::window(int resourceId) const
{
    const userint::Panel* p = panel(resourceId);
    return p ? view_->panel_widget(p->handle) : nullptr;
}

// A modal widget makes this false for every panel, so steps waiting on a panel hold off until a
// popup has been answered.
bool ProgramRun::ready(int resourceId) const
{
    const QWidget* w = window(resourceId);
    return w && w->isVisible() && w->isEnabled() && !QApplication::activeModalWidget();
}

// ---------------------------------------------------------------------------

QAccessibleInterface* accessible(QWidget* widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Searches depth first, testing a child before its own descendants; root itself is not tested. A
// null root gives nullptr, so lookups can be nested without a check between them.
QAccessibleInterface* find_named(QAccessibleInterface* root, const QString& name, int role)
{
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (!c) continue;
        if (c->text(QAccessible::Name) == name && (role < 0 || c->role() == role)) return c;
        if (QAccessibleInterface* deeper = find_named(c, name, role)) return deeper;
    }
    return nullptr;
}

namespace {

// Takes null as "not found". True means the action was sent, not that the program has reacted to
// it.
bool press(QAccessibleInterface* target)
{
    QAccessibleActionInterface* actions = target ? target->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

}  // namespace

bool press_named(QWidget* window, const QString& name)
{
    return press(find_named(accessible(window), name));
}

// The roles matter: a caption can carry the same name as its list, and the List role picks the
// list.
bool activate_row(QWidget* window, const QString& list, const QString& row)
{
    return press(find_named(find_named(accessible(window), list, QAccessible::List), row,
                            QAccessible::ListItem));
}

// Sent to the QWindow, the route a title bar click takes, and not through QWidget::close(). The
// window must have been shown, as windowHandle() can be null before that.
void request_close(QWidget* window)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// A window remembers its focus widget even while it is not the active window, so this works
// without activation.
QString focused_name(QWidget* window)
{
    QWidget* w = window ? window->focusWidget() : nullptr;
    QAccessibleInterface* a = accessible(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Looks in the toolkit's current project directory, which the ProgramRun constructor sets to the
// executable's folder.
std::optional<userint::ResourceFile> program_resources()
{
    std::string error;
    auto file = userint::load_resource_file(
        userint::Toolkit::instance().project_dir() + "/kx7468fp.uir", error);
    EXPECT_TRUE(file) << error;
    return file;
}

// The cast turns both "nothing modal" and "a dialog of another class" into null.
QMessageBox* modal_box(const QString& title)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->windowTitle() == title ? box : nullptr;
}

ProgramRun& start_demo(ProgramRun& run)
{
    return run.when(
        "demonstration question", [] { return modal_box("No 7468's Found") != nullptr; },
        [] { EXPECT_TRUE(press_named(modal_box("No 7468's Found"), "Yes")); });
}

}  // namespace qt_test
