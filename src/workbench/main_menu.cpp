/*
 * Adds a menu bar to the panel and routes each item either to code that exists elsewhere or to the
 * guide window. Quit and About call the panel buttons' callbacks with a made-up commit event,
 * while the View items run whatever functions tool_windows() holds. The operating guide is read
 * from disk at each request, so nothing is kept between calls.
 */
#include "main_menu.h"

#include "instrument.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "menubar.h"
#include "setup_commands.h"
#include "startup.h"
#include "tool_windows.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fp::workbench {

namespace {

// The buttons' callbacks, as a commit on the button itself would run them.
void quit_item(int, int, void*, int panel) { quit(panel, MAIN_QUIT, EVENT_COMMIT, nullptr, 0, 0); }

void about_item(int, int, void*, int panel)
{
    about(panel, MAIN_ABOUT, EVENT_COMMIT, nullptr, 0, 0);
}

// An empty std::function tests false, so a window that was never supplied ends in a message rather
// than in a std::bad_function_call.
void open_tool_window(const std::function<void()>& open, const char* what)
{
    if (open) {
        open();
        return;
    }
    MessagePopup(what, (std::string("The ") + what +
                        " window is not available in this build of the program.")
                           .c_str());
}

// The hook is looked up at the moment of the click, unlike the dimming, which install_main_menu
// decides once.
void trace_item(int, int, void*, int)
{
    open_tool_window(tool_windows().trace, "Trace and console");
}

void preview_item(int, int, void*, int)
{
    open_tool_window(tool_windows().preview, "Output preview");
}

void guide_item(int, int, void*, int)
{
    const std::string path = operating_guide_path();
    // Binary mode passes the bytes on unchanged, line ends included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // Inserting a stream buffer that yields no characters sets the fail bit of text, so an empty
    // guide is reported just like one that cannot be opened.
    if (!in || !text) {
        const std::string message = "The operating guide could not be read from \"" + path +
                                    "\".\n\nIt is installed beside the program's panel "
                                    "resource file; docs/operating.md in the sources holds "
                                    "the same text.";
        userint::next_popup_tone(userint::PopupTone::Error);
        MessagePopup(GUIDE_TITLE, message.c_str());
        return;
    }
    ShowTextWindow(GUIDE_TITLE, text.str().c_str());
}

constexpr int ctrl(char key) { return VAL_MENUKEY_MODIFIER | key; }

}  // namespace

std::string operating_guide_path()
{
    // Starts as an empty string: if GetProjectDir leaves it so, the result is the relative name
    // "operating.md".
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return (std::filesystem::path(dir) / "operating.md").string();
}

int install_main_menu(int panel)
{
    const int bar = NewMenuBar(panel);
    // A negative handle goes back to the caller before any menu is added to it.
    if (bar < 0) return bar;
    const int file = NewMenu(bar, "File", VAL_END_OF_MENU);
    NewMenuItem(bar, file, "Save setup\u2026", VAL_END_OF_MENU, ctrl('S'), save_setup_item,
                nullptr);
    NewMenuItem(bar, file, "Recall setup\u2026", VAL_END_OF_MENU, ctrl('O'), recall_setup_item,
                nullptr);
    InsertSeparator(bar, file, VAL_END_OF_MENU);
    NewMenuItem(bar, file, "Quit", VAL_END_OF_MENU, ctrl('Q'), quit_item, nullptr);

    const int view = NewMenu(bar, "View", VAL_END_OF_MENU);
    const int trace = NewMenuItem(bar, view, "Trace and console", VAL_END_OF_MENU, ctrl('T'),
                                  trace_item, nullptr);
    const int preview =
        NewMenuItem(bar, view, "Output preview", VAL_END_OF_MENU, ctrl('P'), preview_item, nullptr);
    // Read once, here: a window function registered after this call leaves its item dimmed, so
    // registration has to come first.
    SetMenuBarAttribute(bar, trace, ATTR_DIMMED, tool_windows().trace ? 0 : 1);
    SetMenuBarAttribute(bar, preview, ATTR_DIMMED, tool_windows().preview ? 0 : 1);

    const int help = NewMenu(bar, "Help", VAL_END_OF_MENU);
    NewMenuItem(bar, help, "Operating guide", VAL_END_OF_MENU, VAL_F1_VKEY, guide_item, nullptr);
    InsertSeparator(bar, help, VAL_END_OF_MENU);
    NewMenuItem(bar, help, "About", VAL_END_OF_MENU, 0, about_item, nullptr);
    return bar;
}

}  // namespace fp::workbench
