// One adapter per control kind: builds the widget for a control
// description, shows the live control's state on it, and turns operator
// input into toolkit values and queued events.
#pragma once

#include "model.h"

#include <QString>

#include <memory>

class QLabel;
class QWidget;

namespace userint::qt {

class ControlAdapter {
public:
    ControlAdapter(int panelHandle, const CtrlDesc& desc);
    virtual ~ControlAdapter() = default;
    ControlAdapter(const ControlAdapter&) = delete;
    ControlAdapter& operator=(const ControlAdapter&) = delete;

    const CtrlDesc& desc() const { return desc_; }
    int panel_handle() const { return panel_; }
    // The control's widget; owned by its parent once laid out.
    virtual QWidget* widget() const = 0;
    // Kinds shown in a button row rather than in a form row.
    bool is_button() const;
    // Whether the kind takes a caption beside it in a form.
    bool takes_label() const;

    // Caption beside value controls; set by the layout, may be null.
    void set_label(QLabel* label) { label_ = label; }
    QLabel* label() const { return label_; }

    // Shows value, items, range, dimming and visibility, without reporting
    // any of it back as operator input.
    void show(const Control& control);

protected:
    virtual void show_value(const Control& control) = 0;

    // Operator input: the toolkit takes the value now and queues
    // EVENT_VAL_CHANGED then EVENT_COMMIT; the widget then shows the value
    // the model settled on.
    void commit_number(double value);
    void commit_text(const std::string& value);
    void commit_index(int index);
    void post(int event) const;
    const Control* model() const;
    void resync();

    int panel_;
    const CtrlDesc desc_;  // a copy: the view may outlive the toolkit's resource file
    QLabel* label_ = nullptr;
};

// Label text with '&' kept literal (Qt would take it for a mnemonic).
QString literal_caption(const std::string& text);

// Lets assistive technologies activate the rows of list controls; once per
// process, before the first panel is built.
void install_accessibility();

std::unique_ptr<ControlAdapter> make_adapter(int panelHandle, const CtrlDesc& desc);

}  // namespace userint::qt
