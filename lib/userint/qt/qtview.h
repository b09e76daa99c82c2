// The Qt 6 Widgets view of the panel toolkit: one window per displayed
// panel, one adapter per control kind, built from the resource description.
// Widgets carry the control's constant name as objectName, its caption as
// accessible name and, for numbers, the range as accessible description
// (docs/panel-layout.md).
// Operator input, and a window's close request, is turned into toolkit
// events; callbacks never run from a Qt signal.
#pragma once

#include "model.h"

#include <memory>
#include <string>

class QWidget;

namespace userint::qt {

class QtView : public View {
public:
    // A QApplication must exist for the view's lifetime.
    QtView();
    ~QtView() override;

    // Window of a loaded panel, nullptr if none.
    QWidget* panel_widget(int panelHandle) const;
    // Widget of a control (found by its constant name), nullptr if none.
    QWidget* control_widget(int panelHandle, int controlId) const;
    // Renders a loaded panel into a PNG file.
    bool save_screenshot(int panelHandle, const std::string& path) const;

    void panel_loaded(const Panel&) override;
    void panel_displayed(const Panel&) override;
    void panel_hidden(const Panel&) override;
    void panel_discarded(int handle) override;
    void panel_changed(const Panel&) override;
    void control_changed(const Panel&, const Control&) override;
    void status_line(const Panel&, const std::string& text) override;
    void menu_bar_changed(const Panel&) override;
    void text_window(const std::string& title, const std::string& text) override;
    void message_popup(const std::string& title, const std::string& text) override;
    bool confirm_popup(const std::string& title, const std::string& text) override;
    std::optional<std::string> file_select_popup(const std::string& directory,
                                                 const std::string& defaultSpec,
                                                 const std::string& typeList,
                                                 const std::string& title) override;
    void wait_cursor(bool on) override;
    void pump(std::chrono::milliseconds maxWait) override;
    // Delay sleeps in the event loop: windows repaint and timers run, but
    // operator input made during it is dropped, not taken later.
    void delay(std::chrono::duration<double> d) override;
    // Repaints and handles window and timer events, never operator input;
    // input made meanwhile is dropped when the program next turns to its
    // event loop (pump, a popup, Delay).
    void keep_painted() override;
    // The same, asleep in the event loop until an event, `most` or wake().
    void wait_painted(std::chrono::milliseconds most) override;
    void wake() noexcept override;
    // Loads the fonts and the style every panel needs.
    void prepare_for_panels() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Sizes a window of the program's own (not a panel) that is not yet shown:
// width x height, or nine tenths of the screen's free area where that is
// smaller (a 1024x768 screen at 150 % leaves about 683x480), never below
// the window's minimum.
void resize_within_screen(QWidget* window, int width, int height);

// File dialog filter for a toolkit type list: "*.wav;*.asc" gives
// "Files (*.wav *.asc)"; an empty list gives "All files (*)".
std::string file_dialog_filter(const std::string& typeList);

}  // namespace userint::qt
