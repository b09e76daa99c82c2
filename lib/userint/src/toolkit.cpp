// The toolkit model: panels and controls, value conversion, the event queue.
#include "toolkit_internal.h"

#include "menubar.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>

namespace userint {

namespace {

// One string serves the whole process: fail() overwrites it and last_error() hands it out. A call
// that succeeds does not clear it, so the text means something only after a failing status.
std::string& error_text()
{
    static std::string text;
    return text;
}

// Buttons and labels are the two kinds without a value; set_number(), set_text() and get_number()
// refuse them through this test before looking at the data type.
bool has_value(const Control& c)
{
    return c.desc->kind != CtrlKind::Button && c.desc->kind != CtrlKind::Label;
}

bool is_text(const Control& c) { return c.desc->dataType == VAL_STRING; }

bool is_list(const Control& c)
{
    return c.desc->kind == CtrlKind::Ring || c.desc->kind == CtrlKind::List;
}

// Only these kinds honour a minimum and maximum, and only while they hold a number: a string-typed
// one has no range to clamp to.
bool has_range(const Control& c)
{
    return (c.desc->kind == CtrlKind::Numeric || c.desc->kind == CtrlKind::Indicator ||
            c.desc->kind == CtrlKind::Progress) &&
           !is_text(c);
}

// The values a numeric control accepts now: its type's range within its
// present minimum and maximum.
TypeRange effective_range(const Control& c)
{
    TypeRange r = type_range(c.desc->dataType);
    if (c.min) r.lo = std::max(r.lo, *c.min);
    if (c.max) r.hi = std::min(r.hi, *c.max);
    // Limits of an integer type are drawn inwards to whole numbers, so that clamping cannot yield
    // a fraction: 0.5 to 3.7 becomes 1 to 3. A narrow pair such as 1.2 to 1.8 becomes 2 to 1, an
    // empty range, which coerce() checks for.
    if (r.integer) {
        r.lo = std::ceil(r.lo);
        r.hi = std::floor(r.hi);
    }
    return r;
}

double coerce(const Control& c, double v)
{
    const TypeRange r = effective_range(c);
    // Rounding comes before clamping; the limits are whole by then, so the result stays whole.
    // Halves go away from zero: 2.5 becomes 3, and with a maximum of 2 it ends as 2.
    if (r.integer) v = std::round(v);
    // std::clamp is undefined when the lower limit exceeds the upper, so an empty range leaves the
    // value as it is apart from the rounding.
    if (r.lo <= r.hi) v = std::clamp(v, r.lo, r.hi);
    return v;
}

std::string number_text(double v)
{
    char buf[64];
    // Fifteen significant digits show 0.1 as 0.1 rather than its binary expansion. The longest
    // result, sign and exponent included, is far shorter than the buffer; NaN and infinity come
    // out as words, which the error messages rely on.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

// Stores the message and returns the status unchanged, so that a caller can report and leave in
// one return statement.
int fail(int status, std::string message)
{
    error_text() = std::move(message);
    return status;
}

// This is a reference to the shared string, not a copy: the next fail() changes what the caller
// sees through it.
const std::string& last_error() { return error_text(); }

std::string describe(const Panel& panel)
{
    return "panel \"" + panel.desc->name + "\" (handle " + std::to_string(panel.handle) + ")";
}

std::string describe(const Panel& panel, const Control& ctrl)
{
    return "control \"" + ctrl.desc->name + "\" (" + std::to_string(ctrl.desc->id) + ") of " +
           describe(panel);
}

Control* Panel::control(int id)
{
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Lookups

int Toolkit::Impl::lookup(int handle, const char* fn, Panel*& panel)
{
    auto it = panels.find(handle);
    if (it == panels.end()) {
        // The caller's pointer is cleared on failure, so a stale panel cannot be used by mistake.
        panel = nullptr;
        return fail(UIE_INVALID_PANEL,
                    std::string(fn) + ": no panel with handle " + std::to_string(handle));
    }
    panel = it->second.get();
    return UIE_NO_ERROR;
}

int Toolkit::Impl::lookup(int handle, int control, const char* fn, Panel*& panel, Control*& ctrl)
{
    // Cleared before the panel lookup, so ctrl is null on both failure paths. If only the control
    // is missing, panel is still set.
    ctrl = nullptr;
    if (int st = lookup(handle, fn, panel); st < 0) return st;
    ctrl = panel->control(control);
    if (!ctrl)
        return fail(UIE_INVALID_CONTROL, std::string(fn) + ": " + describe(*panel) +
                                             " has no control with id " + std::to_string(control));
    return UIE_NO_ERROR;
}

// Walks from the panel up to its top-level ancestor, whose parent is 0. Each panel on the way must
// be displayed and not dimmed, so a displayed child of a hidden parent takes no input.
bool Toolkit::Impl::accepts_input(const Panel& panel) const
{
    const Panel* p = &panel;
    // The depth limit ends the walk even if the parent links form a loop; such a chain, or one
    // whose parent no longer exists, counts as not accepting input.
    for (int depth = 0; p && depth < 64; ++depth) {
        if (!p->displayed || p->dimmed) return false;
        if (p->parent == 0) return true;
        auto it = panels.find(p->parent);
        p = it == panels.end() ? nullptr : it->second.get();
    }
    return false;
}

bool Toolkit::accepts_input(const Panel& panel) const { return impl_->accepts_input(panel); }

// Common gate for the operator_set_ functions: the control must exist, input must not be held, and
// panel and control must both be usable. Whether the control's kind suits the value is left to the
// callers.
int Toolkit::Impl::operator_input(int handle, int control, Panel*& panel, Control*& ctrl)
{
    if (int st = lookup(handle, control, "operator input", panel, ctrl); st < 0) return st;
    if (inputHeld)
        return fail(UIE_INVALID_VALUE,
                    "operator input: " + describe(*panel, *ctrl) + " dropped, the program waits");
    if (!accepts_input(*panel))
        return fail(UIE_INVALID_VALUE,
                    "operator input: " + describe(*panel) + " is not displayed or is dimmed");
    if (ctrl->dimmed || !ctrl->visible)
        return fail(UIE_INVALID_VALUE,
                    "operator input: " + describe(*panel, *ctrl) + " is dimmed or hidden");
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Panels

int Toolkit::Impl::load_panel(int parent, const char* fileName, int resourceId)
{
    static const char* fn = "LoadPanel";
    if (!fileName) return fail(UIE_NULL_ARGUMENT, "LoadPanel: no file name");
    if (parent != 0) {
        Panel* p = nullptr;
        // The parent is checked before any file work, so a bad handle fails without reading or
        // caching anything.
        if (int st = lookup(parent, fn, p); st < 0) return st;
    }
    namespace fs = std::filesystem;
    fs::path path(fileName);
    if (path.is_relative()) path = fs::path(Toolkit::instance().project_dir()) / path;
    // The cache key is normalised as text only: "a/../b" and "b" share one entry, while two
    // symbolic links to the same file get an entry each.
    const std::string key = path.lexically_normal().string();

    auto cached = files.find(key);
    if (cached == files.end()) {
        // The file is read on another thread while the view sets itself up
        // (on the first panel of a program, its fonts take longer than the
        // file): the two would otherwise add up at start-up.
        const auto read = [key] {
            // The reader works on its own copy of the key and returns the error text with the
            // result, so the calling thread is the one that passes it to fail().
            std::string error;
            auto file = load_resource_file(key, error);
            return std::make_pair(std::move(file), std::move(error));
        };
        std::future<decltype(read())> pending;
        try {
            pending = std::async(std::launch::async, read);
        } catch (const std::system_error&) {
            // No thread to be had: read it here, after the view.
            pending = std::async(std::launch::deferred, read);
        }
        if (view) view->prepare_for_panels();
        auto [file, error] = pending.get();
        // A failed read is not cached, so the next LoadPanel of the same file tries again.
        if (!file) return fail(UIE_RESOURCE_FILE, error);
        // Panels and controls keep pointers to descriptors inside the ResourceFile. Holding it by
        // unique_ptr keeps its address fixed when the cache entry is moved; the entry must outlive
        // the panels made from it.
        cached =
            files.emplace(key, CachedFile{std::make_unique<ResourceFile>(std::move(*file)), false})
                .first;
    }
    CachedFile& cf = cached->second;
    // The check runs until it passes once per cached file. After a failure the flag stays false,
    // so a later load checks again without parsing the file again.
    if (!cf.callbacksResolved) {
        // Every name in the file must have a function before any panel of it
        // is used: a missing one is a start-up error, not a dead control.
        std::vector<std::string> missing;
        for (const std::string& problem : registry_problems())
            missing.push_back(problem);
        for (const auto& pd : cf.file->panels)
            for (const auto& cd : pd.controls)
                if (!cd.callback.empty() && !find_callback(cd.callback))
                    missing.push_back(key + ": panel \"" + pd.name + "\" (" +
                                      std::to_string(pd.id) + "), control \"" + cd.name + "\" (" +
                                      std::to_string(cd.id) + "): callback \"" + cd.callback +
                                      "\" has no function");
        if (!missing.empty()) {
            std::string msg = missing.front();
            // The message names at most two problems. With three it reads "first (and 2 more:
            // second ...)", with two "first (and 1 more: second)".
            if (missing.size() > 1)
                msg += " (and " + std::to_string(missing.size() - 1) + " more: " + missing[1] +
                       (missing.size() > 2 ? " ...)" : ")");
            return fail(UIE_UNRESOLVED_CALLBACK, msg);
        }
        cf.callbacksResolved = true;
    }
    const PanelDesc* desc = cf.file->panel(resourceId);
    if (!desc)
        return fail(UIE_NO_SUCH_RESOURCE,
                    key + ": no panel with resource id " + std::to_string(resourceId));

    auto panel = std::make_unique<Panel>();
    panel->handle = nextHandle++;
    panel->desc = desc;
    panel->title = desc->title;
    panel->parent = parent;
    for (const auto& cd : desc->controls) {
        Control c;
        c.desc = &cd;
        // Items, dimming, visibility and limits are copied from the descriptor because they are
        // state of this one panel; another panel loaded from the same resource starts from the
        // file's values.
        c.items = cd.items;
        c.dimmed = cd.dimmed;
        c.visible = cd.visible;
        c.min = cd.min;
        c.max = cd.max;
        Control& placed = panel->controls.emplace(cd.id, std::move(c)).first->second;
        // Must follow the copying above: the reset picks from the control's items and clamps to
        // its limits.
        reset_control(*panel, placed);
        // The first control in file order that holds a value, is not a pure display, and is
        // neither dimmed nor hidden becomes the active one. An activeCtrl of 0 means none has been
        // found.
        if (panel->activeCtrl == 0 && has_value(placed) && cd.kind != CtrlKind::Indicator &&
            cd.kind != CtrlKind::Progress && !cd.dimmed && cd.visible)
            panel->activeCtrl = cd.id;
    }
    // The reference is taken before the pointer moves into the map; the Panel itself stays where
    // it is on the heap, so p remains valid.
    Panel& p = *panel;
    panels.emplace(p.handle, std::move(panel));
    // The view is told after the panel is in the map, so it can already find it by handle.
    if (view) view->panel_loaded(p);
    return p.handle;
}

void Toolkit::Impl::discard(int handle)
{
    // Child handles are gathered first, because each recursive call erases from the map and would
    // upset a loop still running over it.
    std::vector<int> children;
    for (const auto& [h, p] : panels)
        if (p->parent == handle) children.push_back(h);
    for (int child : children)
        discard(child);
    // Children are gone by now, so the view hears of them before their parent. An unknown handle
    // ends here without a notice. Pointers to the erased Panel or its controls are invalid from
    // this line on.
    if (panels.erase(handle) == 0) return;
    discard_menu_bars_of(handle);
    // Events still waiting for the panel are removed with it, so the queue holds nothing for a
    // handle that no longer exists.
    std::erase_if(events, [handle](const Queued& q) { return q.event.panel == handle; });
    if (view) view->panel_discarded(handle);
    activity();
}

// ---------------------------------------------------------------------------
// Control values

void Toolkit::Impl::reset_control(Panel&, Control& c)
{
    const CtrlDesc& d = *c.desc;
    c.text = d.defaultText;
    if (is_list(c)) {
        // The first item is the fallback when no item carries the default value, and -1 marks an
        // empty list. With values 10, 20, 30, a default of 20 selects index 1, while a default of
        // 25 leaves index 0 and the number 10.
        c.itemIndex = c.items.empty() ? -1 : 0;
        for (std::size_t i = 0; i < c.items.size(); ++i)
            if (c.items[i].value == d.defaultItem) {
                c.itemIndex = static_cast<int>(i);
                break;
            }
        c.number = c.itemIndex >= 0 ? c.items[static_cast<std::size_t>(c.itemIndex)].value : 0.0;
    } else if (has_range(c)) {
        // The default is fitted to the limits the control has now, which may differ from the
        // file's: a default of 15 under a maximum of 10 gives 10.
        c.number = coerce(c, d.defaultNumber);
    } else {
        c.number = d.defaultNumber;
    }
}

int Toolkit::Impl::set_number(Panel& panel, Control& c, double value, const char* fn)
{
    if (!has_value(c))
        return fail(UIE_TYPE_MISMATCH, std::string(fn) + ": " + describe(panel, c) + " is a " +
                                           kind_name(c.desc->kind) + " and holds no value");
    if (is_text(c))
        return fail(UIE_TYPE_MISMATCH,
                    std::string(fn) + ": " + describe(panel, c) + " holds text, not a number");
    // Checked before the kinds part ways: clamping would let NaN through and would quietly turn
    // infinity into a limit.
    if (!std::isfinite(value))
        return fail(UIE_INVALID_VALUE, std::string(fn) + ": " + describe(panel, c) +
                                           " cannot take " + number_text(value));
    switch (c.desc->kind) {
    case CtrlKind::Ring:
    case CtrlKind::List: {
        // The match is exact, with no tolerance and no nearest item. If several items share the
        // value, the first is selected; select_index() can reach the others.
        auto it = std::find_if(c.items.begin(), c.items.end(),
                               [value](const ListItem& li) { return li.value == value; });
        if (it == c.items.end())
            return fail(UIE_INVALID_VALUE, std::string(fn) + ": " + describe(panel, c) +
                                               " has no item with value " + number_text(value));
        // itemIndex and number describe the same selection and have to change together, here as in
        // select_index() and reset_control().
        c.itemIndex = static_cast<int>(it - c.items.begin());
        c.number = it->value;
        break;
    }
    case CtrlKind::Switch:
    case CtrlKind::Toggle: c.number = value != 0.0 ? 1.0 : 0.0; break;
    // A value out of range is not an error: it is clamped and the call succeeds. With a maximum of
    // 10, setting 12 stores 10.
    default: c.number = coerce(c, value); break;
    }
    // Comes after the new value is stored, so whoever is notified reads the new state. The failing
    // paths above return without a notification.
    notify(panel, c);
    return UIE_NO_ERROR;
}

int Toolkit::Impl::set_text(Panel& panel, Control& c, const std::string& value, const char* fn)
{
    if (!has_value(c))
        return fail(UIE_TYPE_MISMATCH, std::string(fn) + ": " + describe(panel, c) + " is a " +
                                           kind_name(c.desc->kind) + " and holds no value");
    if (!is_text(c))
        return fail(UIE_TYPE_MISMATCH,
                    std::string(fn) + ": " + describe(panel, c) + " holds a number, not text");
    c.text = value;
    notify(panel, c);
    return UIE_NO_ERROR;
}

// Selects by position rather than by value; the number follows from the item. Kinds other than
// ring and list are refused here, so callers need no check of their own.
int Toolkit::Impl::select_index(Panel& panel, Control& c, int index, const char* fn)
{
    if (!is_list(c))
        return fail(UIE_INVALID_ATTRIBUTE,
                    std::string(fn) + ": " + describe(panel, c) + " is not a list or ring");
    if (index < 0 || static_cast<std::size_t>(index) >= c.items.size())
        return fail(UIE_INVALID_VALUE, std::string(fn) + ": " + describe(panel, c) +
                                           " has no item " + std::to_string(index) + " (it has " +
                                           std::to_string(c.items.size()) + ")");
    c.itemIndex = index;
    c.number = c.items[static_cast<std::size_t>(index)].value;
    notify(panel, c);
    return UIE_NO_ERROR;
}

int Toolkit::Impl::get_number(const Panel& panel, const Control& c, double& out,
                              const char* fn) const
{
    if (!has_value(c))
        return fail(UIE_TYPE_MISMATCH, std::string(fn) + ": " + describe(panel, c) + " is a " +
                                           kind_name(c.desc->kind) + " and holds no value");
    if (is_text(c))
        return fail(UIE_TYPE_MISMATCH,
                    std::string(fn) + ": " + describe(panel, c) + " holds text, not a number");
    // An empty list has the number 0 stored, which would look like a real value, so it is reported
    // as an error instead. On each failure, out is left untouched.
    if (is_list(c) && c.itemIndex < 0)
        return fail(UIE_INVALID_VALUE,
                    std::string(fn) + ": " + describe(panel, c) + " has no items, so no value");
    out = c.number;
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Control attributes

int Toolkit::Impl::set_ctrl_attribute(int handle, int control, int attribute, double value,
                                      const char* fn)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = lookup(handle, control, fn, p, c); st < 0) return st;
    const std::string where = std::string(fn) + ": " + describe(*p, *c);
    // Applies to all attributes, and also lets the floor and range tests below assume a finite
    // number.
    if (!std::isfinite(value))
        return fail(UIE_INVALID_VALUE, where + ": " + number_text(value) + " is not a value");
    switch (attribute) {
    case ATTR_DIMMED: c->dimmed = value != 0.0; break;
    case ATTR_VISIBLE: c->visible = value != 0.0; break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
        if (!has_range(*c))
            return fail(UIE_INVALID_ATTRIBUTE, where + " has no minimum or maximum");
        const TypeRange r = type_range(c->desc->dataType);
        if (r.integer && value != std::floor(value))
            return fail(UIE_INVALID_VALUE, where + ": " + number_text(value) +
                                               " is not an integer, but the control's type is " +
                                               type_name(c->desc->dataType));
        if (value < r.lo || value > r.hi)
            return fail(UIE_INVALID_VALUE, where + ": " + number_text(value) +
                                               " does not fit the control's type " +
                                               type_name(c->desc->dataType));
        // A limit is compared with the opposite one, or with the type's own bound if that is
        // unset; equal limits are allowed. Order matters when moving both: from 0..10 to 20..30
        // the maximum must be set first, since a minimum of 20 is refused while the maximum is 10.
        if (attribute == ATTR_MIN_VALUE) {
            if (value > c->max.value_or(r.hi))
                return fail(UIE_INVALID_VALUE, where + ": minimum " + number_text(value) +
                                                   " is above the maximum " +
                                                   number_text(c->max.value_or(r.hi)));
            c->min = value;
        } else {
            if (value < c->min.value_or(r.lo))
                return fail(UIE_INVALID_VALUE, where + ": maximum " + number_text(value) +
                                                   " is below the minimum " +
                                                   number_text(c->min.value_or(r.lo)));
            c->max = value;
        }
        // The current value is pulled into the new range at once: a value of 3 becomes 5 when the
        // minimum is raised to 5.
        c->number = coerce(*c, c->number);
        break;
    }
    case ATTR_CTRL_INDEX:
        // The size test keeps the cast to int defined. A negative index such as -1 passes here and
        // is refused by select_index().
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0)
            return fail(UIE_INVALID_VALUE, where + ": " + number_text(value) + " is not an index");
        // Returns directly because select_index() sends its own notification; falling through to
        // the end would send a second one.
        return select_index(*p, *c, static_cast<int>(value), fn);
    case ATTR_DATA_TYPE:
        return fail(UIE_INVALID_ATTRIBUTE, where + ": the data type cannot be changed");
    default:
        return fail(UIE_INVALID_ATTRIBUTE, where + ": attribute " + std::to_string(attribute) +
                                               " is not a control attribute");
    }
    notify(*p, *c);
    return UIE_NO_ERROR;
}

int Toolkit::Impl::get_ctrl_attribute(int handle, int control, int attribute, double& out,
                                      const char* fn)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = lookup(handle, control, fn, p, c); st < 0) return st;
    const std::string where = std::string(fn) + ": " + describe(*p, *c);
    switch (attribute) {
    case ATTR_DIMMED: out = c->dimmed ? 1 : 0; break;
    case ATTR_VISIBLE: out = c->visible ? 1 : 0; break;
    case ATTR_DATA_TYPE: out = c->desc->dataType; break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
        if (!has_range(*c))
            return fail(UIE_INVALID_ATTRIBUTE, where + " has no minimum or maximum");
        const TypeRange r = type_range(c->desc->dataType);
        // Without a limit of its own, the control reports the bound of its data type, the same
        // fallback set_ctrl_attribute() compares against.
        out = attribute == ATTR_MIN_VALUE ? c->min.value_or(r.lo) : c->max.value_or(r.hi);
        break;
    }
    case ATTR_CTRL_INDEX:
        if (!is_list(*c)) return fail(UIE_INVALID_ATTRIBUTE, where + " is not a list or ring");
        // This is -1 for a list without items, which here is a normal answer and not an error.
        out = c->itemIndex;
        break;
    default:
        return fail(UIE_INVALID_ATTRIBUTE, where + ": attribute " + std::to_string(attribute) +
                                               " is not a control attribute");
    }
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Events

