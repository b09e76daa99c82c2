/*
 * Defines the panel handles that groups of dialogs share, sets them back to zero through a
 * registered start-value function, and supplies an exit callback that undims the main panel and
 * discards its own panel without using a close flag.
 */
#include "lifecycle.h"

#include "main_panel.h"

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
