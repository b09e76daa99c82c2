// What assistive technologies are told beyond Qt's defaults: the state a
// two-state button shows as its value, panel windows as dialogs, and no
// group named like its only control.
#pragma once

#include <QPushButton>
#include <QString>

class QGroupBox;
class QWidget;

namespace userint::qt {

// A checkable button whose value, for assistive technology, is the caption
// of the state it is in ("12 bit"); its name stays its caption.
class StateButton final : public QPushButton {
public:
    void set_state_text(const QString& text);
    const QString& state_text() const { return state_; }

private:
    QString state_;
};

// A panel window: a dialog, or the program's main window.
void mark_panel_window(QWidget* window, bool dialog);

// A group box whose title a screen reader would read twice, as the group's
// and as its only control's name: the group goes unnamed.
void mark_unnamed_group(QGroupBox* box);

// Registers the interfaces above; once per process.
void install_panel_accessibility();

}  // namespace userint::qt
