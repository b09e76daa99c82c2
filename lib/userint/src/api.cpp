// The toolkit operations the program calls.
#include "toolkit_internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>

using userint::Control;
using userint::fail;
using userint::Panel;
using userint::ToolkitAccess;

namespace {

// Hands out a reference, so the functions below read and change the toolkit's own state and not a
// copy of it.
auto& impl() { return ToolkitAccess::impl(); }

// Copies `text` into `out` cut to `size` bytes, terminating zero included.
void copy_cut(const std::string& text, char* out, std::size_t size)
{
    // `size` must be at least 1, because size - 1 is unsigned and would wrap round at 0; the
    // callers refuse an empty buffer or pass MAX_PATHNAME_LEN. With a text of 8 characters and a
    // size of 5, n is 4: four bytes are copied and the zero goes into out[4].
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// get_number and get_ctrl_attribute receive every value as a double and use this to store it in
// the type the caller's pointer asks for. Casting an out-of-range double to an integer is
// undefined in C++, which is why the limits are tested before the cast.
template <class T>
T to_caller_type(double v)
{
    // Nearest value of the caller's type; out-of-range values saturate.
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        // Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a bare cast would just
        // drop the fraction.
        v = std::round(v);
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        // For a short, 40000.0 lies above hi (32767) and gives 32767; for an unsigned short, -3.0
        // lies below lo (0) and gives 0.
        if (v <= lo) return std::numeric_limits<T>::min();
        if (v >= hi) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

// Common body of the numeric SetCtrlVal overloads. The integer types they accept all fit a double
// exactly, so nothing is lost on the way to the toolkit's own set_number.
int set_number(int panel, int control, double value)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    // Turns the two handles into pointers. On a negative status the function leaves at once, so p
    // and c are dereferenced only after a successful lookup.
    if (int st = impl().lookup(panel, control, "SetCtrlVal", p, c); st < 0) return st;
    return impl().set_number(*p, *c, value, "SetCtrlVal");
}

// Common body of the numeric GetCtrlVal overloads, with T taken from the caller's pointer. The
// value is stored only after both the lookup and the read succeeded, so after an error the
// caller's variable still holds what it held before.
template <class T>
int get_number(int panel, int control, T* value)
{
    if (!value) return fail(UIE_NULL_ARGUMENT, "GetCtrlVal: no place for the value");
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl().lookup(panel, control, "GetCtrlVal", p, c); st < 0) return st;
    double v = 0;
    if (int st = impl().get_number(*p, *c, v, "GetCtrlVal"); st < 0) return st;
    *value = to_caller_type<T>(v);
    return UIE_NO_ERROR;
}

// Same pattern as get_number, for attributes: an attribute of 2.6 read through an int pointer
// arrives as 3, through a double pointer as 2.6. On an error the caller's variable is left alone.
template <class T>
int get_ctrl_attribute(int panel, int control, int attribute, T* value)
{
    if (!value) return fail(UIE_NULL_ARGUMENT, "GetCtrlAttribute: no place for the value");
    double v = 0;
    if (int st = impl().get_ctrl_attribute(panel, control, attribute, v, "GetCtrlAttribute");
        st < 0)
        return st;
    *value = to_caller_type<T>(v);
    return UIE_NO_ERROR;
}

// Common path of DisplayPanel, HidePanel and ATTR_VISIBLE; `fn` only names the calling function in
// error texts. The flag changes before the view is told, so a view that looks at the panel during
// the call sees the new state.
int display(int panel, bool shown, const char* fn)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, fn, p); st < 0) return st;
    p->displayed = shown;
    // Without a view only the flag changes, and the call still succeeds.
    if (auto* view = impl().view) {
        if (shown)
            view->panel_displayed(*p);
        else
            view->panel_hidden(*p);
    }
    impl().activity();
    return UIE_NO_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------
// Panels

int LoadPanel(int parentPanel, const char* fileName, int resourceId)
{
    return impl().load_panel(parentPanel, fileName, resourceId);
}

int DisplayPanel(int panel) { return display(panel, true, "DisplayPanel"); }
int HidePanel(int panel) { return display(panel, false, "HidePanel"); }

