// Menu bars of panels: the model, the operator's choice of an item and its
// dispatch from the event queue.
#include "menubar.h"

#include "toolkit_internal.h"

#include <algorithm>
#include <map>

namespace userint {

namespace {

// Handles count up from 1 and are not given out twice, so an old handle fails the lookup instead
// of reaching a newer bar, and 0 is free to mean "no bar". A std::map leaves its other elements in
// place when one is added or erased, so MenuBar pointers last until their own bar is erased.
struct Bars {
    std::map<int, MenuBar> byHandle;
    int nextHandle = 1;
};

// Created on first use, so it does not depend on the order in which static objects of different
// source files are set up.
Bars& bars()
{
    static Bars b;
    return b;
}

auto& impl() { return ToolkitAccess::impl(); }

int lookup_bar(int handle, const char* fn, MenuBar*& bar)
{
    auto it = bars().byHandle.find(handle);
    if (it == bars().byHandle.end()) {
        bar = nullptr;
        return fail(UIE_INVALID_PANEL,
                    std::string(fn) + ": no menu bar with handle " + std::to_string(handle));
    }
    bar = &it->second;
    return UIE_NO_ERROR;
}

Menu* find_menu(MenuBar& bar, int id)
{
    for (Menu& m : bar.menus)
        if (m.id == id) return &m;
    return nullptr;
}

// Finds separators as well, unlike MenuBar::item, so the attribute functions can reach them by id.
MenuItem* find_item(MenuBar& bar, int id)
{
    for (Menu& m : bar.menus)
        for (MenuItem& i : m.items)
            if (i.id == id) return &i;
    return nullptr;
}

// The menu or the item an id names on a menu bar: one of the two is set.
struct MenuOrItem {
    MenuBar* bar = nullptr;
    Menu* menu = nullptr;
    MenuItem* item = nullptr;

