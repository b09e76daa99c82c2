// The scripted operator: a View that plays a queue of operator actions
// against the toolkit model, answers popups from the same queue and records
// every popup and busy-cursor change.  Used by tests in place of a person.
//
// Actions are addressed by panel resource id and control constant name.  The
// pump performs the next action when its panel is displayed and undimmed.
// When the program waits for the operator (ProcessSystemEvents with nothing
// queued) and the script cannot go on — it is empty, its next action is a
// popup answer, or its next action's panel is not shown — the operator
// throws ScriptError, which unwinds the program back to the test.  A popup
// with no matching answer next in the script throws as well.
//
// The operator acts like a person: one control action at a time, and only
// when the program has handled every queued event, so a callback always sees
// the values as they were when its event was queued.  A lone
// ProcessSystemEvents (a program refreshing its windows) is no wait: the
// operator throws only after a run of idle calls in which nothing happened.
// Actions on a control that does not exist, is dimmed or hidden, or does not
// fit the action (press on a numeric, choose an item a list does not have)
// throw at once.
//
// The operator is also the clock: Delay returns at once and is recorded
// (delays()), so a test sees every pause a panel makes without waiting it
// out.  A blocking call that keeps the windows painted (keep_painted) does
// nothing here: actions are fed only inside ProcessSystemEvents.
#pragma once

#include "model.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace userint::script {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PopupRecord {
    // TextWindow: a read-only text window (ShowTextWindow), which waits for no
    // answer.
    enum class Kind { Message, Confirm, FileSelect, TextWindow };
    Kind kind = Kind::Message;
    std::string title;
    std::string text;
    bool operator==(const PopupRecord&) const = default;
};

// Everything a file selection was opened with (PopupRecord keeps the
// title, and the file-type list as its text).
struct FileRequest {
    std::string directory;
    std::string defaultSpec;
    std::string typeList;
    std::string title;
    bool operator==(const FileRequest&) const = default;
};

// A status line the program set: on which panel (resource id) and the text.
struct StatusLineRecord {
    int resourceId = 0;
    std::string text;
    bool operator==(const StatusLineRecord&) const = default;
};

class Operator : public View {
public:
    Operator();
    ~Operator() override;

    // Control actions.  set_*: the value changes and EVENT_VAL_CHANGED then
    // EVENT_COMMIT are queued; press: EVENT_COMMIT only; toggle: a switch or
    // toggle button flips and EVENT_VAL_CHANGED then EVENT_COMMIT are queued;
    // choose: a list or ring takes the item with that value.
    Operator& set(int resourceId, const std::string& control, double value);
    Operator& set_text(int resourceId, const std::string& control, const std::string& value);
    Operator& press(int resourceId, const std::string& control);
    Operator& toggle(int resourceId, const std::string& control);
    Operator& choose(int resourceId, const std::string& control, int itemValue);
    // A menu item of the panel's menu bar, by the names shown ("File", "Quit").
    Operator& choose_menu(int resourceId, const std::string& menu, const std::string& item);
    // Runs a test's own step when its turn comes (e.g. to change the
    // simulated generator between two operator actions).
    Operator& call(std::function<void()> step);

    // Popup answers, consumed by the next popup of that kind.
    Operator& dismiss();                             // message popup
    Operator& answer(bool yes);                      // confirm popup
    Operator& choose_file(const std::string& path);  // file selection
    Operator& cancel_file();
    // Answer every message popup without a script entry (still recorded).
    void set_auto_dismiss(bool on);
    // Lenient play, for runs that make the program meet failures the script
    // does not foresee: a popup whose answer is not next in the script is
    // still recorded, and answered as a cautious person would — a message is
    // dismissed, a confirmation answered no, a file selection cancelled.  An
    // answer that is next is used as usual.  A control action the program
    // has made impossible (its control dimmed, hidden or without that item,
    // or its panel not shown while the program waits) is given up and
    // noted, and the script goes on with the next action.
    void set_lenient(bool on);
    // Popups the lenient operator answered on its own, and of those the
    // confirmations it answered no.
    int unforeseen_popups() const;
    int declined_confirmations() const;
    // The actions it gave up, each with why.
    const std::vector<std::string>& given_up() const;

    // What happened
    const std::vector<PopupRecord>& popups() const;
    const std::vector<FileRequest>& file_requests() const;
    const std::vector<bool>& cursor_changes() const;  // every SetWaitCursor, in order
    // Every SetPanelStatusLine, in order.
    const std::vector<StatusLineRecord>& status_lines() const;
    bool cursor_on() const;
    // Seconds of every Delay, in the order asked (none waited out).
    const std::vector<double>& delays() const;
    // The operator's clock (Timer()): the sum of the delays so far.
    double seconds() const override;
    std::size_t pending_actions() const;
    // Throws ScriptError naming the leftover actions, if any.
    void expect_finished() const;
    void clear();  // drops actions and records

    // View
    void message_popup(const std::string& title, const std::string& text) override;
    bool confirm_popup(const std::string& title, const std::string& text) override;
    std::optional<std::string> file_select_popup(const std::string& directory,
                                                 const std::string& defaultSpec,
                                                 const std::string& typeList,
                                                 const std::string& title) override;
    void wait_cursor(bool on) override;
    void status_line(const Panel& panel, const std::string& text) override;
    void text_window(const std::string& title, const std::string& text) override;
    void pump(std::chrono::milliseconds maxWait) override;
    void delay(std::chrono::duration<double> d) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace userint::script
