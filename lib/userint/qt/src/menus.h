// The Qt side of the toolkit's menu bars and text windows.
#pragma once

#include <string>

class QWidget;

namespace userint::qt {

// Builds the panel window's QMenuBar from the panel's menu bar again, or
// takes it away when the panel has none.
void show_menu_bar(QWidget* window, int panelHandle);

// A read-only text window beside the panels, one per title: shown again, it
// takes the new text and comes to the front.
void show_text_window(QWidget* parent, const std::string& title, const std::string& text);

}  // namespace userint::qt
