/*
 * Runs dialog panels from DialogPanel rows: opening loads a panel, fills it and waits until it
 * closes, while applying reads the controls into a local copy, checks them, programs the generator
 * and then stores them. Success is judged by comparing the count of reported errors before and
 * after the calls, since the steps return no status. An apply can also run without a visible
 * panel, from the stored settings or on a panel that is loaded but not displayed. The list of open
 * dialogs and the map of registered rows are shared state.
 */
#include "dialog.h"
#include "open_dialog.h"

#include "callback.h"
#include "connection.h"
#include "focus.h"
#include "model_ranges.h"
#include "report_error.h"
#include "userint.h"

#include <map>
#include <string>
#include <vector>

namespace {

// The dialogs being waited on, the innermost last.
std::vector<OpenDialog>& open_dialogs()
{
    static std::vector<OpenDialog> open;
    return open;
}

// Shows `panel`, dims `parent`, stores the handle in `handler` and waits;
// then undims `parent` and discards `panel`.
void run_panel_modally(int panel, int parent, int (*wait)(int))
{
    DisplayPanel(panel);
    SetPanelAttribute(parent, ATTR_DIMMED, 1);
    handler = panel;
    wait(panel);
    SetPanelAttribute(parent, ATTR_DIMMED, 0);
    DiscardPanel(panel);
}

// Every opening step but the last cursor-off; false when the panel could
// not be loaded.
bool open_and_wait(const DialogPanel& dialog)
{
    if (load_centred_panel(dialog.handle, dialog.resource) < 0) return false;
    const int panel = *dialog.handle;
    if (!demo_mode && dialog.query) {
        SetWaitCursor(1);
        dialog.query();
        SetWaitCursor(0);
    }
    show_model_ranges(panel, dialog.resource);
    show_settings(panel, dialog.rows);
    show_settings(panel, dialog.shown);
    if (dialog.file) show_file_name(panel, *dialog.file);
    if (dialog.show) dialog.show(panel);
    {
        // Off the list however the wait ends (a test's script may throw out of it).
        struct Listed {
            explicit Listed(OpenDialog d) { open_dialogs().push_back(d); }
            ~Listed() { open_dialogs().pop_back(); }
        } listed({&dialog, panel});
        // The parent handle is read through its pointer only now, because a row can be built
        // before that panel is loaded.
        run_panel_modally(panel, *dialog.parent, dialog.wait);
    }
    if (dialog.closed) dialog.closed();
    return true;
}

std::string panel_title(int panel)
{
    char title[256] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title);
    return title;
}

}  // namespace

int handler = 0;

// *handleVar keeps its old value when loading fails, so callers must test the result before they
// use the handle.
int load_centred_panel(int* handleVar, int resourceId)
{
    const int panel = LoadPanel(0, PANEL_FILE, resourceId);
    if (panel < 0) {
        const std::string text = "The panel could not be loaded.\n\n" + userint::last_error();
        MessagePopup("Panel Error", text.c_str());
        return panel;
    }
    *handleVar = panel;
    SetPanelAttribute(panel, ATTR_TOP, VAL_AUTO_CENTER);
    SetPanelAttribute(panel, ATTR_LEFT, VAL_AUTO_CENTER);
    return panel;
}

// Clearing the flag first keeps a value left from an earlier closing from ending this wait at
// once; something run during event processing must then set it.
int keep_displaying(int* closeFlag)
{
    *closeFlag = 0;
    while (*closeFlag == 0)
        ProcessSystemEvents();
    return 0;
}

int open_dialog(const DialogPanel& dialog)
{
    if (open_and_wait(dialog) && dialog.cursorOffAfterClose) SetWaitCursor(0);
    return 0;
}

int open_dialog_on_commit(const DialogPanel& dialog, int panel, int event, bool focus,
                          bool cursorOffAlways)
{
    if (focus) focus_first_control(panel);
    if (cursorOffAlways) {
        // Calls open_and_wait directly because the cursor goes off below in any case, whatever
        // cursorOffAfterClose says.
        if (event == EVENT_COMMIT) open_and_wait(dialog);
        SetWaitCursor(0);
        return 0;
    }
    if (event == EVENT_COMMIT) open_dialog(dialog);
    return 0;
}

