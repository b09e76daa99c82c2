// Toolkit internals shared by the toolkit's own sources only.
#pragma once

#include "model.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace userint {

// Sets last_error() to `message` and returns `status`.
int fail(int status, std::string message);

// Problems found while callbacks were registered (a name given twice with
// different functions, an empty name or function).  LoadPanel reports them.
const std::vector<std::string>& registry_problems();

// A sleep that wake_sleeper ends early (the one sleeper there is: the thread
// waiting in keep_painted_for); a wake that comes first ends the next one.
void sleep_unless_woken(std::chrono::milliseconds most);
void wake_sleeper() noexcept;

struct Toolkit::Impl {
    struct Queued {
        Event event;
        std::uint64_t seq = 0;
    };
    struct CachedFile {
        std::unique_ptr<ResourceFile> file;
        bool callbacksResolved = false;
    };

    View* view = nullptr;
    std::atomic<View*> wakeView{nullptr};          // the view, for wake_waiting on any thread
    std::atomic<bool> wakeRequested{false};        // wake_waiting came: keep_painted_for ends
    std::string projectDir;                        // "" = folder of the executable
    std::map<std::string, CachedFile> files;       // by resolved path
    std::map<int, std::unique_ptr<Panel>> panels;  // by handle; handles only grow
    int nextHandle = 1;
    std::deque<Queued> events;
    std::uint64_t nextSeq = 0;
    bool quitRequested = false;
    bool inputHeld = false;
    int quitCode = 0;
    BusyTick busyTick = nullptr;
    bool inBusyTick = false;
    double lastBusyTick = -1.0;  // Timer() of the last tick keep_painted gave
    Toolkit::ActivityHook activityHook = nullptr;

    // Lookups that set last_error() and return the status when they fail;
    // `fn` names the caller in the message.
    int lookup(int handle, const char* fn, Panel*& panel);
    int lookup(int handle, int control, const char* fn, Panel*& panel, Control*& ctrl);
    int operator_input(int handle, int control, Panel*& panel, Control*& ctrl);

    int load_panel(int parent, const char* fileName, int resourceId);
    void discard(int handle);
    bool accepts_input(const Panel& panel) const;

    int set_number(Panel& panel, Control& ctrl, double value, const char* fn);
    int set_text(Panel& panel, Control& ctrl, const std::string& value, const char* fn);
    int select_index(Panel& panel, Control& ctrl, int index, const char* fn);
    int get_number(const Panel& panel, const Control& ctrl, double& out, const char* fn) const;
    int set_ctrl_attribute(int handle, int control, int attribute, double value, const char* fn);
    int get_ctrl_attribute(int handle, int control, int attribute, double& out, const char* fn);
    void reset_control(Panel& panel, Control& ctrl);

    void dispatch_queued();
    void dispatch(const Event& event);

    void notify(const Panel& panel, const Control& ctrl) const
    {
        if (view) view->control_changed(panel, ctrl);
    }
    void notify(const Panel& panel) const
    {
        if (view) view->panel_changed(panel);
    }
    void activity() const
    {
        if (activityHook) activityHook();
    }
};

struct ToolkitAccess {
    static Toolkit::Impl& impl() { return *Toolkit::instance().impl_; }
};

// Menu bars (menubar.cpp): an EVENT_MENU_ITEM taken from the queue, a panel
// discarded, the toolkit reset.
void dispatch_menu_item(int panel, int item);
void discard_menu_bars_of(int panel);
void clear_menu_bars();

// Words used in messages.
std::string describe(const Panel& panel);
std::string describe(const Panel& panel, const Control& ctrl);

// Range of a data type; `integer` is false for doubles.
struct TypeRange {
    double lo, hi;
    bool integer;
};
TypeRange type_range(int dataType);

}  // namespace userint