// The lookup is purely a check here, since discard works with the handle: an unknown handle is
// reported under this function's name and nothing is discarded.
int DiscardPanel(int panel)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "DiscardPanel", p); st < 0) return st;
    impl().discard(panel);
    return UIE_NO_ERROR;
}

// Handles the numeric attributes; the title goes through the text overload. Cases that end in
// `break` reach notify, while the error returns leave the panel as it was and skip it.
int SetPanelAttribute(int panel, int attribute, int value)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "SetPanelAttribute", p); st < 0) return st;
    switch (attribute) {
    case ATTR_DIMMED: p->dimmed = value != 0; break;
    // display tells the view itself, so this case returns directly and does not go on to notify.
    case ATTR_VISIBLE: return display(panel, value != 0, "SetPanelAttribute");
    case ATTR_TOP:
    case ATTR_LEFT:
        // One flag covers both directions: VAL_AUTO_CENTER for either edge centres the panel, and
        // a plain number for either edge ends the centring. The stored edges survive in the
        // meantime, so setting only ATTR_TOP to 40 on a centred panel brings back the old left
        // edge.
        if (value == VAL_AUTO_CENTER) {
            p->centred = true;
        } else {
            p->centred = false;
            (attribute == ATTR_TOP ? p->top : p->left) = value;
        }
        break;
    case ATTR_TITLE: return fail(UIE_INVALID_ATTRIBUTE, "SetPanelAttribute: the title is text");
    default:
        return fail(UIE_INVALID_ATTRIBUTE, "SetPanelAttribute: attribute " +
                                               std::to_string(attribute) +
                                               " is not a panel attribute");
    }
    impl().notify(*p);
    return UIE_NO_ERROR;
}

int GetPanelAttribute(int panel, int attribute, int* value)
{
    if (!value) return fail(UIE_NULL_ARGUMENT, "GetPanelAttribute: no place for the value");
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "GetPanelAttribute", p); st < 0) return st;
    switch (attribute) {
    case ATTR_DIMMED: *value = p->dimmed ? 1 : 0; break;
    case ATTR_VISIBLE: *value = p->displayed ? 1 : 0; break;
    // A centred panel reports VAL_AUTO_CENTER for both edges and not the stored numbers, so giving
    // the value back to SetPanelAttribute keeps it centred.
    case ATTR_TOP: *value = p->centred ? VAL_AUTO_CENTER : p->top; break;
    case ATTR_LEFT: *value = p->centred ? VAL_AUTO_CENTER : p->left; break;
    case ATTR_TITLE: return fail(UIE_INVALID_ATTRIBUTE, "GetPanelAttribute: the title is text");
    default:
        return fail(UIE_INVALID_ATTRIBUTE, "GetPanelAttribute: attribute " +
                                               std::to_string(attribute) +
                                               " is not a panel attribute");
    }
    return UIE_NO_ERROR;
}

int SetPanelAttribute(int panel, int attribute, const char* value)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "SetPanelAttribute", p); st < 0) return st;
    if (attribute != ATTR_TITLE)
        return fail(UIE_INVALID_ATTRIBUTE, "SetPanelAttribute: attribute " +
                                               std::to_string(attribute) +
                                               " is not a text attribute");
    // Has to come before the title is assigned from the pointer, which may not be null there.
    if (!value) return fail(UIE_NULL_ARGUMENT, "SetPanelAttribute: no title");
    p->title = value;
    impl().notify(*p);
    return UIE_NO_ERROR;
}

int SetPanelStatusLine(int panel, const char* text)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "SetPanelStatusLine", p); st < 0) return st;
    if (!text) return fail(UIE_NULL_ARGUMENT, "SetPanelStatusLine: no text");
    p->statusLine = text;
    // The text is stored on the panel in either case; only showing it depends on a view.
    if (auto* view = impl().view) view->status_line(*p, p->statusLine);
    return UIE_NO_ERROR;
}

