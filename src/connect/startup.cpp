/*
 * Runs the program from finding a generator to leaving the event loop. front_panel_main connects
 * first, since demo_mode, the session and the model decide what is shown, then fills the sequence
 * tables, loads the main panel and fits its controls to the model. It stays in RunUserInterface
 * until quit closes the session and calls QuitUserInterface. The steps share the global settings
 * and the main_panel handle, so controls can be set only after LoadPanel has succeeded.
 */
#include "startup.h"

#include "applied_sequence.h"
#include "check.h"
#include "connection.h"
#include "discovery.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_menu.h"
#include "main_panel.h"
#include "model_groups.h"
#include "rules.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Starts each step at segment 1, one repeat and mode 0, and each segment at size 1024. The tables
// then count as applied, so step edits still pending are dropped.
void fill_tables()
{
    std::fill(std::begin(seq_table_seg), std::end(seq_table_seg), 1);
    std::fill(std::begin(seq_table_repeat), std::end(seq_table_repeat), 1);
    std::fill(std::begin(seq_table_mode), std::end(seq_table_mode), ViInt8{0});
    std::fill(std::begin(segment_table_size), std::end(segment_table_size), 1024);
    note_applied_sequence();
}

// Without its main panel the program has nothing to show: say why, plainly,
// on screen and on the console.
void report_main_panel_failure()
{
    const std::string text = std::string("The main panel could not be loaded from \"") +
                             PANEL_FILE + "\".\n\n" + userint::last_error();
    std::fprintf(stderr, "kx7468fp: %s\n", text.c_str());
    MessagePopup("Front Panel Error", text.c_str());
}

void show_model_dependent_controls()
{
    // On a 7400 a single channel leaves nothing to choose, so the selector is hidden at
    // channel_count 1 and shown at 2. Other models have it hidden and get the segment table only
    // when is_k_model holds.
    if (is_model_7400()) {
        SetCtrlAttribute(main_panel, MAIN_CHANNEL, ATTR_VISIBLE, channel_count != 1 ? 1 : 0);
        SetCtrlAttribute(main_panel, MAIN_SEGMENT_TABLE, ATTR_VISIBLE, 1);
    } else {
        SetCtrlAttribute(main_panel, MAIN_CHANNEL, ATTR_VISIBLE, 0);
        SetCtrlAttribute(main_panel, MAIN_SEGMENT_TABLE, ATTR_VISIBLE, is_k_model() ? 1 : 0);
    }
}

void show_active_channel()
{
    ViInt16 channel = current_active_channel;
    check(kx7468k_query_active_channel(instrument_session, &channel), "Active Channel Error",
          "querying the active channel", CursorAfterReport::LeaveOff);
    current_active_channel = channel;
    SetCtrlVal(main_panel, MAIN_CHANNEL, channel);
}

}  // namespace

int front_panel_main(int, char*[])
{
    if (autoconnect() != 0) return 0;

    fill_tables();

    main_panel = LoadPanel(0, PANEL_FILE, MAIN);
    if (main_panel < 0) {
        report_main_panel_failure();
        return 1;
    }
    SetPanelAttribute(main_panel, ATTR_TOP, VAL_AUTO_CENTER);
    SetPanelAttribute(main_panel, ATTR_LEFT, VAL_AUTO_CENTER);
    fp::workbench::install_main_menu(main_panel);

    instrument_slot = 0;
    if (!demo_mode) {
        ViInt16 slot = 0;
        if (viGetAttribute(instrument_session, VI_ATTR_SLOT, &slot) >= VI_SUCCESS)
            instrument_slot = slot;
    }

    insert_function_mode();
    query_present_setup();
    // Worked out after the setup query, which may have changed the format mode it depends on.
    current_ascii_num_points = ascii_num_points_for(current_format_mode);
    show_model_dependent_controls();
    SetCtrlVal(main_panel, MAIN_FORMAT_MODE, current_format_mode);

    DisplayPanel(main_panel);
    SetCtrlVal(main_panel, MAIN_SELECT_MODE, 1);
    SetCtrlAttribute(main_panel, MAIN_PHASE_LOCK, ATTR_DIMMED, is_7467_model() ? 1 : 0);
    // The demonstration has no slot to read: it shows 12 while instrument_slot stays 0.
    SetCtrlVal(main_panel, MAIN_SLOT, demo_mode ? ViInt16{12} : instrument_slot);
    SetCtrlVal(main_panel, MAIN_MODEL, model_caption);
    show_connection_readout();
    if (!demo_mode && channel_count == 2) show_active_channel();

    RunUserInterface();
    return 0;
}

int quit(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    SetWaitCursor(1);
    // A failed close is reported and does not hold up the exit; the demonstration has no session
    // to close.
    if (!demo_mode)
        check(kx7468k_close(instrument_session), "Closing the 7468K", "closing the 7468k",
              CursorAfterReport::LeaveOff);
    SetWaitCursor(0);
    SetCtrlVal(main_panel, MAIN_SELECT_MODE, 0);
    QuitUserInterface(0);
    return 0;
}

FP_REGISTER_CALLBACKS(startup_callbacks, {"quit", quit});