void Toolkit::Impl::dispatch_queued()
{
    // Only what was queued before this call: events that callbacks post
    // wait for the next call.
    const std::uint64_t limit = nextSeq;
    bool dispatched = false;
    // Sequence numbers rise along the queue. With a limit of 7, events 5 and 6 are delivered, and
    // an event 7 posted by their callbacks ends the loop.
    while (!events.empty() && events.front().seq < limit) {
        // The event is copied and removed before it is delivered, because its callback may change
        // the queue, for instance by discarding a panel.
        const Event e = events.front().event;
        events.pop_front();
        dispatch(e);
        dispatched = true;
    }
    // An event counts here even if dispatch() dropped it; an empty queue reports no activity.
    if (dispatched) activity();
}

void Toolkit::Impl::dispatch(const Event& e)
{
    // Conditions are tested at delivery, not when the event was posted: an earlier callback may
    // have discarded, hidden or dimmed the panel or control since. Such events are dropped
    // silently.
    auto it = panels.find(e.panel);
    if (it == panels.end()) return;
    Panel& p = *it->second;
    if (!accepts_input(p)) return;
    // For a menu event the control field carries the menu item, so it must branch off before the
    // control lookup.
    if (e.event == EVENT_MENU_ITEM) {
        dispatch_menu_item(p.handle, e.control);
        return;
    }
    const Control* c = p.control(e.control);
    if (!c || c->dimmed || !c->visible || c->desc->callback.empty()) return;
    const CtrlCallbackPtr fn = find_callback(c->desc->callback);
    if (!fn) return;
    // The callback may discard this very panel, so p and c must not be used after the call.
    fn(p.handle, e.control, e.event, nullptr, 0, 0);
}