// Reads the title as text. A title that is too long is cut and still counts as success;
// `bufferSize` includes the terminating zero, so a size of 1 yields an empty string.
int GetPanelAttribute(int panel, int attribute, char* value, std::size_t bufferSize)
{
    if (!value || bufferSize == 0)
        return fail(UIE_NULL_ARGUMENT, "GetPanelAttribute: no place for the value");
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "GetPanelAttribute", p); st < 0) return st;
    if (attribute != ATTR_TITLE)
        return fail(UIE_INVALID_ATTRIBUTE, "GetPanelAttribute: attribute " +
                                               std::to_string(attribute) +
                                               " is not a text attribute");
    copy_cut(p->title, value, bufferSize);
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Controls

int SetCtrlAttribute(int panel, int control, int attribute, int value)
{
    return impl().set_ctrl_attribute(panel, control, attribute, value, "SetCtrlAttribute");
}

int SetCtrlAttribute(int panel, int control, int attribute, double value)
{
    return impl().set_ctrl_attribute(panel, control, attribute, value, "SetCtrlAttribute");
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value)
{
    return get_ctrl_attribute(panel, control, attribute, value);
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value)
{
    return get_ctrl_attribute(panel, control, attribute, value);
}

// The overload is picked by the argument's type: the numeric ones all end in set_number, the
// `const char*` one sets text.
int SetCtrlVal(int panel, int control, int value) { return set_number(panel, control, value); }
int SetCtrlVal(int panel, int control, short value) { return set_number(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned short value)
{
    return set_number(panel, control, value);
}
int SetCtrlVal(int panel, int control, unsigned int value)
{
    return set_number(panel, control, value);
}
int SetCtrlVal(int panel, int control, double value) { return set_number(panel, control, value); }

int SetCtrlVal(int panel, int control, const char* value)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl().lookup(panel, control, "SetCtrlVal", p, c); st < 0) return st;
    // Tested after the lookup so that the error can describe the control.
    if (!value)
        return fail(UIE_NULL_ARGUMENT, "SetCtrlVal: no text for " + userint::describe(*p, *c));
    return impl().set_text(*p, *c, value, "SetCtrlVal");
}

int GetCtrlVal(int panel, int control, int* value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, short* value) { return get_number(panel, control, value); }
int GetCtrlVal(int panel, int control, unsigned short* value)
{
    return get_number(panel, control, value);
}
int GetCtrlVal(int panel, int control, unsigned int* value)
{
    return get_number(panel, control, value);
}
// A signed char is treated as a small number and saturates at -128 and 127. Text is read by the
// overload that takes a char buffer and its size.
int GetCtrlVal(int panel, int control, signed char* value)
{
    return get_number(panel, control, value);
}
int GetCtrlVal(int panel, int control, double* value) { return get_number(panel, control, value); }

int GetCtrlVal(int panel, int control, char* value, std::size_t bufferSize)
{
    if (!value || bufferSize == 0)
        return fail(UIE_NULL_ARGUMENT, "GetCtrlVal: no place for the text");
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl().lookup(panel, control, "GetCtrlVal", p, c); st < 0) return st;
    // A label is refused even if its data type is VAL_STRING, so both conditions are needed.
    if (c->desc->dataType != VAL_STRING || c->desc->kind == userint::CtrlKind::Label)
        return fail(UIE_TYPE_MISMATCH,
                    "GetCtrlVal: " + userint::describe(*p, *c) + " holds no text");
    copy_cut(c->text, value, bufferSize);
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Lists and rings

namespace {

// Lookup plus a check of the control's kind, used by the functions that work on `items`. The
// caller may use p and c only when the status is not negative.
int list_control(int panel, int control, const char* fn, Panel*& p, Control*& c)
{
    if (int st = impl().lookup(panel, control, fn, p, c); st < 0) return st;
    if (c->desc->kind != userint::CtrlKind::List && c->desc->kind != userint::CtrlKind::Ring)
        return fail(UIE_INVALID_ATTRIBUTE,
                    std::string(fn) + ": " + userint::describe(*p, *c) + " is not a list or ring");
    return UIE_NO_ERROR;
}

}  // namespace

