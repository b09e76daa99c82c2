// The dialog-panel pattern.  A panel is a DialogPanel row: its resource,
// where its handle goes, the panel it dims, its bindings, the opener's
// queries, what it shows, its own checks, the apply's driver calls in order,
// what it records and its busy-cursor rule.  The pattern runs the steps
// every panel shares in one order:
//   opening: load and centre, the queries (busy cursor on, not in the
//            demonstration), show the rows and the file name, the panel's
//            own showing, wait modally, then what follows the closing;
//   apply:   focus, commit only, read the rows and the file name, the
//            panel's checks, the driver calls (busy cursor on, not in the
//            demonstration), store the rows, record the rest, and say
//            what was done in the status lines of the panel and of the
//            one it dims (cleared when a check refused or a call failed).
// A panel whose call order differs keeps it in its own functions (query,
// show, program, record) or, for controls that act at once, in callbacks of
// its own; the pattern never reorders them.
#pragma once

#include "binding.h"
#include "callback.h"
#include "file_names.h"

#include <string>
#include <vector>

// When the busy cursor goes off in an apply: after the driver calls, at the
// end, or both.  (Reports inside the calls follow check()'s rule.)
enum class ApplyCursor { OffAfterCallsAndAtEnd, OffAfterCalls, OffAtEnd };

// When the stored values and the file name are kept: always, or only when a
// file was named (the arbitrary panels record only their function mode
// without one).
enum class StoreRule { Always, WithFileName };

// What the apply hands to the panel's own steps.
struct Applied {
    int panel;
    const EnteredValues& entered;
    const std::string& fileName;  // empty: none named, or no file-name box

    ViInt16 int16(int control) const { return entered.int16(control); }
    ViInt32 int32(int control) const { return entered.int32(control); }
    ViReal64 real64(int control) const { return entered.real64(control); }
};

inline constexpr int NO_FOCUS = -1;

// Handle of the panel being waited on.
extern int handler;

struct DialogPanel {
    int resource;
    int* handle;                     // where the loaded panel's handle goes
    int* parent;                     // the panel dimmed while this one is open
    int (*wait)(int);                // keep_displaying_<panel>
    Bindings rows;                   // shown on opening; read, stored by apply
    Bindings shown = {};             // shown on opening only (switches that act at once)
    const DataFile* file = nullptr;  // its file-name box, or none

    // Opening
    void (*query)() = nullptr;          // the queries, in order; busy cursor on
    void (*show)(int panel) = nullptr;  // after the rows: dimming, limits, other values
    void (*closed)() = nullptr;         // after closing: the main-panel refresh, or none
    bool cursorOffAfterClose = true;

    // Apply
    int focus = 2;                                 // made active first, or NO_FOCUS
    bool (*refuse)(const Applied& in) = nullptr;   // its own checks; true: refused
    void (*program)(const Applied& in) = nullptr;  // the driver calls, in order
    void (*record)(const Applied& in) = nullptr;   // besides the rows: mode, type ...
    // What the status lines say after an apply that went through; none:
    // "<panel title> applied".
    std::string (*done)(const Applied& in) = nullptr;
    ApplyCursor cursor = ApplyCursor::OffAfterCallsAndAtEnd;
    StoreRule store = StoreRule::Always;
};

// Loads a panel of the resource file into *handleVar and centres it.
// Returns the handle, or a negative toolkit status (already reported).
int load_centred_panel(int* handleVar, int resourceId);

// Sets *closeFlag to 0, then processes events until it is non-zero.
int keep_displaying(int* closeFlag);

// Opens the panel and waits until it is closed.  Returns 0.
int open_dialog(const DialogPanel& dialog);
// The same from the callback of a button of `panel`: acts on commit only.
// `focus`: the first control of `panel` is made active first, for every
// event; `cursorOffAlways`: the busy cursor goes off for every event.
int open_dialog_on_commit(const DialogPanel& dialog, int panel, int event, bool focus,
                          bool cursorOffAlways);
// The apply callback of the panel.
int apply_dialog(const DialogPanel& dialog, int panel, int event);

// The apply's steps without its panel, from the settings as they are (a
// recalled setup puts its values there first): the panel's checks, the
// driver calls in order (not in the demonstration), then the rows stored and
// the rest recorded, as the apply does.  The file name is the remembered
// one.  Not for a panel whose steps read its controls (the run mode panel's
// dimming): there is no panel.
enum class SettingsApply { Done, Refused, CallFailed };
SettingsApply apply_settings(const DialogPanel& dialog);

// Panels whose apply can run from the settings, found by their resource
// (a recalled setup programs the generator through them):
//   FP_REGISTER_DIALOG(sine, SINE_PANEL);
void register_dialog(const DialogPanel& dialog);
const DialogPanel* registered_dialog(int resource);
#define FP_REGISTER_DIALOG(tag, dialog) \
    [[maybe_unused]] static const bool tag##_dialog_registered = (register_dialog(dialog), true)

// One event of a panel's own callback, as the operator's commit or switch
// would give it.
struct PanelStep {
    int control;
    int event;
    CtrlCallbackPtr callback;
};
// Shows `rows` in the controls of `panel`, then runs `steps` in order up to
// the first that reports an error: Done, or CallFailed.
SettingsApply run_panel_steps(int panel, const std::vector<Bindings>& rows,
                              const std::vector<PanelStep>& steps);
// The same for a panel whose apply is a callback of its own (or whose
// switches act at once): it is loaded into *handle but not shown, its
// `show` runs after the rows, then the steps; then it is discarded.  A
// panel that could not be loaded gives Refused.
SettingsApply apply_unshown(int resource, int* handle, const std::vector<Bindings>& rows,
                            void (*show)(int panel), const std::vector<PanelStep>& steps);

// Says `text` in the status lines of `panel` and of `parent`, the panel it
// dims.
void say_done(int panel, int parent, const std::string& text);
// The same for an apply of a panel's own, after its steps: `text` (none:
// "<panel title> applied") when no error was reported since `errorsBefore`
// (errors_reported()), else the lines are cleared.
void say_outcome(int panel, int parent, int errorsBefore, const std::string& text = {});
