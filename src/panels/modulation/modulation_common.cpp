#include "modulation_common.h"

#include "connection.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"

#include <cstring>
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
    if (panel.file) SetCtrlVal(modulation_panel, panel.file->box, panel.file->remembered);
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
    // Read with room to spare, so that a name too long for the settings is
    // refused rather than cut into the name of another file.
    std::string fileName;
    if (panel.file) {
        char name[4 * SETTING_TEXT_LEN] = "";
        GetCtrlVal(panelHandle, panel.file->box, name, sizeof name);
        if (check_data_file_name(name, *panel.file) == FileNameCheck::Refused) return 0;
        fileName = name;
    }

    if (!demo_mode) {
        SetWaitCursor(1);
        panel.program(entered, fileName.c_str());
        SetWaitCursor(0);
    }
    store_entered(panel.rows, entered);
    if (panel.file) {
        std::memcpy(panel.file->remembered, fileName.c_str(), fileName.size() + 1);
    }
    panel.record(entered);
    SetWaitCursor(0);
    return 0;
}

FileNameCheck check_data_file_name(const char* name, const DataFile& file)
{
    const std::size_t length = std::strlen(name);
    if (length == 0) return FileNameCheck::Empty;
    if (length > MAX_DATA_FILE_NAME) {
        MessagePopup("File Name Too Long Error",
                     ("The file name is longer than " + std::to_string(MAX_DATA_FILE_NAME) +
                      " characters.  The file name is not recognized.")
                         .c_str());
        return FileNameCheck::Refused;
    }
    if (has_extension(name, file.extension) ||
        (file.otherExtension && has_extension(name, file.otherExtension)))
        return FileNameCheck::Accepted;
    MessagePopup("Unrecognized File Extension Error", file.message);
    return FileNameCheck::Refused;
}

int browse_data_file(const DataFile& file, int panelHandle, int event)
{
    if (event == EVENT_COMMIT)
        choose_file_into(panelHandle, file.box, "modulation files", file.remembered, file.fileTypes,
                         file.title);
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