// Inserts before the zero-based `index`, or at the end for -1. All checks come before the first
// change, so a refused call leaves the list untouched. The function also keeps `itemIndex` on the
// chosen item.
int InsertListItem(int panel, int control, int index, const char* label, int value)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = list_control(panel, control, "InsertListItem", p, c); st < 0) return st;
    const std::string where = "InsertListItem: " + userint::describe(*p, *c);
    if (!label) return fail(UIE_NULL_ARGUMENT, where + ": no label");
    // An item's value can become the control's own number, as happens below for the first choice,
    // so it must fit the control's data type.
    const auto range = userint::type_range(c->desc->dataType);
    if (value < range.lo || value > range.hi)
        return fail(UIE_INVALID_VALUE, where + ": value " + std::to_string(value) +
                                           " does not fit the control's type " +
                                           userint::type_name(c->desc->dataType));
    const int count = static_cast<int>(c->items.size());
    // An index equal to the count also appends. With 3 items, 0 to 3 are accepted and -1 turns
    // into 3, while 4 is refused.
    if (index == -1) index = count;
    if (index < 0 || index > count)
        return fail(UIE_INVALID_VALUE, where + ": index " + std::to_string(index) +
                                           " is outside 0.." + std::to_string(count));
    c->items.insert(c->items.begin() + index, userint::ListItem{label, value});
    // When nothing is chosen yet, as in an empty list, the first item becomes the choice and gives
    // the control its number. Otherwise the index follows its item: with item 2 chosen, inserting
    // at 1 or 2 moves the choice to 3, and inserting at 3 leaves it at 2.
    if (c->itemIndex < 0) {
        c->itemIndex = 0;
        c->number = c->items.front().value;
    } else if (index <= c->itemIndex) {
        ++c->itemIndex;  // the chosen item stays chosen
    }
    impl().notify(*p, *c);
    return UIE_NO_ERROR;
}

int ClearListCtrl(int panel, int control)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = list_control(panel, control, "ClearListCtrl", p, c); st < 0) return st;
    // Items, index and number are reset together, since an old index would point past the end of
    // the empty list. The -1 also makes the next InsertListItem choose the first item again.
    c->items.clear();
    c->itemIndex = -1;
    c->number = 0;
    impl().notify(*p, *c);
    return UIE_NO_ERROR;
}

int GetNumListItems(int panel, int control, int* count)
{
    if (!count) return fail(UIE_NULL_ARGUMENT, "GetNumListItems: no place for the count");
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = list_control(panel, control, "GetNumListItems", p, c); st < 0) return st;
    *count = static_cast<int>(c->items.size());
    return UIE_NO_ERROR;
}

// The lookup makes sure that the panel has this control before its id is stored as the active one.
int SetActiveCtrl(int panel, int control)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl().lookup(panel, control, "SetActiveCtrl", p, c); st < 0) return st;
    p->activeCtrl = control;
    impl().notify(*p);
    return UIE_NO_ERROR;
}

int GetActiveCtrl(int panel)
{
    Panel* p = nullptr;
    if (int st = impl().lookup(panel, "GetActiveCtrl", p); st < 0) return st;
    // The id shares the return value with the error status, so a caller has to test for a negative
    // result before using it as a control.
    return p->activeCtrl;
}

