// Sequences: the sequence panel with its step editing of the in-memory
// sequence table, the download in one of three forms, deletion and the
// 7400's active sequence.
#pragma once

#include "callback.h"
#include "lifecycle.h"

FP_DECLARE_PANEL_LIFECYCLE(sequence, exit_sequence_panel);

// Opened from the function-mode list (sequence mode, 3).
int seq_panel();

int update_sequence(FP_CALLBACK_ARGS);
int update_segment(FP_CALLBACK_ARGS);
int update_repeat(FP_CALLBACK_ARGS);
int update_mode(FP_CALLBACK_ARGS);
int update_num_step(FP_CALLBACK_ARGS);
int apply_sequence(FP_CALLBACK_ARGS);
int select_delete_sequence(FP_CALLBACK_ARGS);
int set_active_sequence(FP_CALLBACK_ARGS);

// The apply run from the settings, on the panel unshown (a recalled setup):
// the in-memory table goes as the apply sends it.
enum class SettingsApply;
SettingsApply sequence_apply_settings();

// The popup for a step (or segment) number above the present count; the
// segment table uses it too, with the same words about steps.
void DisplaySequencyEntryError(int requested, int maximum);

// Whether n numbers an entry of the sequence and segment tables (1 to
// TABLE_ENTRIES): every access checks it, whatever a control delivered.
bool is_table_entry(int n);
// The step count (or segment count) brought into the tables' range.
int table_count(int count);
// The default table: one step playing segment 1 once.  Never downloaded.
bool is_default_sequence_table();