    // Only for use after lookup_menu_or_item has succeeded, because one of the two pointers must
    // be set. The function can be const and still return a writable flag, since the flag belongs
    // to the menu bar.
    bool& dimmed() const { return menu ? menu->dimmed : item->dimmed; }
};

int lookup_menu_or_item(int handle, int id, const char* fn, MenuOrItem& found)
{
    if (int st = lookup_bar(handle, fn, found.bar); st < 0) return st;
    found.menu = find_menu(*found.bar, id);
    // Menus and items of a bar share one numbering, so an id that names a menu needs no search
    // among the items.
    found.item = found.menu ? nullptr : find_item(*found.bar, id);
    if (!found.menu && !found.item)
        return fail(UIE_INVALID_CONTROL, std::string(fn) + ": menu bar " + std::to_string(handle) +
                                             " has no menu or item " + std::to_string(id));
    return UIE_NO_ERROR;
}

int only_items_have_shortcuts(const char* fn)
{
    return fail(UIE_INVALID_ATTRIBUTE, std::string(fn) + ": only items have a shortcut key");
}

int not_a_menu_bar_attribute(const char* fn, int attribute)
{
    return fail(UIE_INVALID_ATTRIBUTE, std::string(fn) + ": attribute " +
                                           std::to_string(attribute) +
                                           " is not a menu bar attribute");
}

// Returns the highest id on the bar plus one, counting menus and items together, so an id alone
// tells which of them is meant. An empty bar gives 2; a bar with menu 2 and items 3 and 4 gives 5.
int next_id(const MenuBar& bar)
{
    int id = 1;
    for (const Menu& m : bar.menus) {
        id = std::max(id, m.id);
        for (const MenuItem& i : m.items)
            id = std::max(id, i.id);
    }
    return id + 1;
}

// Accepts 0 for no shortcut, a plain function key, or a key with the menu modifier and optionally
// Shift. Shift without the menu modifier is refused.
bool valid_shortcut(int key)
{
    if (key == 0) return true;
    if (key >= VAL_F1_VKEY && key <= VAL_F12_VKEY) return true;
    // The low 16 bits are the key, the rest the modifiers. VAL_MENUKEY_MODIFIER | 'S' splits into
    // the modifier and 'S' and passes; 'S' alone fails for lack of the modifier, and a lower-case
    // 's' is outside the accepted letters.
    const int base = key & 0xFFFF;
    const int mods = key & ~0xFFFF;
    if ((mods & VAL_MENUKEY_MODIFIER) == 0) return false;
    if ((mods & ~(VAL_MENUKEY_MODIFIER | VAL_SHIFT_MODIFIER)) != 0) return false;
    return (base >= 'A' && base <= 'Z') || (base >= '0' && base <= '9') ||
           (base >= VAL_F1_VKEY && base <= VAL_F12_VKEY);
}

// Call it after the model has changed. The view is told about the panel and not the bar, so
// nothing is sent if there is no view or the panel no longer exists.
void tell_view(const MenuBar& bar)
{
    View* view = Toolkit::instance().view();
    if (!view) return;
    if (const Panel* p = Toolkit::instance().panel(bar.panel)) view->menu_bar_changed(*p);
}

std::string item_words(const MenuBar& bar, const Menu& menu, const MenuItem& item)
{
    return "menu item \"" + menu.name + " > " + item.name + "\" (" + std::to_string(item.id) +
           ") of menu bar " + std::to_string(bar.handle);
}

}  // namespace

// Skips separators, so neither an operator's choice nor a dispatch can land on one. `menu` may be
// null; otherwise it is written only when an item is found.
const MenuItem* MenuBar::item(int id, const Menu** menu) const
{
    for (const Menu& m : menus)
        for (const MenuItem& i : m.items)
            if (i.id == id && !i.separator) {
                if (menu) *menu = &m;
                return &i;
            }
    return nullptr;
}

// Names need not be unique: all menus with the given name are searched in order and the first
// matching item is returned.
const MenuItem* MenuBar::item(const std::string& menuName, const std::string& itemName,
                              const Menu** menu) const
{
    for (const Menu& m : menus)
        if (m.name == menuName)
            for (const MenuItem& i : m.items)
                if (i.name == itemName && !i.separator) {
                    if (menu) *menu = &m;
                    return &i;
                }
    return nullptr;
}

// Searches all bars. NewMenuBar allows a panel one bar at most, so the first match is the only
// one; null means the panel has none.
const MenuBar* panel_menu_bar(int panel)
{
    for (const auto& [h, bar] : bars().byHandle)
        if (bar.panel == panel) return &bar;
    return nullptr;
}

// Acts as the operator's click on an item. It goes through the reasons for refusing the choice,
// each with its own message, and then only queues an event; the callback runs later, from
// dispatch_menu_item.
int operator_choose_menu_item(int menuBar, int item)
{
    MenuBar* bar = nullptr;
    if (int st = lookup_bar(menuBar, "operator input", bar); st < 0) return st;
    const Menu* menu = nullptr;
    const MenuItem* it = bar->item(item, &menu);
    if (!it)
        return fail(UIE_INVALID_CONTROL, "operator input: menu bar " + std::to_string(menuBar) +
                                             " has no item " + std::to_string(item));
    Toolkit& tk = Toolkit::instance();
    const Panel* p = tk.panel(bar->panel);
    const std::string what = "operator input: " + item_words(*bar, *menu, *it);
    // Has to precede accepts_input, which is given the panel itself and not a pointer.
    if (!p) return fail(UIE_INVALID_PANEL, what + ": its panel is gone");
    if (tk.input_held()) return fail(UIE_INVALID_VALUE, what + " dropped, the program waits");
    if (!tk.accepts_input(*p))
        return fail(UIE_INVALID_VALUE,
                    what + ": " + describe(*p) + " is not displayed or is dimmed");
    if (menu->dimmed || it->dimmed) return fail(UIE_INVALID_VALUE, what + " is dimmed");
    // Only numbers are queued, no pointers, so the bar may change or go away before the event's
    // turn comes.
    tk.post_event(bar->panel, item, EVENT_MENU_ITEM);
    return UIE_NO_ERROR;
}

// Expects a key that valid_shortcut accepts, since any base that is not a function key is written
// as one character. The menu modifier with Shift and 'S' gives "Ctrl+Shift+S", and VAL_F1_VKEY + 4
// gives "F5".
std::string shortcut_text(int key)
{
    if (key == 0) return "";
    std::string out;
    if (key & VAL_MENUKEY_MODIFIER) out += "Ctrl+";
    if (key & VAL_SHIFT_MODIFIER) out += "Shift+";
    const int base = key & 0xFFFF;
    if (base >= VAL_F1_VKEY && base <= VAL_F12_VKEY)
        out += "F" + std::to_string(base - VAL_F1_VKEY + 1);
    else
        out += static_cast<char>(base);
    return out;
}

// Toolkit hooks (toolkit_internal.h)

void dispatch_menu_item(int panel, int item)
{
    // Looked up afresh, because the bar, the item or its dimming may have changed while the event
    // was queued. An event that no longer applies is dropped silently.
    const MenuBar* bar = panel_menu_bar(panel);
    if (!bar) return;
    const Menu* menu = nullptr;
    const MenuItem* it = bar->item(item, &menu);
    // `menu` is set only when an item was found, so the test of `it` must stay in front.
    if (!it || it->dimmed || menu->dimmed || !it->callback) return;
    // Copied: the callback may change or discard the bar.
    const MenuCallbackPtr fn = it->callback;
    void* data = it->callbackData;
    const int handle = bar->handle;
    fn(handle, item, data, panel);
}

void discard_menu_bars_of(int panel)
{
    std::erase_if(bars().byHandle, [panel](const auto& kv) { return kv.second.panel == panel; });
}

// `nextHandle` keeps counting, so handles from before the clearing do not come to name new bars.
void clear_menu_bars() { bars().byHandle.clear(); }

}  // namespace userint

