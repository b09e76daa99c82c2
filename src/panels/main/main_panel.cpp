/*
 * Reads the generator's state into the shared settings, shows it on the main panel, and turns
 * choices in the two lists into a refilled list or an opened dialog. query_present_setup does the
 * reading and normally ends in set_values_main_panel, which redraws the controls. The list
 * callbacks go through the dispatch tables and run the same refresh after a dialog returns. In the
 * demonstration no driver call is made and the settings are the only source. main_panel must hold
 * a loaded panel before these functions touch its controls.
 */
#include "main_panel.h"

#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "model_groups.h"
#include "report_error.h"
#include "settings.h"
#include "start_values.h"

#include <cstdio>
#include <string>

int main_panel = 0;

namespace {

// Index -1 appends, so the items keep the order of the rows. Each item shows its label and carries
// its code as value, and SetCtrlVal selects by that value, so it has to come after the inserts.
// The list is left enabled.
void fill_list(int control, CodeRows rows, int selected)
{
    ClearListCtrl(main_panel, control);
    for (const CodeRow& row : rows)
        InsertListItem(main_panel, control, -1, row.label, row.code);
    SetCtrlVal(main_panel, control, selected);
    SetCtrlAttribute(main_panel, control, ATTR_DIMMED, 0);
}

void dim_and_clear_waveforms()
{
    SetCtrlAttribute(main_panel, MAIN_WAVEFORM, ATTR_DIMMED, 1);
    ClearListCtrl(main_panel, MAIN_WAVEFORM);
}

// The standard and modulation modes refill the waveform list instead of
// opening a panel.
FP_REGISTER_LIST_FILLER(standard_mode, STANDARD_MODE, insert_standard_waveforms);
FP_REGISTER_LIST_FILLER(modulation_mode, MODULATION_MODE, insert_modulation_waveforms);

// The output the last refresh read: shown, not stored in the settings
// (a panel's opener reads its own values).
struct PresentOutput {
    double frequency = 0, amplitude = 0, offset = 0;
    bool read = false;
};
PresentOutput present_output;

// Shows what the last refresh read from the generator. Before the first refresh, and in the
// demonstration, the settings are shown instead.
void show_output_readout()
{
    const bool read = present_output.read && !demo_mode;
    SetCtrlVal(main_panel, MAIN_FREQUENCY, read ? present_output.frequency : current_freq);
    SetCtrlVal(main_panel, MAIN_AMPLITUDE, read ? present_output.amplitude : current_ampl);
    SetCtrlVal(main_panel, MAIN_OFFSET, read ? present_output.offset : current_offset);
}

// The output state in words beside the switch, so on and off differ by more
// than a shade.
void show_output_state()
{
    SetCtrlVal(main_panel, MAIN_OUTPUT_STATE,
               current_output_state != 0 ? "Output on" : "Output off");
}

// Clearing present_output also clears its read flag, so the readout falls back to the settings
// until the next refresh.
void restore_main_panel_start_values()
{
    main_panel = 0;
    present_output = {};
}
FP_REGISTER_START_VALUES(main_panel, restore_main_panel_start_values);

}  // namespace

// The driver writes into locals, which are then copied to the settings. Most failures are reported
// and the refresh goes on to the next query; just the format query can end it early.
int query_present_setup()
{
    if (!demo_mode) {
        SetWaitCursor(1);

        // A failed query keeps the setting's value: its output is untouched.
        ViInt16 output = current_output_state;
        check(kx7468k_query_output(instrument_session, &output), "Output Error",
              "querying the output state", LEAVE_OFF);
        current_output_state = output;
        SetCtrlVal(main_panel, MAIN_OUTPUT, static_cast<int>(current_output_state));

        ViInt16 mode = 0;
        ViInt16 waveform = current_waveform;
        check(kx7468k_mode_query(instrument_session, &mode, &waveform), "Mode query Error",
              "querying the function mode and waveform type", LEAVE_OFF);
        current_function_mode = mode;
        // -1: no standard waveform outside the standard mode; keep the last one.
        if (waveform != -1) current_waveform = waveform;

        // Amplitude, frequency and offset are read but only the filter is kept.
        ViReal64 amplitude = current_ampl, frequency = current_freq, offset = current_offset;
        ViInt16 filterType = current_filter_type;
        check(
            kx7468k_status_query(instrument_session, &amplitude, &frequency, &offset, &filterType),
            "Status Query Error", "reading frequency, amplitude, offset and filter type",
            LEAVE_OFF);
        current_filter_type = filterType;
        // The members are ordered frequency, amplitude, offset, while the driver call hands back
        // amplitude first. All are doubles, so the compiler would not notice a swap.
        present_output = {frequency, amplitude, offset, true};

        // Models without the modulation type query skip the format query as well, so both settings
        // keep their earlier values.
        if (!lacks_modulation_type_query()) {
            ViInt16 modulation = current_modulation_type;
            check(kx7468k_query_modulation_type(instrument_session, &modulation),
                  "Modulation Type Error", "querying modulation type", LEAVE_OFF);
            current_modulation_type = modulation;

            ViInt16 format = current_format_mode;
            // On failure the settings read so far are already stored, but set_values_main_panel is
            // not reached, so the lists and readouts are not redrawn.
            if (check(kx7468k_query_format_instrument(instrument_session, &format),
                      "Format Instrument Error", "querying format instrument", LEAVE_OFF)) {
                // The panel keeps what it showed.
                SetWaitCursor(0);
                return 0;
            }
            current_format_mode = format;
        }
    }
    SetWaitCursor(0);
    set_values_main_panel();
    SetWaitCursor(0);
    return 0;
}

