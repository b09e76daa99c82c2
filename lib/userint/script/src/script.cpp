/*
 * Plays a queue of scripted actions against the toolkit model and records what the program shows
 * in return. Builder calls append to one deque, and its front is the next thing to happen. The
 * program drives the play: pump() takes control actions and test steps off the front when no event
 * is pending, while the popup calls take answers from the same front, so the script must list both
 * in the order they occur. Control actions change the model and queue events, which the program
 * handles before a later pump() goes on. An action that cannot be carried out ends in a
 * ScriptError or, in lenient play, mostly in a note.
 */
#include "script.h"

#include "menubar.h"

#include <cstdio>
#include <sstream>

namespace userint::script {

namespace {

// Idle ProcessSystemEvents calls in a row, with nothing queued and the script
// unable to go on, after which the program is taken to wait for good.
constexpr int stuck_limit = 100;

// One shape serves every control action, so some fields are idle: `number` is read for Set and
// Choose, `text` for SetText and Menu. Press and Toggle need just the panel and the control name.
struct ControlAction {
    // Menu: `control` names the menu, `text` the item.
    enum class Type { Set, SetText, Press, Toggle, Choose, Menu };
    Type type = Type::Press;
    int resourceId = 0;
    std::string control;
    double number = 0.0;
    std::string text;
};

// Names no panel, so pump() can run it whatever is displayed.
struct CallAction {
    std::function<void()> step;
};

// `yes` has meaning for Answer and `path` for ChooseFile; the other types leave them at their
// defaults.
struct PopupAnswer {
    enum class Type { Dismiss, Answer, ChooseFile, CancelFile };
    Type type = Type::Dismiss;
    bool yes = false;
    std::string path;
    // Both file answers map to FileSelect, so a file selection accepts either. No answer maps to
    // TextWindow, because text windows wait for none.
    PopupRecord::Kind kind() const
    {
        switch (type) {
        case Type::Dismiss: return PopupRecord::Kind::Message;
        case Type::Answer: return PopupRecord::Kind::Confirm;
        default: return PopupRecord::Kind::FileSelect;
        }
    }
};

using Action = std::variant<ControlAction, CallAction, PopupAnswer>;

std::string number_text(double v)
{
    char buf[64];
    // Fifteen significant digits keep typed values as typed: 0.1 prints as "0.1" and 1e6 as
    // "1000000".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// "panel SINE (29)", or "panel 29" when no panel of that resource is loaded.
std::string resource_text(int resourceId)
{
    for (const Panel* p : Toolkit::instance().panels())
        if (p->desc->id == resourceId)
            return "panel " + p->desc->name + " (" + std::to_string(resourceId) + ")";
    return "panel " + std::to_string(resourceId);
}

// Words an action so that it fits after "cannot ", after "the next action is to " and in the list
// of leftovers. Keep new texts in that form, starting with a plain verb.
std::string describe(const Action& action)
{
    if (const auto* c = std::get_if<ControlAction>(&action)) {
        // Handled ahead of the switch because a menu choice reads "menu > item" and does not fit
        // the "control of panel" wording built next.
        if (c->type == ControlAction::Type::Menu)
            return "choose \"" + c->control + " > " + c->text + "\" in the menu bar of " +
                   resource_text(c->resourceId);
        const std::string where = c->control + " of " + resource_text(c->resourceId);
        switch (c->type) {
        case ControlAction::Type::Set: return "set " + where + " to " + number_text(c->number);
        case ControlAction::Type::SetText: return "set " + where + " to \"" + c->text + "\"";
        case ControlAction::Type::Press: return "press " + where;
        case ControlAction::Type::Toggle: return "toggle " + where;
        case ControlAction::Type::Choose:
            return "choose the item of value " + number_text(c->number) + " in " + where;
        case ControlAction::Type::Menu: break;
        }
    }
    if (std::holds_alternative<CallAction>(action)) return "call a test step";
    const auto& a = std::get<PopupAnswer>(action);
    switch (a.type) {
    case PopupAnswer::Type::Dismiss: return "dismiss a message popup";
    case PopupAnswer::Type::Answer:
        return std::string("answer ") + (a.yes ? "yes" : "no") + " to a confirm popup";
    case PopupAnswer::Type::ChooseFile: return "choose the file \"" + a.path + "\"";
    case PopupAnswer::Type::CancelFile: return "cancel a file selection";
    }
    return "?";
}

const char* kind_text(PopupRecord::Kind kind)
{
    switch (kind) {
    case PopupRecord::Kind::Message: return "message popup";
    case PopupRecord::Kind::Confirm: return "confirm popup";
    case PopupRecord::Kind::FileSelect: return "file selection";
    case PopupRecord::Kind::TextWindow: return "text window";
    }
    return "popup";
}

// Lists what the operator could see when it got stuck, such as "SINE (29, handle 3, dimmed)", or
// "none".
std::string displayed_panels()
{
    std::string out;
    for (const Panel* p : Toolkit::instance().panels()) {
        if (!p->displayed) continue;
        if (!out.empty()) out += ", ";
        out += p->desc->name + " (" + std::to_string(p->desc->id) + ", handle " +
               std::to_string(p->handle) + (p->dimmed ? ", dimmed)" : ")");
    }
    return out.empty() ? "none" : out;
}

}  // namespace

// State and rules behind Operator. The queue, the records and the idle count live here, and the
// View calls work on them through take_answer(), blocked_reason() and perform().
struct Operator::Impl {
    // The front is the next action. Nothing searches further back, so an entry out of turn blocks
    // those behind it.
    std::deque<Action> actions;
    std::vector<PopupRecord> popups;
    std::vector<FileRequest> fileRequests;
    std::vector<bool> cursor;
    std::vector<StatusLineRecord> statusLines;
    std::vector<double> delays;
    double clock = 0.0;  // moved only by the delays
    bool autoDismiss = false;
    bool lenient = false;
    int unforeseen = 0;
    int declined = 0;
    std::vector<std::string> givenUp;
    // Waiting pump() calls in a row without progress. Queued events, a step, an attempted action,
    // a popup that goes through take_answer() and a failure each set it back to zero.
    int stuck = 0;