// ---------------------------------------------------------------------------
// Toolkit

Toolkit::Toolkit() : impl_(std::make_unique<Impl>()) {}

// Measured on the steady clock, so changes to the wall clock do not disturb it. Its starting point
// is arbitrary: only differences between two readings mean anything.
double View::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// The flag, guarded by the mutex, remembers a wake that arrives while no thread is waiting; a
// condition variable alone would lose it.
struct Sleeper {
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
};

Sleeper& sleeper()
{
    static Sleeper s;
    return s;
}

}  // namespace

void sleep_unless_woken(std::chrono::milliseconds most)
{
    Sleeper& s = sleeper();
    std::unique_lock lock(s.mutex);
    // Returns at once if a wake is already recorded, and otherwise sleeps until one comes or the
    // time is up. The predicate also sends spurious wake-ups back to sleep.
    s.woken.wait_for(lock, most, [&] { return s.wake; });
    // Consumes the wake, so the next call sleeps again. Several wakes before this point count as
    // one.
    s.wake = false;
}

void wake_sleeper() noexcept
{
    Sleeper& s = sleeper();
    {
        // Setting the flag under the lock keeps it from slipping in between the sleeper's test and
        // its wait. The lock is released before notifying, so the woken thread does not run
        // straight into it.
        std::lock_guard lock(s.mutex);
        s.wake = true;
    }
    s.woken.notify_all();
}

