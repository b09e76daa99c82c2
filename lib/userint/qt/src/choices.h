// The list and ring widgets of choice controls, and what assistive
// technologies are told of them: a list's rows as children that can be
// activated, a ring's chosen item as its value and its items as a list.
#pragma once

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>

#include <functional>

class QAccessibleInterface;
class QObject;
class QString;

namespace userint::qt {

// A list box whose rows an assistive technology can activate: the press
// action of a row does what a click on it does.
class ChoiceList final : public QListWidget {
public:
    std::function<void(int)> activate;
    // A key handled as the list does, bypassing its event filters.
    void take_key(QKeyEvent* e) { QListWidget::keyPressEvent(e); }
};

// A drop-down choice.  Qt names a combo box by its current item on this
// platform; here it is named by its caption, and the item is its value.
class ChoiceRing final : public QComboBox {
public:
    // Wide enough that the style's text area holds the longest item: the
    // box's own hint leaves it a few pixels short in some styles.
    QSize sizeHint() const override;
    // Never narrower than its longest item, however the form is squeezed.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Interfaces for the widgets above, for QAccessible::installFactory.
QAccessibleInterface* choice_factory(const QString& className, QObject* object);

}  // namespace userint::qt
