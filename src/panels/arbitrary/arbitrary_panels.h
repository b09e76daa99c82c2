// Arbitrary waveforms: the arbitrary-mode panel with its send and its
// delete-segments panel, and the Lumetra panel.
#pragma once

#include "callback.h"
#include "lifecycle.h"

FP_DECLARE_PANEL_LIFECYCLE(arbitrary, exit_arb_panel);
FP_DECLARE_PANEL_LIFECYCLE(lumetra, exit_lumetra_panel);
FP_DECLARE_PANEL_LIFECYCLE(delete, exit_delete_panel);

// Opens the arbitrary-mode panel (function mode 1 of the dispatch).
int user();

int lumetra_file_support(FP_CALLBACK_ARGS);
int choose_ascii_file(FP_CALLBACK_ARGS);
int count_typed_ascii_points(FP_CALLBACK_ARGS);
int compare_ascii_points(FP_CALLBACK_ARGS);
int choose_lumetra_file(FP_CALLBACK_ARGS);
int apply_lumetra_file(FP_CALLBACK_ARGS);
int send_arb_segment(FP_CALLBACK_ARGS);
int select_delete_segments(FP_CALLBACK_ARGS);
int delete_segments(FP_CALLBACK_ARGS);
int delete_all_segments(FP_CALLBACK_ARGS);
