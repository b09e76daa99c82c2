// Frequency hopping, amplitude hopping and 3D modulation: three more rows of
// the modulation pattern (dispatch rows 7, 8 and 9).
#pragma once

#include "callback.h"
#include "lifecycle.h"

// Openers; each returns 0.
int modulation_FHOP();
int modulation_AHOP();
int modulation_3D();

FP_DECLARE_PANEL_LIFECYCLE(FHOP, exit_FHOP_panel);
FP_DECLARE_PANEL_LIFECYCLE(AHOP, exit_AHOP_panel);
FP_DECLARE_PANEL_LIFECYCLE(3D, exit_3D_panel);

// Apply callbacks
int apply_FHOP(FP_CALLBACK_ARGS);
int apply_AHOP(FP_CALLBACK_ARGS);
int apply_3D(FP_CALLBACK_ARGS);

// Browse callbacks of the hop-table boxes
int choose_fhop_file(FP_CALLBACK_ARGS);
int choose_ahop_file(FP_CALLBACK_ARGS);
