// Panel toolkit internals shared by the toolkit core, its views and its
// tests: the resource description, the live panel model and the View
// interface.  Nothing here depends on Qt.
#pragma once

#include "userint.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace userint {

// ---------------------------------------------------------------------------
// Resource description (what the panel resource file declares)

enum class CtrlKind {
    Numeric,    // editable number
    Text,       // editable text
    Ring,       // drop-down choice of labelled integer values
    List,       // list box of labelled integer values
    Switch,     // binary switch (0 / 1), value-changed driven
    Toggle,     // push button that stays pressed (0 / 1)
    Button,     // command button, commit only
    Indicator,  // read-only number or text
    Progress,   // read-only number shown as a bar from its min to its max
    Label,      // static text, no value
};

// "numeric", "ring", ... and "double", "short", ... as the resource file spells them.
const char* kind_name(CtrlKind kind);
const char* type_name(int dataType);

struct ListItem {
    std::string label;
    int value = 0;
};

struct CtrlDesc {
    int id = 0;
    std::string name;  // constant name, e.g. "MAIN_OUTPUT"
    CtrlKind kind = CtrlKind::Numeric;
    int dataType = VAL_DOUBLE;  // VAL_* ; Text and text indicators use VAL_STRING
    std::string label;
    std::string group;                           // layout group within the panel ("" = panel body)
    std::string unit;                            // shown after numeric values
    std::string callback;                        // callback name, "" = none
    std::string onText = "On", offText = "Off";  // switch captions
    std::optional<double> min, max;
    double step = 1.0;
    int precision = 0;  // decimals shown for doubles
    double defaultNumber = 0.0;
    std::string defaultText;
    int defaultItem = 0;  // default value of ring/list (item value)
    std::vector<ListItem> items;
    bool dimmed = false;  // initial attributes
    bool visible = true;
};

struct PanelDesc {
    int id = 0;
    std::string name;  // constant prefix, e.g. "MAIN"
    std::string title;
    int columns = 1;  // groups are laid out in this many columns
    std::vector<CtrlDesc> controls;
    const CtrlDesc* control(int ctrlId) const;
    const CtrlDesc* control(const std::string& ctrlName) const;
};

struct ResourceFile {
    std::string path;
    std::vector<PanelDesc> panels;
    const PanelDesc* panel(int resourceId) const;
};

// Parses a resource file.  On failure returns nullopt and sets `error` to a
// message naming the file and the place (line and column, or the panel and
// control concerned).
std::optional<ResourceFile> parse_resource_text(const std::string& text, const std::string& path,
                                                std::string& error);
std::optional<ResourceFile> load_resource_file(const std::string& path, std::string& error);

// ---------------------------------------------------------------------------
// Live model

struct Control {
    const CtrlDesc* desc = nullptr;
    double number = 0.0;  // value of every non-text kind (list/ring: chosen item's value)
    std::string text;     // value of text kinds
    std::vector<ListItem> items;
    int itemIndex = -1;  // list/ring: chosen index, -1 when empty
    bool dimmed = false;
    bool visible = true;
    std::optional<double> min, max;
};

struct Panel {
    int handle = 0;
    const PanelDesc* desc = nullptr;
    std::string title;  // starts as the resource's title; ATTR_TITLE changes it
    int parent = 0;
    bool displayed = false;
    bool dimmed = false;
    int top = 0, left = 0;
    bool centred = false;
    int activeCtrl = 0;
    std::string statusLine;           // SetPanelStatusLine
    std::map<int, Control> controls;  // by control id
    Control* control(int id);
};

