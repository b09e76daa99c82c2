// Panel toolkit: menu bars, and a read-only text window.
//
// A menu bar belongs to one panel (at most one each) and holds menus of
// items.  Menus and items of a bar share one id space; ids are handed out by
// NewMenu / NewMenuItem.  Choosing an item, by the mouse or its shortcut key,
// queues an event like a control's: the item's callback runs inside
// ProcessSystemEvents / RunUserInterface, and not at all while the panel is
// hidden or dimmed or the item (or its menu) is dimmed.
#pragma once

#include "userint.h"

#include <string>
#include <vector>

// Callback of a menu item: the bar, the item, the data given to NewMenuItem
// and the panel the bar belongs to.
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);

// Event a chosen menu item queues (Event::control holds the item id).
inline constexpr int EVENT_MENU_ITEM = 3;

// Shortcut keys: a modifier or'ed with an upper-case letter or digit, or a
// function key.  0 = none.
inline constexpr int VAL_MENUKEY_MODIFIER = 0x100000;  // Ctrl
inline constexpr int VAL_SHIFT_MODIFIER = 0x200000;
inline constexpr int VAL_F1_VKEY = 0x1001;  // F1 ... F12 follow in order
inline constexpr int VAL_F12_VKEY = VAL_F1_VKEY + 11;

// Append at the end (beforeMenu / beforeItem).
inline constexpr int VAL_END_OF_MENU = -1;

// Menu bar attributes besides ATTR_DIMMED.
inline constexpr int ATTR_SHORTCUT_KEY = 20;

// Creates an empty menu bar on the panel; returns its handle (> 0).  A panel
// that has one already is refused.
int NewMenuBar(int panel);
// The panel's menu bar, 0 when it has none, or a negative status.
int GetPanelMenuBar(int panel);
int DiscardMenuBar(int menuBar);
// Returns the menu's id.
int NewMenu(int menuBar, const char* menuName, int beforeMenu);
// Returns the item's id.  callback may be null (the item then does nothing).
int NewMenuItem(int menuBar, int menu, const char* itemName, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void* callbackData);
// A line between items; returns its id.
int InsertSeparator(int menuBar, int menu, int beforeItem);
// ATTR_DIMMED on a menu or an item; ATTR_SHORTCUT_KEY on an item.
int SetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int value);
int GetMenuBarAttribute(int menuBar, int menuOrItem, int attribute, int* value);

// A window that shows `text` read-only (selectable, scrollable), beside the
// panels; it does not wait.  Without a view, UIE_NO_VIEW.
int ShowTextWindow(const char* title, const char* text);

namespace userint {

struct MenuItem {
    int id = 0;
    std::string name;
    bool separator = false;
    int shortcut = 0;
    MenuCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    bool dimmed = false;
};

struct Menu {
    int id = 0;
    std::string name;
    bool dimmed = false;
    std::vector<MenuItem> items;
};

struct MenuBar {
    int handle = 0;
    int panel = 0;
    std::vector<Menu> menus;
    // Item by id, with the menu holding it; nullptr when none.
    const MenuItem* item(int id, const Menu** menu = nullptr) const;
    // Item by the names a person reads ("File", "Quit"); nullptr when none.
    const MenuItem* item(const std::string& menuName, const std::string& itemName,
                         const Menu** menu = nullptr) const;
};

// The menu bar of a panel, nullptr if none (for views and tests).
const MenuBar* panel_menu_bar(int panel);

// The operator chose an item (a view reports it): the event is queued when the
// panel accepts input and the item and its menu are undimmed; else refused
// with UIE_INVALID_VALUE and a reason in last_error().
int operator_choose_menu_item(int menuBar, int item);

// "Ctrl+S", "Ctrl+Shift+T", "F1"; "" for none.  Portable text, as
// QKeySequence reads it.
std::string shortcut_text(int key);

}  // namespace userint
