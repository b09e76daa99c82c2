// Dispatch from the main panel's lists to the dialog panels.  Each panel
// module registers its own rows:
//   FP_REGISTER_PANEL_OPENER(sine, STANDARD_WAVEFORM_LIST, WAVE_SINE, sine_waveform_panel);
//   FP_REGISTER_LIST_FILLER(standard, STANDARD_MODE, insert_standard_waveforms);
#pragma once

// The rows of each list are the codes of src/core/codes.h.
enum DispatchList {
    FUNCTION_MODE_LIST,      // MAIN_FUNCTION_MODE: function modes
    STANDARD_WAVEFORM_LIST,  // MAIN_WAVEFORM in the standard mode: standard waveforms
    MODULATION_TYPE_LIST,    // MAIN_WAVEFORM in the modulation mode: modulation types
};

using PanelOpener = int (*)();
using ListFiller = void (*)();

struct DispatchRegistration {
    DispatchRegistration(DispatchList list, int value, PanelOpener opener);
    // A function mode that refills the waveform list instead of opening a panel.
    DispatchRegistration(int functionMode, ListFiller filler);
};

#define FP_REGISTER_PANEL_OPENER(tag, list, value, opener) \
    static const DispatchRegistration tag##_opener_registration { list, value, opener }
#define FP_REGISTER_LIST_FILLER(tag, functionMode, filler) \
    static const DispatchRegistration tag##_filler_registration { functionMode, filler }

// Whether `value` is a row of `list`; other values do nothing.
bool is_dispatch_row(DispatchList list, int value);
// The filler registered for a function mode, or none.
ListFiller list_filler(int functionMode);
// Opens the panel of a row (every row has one; a value outside does nothing).
void open_dispatched_panel(DispatchList list, int value);
