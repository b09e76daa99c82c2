// The Qt view of a panel's menu bar: menus, items, shortcuts and dimming as
// the model has them; a triggered item is only queued, and runs in the pump.
#include "qt_support.h"

#include "menubar.h"
#include "model.h"
#include "qtview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using userint::Toolkit;
using userint::qt::QtView;

namespace {

// Builds a menu bar through the userint calls and reads it back from Qt's own widgets, so the two
// sides can be compared. The one test loads a panel from a temporary resource file, adds a File
// menu with two items, and triggers Save. The shared counter, raised by the item callback, is read
// before and after ProcessSystemEvents to tell queuing from running. A text window is checked
// last, and the toolkit is then left without a view.
int chosen = 0;
void on_item(int, int, void*, int) { ++chosen; }

TEST(MenuBarView, MenusAndItemsShowAsTheModelHasThemAndTriggeringQueues)
{
    // The toolkit is one instance for the process, so what an earlier test left in it goes before
    // this view is attached.
    Toolkit::instance().reset();
    QtView view;
    Toolkit::instance().set_view(&view);
    // The process id in the name keeps runs at the same time out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("menu_bar_view-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string resource = (dir / "menu.uir").string();
    std::ofstream(resource) << R"({"format": "kx7468 panel resources", "version": 1, "panels": [
      {"id": 5, "name": "MB", "title": "Menus", "controls": [
        {"id": 2, "name": "MB_NOTE", "kind": "label", "label": "Note"}]}]})";
    const int panel = LoadPanel(0, resource.c_str(), 5);
    ASSERT_GT(panel, 0) << userint::last_error();
    DisplayPanel(panel);
    const int bar = NewMenuBar(panel);
    const int file = NewMenu(bar, "File", VAL_END_OF_MENU);
    const int save = NewMenuItem(bar, file, "Save", VAL_END_OF_MENU, VAL_MENUKEY_MODIFIER | 'S',
                                 on_item, nullptr);
    const int quit = NewMenuItem(bar, file, "Quit", VAL_END_OF_MENU, 0, on_item, nullptr);
    SetMenuBarAttribute(bar, quit, ATTR_DIMMED, 1);

    QWidget* window = view.panel_widget(panel);
    ASSERT_NE(window, nullptr);
    auto* qbar = qobject_cast<QMenuBar*>(window->layout()->menuBar());
    ASSERT_NE(qbar, nullptr);
    ASSERT_EQ(qbar->actions().size(), 1);
    EXPECT_EQ(qbar->actions()[0]->text(), QStringLiteral("File"));
    // findChild matches the object name, which joins the menu's and the item's text with a slash.
    auto* saveAction = window->findChild<QAction*>(QStringLiteral("File/Save"));
    auto* quitAction = window->findChild<QAction*>(QStringLiteral("File/Quit"));
    ASSERT_NE(saveAction, nullptr);
    ASSERT_NE(quitAction, nullptr);
    EXPECT_EQ(saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(saveAction->isEnabled());
    EXPECT_FALSE(quitAction->isEnabled());

    chosen = 0;
    saveAction->trigger();
    EXPECT_EQ(chosen, 0);  // queued, not run from the signal
    ProcessSystemEvents();
    EXPECT_EQ(chosen, 1);
    (void)save;

    EXPECT_EQ(ShowTextWindow("Guide", "line one\nline two"), 0);
    QPlainTextEdit* text = nullptr;
    // The text window is a top-level widget of its own and no child of the panel, hence the search
    // by title.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Guide") && w->isVisible())
            text = w->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("line one\nline two"));
    text->window()->close();

    // The view is a local object, so the toolkit has to drop its pointer before the scope ends.
    Toolkit::instance().reset();
    Toolkit::instance().set_view(nullptr);
    fs::remove_all(dir);
}

}  // namespace
