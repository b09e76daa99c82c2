// Main-panel commands that act on the instrument as a whole.
#pragma once

#include "callback.h"
#include "lifecycle.h"

int reset(FP_CALLBACK_ARGS);
int about(FP_CALLBACK_ARGS);
FP_DECLARE_PANEL_LIFECYCLE(about, exit_about_panel);
int set_instrument_mode(FP_CALLBACK_ARGS);

// Demonstration only: restores the demonstration defaults and shows them.
void reset_demonstration();