int DefaultCtrl(int panel, int control)
{
    Panel* p = nullptr;
    Control* c = nullptr;
    if (int st = impl().lookup(panel, control, "DefaultCtrl", p, c); st < 0) return st;
    // The reset comes before notify, so that the notice goes out with the default state already in
    // place.
    impl().reset_control(*p, *c);
    impl().notify(*p, *c);
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Popups and the busy cursor

namespace {

// A tone passes through two places: `nextTone` waits for the next popup, and `shownTone` belongs
// to the popup being shown. popup_tone reads only the second, so setting a tone for a later popup
// does not alter the current one.
userint::PopupTone nextTone = userint::PopupTone::Plain;
userint::PopupTone shownTone = userint::PopupTone::Plain;

// The tone given for the next popup, taken by the popup being shown.
class ToneOfThisPopup {
public:
    // The outer tone is saved in the initialiser list, before the body overwrites it. The exchange
    // empties `nextTone` in the same step, so a tone serves one popup only.
    ToneOfThisPopup() : outer_(shownTone) { shownTone = std::exchange(nextTone, {}); }
    // Puts the saved tone back instead of clearing it, so that when one popup opens while another
    // is up, the outer one has its own tone again after the inner one closes.
    ~ToneOfThisPopup() { shownTone = outer_; }
    // A copy would restore the saved tone a second time when it is destroyed.
    ToneOfThisPopup(const ToneOfThisPopup&) = delete;
    ToneOfThisPopup& operator=(const ToneOfThisPopup&) = delete;

private:
    userint::PopupTone outer_;
};

}  // namespace

void userint::next_popup_tone(PopupTone tone) { nextTone = tone; }
userint::PopupTone userint::popup_tone() { return shownTone; }

int MessagePopup(const char* title, const char* message)
{
    // Taken before the checks, so a call that fails also uses up the waiting tone and does not
    // leave it to an unrelated popup. It needs a name: an unnamed temporary would be destroyed
    // before the popup is shown.
    const ToneOfThisPopup tone;
    if (!title || !message) return fail(UIE_NULL_ARGUMENT, "MessagePopup: no title or no text");
    auto* view = impl().view;
    if (!view)
        return fail(UIE_NO_VIEW, std::string("MessagePopup: nothing can show \"") + title + "\"");
    view->message_popup(title, message);
    return UIE_NO_ERROR;
}

// Returns 1 for yes and 0 for no. When the question cannot be asked the answer is 0 as well, and
// the reason goes to `fail` instead of the return value, so a program that acts only on 1 does
// nothing unconfirmed.
int ConfirmPopup(const char* title, const char* message)
{
    const ToneOfThisPopup tone;
    if (!title || !message) {
        fail(UIE_NULL_ARGUMENT, "ConfirmPopup: no title or no text");
        return 0;
    }
    auto* view = impl().view;
    if (!view) {
        fail(UIE_NO_VIEW,
             std::string("ConfirmPopup: nothing can show \"") + title + "\"; taken as no");
        return 0;
    }
    return view->confirm_popup(title, message) ? 1 : 0;
}

int FileSelectPopup(const char* defaultDirectory, const char* defaultFileSpec,
                    const char* fileTypeList, const char* title, int /*buttonLabel*/,
                    int /*restrictDirectory*/, int /*restrictExtension*/, int /*allowCancel*/,
                    int /*allowMakeDirectory*/, char* pathName)
{
    if (!pathName) return fail(UIE_NULL_ARGUMENT, "FileSelectPopup: no place for the path");
    // Cleared before anything else can go wrong, so each later exit without a choice leaves an
    // empty string and not old bytes.
    pathName[0] = '\0';
    auto* view = impl().view;
    // Null texts are replaced by empty ones, here and in the call below, because a std::string
    // must not be built from a null pointer.
    const std::string titleText = title ? title : "";
    if (!view) return fail(UIE_NO_VIEW, "FileSelectPopup: nothing can show \"" + titleText + "\"");
    const auto chosen = view->file_select_popup(defaultDirectory ? defaultDirectory : "",
                                                defaultFileSpec ? defaultFileSpec : "",
                                                fileTypeList ? fileTypeList : "", titleText);
    if (!chosen || chosen->empty()) return VAL_NO_FILE_SELECTED;
    // The terminating zero needs a byte too, so a path of exactly MAX_PATHNAME_LEN characters is
    // already too long.
    if (chosen->size() >= MAX_PATHNAME_LEN) {
        // The caller's buffer holds MAX_PATHNAME_LEN bytes: a cut path would
        // name another file, so the choice is refused.
        fail(VAL_NO_FILE_SELECTED, "FileSelectPopup: the chosen path is longer than " +
                                       std::to_string(MAX_PATHNAME_LEN - 1) +
                                       " characters: " + *chosen);
        return VAL_NO_FILE_SELECTED;
    }
    copy_cut(*chosen, pathName, MAX_PATHNAME_LEN);
    std::error_code ec;
    // The overload with an error code does not throw for a path it cannot examine; it returns
    // false, and the choice is then reported as a new file.
    return std::filesystem::exists(*chosen, ec) ? VAL_EXISTING_FILE_SELECTED
                                                : VAL_NEW_FILE_SELECTED;
}

int SetWaitCursor(int on)
{
    // Without a view there is no cursor to change, and that counts as success.
    if (auto* view = impl().view) view->wait_cursor(on != 0);
    return UIE_NO_ERROR;
}

// ---------------------------------------------------------------------------
// Event loop

int ProcessSystemEvents()
{
    auto& im = impl();
    if (im.view) {
        // The first pump takes in what is already there without waiting. Only if the queue is
        // still empty does the second one wait, so events that are ready are not held up by the
        // idle wait.
        im.view->pump(std::chrono::milliseconds(0));
        // Nothing to do: let the view block for the next native event, so a
        // wait loop around this call does not spin.
        if (im.events.empty()) im.view->pump(userint::Toolkit::idle_wait);
    }
    // Runs with or without a view, so events that were queued by other means are handled too.
    im.dispatch_queued();
    return UIE_NO_ERROR;
}

// Repeats ProcessSystemEvents until QuitUserInterface has been called and returns the code given
// there. The flag is tested before the first pass, so a quit requested beforehand ends the loop
// without handling an event.
int RunUserInterface()
{
    auto& im = impl();
    while (!im.quitRequested) {
        ProcessSystemEvents();
        // The quit flag is tested again because the dispatch just done may have set it; without
        // that, a regular quit with no view would be reported as UIE_NO_VIEW.
        if (!im.view && im.events.empty() && !im.quitRequested)
            return fail(UIE_NO_VIEW,
                        "RunUserInterface: no view and no events, so nothing can end the loop");
    }
    // One request ends one loop: with the flag cleared, an outer RunUserInterface carries on and a
    // later one starts normally.
    im.quitRequested = false;
    return im.quitCode;
}

// Leaves a mark and returns at once; the loop notices it when the current ProcessSystemEvents has
// returned. If it is called twice before that, the later code wins.
int QuitUserInterface(int code)
{
    // Ends the innermost RunUserInterface (or the next one, when none runs).
    impl().quitRequested = true;
    impl().quitCode = code;
    return UIE_NO_ERROR;
}

// No size is passed, so `dir` must have room for MAX_PATHNAME_LEN bytes; a longer folder name is
// cut to fit.
int GetProjectDir(char* dir)
{
    if (!dir) return fail(UIE_NULL_ARGUMENT, "GetProjectDir: no place for the folder");
    copy_cut(userint::Toolkit::instance().project_dir(), dir, MAX_PATHNAME_LEN);
    return UIE_NO_ERROR;
}

int Delay(double seconds)
{
    // Comparisons with NaN are false, so the negated form refuses NaN together with negative
    // numbers, which `seconds < 0.0` would not. Infinity passes that test and needs isfinite.
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        return fail(UIE_INVALID_VALUE, "Delay: " + std::to_string(seconds) + " is not a wait time");
    const std::chrono::duration<double> d(seconds);
    auto& toolkit = userint::Toolkit::instance();
    // Without a view the thread simply sleeps, so this tick and the one after the wait are the
    // only ones Delay gives then.
    toolkit.busy_tick();
    if (auto* view = impl().view)
        view->delay(d);
    else
        std::this_thread::sleep_for(d);
    toolkit.busy_tick();
    return UIE_NO_ERROR;
}

// Use only differences between readings. The view's clock and the steady clock need not share a
// zero, so the value can jump, even backwards, when a view comes or goes.
double Timer()
{
    if (auto* view = impl().view) return view->seconds();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// The busy tick when one is due by Timer(); returns the time to the next.
std::chrono::duration<double> busy_tick_if_due(auto& im)
{
    const double interval =
        std::chrono::duration<double>(userint::Toolkit::busy_tick_interval).count();
    const double now = Timer();
    // Three cases make a tick due: none given since set_busy_tick (a negative time), a clock that
    // has gone back, or a full interval gone by. With an interval of 0.2 s and the last tick at
    // 10.0, a reading of 10.15 is too early and 10.25 is due.
    if (im.lastBusyTick < 0 || now < im.lastBusyTick || now - im.lastBusyTick >= interval) {
        // Noted before the tick runs, so a tick that leads back here finds itself not due and does
        // not nest.
        im.lastBusyTick = now;
        userint::Toolkit::instance().busy_tick();
    }
    // Timer() is read again because the tick itself takes time. With the last tick at 10.0, an
    // interval of 0.2 s and a reading of 10.05, the result is 0.15; the clamp keeps it between
    // zero and one interval if the clock has run past the due time or back.
    return std::chrono::duration<double>(
        std::clamp(im.lastBusyTick + interval - Timer(), 0.0, interval));
}

}  // namespace

void userint::keep_painted()
{
    auto& im = impl();
    if (!im.view) return;
    // Ten repaints a second are plenty for a window that only waits: the
    // wait notice changes five times a second (the busy tick).
    static auto lastPaint = std::chrono::steady_clock::time_point{};
    // The limit is about real time, so the steady clock is read directly and not through Timer(),
    // whose seconds may come from the view.
    const auto nowReal = std::chrono::steady_clock::now();
    if (nowReal - lastPaint >= std::chrono::milliseconds(95)) {
        // Set before repainting, so a nested call from inside the repaint does not start another
        // one.
        lastPaint = nowReal;
        im.view->keep_painted();
    }
    // Called every few tens of milliseconds: the tick comes less often.
    busy_tick_if_due(im);
}

// Waits at most `most`, with the window kept painted and the busy tick running, and returns early
// after wake_waiting. Each turn of the loop first takes a wake request, then checks the time left,
// then sleeps until the nearer of the end and the next tick.
void userint::keep_painted_for(std::chrono::milliseconds most)
{
    using std::chrono::milliseconds;
    using std::chrono::steady_clock;
    auto& im = impl();
    // Capped well inside the clock's range.
    const auto end = steady_clock::now() + std::min<milliseconds>(most, std::chrono::hours(24));
    for (;;) {
        // Reads and clears the request in one step, so a request arriving at the same moment is
        // not lost and each one ends a single wait. A request made before the wait began ends it
        // at once.
        if (im.wakeRequested.exchange(false)) return;
        auto slice = end - steady_clock::now();
        if (slice.count() <= 0) return;
        if (!im.view) {
            // Rounded up: a rest of 0.4 ms would otherwise become 0 and the loop would spin. Since
            // the sleep can end early, the loop goes back to test the flag and the time.
            sleep_unless_woken(std::chrono::ceil<milliseconds>(slice));
            continue;
        }
        // Asleep between events: woken by a window event, the next tick,
        // the end of the wait or wake_waiting.
        const auto untilTick = busy_tick_if_due(im);
        // The time left is measured afresh because the tick may have used some of it. With 500 ms
        // left and 120 ms to the next tick, the slice is 120 ms and the loop then comes round to
        // give that tick.
        slice = std::min<steady_clock::duration>(
            end - steady_clock::now(),
            std::chrono::duration_cast<steady_clock::duration>(untilTick));
        // Either the wait is over or a tick is due; the next turn finds out which, without
        // sleeping first.
        if (slice.count() <= 0) continue;
        im.view->wait_painted(std::chrono::ceil<milliseconds>(slice));
    }
}

// The flag is set before the sleeper is roused. In the other order the waiting loop could wake,
// find no request and go back to sleep.
void userint::wake_waiting() noexcept
{
    auto& im = impl();
    im.wakeRequested.store(true);
    if (View* view = im.wakeView.load())
        view->wake();
    else
        wake_sleeper();
}

void userint::set_busy_tick(BusyTick tick)
{
    impl().busyTick = tick;
    // A negative time means that no tick has been given yet, so the new tick is due at the next
    // check and does not wait out the old interval.
    impl().lastBusyTick = -1.0;
}