using userint::fail;
using userint::Menu;
using userint::MenuBar;
using userint::MenuItem;

int NewMenuBar(int panel)
{
    userint::Panel* p = nullptr;
    if (int st = userint::impl().lookup(panel, "NewMenuBar", p); st < 0) return st;
    if (userint::panel_menu_bar(panel))
        return fail(UIE_INVALID_VALUE,
                    "NewMenuBar: " + userint::describe(*p) + " has a menu bar already");
    auto& b = userint::bars();
    const int handle = b.nextHandle++;
    b.byHandle[handle] = MenuBar{handle, panel, {}};
    // The bar is in the map by now, so a view that calls panel_menu_bar in response will find it.
    userint::tell_view(b.byHandle[handle]);
    return handle;
}

int GetPanelMenuBar(int panel)
{
    userint::Panel* p = nullptr;
    if (int st = userint::impl().lookup(panel, "GetPanelMenuBar", p); st < 0) return st;
    const MenuBar* bar = userint::panel_menu_bar(panel);
    // 0 says that the panel is valid but has no bar, which a caller can tell from the negative
    // status for an unknown panel.
    return bar ? bar->handle : 0;
}

int DiscardMenuBar(int menuBar)
{
    MenuBar* bar = nullptr;
    if (int st = userint::lookup_bar(menuBar, "DiscardMenuBar", bar); st < 0) return st;
    // Copied first, since the erase destroys the bar that `bar` points to.
    const int panel = bar->panel;
    userint::bars().byHandle.erase(menuBar);
    userint::View* view = userint::Toolkit::instance().view();
    // Comes after the erase, so a view that asks for the panel's bar now gets none. tell_view
    // cannot be used here because it needs the bar itself.
    if (const userint::Panel* p = userint::Toolkit::instance().panel(panel); p && view)
        view->menu_bar_changed(*p);
    return UIE_NO_ERROR;
}

int NewMenu(int menuBar, const char* menuName, int beforeMenu)
{
    MenuBar* bar = nullptr;
    if (int st = userint::lookup_bar(menuBar, "NewMenu", bar); st < 0) return st;
    if (!menuName || !*menuName) return fail(UIE_NULL_ARGUMENT, "NewMenu: no menu name");
    // Insertion happens in front of `at`, so end() appends. `beforeMenu` is the id of a menu, not
    // its position.
    auto at = bar->menus.end();
    if (beforeMenu != VAL_END_OF_MENU) {
        at = std::find_if(bar->menus.begin(), bar->menus.end(),
                          [beforeMenu](const Menu& m) { return m.id == beforeMenu; });
        if (at == bar->menus.end())
            return fail(UIE_INVALID_VALUE, "NewMenu: menu bar " + std::to_string(menuBar) +
                                               " has no menu " + std::to_string(beforeMenu));
    }
    Menu m;
    m.id = userint::next_id(*bar);
    m.name = menuName;
    const int id = m.id;
    bar->menus.insert(at, std::move(m));
    userint::tell_view(*bar);
    return id;
}