    // Stays valid for the life of Impl, since Operator can be neither copied nor moved: it
    // declares a destructor and owns a unique_ptr.
    Operator& self;
    explicit Impl(Operator& op) : self(op) {}

    Operator& add(Action a)
    {
        actions.push_back(std::move(a));
        return self;
    }

    [[noreturn]] void fail(const std::string& what)
    {
        // A test may catch the error and play on; it then gets the full idle allowance again.
        stuck = 0;
        throw ScriptError("scripted operator: " + what);
    }

    // The answer for a popup of `kind`, which must be next in the script.
    PopupAnswer take_answer(PopupRecord::Kind kind, const std::string& title,
                            const std::string& text)
    {
        // A popup shows that the program is moving, so the idle count starts over even if no
        // answer is found.
        stuck = 0;
        if (!actions.empty())
            if (const auto* a = std::get_if<PopupAnswer>(&actions.front());
                a && a->kind() == kind) {
                // Copied before the pop, which destroys the queued entry that `a` points to.
                PopupAnswer answer = *a;
                actions.pop_front();
                return answer;
            }
        // The queue is left as it is. With "press, answer yes" queued, an early confirmation gets
        // "no" here, and both entries remain for their turn.
        if (lenient) {
            ++unforeseen;
            switch (kind) {
            case PopupRecord::Kind::Message:
                return PopupAnswer{PopupAnswer::Type::Dismiss, false, {}};
            case PopupRecord::Kind::Confirm:
                ++declined;
                return PopupAnswer{PopupAnswer::Type::Answer, false, {}};
            case PopupRecord::Kind::FileSelect:
            case PopupRecord::Kind::TextWindow:
                return PopupAnswer{PopupAnswer::Type::CancelFile, false, {}};
            }
        }
        fail(std::string("the ") + kind_text(kind) + " \"" + title + "\" (\"" + text +
             "\") has no answer: " +
             (actions.empty() ? std::string("the script is empty")
                              : "the next action is to " + describe(actions.front())));
    }

    // Why the next action cannot be performed now; "" when it can.
    std::string blocked_reason(Panel*& panel) const
    {
        // Callers need both results: a dimmed panel is returned together with a reason, and an
        // empty reason with a null panel means a test step, which needs no panel.
        panel = nullptr;
        if (actions.empty()) return "the script is empty";
        const Action& next = actions.front();
        if (std::holds_alternative<PopupAnswer>(next))
            return "the next action is to " + describe(next) + ", but no popup is open";
        const auto* c = std::get_if<ControlAction>(&next);
        if (!c) return "";
        panel = Toolkit::instance().displayed_panel(c->resourceId);
        if (!panel)
            return "the next action is to " + describe(next) + ", but " +
                   resource_text(c->resourceId) + " is not displayed";
        if (!Toolkit::instance().accepts_input(*panel))
            return "the next action is to " + describe(next) + ", but " +
                   resource_text(c->resourceId) + " is dimmed";
        return "";
    }