// What a view is told and asked.  A view never runs callbacks: it changes
// control values through Toolkit::operator_set_* and queues events with
// Toolkit::post_event; the program's callbacks run only inside the pump.
class View {
public:
    virtual ~View() = default;
    virtual void panel_loaded(const Panel&) {}
    virtual void panel_displayed(const Panel&) {}
    virtual void panel_hidden(const Panel&) {}
    virtual void panel_discarded(int /*handle*/) {}
    virtual void panel_changed(const Panel&) {}  // dimmed / position / active control
    virtual void control_changed(const Panel&, const Control&) {}  // value, attributes or items
    virtual void status_line(const Panel&, const std::string& /*text*/) {}
    // The panel's menu bar was made, changed or discarded (menubar.h).
    virtual void menu_bar_changed(const Panel&) {}
    // A read-only text beside the panels (ShowTextWindow); does not wait.
    virtual void text_window(const std::string& /*title*/, const std::string& /*text*/) {}
    virtual void message_popup(const std::string& title, const std::string& text) = 0;
    virtual bool confirm_popup(const std::string& title, const std::string& text) = 0;
    // Returns the chosen path, or nullopt when cancelled.
    virtual std::optional<std::string> file_select_popup(const std::string& directory,
                                                         const std::string& defaultSpec,
                                                         const std::string& typeList,
                                                         const std::string& title) = 0;
    virtual void wait_cursor(bool on) = 0;
    // Handle native events, waiting at most maxWait for one to arrive.
    virtual void pump(std::chrono::milliseconds maxWait) = 0;
    // Wait the given time while keeping windows painted, taking no operator
    // input.  A view may stand in for the clock (the scripted operator
    // records the wait and returns at once).
    virtual void delay(std::chrono::duration<double> d) = 0;
    // A panel file is being read on another thread for the first panel of
    // it: a view may meanwhile set up what every panel needs (its fonts, its
    // style), which it would otherwise do when the first panel is loaded.
    virtual void prepare_for_panels() {}
    // The program is busy in a blocking call (see userint::keep_painted):
    // repaint windows and handle non-input events, take no operator input.
    virtual void keep_painted() {}
    // The same for a call that can sleep (userint::keep_painted_for): blocks
    // until a native event arrives and handles what is pending, or until
    // `most` has passed or wake() is called.  By default: keep_painted, then
    // a sleep that wake() ends.
    virtual void wait_painted(std::chrono::milliseconds most);
    // Ends a wait_painted early, or the next one when none is in progress.
    // Safe on any thread.
    virtual void wake() noexcept;
    // The clock Timer() reads, in seconds.  A view that stands in for the
    // clock in delay() moves it by the delays.
    virtual double seconds() const;

protected:
    // Sleeps up to `most`; View::wake() ends it early.
    static void sleep_unless_woken(std::chrono::milliseconds most);
};

struct Event {
    int panel = 0;
    int control = 0;
    int event = EVENT_NONE;
};

// The toolkit's single instance.
class Toolkit {
public:
    static Toolkit& instance();

    void set_view(View* view);  // not owned; nullptr = none
    View* view() const;
    // Folder that relative resource file names are resolved against; default:
    // the folder of the running executable.
    void set_project_dir(const std::string& dir);
    std::string project_dir() const;

    Panel* panel(int handle);
    std::vector<const Panel*> panels() const;  // in load order
    // Displayed panel of that resource id, the last loaded first; nullptr if none.
    Panel* displayed_panel(int resourceId);

    // Operator input, as a view reports it: the value changes now (converted
    // and coerced like SetCtrlVal, and told back through control_changed);
    // the view then queues the events with post_event.  Input is refused
    // (UIE_INVALID_VALUE) on a panel that is not displayed or dimmed, on a
    // dimmed or hidden control and on kinds the operator cannot change.
    // number: numeric, switch, toggle, and ring/list by item value;
    // text: text controls; index: ring/list by item index.
    int operator_set_number(int panel, int control, double value);
    int operator_set_text(int panel, int control, const std::string& value);
    int operator_set_index(int panel, int control, int index);
    // Queues an event; it is checked (panel shown and undimmed, control
    // undimmed and visible) when it is dispatched, not here.
    void post_event(int panel, int control, int event);
    bool events_pending() const;
    // While the program waits (Delay, a blocking call that keeps the windows
    // painted) a view holds operator input: what it reports meanwhile, a
    // value or an event, is dropped, never taken once the wait is over.
    void hold_input(bool held);
    bool input_held() const;
    // Whether operator input reaches the panel: it and every parent are
    // displayed and undimmed.
    bool accepts_input(const Panel& panel) const;

    // Forget every panel, queued event and the quit request (tests).
    void reset();

    // Idle wait of one ProcessSystemEvents call with nothing pending.
    // Any native event ends the wait at once (operator input, a timer, a
    // repaint, an event posted from a handler), so this bounds only how often
    // an idle wait loop wakes up for nothing: a few times a second, so that an
    // open dialog costs little more than Qt's own idle loop, while a short run
    // of calls (letting the program settle) still returns soon.
    static constexpr std::chrono::milliseconds idle_wait{250};

    // The program's busy tick (userint::set_busy_tick), for a view to call
    // while it waits in delay() or keep_painted().  Runs at most one tick at
    // a time; nothing without one.
    void busy_tick();
    // How often a waiting view calls busy_tick.
    static constexpr std::chrono::milliseconds busy_tick_interval{200};

    // The toolkit calls `hook` once after ProcessSystemEvents has handed
    // queued operator input to the program (a value entered, a button, a
    // menu item), and after the program displayed, hid or discarded a
    // panel: a window beside the panels that shows what the settings hold
    // looks again then, rather than polling them.  The hook runs no
    // callback; an idle program never calls it.  nullptr = none.
    using ActivityHook = void (*)();
    void set_activity_hook(ActivityHook hook);

private:
    Toolkit();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct ToolkitAccess;
};

}  // namespace userint
