// The main panel's menu bar: File (save and recall a setup, quit), View (the windows beside
// the panels), Help (operating guide, about).  The panel's own controls stay
// as they are; Quit and About run the very callbacks of its buttons.
#pragma once

#include <string>

namespace fp::workbench {

// Builds the menu bar on the main panel (main_panel).  Returns the menu bar
// handle, or a negative toolkit status.
int install_main_menu(int panel);

// Where the operating guide is looked for: "operating.md" in the folder the
// program reads its resource file from.
std::string operating_guide_path();

// Title of the operating guide's window, and of the message when it is missing.
inline constexpr const char* GUIDE_TITLE = "Operating guide";

}  // namespace fp::workbench