void View::wait_painted(std::chrono::milliseconds most)
{
    keep_painted();
    userint::sleep_unless_woken(most);
}

// The qualified name is needed: without it the call would find this member and recurse.
void View::sleep_unless_woken(std::chrono::milliseconds most) { userint::sleep_unless_woken(most); }

void View::wake() noexcept { wake_sleeper(); }

void Toolkit::busy_tick()
{
    Impl& im = *impl_;
    // A tick that itself leads back to busy_tick() is ignored instead of nesting.
    if (!im.busyTick || im.inBusyTick) return;
    im.inBusyTick = true;
    try {
        im.busyTick();
    } catch (...) {
        // Without this, an exception would leave the flag set and no later tick would run.
        im.inBusyTick = false;
        throw;
    }
    im.inBusyTick = false;
}

Toolkit& Toolkit::instance()
{
    static Toolkit toolkit;
    return toolkit;
}

void Toolkit::set_view(View* view)
{
    // The pointer is kept in two places that must name the same view, so a change of view has to
    // go through here.
    impl_->view = view;
    impl_->wakeView.store(view);
}

void Toolkit::set_activity_hook(ActivityHook hook) { impl_->activityHook = hook; }
View* Toolkit::view() const { return impl_->view; }

void Toolkit::set_project_dir(const std::string& dir) { impl_->projectDir = dir; }