    // Finds the item by the names shown and selects it through the toolkit. A dimmed menu blocks
    // its items even if the item itself is not dimmed.
    void choose_menu_item(const ControlAction& a, const Panel& panel)
    {
        const std::string what = describe(Action{a});
        const MenuBar* bar = panel_menu_bar(panel.handle);
        if (!bar) fail("cannot " + what + ": the panel has no menu bar");
        const Menu* menu = nullptr;
        const MenuItem* item = bar->item(a.control, a.text, &menu);
        if (!item) fail("cannot " + what + ": the menu bar has no such item");
        if (menu->dimmed || item->dimmed) fail("cannot " + what + ": the item is dimmed");
        if (operator_choose_menu_item(bar->handle, item->id) < 0)
            fail("cannot " + what + ": " + last_error());
    }

    // Checks come before changes: a control that is missing, dimmed, hidden or of the wrong kind
    // throws before a value is touched or an event queued. The caller has already made sure that
    // the panel is displayed and accepts input.
    void perform(const ControlAction& a, Panel& panel)
    {
        if (a.type == ControlAction::Type::Menu) {
            choose_menu_item(a, panel);
            // Menu choices skip the control events queued at the end of this method.
            return;
        }
        Toolkit& tk = Toolkit::instance();
        const std::string what = describe(Action{a});
        const CtrlDesc* d = panel.desc->control(a.control);
        if (!d) fail("cannot " + what + ": the panel has no such control");
        // The description gives the id for the name; the live control holds the current value and
        // the dimmed and visible state.
        const Control* c = panel.control(d->id);
        if (!c) fail("cannot " + what + ": the panel has no such control");
        if (c->dimmed) fail("cannot " + what + ": the control is dimmed");
        if (!c->visible) fail("cannot " + what + ": the control is hidden");

        const CtrlKind kind = d->kind;
        // Does not return, since fail() throws, so the cases below need no break after it.
        auto refuse = [&](const char* hint) {
            fail("cannot " + what + ": it is a " + kind_name(kind) + " control; " + hint);
        };
        int status = 0;
        switch (a.type) {
        case ControlAction::Type::Set:
            if (kind == CtrlKind::Ring || kind == CtrlKind::List) refuse("use choose");
            if (kind != CtrlKind::Numeric && kind != CtrlKind::Switch && kind != CtrlKind::Toggle)
                refuse("set takes numeric controls, switches and toggles");
            status = tk.operator_set_number(panel.handle, d->id, a.number);
            break;
        case ControlAction::Type::SetText:
            if (kind != CtrlKind::Text) refuse("set_text takes text controls");
            status = tk.operator_set_text(panel.handle, d->id, a.text);
            break;
        case ControlAction::Type::Press:
            if (kind != CtrlKind::Button) refuse("press takes buttons");
            break;
        case ControlAction::Type::Toggle:
            if (kind != CtrlKind::Switch && kind != CtrlKind::Toggle)
                refuse("toggle takes switches and toggle buttons");
            // Any nonzero value counts as on: 1 becomes 0, and 0 becomes 1.
            status = tk.operator_set_number(panel.handle, d->id, c->number != 0.0 ? 0.0 : 1.0);
            break;
        case ControlAction::Type::Choose:
            if (kind != CtrlKind::Ring && kind != CtrlKind::List)
                refuse("choose takes lists and rings");
            status = tk.operator_set_number(panel.handle, d->id, a.number);
            break;
        case ControlAction::Type::Menu: break;
        }
        // Press leaves the status at 0, so this concerns just the actions that changed a value.
        if (status < 0) fail("cannot " + what + ": " + last_error());
        if (a.type != ControlAction::Type::Press)
            tk.post_event(panel.handle, d->id, EVENT_VAL_CHANGED);
        // Queued last, when the new value is already in the model. Nothing is dispatched here; the
        // program's callbacks run when it next handles its events.
        tk.post_event(panel.handle, d->id, EVENT_COMMIT);
    }
};

Operator::Operator() : impl_(std::make_unique<Impl>(*this)) {}

Operator::~Operator()
{
    // Without this the toolkit would keep a pointer to a destroyed view. The test for `this`
    // leaves another view alone if one has been installed since.
    if (Toolkit::instance().view() == this) Toolkit::instance().set_view(nullptr);
}

Operator& Operator::set(int resourceId, const std::string& control, double value)
{
    return impl_->add(ControlAction{ControlAction::Type::Set, resourceId, control, value, {}});
}

Operator& Operator::set_text(int resourceId, const std::string& control, const std::string& value)
{
    return impl_->add(ControlAction{ControlAction::Type::SetText, resourceId, control, 0.0, value});
}

Operator& Operator::press(int resourceId, const std::string& control)
{
    return impl_->add(ControlAction{ControlAction::Type::Press, resourceId, control, 0.0, {}});
}

Operator& Operator::toggle(int resourceId, const std::string& control)
{
    return impl_->add(ControlAction{ControlAction::Type::Toggle, resourceId, control, 0.0, {}});
}

Operator& Operator::choose(int resourceId, const std::string& control, int itemValue)
{
    // The item value travels in the shared double field, which holds every 32-bit int exactly.
    return impl_->add(ControlAction{
        ControlAction::Type::Choose, resourceId, control, static_cast<double>(itemValue), {}});
}

Operator& Operator::choose_menu(int resourceId, const std::string& menu, const std::string& item)
{
    return impl_->add(ControlAction{ControlAction::Type::Menu, resourceId, menu, 0.0, item});
}

Operator& Operator::call(std::function<void()> step)
{
    return impl_->add(CallAction{std::move(step)});
}

Operator& Operator::dismiss()
{
    return impl_->add(PopupAnswer{PopupAnswer::Type::Dismiss, false, {}});
}

Operator& Operator::answer(bool yes)
{
    return impl_->add(PopupAnswer{PopupAnswer::Type::Answer, yes, {}});
}

Operator& Operator::choose_file(const std::string& path)
{
    return impl_->add(PopupAnswer{PopupAnswer::Type::ChooseFile, false, path});
}

Operator& Operator::cancel_file()
{
    return impl_->add(PopupAnswer{PopupAnswer::Type::CancelFile, false, {}});
}

void Operator::set_auto_dismiss(bool on) { impl_->autoDismiss = on; }
void Operator::set_lenient(bool on) { impl_->lenient = on; }
int Operator::unforeseen_popups() const { return impl_->unforeseen; }
int Operator::declined_confirmations() const { return impl_->declined; }
const std::vector<std::string>& Operator::given_up() const { return impl_->givenUp; }

const std::vector<PopupRecord>& Operator::popups() const { return impl_->popups; }
const std::vector<FileRequest>& Operator::file_requests() const { return impl_->fileRequests; }
const std::vector<bool>& Operator::cursor_changes() const { return impl_->cursor; }
const std::vector<StatusLineRecord>& Operator::status_lines() const { return impl_->statusLines; }
const std::vector<double>& Operator::delays() const { return impl_->delays; }
// The last recorded change decides; with no change recorded, as after clear(), the cursor counts
// as off.
bool Operator::cursor_on() const { return !impl_->cursor.empty() && impl_->cursor.back(); }
std::size_t Operator::pending_actions() const { return impl_->actions.size(); }

void Operator::expect_finished() const
{
    // Leaves the queue untouched, so the leftovers can still be played after the error.
    if (impl_->actions.empty()) return;
    std::string list;
    for (const Action& a : impl_->actions)
        list += (list.empty() ? "" : "; ") + describe(a);
    throw ScriptError("scripted operator: " + std::to_string(impl_->actions.size()) +
                      " action(s) left over: " + list);
}

void Operator::clear()
{
    // The clock and the auto-dismiss and lenient settings are kept, so seconds() carries on from
    // its old value while delays() starts empty.
    impl_->actions.clear();
    impl_->popups.clear();
    impl_->fileRequests.clear();
    impl_->cursor.clear();
    impl_->statusLines.clear();
    impl_->delays.clear();
    impl_->unforeseen = 0;
    impl_->declined = 0;
    impl_->givenUp.clear();
    impl_->stuck = 0;
}

void Operator::message_popup(const std::string& title, const std::string& text)
{
    // Recorded before an answer is sought, so a popup that ends in a ScriptError still shows in
    // popups(). The confirm and file popups do the same.
    impl_->popups.push_back({PopupRecord::Kind::Message, title, text});
    // Comes before the lenient path, so popups dismissed this way do not count as unforeseen.
    if (impl_->autoDismiss) {
        // An explicit dismiss that is next is still used up.
        if (!impl_->actions.empty())
            if (const auto* a = std::get_if<PopupAnswer>(&impl_->actions.front());
                a && a->type == PopupAnswer::Type::Dismiss)
                impl_->actions.pop_front();
        return;
    }
    impl_->take_answer(PopupRecord::Kind::Message, title, text);
}

bool Operator::confirm_popup(const std::string& title, const std::string& text)
{
    impl_->popups.push_back({PopupRecord::Kind::Confirm, title, text});
    return impl_->take_answer(PopupRecord::Kind::Confirm, title, text).yes;
}

std::optional<std::string> Operator::file_select_popup(const std::string& directory,
                                                       const std::string& defaultSpec,
                                                       const std::string& typeList,
                                                       const std::string& title)
{
    impl_->popups.push_back({PopupRecord::Kind::FileSelect, title, typeList});
    impl_->fileRequests.push_back({directory, defaultSpec, typeList, title});
    const PopupAnswer a = impl_->take_answer(PopupRecord::Kind::FileSelect, title, typeList);
    if (a.type == PopupAnswer::Type::CancelFile) return std::nullopt;
    return a.path;
}

void Operator::wait_cursor(bool on) { impl_->cursor.push_back(on); }

void Operator::status_line(const Panel& panel, const std::string& text)
{
    // A panel without a description is recorded under resource id 0.
    impl_->statusLines.push_back({panel.desc ? panel.desc->id : 0, text});
}

void Operator::text_window(const std::string& title, const std::string& text)
{
    // Takes nothing from the script and does not reset the idle count.
    impl_->popups.push_back({PopupRecord::Kind::TextWindow, title, text});
}

// Does at most one control action per call, after any test steps that are due. Whatever it queues
// must be handled before the next call goes further.
void Operator::pump(std::chrono::milliseconds maxWait)
{
    Toolkit& tk = Toolkit::instance();
    Impl& im = *impl_;
    // The program first handles what is queued, as a person waits for the
    // answer to one action before the next.
    if (tk.events_pending()) {
        im.stuck = 0;
        return;
    }
    // Steps that queue no events run back to back, and the control action after them can still
    // follow in this same call.
    while (!im.actions.empty() && std::holds_alternative<CallAction>(im.actions.front())) {
        // Moved out and popped before it runs, so the step may itself add or clear actions, and a
        // step that throws is not run again.
        auto step = std::move(std::get<CallAction>(im.actions.front()).step);
        im.actions.pop_front();
        im.stuck = 0;
        if (step) step();
        // The step's own events go first, so the next action sees their effects.
        if (tk.events_pending()) return;
    }
    Panel* panel = nullptr;
    const std::string reason = im.blocked_reason(panel);
    if (reason.empty() && panel) {
        // Copied and popped before it is performed, so an impossible action is already out of the
        // way when perform() throws and the script can go on behind it.
        const ControlAction action = std::get<ControlAction>(im.actions.front());
        im.actions.pop_front();
        im.stuck = 0;
        if (!im.lenient) {
            im.perform(action, *panel);
            return;
        }
        // Just ScriptError is turned into a note; other exceptions still reach the test.
        try {
            im.perform(action, *panel);
        } catch (const ScriptError& e) {
            im.givenUp.push_back(e.what());
        }
        return;
    }
    // A call with a zero wait is a window refresh: it neither adds to the count nor resets it.
    // With a limit of 100, the hundredth waiting call without progress acts.
    if (maxWait.count() > 0 && ++im.stuck >= stuck_limit) {
        // Only a control action can be given up. An empty script or a popup answer at the front
        // still throws in lenient play, as otherwise the program would wait forever.
        if (im.lenient && !im.actions.empty() &&
            std::holds_alternative<ControlAction>(im.actions.front())) {
            im.givenUp.push_back("scripted operator: gave up waiting: " + reason);
            im.actions.pop_front();
            // The next action gets its own full run of idle calls before it is given up too.
            im.stuck = 0;
            return;
        }
        im.fail("the program waits for the operator, but " + reason +
                ". Displayed panels: " + displayed_panels() + ".");
    }
}

void Operator::delay(std::chrono::duration<double> d)
{
    // Kept in seconds: delays of 0.5 and 0.25 give two records and move a clock at 0 to 0.75.
    impl_->delays.push_back(d.count());
    impl_->clock += d.count();
}

double Operator::seconds() const { return impl_->clock; }

}  // namespace userint::script
