/*
 * Gives Qt's accessibility layer its own interfaces for two-state buttons, marked windows and
 * marked group boxes. The marking functions leave dynamic properties on a widget, and the factory
 * reads them when Qt asks for an interface, so the widgets need no special class. Buttons are
 * recognised by type instead, and announce a new state text themselves.
 */
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QWidget>

namespace userint::qt {

namespace {

constexpr const char* kRoleProperty = "fpAccessibleRole";
constexpr const char* kUnnamedProperty = "fpUnnamedGroup";

class StateButtonAccessible final : public QAccessibleWidget {
public:
    explicit StateButtonAccessible(StateButton* b) : QAccessibleWidget(b, QAccessible::CheckBox) {}

    QString text(QAccessible::Text t) const override
    {
        // Read from the button on each query, so no copy here can go stale.
        if (t == QAccessible::Value) return button()->state_text();
        if (t == QAccessible::Name) {
            const QString name = button()->accessibleName();
            return name.isEmpty() ? button()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // toggle(), as a click would flip it; the adapter takes the change.
        if (name == toggleAction() || name == pressAction()) {
            // A disabled button stays as it is, yet the action counts as handled and does not
            // reach the base class.
            if (button()->isEnabled()) button()->toggle();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts only a StateButton.
    StateButton* button() const { return static_cast<StateButton*>(widget()); }
};

class RoleAccessible final : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->property(kUnnamedProperty).toBool())
            return QString();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks class by class, from the most derived name upwards; null leaves the object to other
// factories.
QAccessibleInterface* panel_factory(const QString& className, QObject* object)
{
    // StateButton has no Q_OBJECT, so its meta-object reports "QPushButton"; the cast tells it
    // from plain push buttons.
    if (className == QLatin1String("QPushButton"))
        if (auto* b = dynamic_cast<StateButton*>(object)) return new StateButtonAccessible(b);
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget")) {
        const QVariant role = w->property(kRoleProperty);
        // An unmarked widget yields an invalid QVariant and falls through to null.
        if (role.isValid())
            return new RoleAccessible(w, static_cast<QAccessible::Role>(role.toInt()));
    }
    if (className == QLatin1String("QGroupBox") && w->property(kUnnamedProperty).toBool())
        return new RoleAccessible(w, QAccessible::Grouping);
    return nullptr;
}

}  // namespace

void StateButton::set_state_text(const QString& text)
{
    if (state_ == text) return;
    state_ = text;
    // The text is stored first, so a client that queries the value on this event reads the new
    // one.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent e(this, text);
        QAccessible::updateAccessibility(&e);
    }
}

void mark_panel_window(QWidget* window, bool dialog)
{
    // Mark the window before its interface is first requested: the role is fixed at creation, and
    // no existing interface is dropped here.
    window->setProperty(kRoleProperty,
                        static_cast<int>(dialog ? QAccessible::Dialog : QAccessible::Window));
}

void mark_unnamed_group(QGroupBox* box)
{
    // Set before the old interface goes, so that the next query finds the mark in the factory.
    box->setProperty(kUnnamedProperty, true);
    // An interface made before (its title was told on creation) is made anew.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void install_panel_accessibility()
{
    // The static's initialiser runs on the first call only; later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(panel_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace userint::qt
