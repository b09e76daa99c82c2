// Builds a panel's window from its description: the panel body, its groups
// in columns, the button row and the status line, each control through its
// adapter (docs/panel-layout.md).
#pragma once

#include "adapters.h"
#include "model.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QFormLayout;
class QGridLayout;
class QGroupBox;

namespace userint::qt {

class PanelWindow final : public QWidget {
public:
    explicit PanelWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}
    // What a close request from the title bar does instead of closing.
    std::function<void()> closeRequested;

protected:
    // A panel is closed by its own exit control, which ends the program's
    // wait for it; the title bar must not take it away behind the program.
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (closeRequested) closeRequested();
    }
};

// A part of a panel: value controls in a form, buttons in a grid below.
struct Section {
    QWidget* host = nullptr;
    QGroupBox* box = nullptr;  // null for the panel body
    QFormLayout* form = nullptr;
    QGridLayout* buttons = nullptr;
    int buttonCount = 0;
    std::vector<ControlAdapter*> members;
};

struct PanelView {
    QPointer<PanelWindow> window;
    std::map<int, std::unique_ptr<ControlAdapter>> adapters;  // by control id
    std::vector<Section> groups;
    std::map<int, QGroupBox*> groupOf;  // control id -> its group box
    int loadTop = 0, loadLeft = 0;      // position when loaded; moved only if it changes
    int focusedCtrl = 0;                // active control last given the focus
    int closeCtrl = 0;                  // control a close request stands for, 0 = none
    QWidget* content = nullptr;         // the body and groups, above the button row
};

// Builds `pv`'s window for `p`, over `parentWindow` (may be null); a close
// request from its title bar calls `closeRequested`.
void build_panel(PanelView& pv, const Panel& p, QWidget* parentWindow,
                 std::function<void()> closeRequested);

}  // namespace userint::qt
