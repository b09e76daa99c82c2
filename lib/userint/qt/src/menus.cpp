/*
 * Builds a window's menu bar from the panel's menu data and shows read-only text in windows of
 * their own. A menu bar is never updated in place: each call discards the old one and builds it
 * again from the current data. Text windows are kept by title and reused while they are open.
 */
#include "menus.h"

#include "menubar.h"

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

namespace userint::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kMenuBarName = "MENU_BAR";

}  // namespace

void show_menu_bar(QWidget* window, int panelHandle)
{
    if (!window || !window->layout()) return;
    QLayout* layout = window->layout();
    // The old bar takes its menus and actions with it. Left in place, its shortcuts would clash
    // with the new ones. A panel that no longer has a bar also ends up without one.
    delete layout->menuBar();
    layout->setMenuBar(nullptr);
    const MenuBar* bar = panel_menu_bar(panelHandle);
    if (!bar) return;

    auto* qbar = new QMenuBar(window);
    qbar->setObjectName(QString::fromLatin1(kMenuBarName));
    qbar->setAccessibleName(QStringLiteral("Menu bar"));
    // Shortcuts stay with their window: Ctrl+S in a dialog is not the main
    // panel's Save.
    for (const Menu& m : bar->menus) {
        QMenu* menu = qbar->addMenu(qs(m.name));
        menu->setObjectName(qs(m.name));
        menu->setEnabled(!m.dimmed);
        for (const MenuItem& item : m.items) {
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            // The handler keeps copies of the handle and id, not a reference to the item, and is
            // disconnected when this bar is deleted.
            QAction* action = menu->addAction(qs(item.name));
            // The menu's name is part of it, so equal items in different menus stay distinct.
            action->setObjectName(qs(m.name + "/" + item.name));
            action->setEnabled(!item.dimmed);
            if (item.shortcut != 0) {
                action->setShortcut(QKeySequence(qs(shortcut_text(item.shortcut))));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            // Only queued: the item's callback runs when the program pumps.
            QObject::connect(
                action, &QAction::triggered, qbar,
                [handle = bar->handle, id = item.id] { operator_choose_menu_item(handle, id); });
        }
    }
    // Makes the layout leave room for the bar, and lets the next call find it for removal.
    layout->setMenuBar(qbar);
}

void show_text_window(QWidget* parent, const std::string& title, const std::string& text)
{
    static std::map<std::string, QPointer<QWidget>> windows;
    // A new title gets a null entry here. Since this is a reference into the map, assigning to it
    // below stores the window.
    QPointer<QWidget>& win = windows[title];
    QPlainTextEdit* edit = nullptr;
    if (!win) {
        // No parent: a window of a panel that is dimmed would take it along.
        (void)parent;
        win = new QWidget(nullptr, Qt::Window);
        // Closing deletes the window, which sets its map entry to null, so the next call with that
        // title builds a new one.
        win->setAttribute(Qt::WA_DeleteOnClose);
        win->setWindowTitle(qs(title));
        win->setAccessibleName(qs(title));
        auto* layout = new QVBoxLayout(win);
        edit = new QPlainTextEdit(win);
        edit->setObjectName(QStringLiteral("TEXT"));
        edit->setAccessibleName(qs(title));
        edit->setReadOnly(true);
        // Set after setReadOnly, which chooses flags of its own and would drop selection by
        // keyboard.
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(edit);
        win->resize(720, 560);
    } else {
        edit = win->findChild<QPlainTextEdit*>(QStringLiteral("TEXT"));
    }
    if (edit) edit->setPlainText(qs(text));
    win->show();
    win->raise();
    win->activateWindow();
}

}  // namespace userint::qt
