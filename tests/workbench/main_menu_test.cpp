// The main panel's menu bar: its items run what the panel's own controls run,
// open the windows beside the panels and show the operating guide.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "main_menu.h"
#include "menubar.h"
#include "tool_windows.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace fp_test;
using testing::HasSubstr;
using Kind = userint::script::PopupRecord::Kind;

namespace {

// Fixture that runs the whole front panel program from scripted operator steps. A script queues
// its steps first; they are played when run_program() is called.
class MainMenuTest : public FrontPanelTest {
protected:
    void TearDown() override
    {
        // The installed callbacks may capture a test's local variables, so they are removed before
        // the next test can reach them.
        fp::workbench::set_tool_windows({});
        FrontPanelTest::TearDown();
    }
    // What a run did: every driver call and every popup (kind, title, text).
    // A fresh program keeps the records of the runs before, so each run
    // takes what was added.
    struct Run {
        std::vector<std::string> calls;
        std::vector<userint::script::PopupRecord> popups;
        double selectMode = -1;
    };
    Run record_run(const std::function<void()>& script)
    {
        fresh();
        // Both counts are taken after fresh() and before the script, so what lies beyond them
        // belongs to this run alone.
        const auto callsBefore = static_cast<std::ptrdiff_t>(driver().names().size());
        const auto popupsBefore = static_cast<std::ptrdiff_t>(popups().size());
        add_generator("7468K");
        script();
        EXPECT_EQ(run_program(), 0);
        // Copied once, so that the begin and end iterators below belong to the same vector.
        const auto calls = driver().names();
        return {{calls.begin() + callsBefore, calls.end()},
                {popups().begin() + popupsBefore, popups().end()},
                number(MAIN, "MAIN_SELECT_MODE")};
    }
};

TEST_F(MainMenuTest, QuitAndAboutRunWhatTheirButtonsRun)
{
    // The generator fails the revision query and the close, so the reports
    // are compared too.
    auto faults = [this] {
        // Queued as a step, so the failures are set once the program is running and its start is
        // not affected.
        op().call([this] {
            driver().fail("kx7468k_revision_query", -1073807339);
            driver().fail("kx7468k_close", -1073807339);
        });
    };
    const Run buttons = record_run([&] {
        faults();
        // The revision query fails as the About panel opens, so its report has to be dismissed
        // before the panel's exit button can be pressed. Quitting likewise leaves one report about
        // the close.
        op().press(MAIN, "MAIN_ABOUT").dismiss().press(ABOUT, "ABOUT_EXIT");
        op().press(MAIN, "MAIN_QUIT").dismiss();
    });
    const Run menu = record_run([&] {
        faults();
        op().choose_menu(MAIN, "Help", "About").dismiss().press(ABOUT, "ABOUT_EXIT");
        op().choose_menu(MAIN, "File", "Quit").dismiss();
    });
    EXPECT_EQ(menu.calls, buttons.calls);
    EXPECT_EQ(menu.popups, buttons.popups);
    // Equal lists could both be empty, so the number and titles of the reports are checked as
    // well. It must stop here on a mismatch, because the next lines index the list.
    ASSERT_EQ(menu.popups.size(), 2u);
    EXPECT_EQ(menu.popups[0].title, "Revision Query Error");
    EXPECT_EQ(menu.popups[1].title, "Closing the 7468K");
    EXPECT_EQ(menu.selectMode, 0);
}

TEST_F(MainMenuTest, ViewItemsOpenTheInstalledWindowsAndAreDimmedWithoutThem)
{
    int traces = 0, previews = 0;
    // The first callback is installed and the second left empty, which is what should dim the
    // preview item.
    fp::workbench::set_tool_windows({[&] { ++traces; }, {}});
    start_demo();
    // The menu bar is inspected from inside the run, when the main panel exists. A failed ASSERT
    // leaves just this lambda; the queued steps after it still run.
    op().call([this] {
            const auto* bar = userint::panel_menu_bar(panel(MAIN)->handle);
            ASSERT_NE(bar, nullptr);
            EXPECT_FALSE(bar->item("View", "Trace and console")->dimmed);
            EXPECT_TRUE(bar->item("View", "Output preview")->dimmed);
            EXPECT_EQ(userint::shortcut_text(bar->item("View", "Trace and console")->shortcut),
                      "Ctrl+T");
            EXPECT_EQ(userint::shortcut_text(bar->item("File", "Quit")->shortcut), "Ctrl+Q");
            EXPECT_EQ(userint::shortcut_text(bar->item("Help", "Operating guide")->shortcut), "F1");
        })
        .choose_menu(MAIN, "View", "Trace and console")
        .choose_menu(MAIN, "View", "Trace and console");
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // Two choices give two calls: the item does not remember that its window was opened before.
    EXPECT_EQ(traces, 2);
    EXPECT_EQ(previews, 0);
}

TEST_F(MainMenuTest, OperatingGuideShowsTheInstalledTextOrSaysWhereItLooked)
{
    const std::string guide = fp::workbench::operating_guide_path();
    std::ifstream in(guide);
    ASSERT_TRUE(in) << guide << " is not beside the program";
    // The extra parentheses keep this from being parsed as a function declaration. The empty
    // braces stand for the end iterator.
    const std::string expected((std::istreambuf_iterator<char>(in)), {});

    const auto empty = std::filesystem::temp_directory_path() / "kx7468fp-no-guide";
    std::filesystem::create_directories(empty);
    start_demo();
    op().choose_menu(MAIN, "Help", "Operating guide")
        .call([&] { userint::Toolkit::instance().set_project_dir(empty.string()); })
        .choose_menu(MAIN, "Help", "Operating guide")
        .dismiss()
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 3u);  // the demonstration question first
    EXPECT_EQ(popups()[1].kind, Kind::TextWindow);
    EXPECT_EQ(popups()[1].title, "Operating guide");
    EXPECT_EQ(popups()[1].text, expected);
    EXPECT_THAT(expected, HasSubstr("# Operating the front panel"));
    EXPECT_EQ(popups()[2].kind, Kind::Message);
    EXPECT_EQ(popups()[2].title, "Operating guide");
    EXPECT_THAT(popups()[2].text,
                HasSubstr("could not be read from \"" + (empty / "operating.md").string() + "\""));
}

TEST_F(MainMenuTest, MenuTakesNoChoiceWhileADialogPanelIsOpen)
{
    start_demo();
    op().press(MAIN, "MAIN_ABOUT").call([this] {
        const auto* bar = userint::panel_menu_bar(panel(MAIN)->handle);
        // Runs while the About panel is still open. The refusal must leave the program running,
        // since the steps after it close that panel and quit in the ordinary way.
        EXPECT_EQ(userint::operator_choose_menu_item(bar->handle, bar->item("File", "Quit")->id),
                  UIE_INVALID_VALUE);
    });
    op().press(ABOUT, "ABOUT_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

}  // namespace
