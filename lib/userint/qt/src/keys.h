// The dialog keys of a panel window: Escape, Enter in a field, and Alt with
// a button's letter.  Each presses a button as a click would, so the
// program's own callback does the work.
#pragma once

#include "model.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace userint::qt {

// The button Escape presses: the panel's exit control (the first button
// whose callback begins with "exit_"); 0 when it has none.  The main panel's
// quit button is no exit: Escape does not end the program.
int escape_control(const PanelDesc& desc);

// The button Enter in a field presses: the first button of the button row
// that is not the exit control; 0 when there is none.
int enter_control(const PanelDesc& desc);

// Letters for Alt+letter, one per button, unique in the panel: the button
// row first, then the other buttons in their order; each takes the first
// free initial of a word of its caption, else its first free letter.
// Controls without a free letter get none.  Upper case; 0 = none.
std::vector<std::pair<int, char>> button_mnemonics(const PanelDesc& desc);

// Button property: where in its caption (an index into the caption as
// written) the letter of its Alt key is, drawn underlined.  The button's
// text stays the caption, so what it reports and its accessible name do
// not change.
inline constexpr const char* kMnemonicProperty = "fpMnemonicAt";

// The caption as Qt draws it with `at` underlined ('&' before it, and each
// '&' of the caption doubled).
QString underlined_caption(const QString& caption, int at);

// Widget property of a list whose rows the keyboard only browses: moving
// the highlight commits nothing, Return, Enter or Space commits the row.
// Lists of the panel that quits the program (the main panel) are such: each
// commit there opens a dialog.
inline constexpr const char* kBrowsedListProperty = "fpBrowsedList";

// Installs the keys on a panel's window; `widget` gives a control's widget.
void install_panel_keys(QWidget* window, const PanelDesc& desc,
                        std::function<QWidget*(int controlId)> widget);

}  // namespace userint::qt
