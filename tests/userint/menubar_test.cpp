// Menu bars: the model, the operator's choice and when the item's callback
// runs.
#include "fixture.h"
#include "menubar.h"

#include <gmock/gmock.h>

#include <set>

using namespace uitest;
using testing::HasSubstr;

namespace {

struct Chosen {
    int bar, item, panel;
    // Compared by address, which shows that the callback got the very pointer given to
    // NewMenuItem.
    void* data;
    bool operator==(const Chosen&) const = default;
};

std::vector<Chosen>& chosen()
{
    // on_item is a plain function without captures, so what it records has to live outside the
    // fixture. SetUp empties it for each test.
    static std::vector<Chosen> c;
    return c;
}

void on_item(int bar, int item, void* data, int panel)
{
    // The callback receives the data before the panel, while Chosen stores the panel first; the
    // braces put them into the order of the fields.
    chosen().push_back({bar, item, panel, data});
}

class MenuBarTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        // Goes first: it registers the callbacks and writes the file that load_shown needs.
        ToolkitTest::SetUp();
        chosen().clear();
        panel = load_shown(TEST);
        bar = NewMenuBar(panel);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an invalid
        // bar.
        ASSERT_GT(bar, 0);
        file = NewMenu(bar, "File", VAL_END_OF_MENU);
        save = NewMenuItem(bar, file, "Save", VAL_END_OF_MENU, VAL_MENUKEY_MODIFIER | 'S', on_item,
                           &marker);
    }
    int panel = 0, bar = 0, file = 0, save = 0;
    // Its value does not matter; its address is the callback data of the Save item.
    int marker = 0;
};

TEST_F(MenuBarTest, ChosenItemRunsItsCallbackOnlyInsideThePump)
{
    // Just queues the choice. The callback runs when the program pumps its events, so the list is
    // still empty on the next line.
    ASSERT_EQ(userint::operator_choose_menu_item(bar, save), 0);
    EXPECT_TRUE(chosen().empty());
    ProcessSystemEvents();
    EXPECT_EQ(chosen(), (std::vector<Chosen>{{bar, save, panel, &marker}}));
}

TEST_F(MenuBarTest, DimmedItemMenuOrPanelRefusesTheChoiceAndDropsQueuedOnes)
{
    // One way to make the item unavailable, its reverse, and the words the refusal must contain.
    struct Case {
        const char* name;
        std::function<void()> dim, undim;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"item", [&] { SetMenuBarAttribute(bar, save, ATTR_DIMMED, 1); },
         [&] { SetMenuBarAttribute(bar, save, ATTR_DIMMED, 0); }, "is dimmed"},
        {"menu", [&] { SetMenuBarAttribute(bar, file, ATTR_DIMMED, 1); },
         [&] { SetMenuBarAttribute(bar, file, ATTR_DIMMED, 0); }, "is dimmed"},
        {"panel", [&] { SetPanelAttribute(panel, ATTR_DIMMED, 1); },
         [&] { SetPanelAttribute(panel, ATTR_DIMMED, 0); }, "is not displayed or is dimmed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.dim();
        // A choice made while dimmed is refused at once and leaves nothing in the queue.
        EXPECT_EQ(userint::operator_choose_menu_item(bar, save), UIE_INVALID_VALUE);
        EXPECT_THAT(userint::last_error(), HasSubstr(c.reason));
        c.undim();
        // Chosen while undimmed, dimmed before the program takes the event.
        ASSERT_EQ(userint::operator_choose_menu_item(bar, save), 0);
        c.dim();
        ProcessSystemEvents();
        c.undim();
        // Checked after the undim: the queued choice was dropped, not held back until the item
        // became usable again.
        EXPECT_TRUE(chosen().empty());
    }
}