std::string Toolkit::project_dir() const
{
    // The configured directory comes first, then that of the running executable, then the working
    // directory, and finally ".". The error_code overloads turn a failed lookup into the next
    // choice instead of an exception.
    if (!impl_->projectDir.empty()) return impl_->projectDir;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) return exe.parent_path().string();
    const auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

Panel* Toolkit::panel(int handle)
{
    auto it = impl_->panels.find(handle);
    return it == impl_->panels.end() ? nullptr : it->second.get();
}

std::vector<const Panel*> Toolkit::panels() const
{
    std::vector<const Panel*> out;
    for (const auto& [h, p] : impl_->panels)
        out.push_back(p.get());
    return out;
}

Panel* Toolkit::displayed_panel(int resourceId)
{
    // Handles grow with each load, so going backwards finds the most recent one first: if handles
    // 3 and 7 both display the resource, 7 is returned.
    for (auto it = impl_->panels.rbegin(); it != impl_->panels.rend(); ++it)
        if (it->second->displayed && it->second->desc->id == resourceId) return it->second.get();
    return nullptr;
}

int Toolkit::operator_set_number(int panel, int control, double value)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl_->operator_input(panel, control, p, c); st < 0) return st;
    // Narrower than set_number(): the program may set indicators and progress bars, the operator
    // may not.
    switch (c->desc->kind) {
    case CtrlKind::Numeric:
    case CtrlKind::Switch:
    case CtrlKind::Toggle:
    case CtrlKind::Ring:
    case CtrlKind::List: return impl_->set_number(*p, *c, value, "operator input");
    default:
        return fail(UIE_INVALID_VALUE, "operator input: " + describe(*p, *c) + " is a " +
                                           kind_name(c->desc->kind) +
                                           " and takes no number from the operator");
    }
}