namespace {

// Common part of NewMenuItem and InsertSeparator: the caller fills in the item, this function
// finds its place and gives it an id. `fn` puts the right function name into the errors.
int add_item(const char* fn, int menuBar, int menu, MenuItem item, int beforeItem)
{
    MenuBar* bar = nullptr;
    if (int st = userint::lookup_bar(menuBar, fn, bar); st < 0) return st;
    Menu* m = userint::find_menu(*bar, menu);
    if (!m)
        return fail(UIE_INVALID_VALUE, std::string(fn) + ": menu bar " + std::to_string(menuBar) +
                                           " has no menu " + std::to_string(menu));
    auto at = m->items.end();
    if (beforeItem != VAL_END_OF_MENU) {
        // Only this menu is searched, so an item of another menu is refused as the place to
        // insert.
        at = std::find_if(m->items.begin(), m->items.end(),
                          [beforeItem](const MenuItem& i) { return i.id == beforeItem; });
        if (at == m->items.end())
            return fail(UIE_INVALID_VALUE, std::string(fn) + ": menu \"" + m->name +
                                               "\" has no item " + std::to_string(beforeItem));
    }
    // The id is taken over the whole bar and not just this menu, so it cannot equal the id of a
    // menu or of an item elsewhere on the bar.
    item.id = userint::next_id(*bar);
    const int id = item.id;
    m->items.insert(at, std::move(item));
    userint::tell_view(*bar);
    return id;
}

}  // namespace

int NewMenuItem(int menuBar, int menu, const char* itemName, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void* callbackData)
{
    if (!itemName || !*itemName) return fail(UIE_NULL_ARGUMENT, "NewMenuItem: no item name");
    if (!userint::valid_shortcut(shortcutKey))
        return fail(UIE_INVALID_VALUE, "NewMenuItem: \"" + std::string(itemName) +
                                           "\": shortcut key " + std::to_string(shortcutKey) +
                                           " is not Ctrl (and Shift) with a letter or digit, "
                                           "nor a function key");
    MenuItem item;
    item.name = itemName;
    item.shortcut = shortcutKey;
    // May be null; choosing the item then has no effect, because dispatch_menu_item skips items
    // without a callback.
    item.callback = callback;
    // Stored as a bare pointer and passed to the callback at each choice, so whatever it points to
    // must live as long as the item can be chosen.
    item.callbackData = callbackData;
    return add_item("NewMenuItem", menuBar, menu, std::move(item), beforeItem);
}

int InsertSeparator(int menuBar, int menu, int beforeItem)
{
    MenuItem item;
    // The flag hides the item from MenuBar::item, so it cannot be chosen. It still gets an id,
    // which can serve as `beforeItem` later.
    item.separator = true;
    return add_item("InsertSeparator", menuBar, menu, std::move(item), beforeItem);
}

int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int value)
{
    static const char* fn = "SetMenuBarAttribute";
    userint::MenuOrItem found;
    if (int st = userint::lookup_menu_or_item(menuBar, menuOrItem, fn, found); st < 0) return st;
    switch (attribute) {
    // A dimmed menu blocks its items as well, since both the operator's choice and the dispatch
    // test the two flags. The items keep their own flags, so undimming the menu brings back the
    // earlier state.
    case ATTR_DIMMED: found.dimmed() = value != 0; break;
    case ATTR_SHORTCUT_KEY:
        // `item` is null when the id names a menu, so that test has to come first.
        if (!found.item || found.item->separator) return userint::only_items_have_shortcuts(fn);
        if (!userint::valid_shortcut(value))
            return fail(UIE_INVALID_VALUE,
                        std::string(fn) + ": " + std::to_string(value) + " is not a shortcut key");
        // A value of 0 passes the check above and removes the shortcut.
        found.item->shortcut = value;
        break;
    default: return userint::not_a_menu_bar_attribute(fn, attribute);
    }
    userint::tell_view(*found.bar);
    return UIE_NO_ERROR;
}

int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int* value)
{
    static const char* fn = "GetMenuBarAttribute";
    if (!value) return fail(UIE_NULL_ARGUMENT, std::string(fn) + ": no place for the value");
    userint::MenuOrItem found;
    if (int st = userint::lookup_menu_or_item(menuBar, menuOrItem, fn, found); st < 0) return st;
    switch (attribute) {
    case ATTR_DIMMED: *value = found.dimmed() ? 1 : 0; break;
    case ATTR_SHORTCUT_KEY:
        if (!found.item) return userint::only_items_have_shortcuts(fn);
        *value = found.item->shortcut;
        break;
    default: return userint::not_a_menu_bar_attribute(fn, attribute);
    }
    return UIE_NO_ERROR;
}

// Unlike SetWaitCursor, this reports UIE_NO_VIEW when there is no view, so the caller learns that
// the text was not shown.
int ShowTextWindow(const char* title, const char* text)
{
    if (!title || !text) return fail(UIE_NULL_ARGUMENT, "ShowTextWindow: no title or text");
    userint::View* view = userint::Toolkit::instance().view();
    if (!view) return fail(UIE_NO_VIEW, "ShowTextWindow: nothing can show the window");
    view->text_window(title, text);
    return UIE_NO_ERROR;
}
