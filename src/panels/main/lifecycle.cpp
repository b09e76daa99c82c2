#include "lifecycle.h"

#include "main_panel.h"

#include <string>

int handler = 0;
int waveform_panel = 0;
int modulation_panel = 0;
int setup_panel = 0;
int pll_panel = 0;
int delete_panel = 0;
int sweep_panel = 0;
int sweep_wait_panel = 0;

namespace {

void restore_lifecycle_start_values()
{
    handler = 0;
    waveform_panel = 0;
    modulation_panel = 0;
    setup_panel = 0;
    pll_panel = 0;
    delete_panel = 0;
    sweep_panel = 0;
    sweep_wait_panel = 0;
}

}  // namespace

FP_REGISTER_START_VALUES(lifecycle, restore_lifecycle_start_values);

int keep_displaying(int* closeFlag)
{
    *closeFlag = 0;
    while (*closeFlag == 0)
        ProcessSystemEvents();
    return 0;
}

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

void run_panel_modally(int panel, int parent, int (*wait)(int))
{
    DisplayPanel(panel);
    SetPanelAttribute(parent, ATTR_DIMMED, 1);
    handler = panel;
    wait(panel);
    SetPanelAttribute(parent, ATTR_DIMMED, 0);
    DiscardPanel(panel);
}

int exit_std_panel(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT) {
        SetPanelAttribute(main_panel, ATTR_DIMMED, 0);
        HidePanel(panel);
        DiscardPanel(panel);
    }
    return 0;
}

FP_REGISTER_CALLBACKS(lifecycle_callbacks, {"exit_std_panel", exit_std_panel});
