/*
 * Gives assistive technologies objects that describe the two choice widgets, and works out how
 * wide a ring must be. choice_factory picks the object for a widget; the list's object then makes
 * one object per row, the first time that row is asked for, and keeps its id. A row holds no copy
 * of its text or state: it reads both from the list by position at each query, so it follows
 * changes of the items. Activating a row goes through the list's `activate` callback, while a ring
 * opens its popup.
 */
#include "choices.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include <vector>

namespace userint::qt {

namespace {

// A row of a ChoiceList as assistive technologies see it.
class ListRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ListRowAccessible(ChoiceList* list, int row) : list_(list), row_(row) {}

    // The guarded pointer turns null when the list is destroyed, and the count check covers a list
    // that has since become shorter. A negative row needs no check, as child() refuses such an
    // index before a row is made.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? list_->item(row_)->text() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid()) return {};
        // The item's rectangle is relative to the viewport, so it is the viewport, not the list
        // with its frame, that maps it to the screen.
        const QRect r = list_->visualItemRect(list_->item(row_));
        return {list_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // A row counts as selected when it is the list's current row; the list's own selection is
        // not consulted.
        const bool chosen = list_->currentRow() == row_;
        s.selectable = true;
        s.focusable = true;
        s.selected = chosen;
        s.focused = chosen && list_->hasFocus();
        s.disabled = !list_->isEnabled();
        s.invisible = !list_->isVisible();
        return s;
    }
    // Qt finds a row's actions through this cast. Without it the press action below would not be
    // offered.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A request can come after the list has gone, shrunk or been dimmed, so all of this is
        // tested again. An empty `activate` must not be called: std::function would throw.
        if (name == pressAction() && isValid() && list_->isEnabled() && list_->activate)
            list_->activate(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ChoiceList> list_;
    int row_;
};

// The list itself: named like any widget (accessible name, else its buddy
// caption), its rows as children, the chosen row as its value.
class ChoiceListAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceListAccessible(ChoiceList* list) : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count()) return nullptr;
        // An id of 0 marks a row not asked for yet. Asking for row 3 first makes the vector four
        // long, with 0 for rows 0 to 2. Later calls for the same row return the same object.
        if (rows_.size() <= static_cast<std::size_t>(index)) rows_.resize(index + 1, 0);
        // Rows are kept by the accessibility cache, which outlives the list.
        auto& id = rows_[static_cast<std::size_t>(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ListRowAccessible(list(), index));
        return QAccessible::accessibleInterface(id);
    }
    // Searches the rows handed out so far; one never asked for has no object that could be passed
    // in.
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] && QAccessible::accessibleInterface(rows_[i]) == c)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, while itemAt expects the viewport's. Empty space
        // below the last row has no item and gives null.
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        QListWidgetItem* item = list()->itemAt(at);
        return item ? child(list()->row(item)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no current row the index is -1, which child() turns into null.
        return list()->hasFocus() ? child(list()->currentRow()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            const QListWidgetItem* item = list()->currentItem();
            return item ? item->text() : QString();
        }
        return QAccessibleWidget::text(t);
    }

private:
    // The cast holds because the constructor takes nothing but a ChoiceList.
    ChoiceList* list() const { return static_cast<ChoiceList*>(widget()); }
    mutable std::vector<QAccessible::Id> rows_;
};

// Reports the ring's current text as its value and the drop-down view as its single child. What it
// does not answer itself goes to QAccessibleWidget.
class ChoiceRingAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceRingAccessible(ChoiceRing* box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // The items, as the list the box drops down.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Compares the objects behind the interfaces rather than the interface pointers; a null
        // argument gives -1.
        return c && c->object() == box()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            // A dimmed ring ignores the request, which is not passed on to the base class either.
            if (box()->isEnabled()) box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    ChoiceRing* box() const { return static_cast<ChoiceRing*>(widget()); }
};

}  // namespace

// Starts from Qt's hint and adds just what the text area lacks. If the hint is 100 wide, its text
// area 70 and the longest item 78, the result is 108. An empty ring keeps Qt's hint.
QSize ChoiceRing::sizeHint() const
{
    QSize s = QComboBox::sizeHint();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style measures the text area inside this rectangle, so it must be the hint's size, not
    // the size the box has now.
    opt.rect = QRect(QPoint(0, 0), s);
    const int room =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this)
            .width();
    if (room < widest) s.rwidth() += widest - room;
    return s;
}

QAccessibleInterface* choice_factory(const QString& className, QObject* object)
{
    // The subclasses have no meta-object of their own, so they are asked for
    // under their Qt class's name.
    if (className == QLatin1String("QListWidget"))
        if (auto* list = dynamic_cast<ChoiceList*>(object)) return new ChoiceListAccessible(list);
    // A plain QListWidget or QComboBox fails the cast and gets null, which leaves it to Qt's other
    // factories.
    if (className == QLatin1String("QComboBox"))
        if (auto* box = dynamic_cast<ChoiceRing*>(object)) return new ChoiceRingAccessible(box);
    return nullptr;
}

}  // namespace userint::qt