TEST_F(MenuBarTest, ModelKeepsOrderIdsAndShortcutsAndGoesWithItsPanel)
{
    // The fourth argument is the item to insert before, so Open comes ahead of Save although it
    // was created later.
    const int open =
        NewMenuItem(bar, file, "Open", save, VAL_MENUKEY_MODIFIER | 'O', on_item, nullptr);
    const int help = NewMenu(bar, "Help", VAL_END_OF_MENU);
    const int guide =
        NewMenuItem(bar, help, "Guide", VAL_END_OF_MENU, VAL_F1_VKEY, nullptr, nullptr);
    const userint::MenuBar* m = userint::panel_menu_bar(panel);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->menus.size(), 2u);
    ASSERT_EQ(m->menus[0].items.size(), 2u);
    EXPECT_EQ(m->menus[0].items[0].id, open);
    EXPECT_EQ(m->item("Help", "Guide")->id, guide);
    // The lookup needs the right menu as well: Guide exists, but under Help.
    EXPECT_EQ(m->item("File", "Guide"), nullptr);
    // Menus and items share one set of ids. They have to differ, because SetMenuBarAttribute takes
    // either kind in the same argument. Five ids in a set of size 5 means no duplicate.
    EXPECT_EQ(std::set<int>({file, save, open, help, guide}).size(), 5u);
    EXPECT_EQ(userint::shortcut_text(m->item(save)->shortcut), "Ctrl+S");
    EXPECT_EQ(userint::shortcut_text(VAL_MENUKEY_MODIFIER | VAL_SHIFT_MODIFIER | 'T'),
              "Ctrl+Shift+T");
    EXPECT_EQ(userint::shortcut_text(VAL_F1_VKEY), "F1");
    int key = 0;
    ASSERT_EQ(GetMenuBarAttribute(bar, open, ATTR_SHORTCUT_KEY, &key), 0);
    EXPECT_EQ(key, VAL_MENUKEY_MODIFIER | 'O');

    EXPECT_EQ(NewMenuBar(panel), UIE_INVALID_VALUE);  // one per panel
    EXPECT_EQ(NewMenuItem(bar, file, "Bad", VAL_END_OF_MENU, 'S', nullptr, nullptr),
              UIE_INVALID_VALUE);  // a letter without Ctrl would take typing away
    EXPECT_EQ(NewMenuItem(bar, 999, "Lost", VAL_END_OF_MENU, 0, nullptr, nullptr),
              UIE_INVALID_VALUE);

    // A choice queued before its panel goes is dropped with it.
    ASSERT_EQ(userint::operator_choose_menu_item(bar, save), 0);
    DiscardPanel(panel);
    EXPECT_EQ(userint::panel_menu_bar(panel), nullptr);
    // The bar went with its panel, so its old handle is refused.
    EXPECT_EQ(GetMenuBarAttribute(bar, save, ATTR_DIMMED, &key), UIE_INVALID_PANEL);
    ProcessSystemEvents();
    EXPECT_TRUE(chosen().empty());
}

TEST_F(MenuBarTest, ScriptedOperatorChoosesByNamesAndSaysWhyNot)
{
    userint::script::Operator op;
    tk().set_view(&op);
    op.choose_menu(TEST, "File", "Save");
    ProcessSystemEvents();  // the operator acts
    ProcessSystemEvents();  // the program takes the event
    EXPECT_EQ(chosen().size(), 1u);

    SetMenuBarAttribute(bar, save, ATTR_DIMMED, 1);
    // Adding to the script cannot fail yet; the refusal comes when the operator acts, inside
    // ProcessSystemEvents.
    op.choose_menu(TEST, "File", "Save");
    try {
        ProcessSystemEvents();
        // Reached only when nothing was thrown, and then it fails the test.
        ADD_FAILURE() << "no ScriptError";
    } catch (const userint::script::ScriptError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot choose \"File > Save\" in the menu bar of panel "
                                        "TEST (5): the item is dimmed"));
    }
    op.choose_menu(TEST, "File", "Nothing");
    try {
        ProcessSystemEvents();
        ADD_FAILURE() << "no ScriptError";
    } catch (const userint::script::ScriptError& e) {
        // A new reason, not "dimmed" again: the choice refused above is no longer at the head of
        // the script.
        EXPECT_THAT(e.what(), HasSubstr("the menu bar has no such item"));
    }
    // Detached while the operator, a local, still exists.
    tk().set_view(nullptr);
}

}  // namespace
