// The real program under the Qt view, played by an operator who works only
// through Qt: the accessibility interface (by accessible name), keys and
// window close requests.  Steps run from a timer inside the program's own
// event loops; each waits until it can act.
#pragma once

#include "model.h"
#include "qtview.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAccessibleInterface;
class QMessageBox;
class QWidget;

namespace qt_test {

class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();

    userint::qt::QtView& view() { return *view_; }

    // A step acts once `ready` holds (checked every few milliseconds).
    ProgramRun& when(std::string what, std::function<bool()> ready, std::function<void()> act);
    // Plays the steps while front_panel_main runs; returns its result.  A
    // step that never gets ready fails the test, and the run is wound up.
    int run();

    // The newest panel of a resource, and its window; nullptr when none.
    const userint::Panel* panel(int resourceId) const;
    QWidget* window(int resourceId) const;
    // Shown and taking input (no dialog over it).
    bool ready(int resourceId) const;
    bool gone(int resourceId) const { return panel(resourceId) == nullptr; }

private:
    void tick();
    void wind_up();

    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::unique_ptr<userint::qt::QtView> view_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool failed_ = false;
};

// The program's panel resource file, beside the program; a file that does
// not load fails the test (and gives nullopt).
std::optional<userint::ResourceFile> program_resources();

// The message box now modal, if it has that title; nullptr otherwise.
QMessageBox* modal_box(const QString& title);
// Answers the demonstration question with Yes (no generator is on the bus).
ProgramRun& start_demo(ProgramRun& run);

// Accessibility helpers: everything found by accessible name.
QAccessibleInterface* accessible(QWidget* widget);
// The first descendant of `root` with that name (and that role, unless -1).
QAccessibleInterface* find_named(QAccessibleInterface* root, const QString& name, int role = -1);
// Runs the default (press) action of the named descendant; false if none.
bool press_named(QWidget* window, const QString& name);
// Presses the row named `row` of the list named `list`.
bool activate_row(QWidget* window, const QString& list, const QString& row);
// Asks the window system's way to close the window (as its title bar does).
void request_close(QWidget* window);
// The name of the widget that has the window's focus, "" for none.
QString focused_name(QWidget* window);

}  // namespace qt_test