// Drops the int result so that the function can serve as a dialog's closed hook, as it does for
// the 3D panel.
void refresh_main_panel() { query_present_setup(); }

// A function mode outside the cases leaves both lists alone, but the controls below the switch are
// still updated.
void set_values_main_panel()
{
    switch (current_function_mode) {
    case STANDARD_MODE:
        SetCtrlVal(main_panel, MAIN_FUNCTION_MODE, current_function_mode);
        SetCtrlAttribute(main_panel, MAIN_WAVEFORM, ATTR_DIMMED, 0);
        insert_standard_waveforms();
        break;
    case MODULATION_MODE:
        SetCtrlVal(main_panel, MAIN_FUNCTION_MODE, current_function_mode);
        dim_and_clear_waveforms();
        // Fills the list and enables it again through fill_list, so the dimming just before does
        // not last in this mode.
        insert_modulation_waveforms();
        break;
    case ARBITRARY_MODE:
    case SWEEP_MODE:
    case SEQUENCE_MODE:
    case DIGITAL_PULSE_MODE:
    case HALF_CYCLE_MODE:
    case COUNTER_MODE:
        SetCtrlVal(main_panel, MAIN_FUNCTION_MODE, current_function_mode);
        dim_and_clear_waveforms();
        break;
    default: break;
    }

    // The older models list no modulation mode: their AM panel opens from a
    // button of its own.
    SetCtrlAttribute(main_panel, MAIN_AM, ATTR_VISIBLE, 1);
    const bool older = is_older_model();
    // The two controls are opposites: an older model has the AM button enabled and the format
    // control dimmed, any other model the reverse.
    SetCtrlAttribute(main_panel, MAIN_AM, ATTR_DIMMED, older ? 0 : 1);
    SetCtrlAttribute(main_panel, MAIN_FORMAT_MODE, ATTR_DIMMED, older ? 1 : 0);

    SetCtrlVal(main_panel, MAIN_OUTPUT, static_cast<int>(current_output_state));
    show_output_state();
    SetCtrlVal(main_panel, MAIN_FILTER, current_filter_type);
    SetCtrlVal(main_panel, MAIN_INSTRUMENT_MODE, static_cast<int>(current_instrument_mode));
    show_output_readout();
}

void show_connection_readout()
{
    char text[DESCRIPTOR_LEN + 32] = "Demonstration";
    if (!demo_mode)
        std::snprintf(text, sizeof text, "%s, slot %d", connected_resource,
                      static_cast<int>(instrument_slot));
    SetCtrlVal(main_panel, MAIN_CONNECTION, text);

    // The title names it too, after the panel's own title.
    char title[512] = "";
    // The present title is read back and extended, so a second call would append the connection
    // again.
    GetPanelAttribute(main_panel, ATTR_TITLE, title, sizeof title);
    std::string marked = std::string(title) + " — ";
    if (demo_mode)
        marked += "Demonstration";
    else
        marked += std::string(connected_resource) + " (" + model_caption + ", slot " +
                  std::to_string(instrument_slot) + ")";
    SetPanelAttribute(main_panel, ATTR_TITLE, marked.c_str());
}

void insert_function_mode()
{
    // CodeRows gives both branches of the conditional one common type, whichever table is picked.
    fill_list(MAIN_FUNCTION_MODE,
              is_older_model() ? OLDER_MODEL_FUNCTION_MODE_ROWS : CodeRows(FUNCTION_MODE_ROWS),
              current_function_mode);
}

void insert_standard_waveforms()
{
    fill_list(MAIN_WAVEFORM, STANDARD_WAVEFORM_ROWS, current_waveform);
}

void insert_modulation_waveforms()
{
    fill_list(MAIN_WAVEFORM,
              is_older_model() ? CodeRows(OLDER_MODEL_MODULATION_TYPE_ROWS)
                               : CodeRows(MODULATION_TYPE_ROWS),
              current_modulation_type);
}

