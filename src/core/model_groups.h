// Model groups.  Every model-dependent decision compares instrument_model
// with the family's model names by exact, case-sensitive equality, so a
// model outside the family belongs to no group.
#pragma once

// 7468, 7468H, 7467H: no format mode, wave resolution, shared flag, DC level,
// gate mode, re-trigger or sequence sync type; no modulation function modes
// but AM.
bool is_older_model();
// The same for a model name that is not the connected one (a setup file's).
bool is_older_model(const char* model);
// 7468, 7468H: the main-panel refresh skips modulation type and format mode.
bool lacks_modulation_type_query();
// 7400: the only model with two channels and several sequences.
bool is_model_7400();
// 7468K, 7467K: main-panel control 18 is shown.
bool is_k_model();
// 7467H, 7467K: main-panel control 15 is dimmed.
bool is_7467_model();
// 7468, 7468K, 7400, 74681H, 7467K: amplitude and offset are checked only
// against the absolute limit.
bool lacks_firmware_range_rule();