int Toolkit::operator_set_text(int panel, int control, const std::string& value)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl_->operator_input(panel, control, p, c); st < 0) return st;
    if (c->desc->kind != CtrlKind::Text)
        return fail(UIE_INVALID_VALUE, "operator input: " + describe(*p, *c) + " is a " +
                                           kind_name(c->desc->kind) +
                                           " and takes no text from the operator");
    return impl_->set_text(*p, *c, value, "operator input");
}

int Toolkit::operator_set_index(int panel, int control, int index)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl_->operator_input(panel, control, p, c); st < 0) return st;
    return impl_->select_index(*p, *c, index, "operator input");
}

void Toolkit::post_event(int panel, int control, int event)
{
    // While input is held, events are dropped, not delayed. Otherwise handles are taken unchecked,
    // since dispatch() tests them at delivery.
    if (impl_->inputHeld) return;
    impl_->events.push_back({Event{panel, control, event}, impl_->nextSeq++});
}

bool Toolkit::events_pending() const { return !impl_->events.empty(); }

// Affects new input only: events queued before the hold stay in the queue.
void Toolkit::hold_input(bool held) { impl_->inputHeld = held; }

bool Toolkit::input_held() const { return impl_->inputHeld; }

void Toolkit::reset()
{
    // Handles are saved because the view is told after the map is emptied.
    std::vector<int> handles;
    for (const auto& [h, p] : impl_->panels)
        handles.push_back(h);
    // Panels go before the cached files at the end, because their descriptors live in those files.
    impl_->panels.clear();
    clear_menu_bars();
    if (impl_->view)
        for (int h : handles)
            impl_->view->panel_discarded(h);
    impl_->events.clear();
    impl_->quitRequested = false;
    impl_->inputHeld = false;
    impl_->quitCode = 0;
    impl_->busyTick = nullptr;
    impl_->lastBusyTick = -1.0;
    // Parsed again at the next load, so a test may change the file or the
    // registered callbacks in between.  Handles keep growing.
    impl_->files.clear();
}

}  // namespace userint
