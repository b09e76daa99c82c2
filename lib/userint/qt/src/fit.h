// Layouts that keep a panel on a small or scaled screen.
#pragma once

class QFormLayout;
class QWidget;

namespace userint::qt {

// A form of many switches alone (trigger lines) takes less height as a grid
// of caption and switch pairs, two pairs a row, filled down the columns.
// Other forms are left as they are.  True when `form` was replaced (and
// deleted).
bool grid_switch_rows(QFormLayout* form);

// A window larger than its screen's free area gets `content` (a widget of
// its top layout) in a scroll area sized to what the screen leaves, so the
// rest of the window (the button row, the status line) stays in view.  A
// window too wide for the screen first has its groups stacked in one column
// in the panel's order, so it scrolls up and down, never sideways.  A window
// that fits is left as it is; one already scrolling is sized anew.
void keep_on_screen(QWidget* window, QWidget* content);

// The object name of a panel's `content`, the part that scrolls.
inline constexpr const char* kPanelContentName = "fpPanelContent";
// The layout of a panel's columns of groups, and each group's place in the
// panel's order (the columns are filled in turn).
inline constexpr const char* kPanelColumnsName = "fpPanelColumns";
inline constexpr const char* kGroupOrderProperty = "fpGroupOrder";

// A shown window whose layout now wants more height than it has (its status
// line wrapped onto more lines) grows to it, within the screen, rather than
// squeeze its fields.  It never shrinks: a line that comes and goes does not
// make the window jump.
void grow_to_layout(QWidget* window);

}  // namespace userint::qt