int apply_dialog(const DialogPanel& dialog, int panel, int event)
{
    if (dialog.focus != NO_FOCUS) focus_first_control(panel, dialog.focus);
    if (event != EVENT_COMMIT) return 0;

    EnteredValues entered;
    read_controls(panel, dialog.rows, entered);
    std::string fileName;
    // An empty name is not refused here: it goes on to the row's own checks and the store rule.
    if (dialog.file && read_file_name(panel, *dialog.file, fileName) == FileNameCheck::Refused) {
        say_done(panel, *dialog.parent, "");
        return 0;
    }
    const Applied in{panel, entered, fileName};
    // The checks come before the driver calls and the storing, so a refusal skips both.
    if (dialog.refuse && dialog.refuse(in)) {
        say_done(panel, *dialog.parent, "");
        return 0;
    }

    const int errorsBefore = errors_reported();
    if (!demo_mode) {
        SetWaitCursor(1);
        if (dialog.program) dialog.program(in);
        // OffAfterCalls acts here alone, OffAtEnd only below, and the default in both places; the
        // demonstration skips this branch.
        if (dialog.cursor != ApplyCursor::OffAtEnd) SetWaitCursor(0);
    }
    // Under WithFileName and with no name, the rows and the remembered name stay unchanged but
    // record still runs; under Always an empty name is remembered too.
    if (dialog.store == StoreRule::Always || !fileName.empty()) {
        store_entered(dialog.rows, entered);
        if (dialog.file) remember_file_name(*dialog.file, fileName);
    }
    if (dialog.record) dialog.record(in);
    if (dialog.cursor != ApplyCursor::OffAfterCalls) SetWaitCursor(0);
    say_outcome(panel, *dialog.parent, errorsBefore, dialog.done ? dialog.done(in) : "");
    return 0;
}

// No box is read, so the remembered name serves and is not stored again; the steps get panel
// handle 0, and the row's cursor rule is not consulted.
SettingsApply apply_settings(const DialogPanel& dialog)
{
    EnteredValues entered;
    read_settings(dialog.rows, entered);
    const std::string fileName = dialog.file ? std::string(dialog.file->remembered) : "";
    const Applied in{0, entered, fileName};
    if (dialog.refuse && dialog.refuse(in)) return SettingsApply::Refused;

    const int errorsBefore = errors_reported();
    if (!demo_mode) {
        SetWaitCursor(1);
        if (dialog.program) dialog.program(in);
        SetWaitCursor(0);
    }
    if (dialog.store == StoreRule::Always || !fileName.empty()) store_entered(dialog.rows, entered);
    if (dialog.record) dialog.record(in);
    return errors_reported() == errorsBefore ? SettingsApply::Done : SettingsApply::CallFailed;
}

namespace {

std::map<int, const DialogPanel*>& dialogs()
{
    // A function-local static is built by the first call, so rows can register during static
    // initialisation in whatever order the files run.
    static std::map<int, const DialogPanel*> byResource;
    return byResource;
}

}  // namespace

// Keeps the address, not a copy, so the row must outlive its use through the map; a second row
// with the same resource replaces the first.
void register_dialog(const DialogPanel& dialog) { dialogs()[dialog.resource] = &dialog; }

const DialogPanel* registered_dialog(int resource)
{
    const auto it = dialogs().find(resource);
    return it == dialogs().end() ? nullptr : it->second;
}

SettingsApply run_panel_steps(int panel, const std::vector<Bindings>& rows,
                              const std::vector<PanelStep>& steps)
{
    for (const Bindings r : rows)
        show_settings(panel, r);
    const int errorsBefore = errors_reported();
    for (const PanelStep& step : steps) {
        step.callback(panel, step.control, step.event, nullptr, 0, 0);
        // The count is compared after each step, so later steps do not run on top of a failed one.
        if (errors_reported() != errorsBefore) return SettingsApply::CallFailed;
    }
    return SettingsApply::Done;
}

SettingsApply apply_unshown(int resource, int* handle, const std::vector<Bindings>& rows,
                            void (*show)(int panel), const std::vector<PanelStep>& steps)
{
    const int panel = LoadPanel(0, PANEL_FILE, resource);
    if (panel < 0) return SettingsApply::Refused;
    *handle = panel;
    for (const Bindings r : rows)
        show_settings(panel, r);
    if (show) show(panel);
    // The rows are passed empty because showing them again could overwrite what show has just set.
    const SettingsApply result = run_panel_steps(panel, {}, steps);
    DiscardPanel(panel);
    return result;
}

OpenDialog open_dialog_panel()
{
    // back() on an empty vector is undefined, hence the test.
    return open_dialogs().empty() ? OpenDialog{} : open_dialogs().back();
}

void say_done(int panel, int parent, const std::string& text)
{
    SetPanelStatusLine(panel, text.c_str());
    SetPanelStatusLine(parent, text.c_str());
}

void say_outcome(int panel, int parent, int errorsBefore, const std::string& text)
{
    if (errors_reported() != errorsBefore)
        say_done(panel, parent, "");
    else
        say_done(panel, parent, text.empty() ? panel_title(panel) + " applied" : text);
}