// A mode with a filler only refills the waveform list and waits for a choice there; the generator
// is not touched yet. Any other mode opens its dialog, which returns when it is closed.
int select_function_mode(FP_CALLBACK_ARGS)
{
    ViInt16 mode = 0;
    // Read before the focus moves and before the event is checked; the focus call runs for every
    // event, not just a commit.
    GetCtrlVal(main_panel, MAIN_FUNCTION_MODE, &mode);
    focus_first_control(main_panel);
    if (event != EVENT_COMMIT || !is_dispatch_row(FUNCTION_MODE_LIST, mode)) return 0;
    if (const ListFiller fill = list_filler(mode)) {
        fill();
    } else {
        dim_and_clear_waveforms();
        open_dispatched_panel(FUNCTION_MODE_LIST, mode);
        // Needed even if the dialog was closed without an apply: the refresh sets the list back to
        // the mode that is really current.
        query_present_setup();
    }
    return 0;
}

int select_waveform(FP_CALLBACK_ARGS)
{
    focus_first_control(main_panel);
    if (event != EVENT_COMMIT) return 0;
    ViInt16 value = 0;
    ViInt16 mode = 0;
    GetCtrlVal(main_panel, MAIN_WAVEFORM, &value);
    GetCtrlVal(main_panel, MAIN_FUNCTION_MODE, &mode);

    // The list shows standard waveforms in the standard mode and modulation
    // types in the modulation mode; in any other mode it opens nothing.
    if (mode != STANDARD_MODE && mode != MODULATION_MODE) return 0;
    // The same number can be a row in both lists and mean different panels, so the mode has to
    // decide which table is used.
    const DispatchList list = mode == STANDARD_MODE ? STANDARD_WAVEFORM_LIST : MODULATION_TYPE_LIST;
    if (is_dispatch_row(list, value)) {
        open_dispatched_panel(list, value);
        query_present_setup();
    }
    return 0;
}

int output_switch(FP_CALLBACK_ARGS)
{
    int value = 0;
    GetCtrlVal(main_panel, MAIN_OUTPUT, &value);
    if (event != EVENT_VAL_CHANGED) return 0;
    const int errorsBefore = errors_reported();
    if (!demo_mode)
        check(kx7468k_output(instrument_session, static_cast<ViUInt16>(value)), "output error",
              "changing output on/off state", LEAVE_OFF);
    // The stored state follows the switch, also when the call failed.
    current_output_state = static_cast<ViInt16>(value);
    show_output_state();
    // Compares the error count with the one taken before the call: 2 before and 3 after clears the
    // line, while equal counts name the new state.
    SetPanelStatusLine(main_panel, errors_reported() != errorsBefore ? ""
                                   : value != 0                      ? "Output on"
                                                                     : "Output off");
    return 0;
}

int mode_switch(FP_CALLBACK_ARGS)
{
    int value = 0;
    GetCtrlVal(main_panel, MAIN_INSTRUMENT_MODE, &value);
    if (event != EVENT_VAL_CHANGED) return 0;
    if (!demo_mode)
        check(kx7468k_change_mode(instrument_session, static_cast<ViUInt16>(value)), "output error",
              "changing mode", LEAVE_OFF);
    // query_present_setup does not read this mode back, so the stored value comes from the switch
    // alone.
    current_instrument_mode = static_cast<ViInt16>(value);
    return 0;
}

int set_active_channel(FP_CALLBACK_ARGS)
{
    ViInt16 channel = 0;
    GetCtrlVal(main_panel, MAIN_CHANNEL, &channel);
    focus_first_control(main_panel);
    if (event != EVENT_COMMIT) return 0;
    if (!demo_mode) {
        // Comes first, so that the queries after it run with the new channel active.
        check(kx7468k_set_active_channel(instrument_session, channel), "Set Active Channel error",
              "setting active channel", LEAVE_OFF);
        ViInt16 format = current_format_mode;
        // query_present_setup leaves the format out on models without the modulation type query,
        // so it is read here for every model.
        check(kx7468k_query_format_instrument(instrument_session, &format),
              "Format Instrument error", "querring format instrument", LEAVE_OFF);
        current_format_mode = format;
        query_present_setup();
    }
    current_active_channel = channel;
    // set_values_main_panel only dims or enables this control, so its value has to be written
    // here.
    SetCtrlVal(main_panel, MAIN_FORMAT_MODE, static_cast<int>(current_format_mode));
    return 0;
}

// The session switch only shows whether the program runs.
int select_mode(FP_CALLBACK_ARGS) { return 0; }

FP_REGISTER_CALLBACKS(main_panel_callbacks, {"select_function_mode", select_function_mode},
                      {"select_waveform", select_waveform}, {"output_switch", output_switch},
                      {"mode_switch", mode_switch}, {"set_active_channel", set_active_channel},
                      {"select_mode", select_mode});
