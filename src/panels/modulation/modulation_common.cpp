#include "modulation_common.h"

#include "connection.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"

#include <string>

int open_modulation_panel(const ModulationPanel& panel)
{
    if (load_centred_panel(&modulation_panel, panel.resource) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        panel.query();
        SetWaitCursor(0);
    }
    show_settings(modulation_panel, panel.rows);
    if (panel.file) show_file_name(modulation_panel, *panel.file);
    if (panel.show) panel.show(modulation_panel);
    run_panel_modally(modulation_panel, main_panel, panel.wait);
    query_present_setup();
    SetWaitCursor(0);
    return 0;
}

int apply_modulation_panel(const ModulationPanel& panel, int panelHandle, int event)
{
    focus_first_control(panelHandle, panel.focus);
    if (event != EVENT_COMMIT) return 0;

    EnteredValues entered;
    read_controls(panelHandle, panel.rows, entered);
    std::string fileName;
    if (panel.file && read_file_name(panelHandle, *panel.file, fileName) == FileNameCheck::Refused)
        return 0;

    if (!demo_mode) {
        SetWaitCursor(1);
        panel.program(entered, fileName.c_str());
        SetWaitCursor(0);
    }
    store_entered(panel.rows, entered);
    if (panel.file) remember_file_name(*panel.file, fileName);
    panel.record(entered);
    SetWaitCursor(0);
    return 0;
}

// ---------------------------------------------------------------------------

void query_carrier()
{
    check(query_into(kx7468k_query_carrier_frequency, current_carrier_frequency),
          "Carrier Frequency Query Error", "reading carrier frequency ", MODULATION_CURSOR);
    check(query_into(kx7468k_query_carrier_baseline, current_baseline),
          "Carrier Baseline Query Error", "reading carrier baseline ", MODULATION_CURSOR);
}

void select_modulation_mode()
{
    check(kx7468k_select_waveform_mode(instrument_session, MODULATION_MODE),
          "Select Function Mode  Modulation Error", "selecting the modulation mode",
          MODULATION_CURSOR);
}

void select_modulation_type(ViInt16 type, const char* title, const char* phrase)
{
    check(kx7468k_set_modulation_type(instrument_session, type), title, phrase, MODULATION_CURSOR);
}

void set_carrier(double frequency, ViInt16 baseline, const char* baselineTitle)
{
    check(kx7468k_set_carrier_frequency(instrument_session, frequency),
          "Set Carrier Frequency Error", "setting carrier frequency", MODULATION_CURSOR);
    check(kx7468k_set_carrier_baseline(instrument_session, baseline), baselineTitle,
          "setting carrier baseline", MODULATION_CURSOR);
}

void record_modulation(ViInt16 type)
{
    current_function_mode = MODULATION_MODE;
    current_modulation_type = type;
}
