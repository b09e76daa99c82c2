// The File menu's "Save setup…" and "Recall setup…".
#pragma once

namespace fp::workbench {

// Menu callbacks (MenuCallbackPtr).
void save_setup_item(int menuBar, int menuItem, void* callbackData, int panel);
void recall_setup_item(int menuBar, int menuItem, void* callbackData, int panel);

// Popup titles.
inline constexpr const char* SAVE_TITLE = "Save Setup";
inline constexpr const char* RECALL_TITLE = "Recall Setup";

}  // namespace fp::workbench
