/*
 * Carries out the main-panel commands that reset the generator, show the About panel and switch
 * the instrument format. Each callback acts on one kind of event and then splits on demo_mode: the
 * demonstration works from stored defaults, while a live session calls the driver and re-reads the
 * setup with query_present_setup. Driver failures go through check, which reports them and lets
 * the callback run on. The ASCII point count follows from the format mode, so it is worked out
 * after that mode is set.
 */
#include "instrument.h"

#include "check.h"
#include "connection.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model_groups.h"
#include "rules.h"
#include "settings.h"
#include "version.h"
#include "visa_library.h"

#include <cstdio>

void reset_demonstration()
{
    restore_demonstration_defaults();
    set_values_main_panel();
}

int reset(FP_CALLBACK_ARGS)
{
    if (event == EVENT_COMMIT) {
        if (demo_mode) {
            reset_demonstration();
        } else {
            SetWaitCursor(1);
            check(kx7468k_reset(instrument_session), "Reset Error", "resetting the 7468K",
                  CursorAfterReport::LeaveOff);
            // The reset changed the generator but not the settings, so they are read back before
            // the format mode and point count are settled.
            query_present_setup();
            if (!is_older_model()) {
                // Preset with the current mode, so a query that fails without writing its output
                // leaves the setting as it was.
                ViInt16 format = current_format_mode;
                check(kx7468k_query_format_instrument(instrument_session, &format),
                      "Format Instrument Error Error", "querying format instrument",
                      CursorAfterReport::LeaveOff);
                current_format_mode = format;
            } else {
                // These models have no format mode.
                current_format_mode = 0;
            }
            current_ascii_num_points = ascii_num_points_for(current_format_mode);
        }
        SetCtrlVal(main_panel, MAIN_INSTRUMENT_MODE, 0);
        SetCtrlVal(main_panel, MAIN_FORMAT_MODE, current_format_mode);
        current_instrument_mode = 0;
        SetWaitCursor(0);
    }
    SetWaitCursor(0);
    return 0;
}

int about(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    // A negative handle means the panel did not load; returning here leaves the main panel
    // undimmed.
    if (load_centred_panel(&setup_panel, ABOUT) < 0) return 0;
    DisplayPanel(setup_panel);
    SetPanelAttribute(main_panel, ATTR_DIMMED, 1);
    handler = setup_panel;

    char firmware[100] = "Demo";
    if (!demo_mode) {
        char driverRevision[100] = "";
        char firmwareRevision[100] = "";
        if (check(kx7468k_revision_query(instrument_session, driverRevision, firmwareRevision),
                  "Revision Query Error", "reading firmware revision",
                  CursorAfterReport::LeaveOff)) {
            std::snprintf(firmware, sizeof firmware, "%s", "Error reading revision");
        } else {
            // Terminated by force at index 99, so the copy below stops inside the buffer even if
            // the driver filled all 100 bytes.
            firmwareRevision[sizeof firmwareRevision - 1] = '\0';
            std::snprintf(firmware, sizeof firmware, "%s", firmwareRevision);
        }
    }
    SetCtrlVal(setup_panel, ABOUT_FIRMWARE, firmware);
    SetCtrlVal(setup_panel, ABOUT_VISA, visa::implementation().c_str());
    SetCtrlVal(setup_panel, ABOUT_VERSION, fp::program_version());

    keep_displaying_about(setup_panel);

    SetPanelAttribute(main_panel, ATTR_DIMMED, 0);
    DiscardPanel(setup_panel);
    query_present_setup();
    return 0;
}

int set_instrument_mode(FP_CALLBACK_ARGS)
{
    if (event != EVENT_VAL_CHANGED) return 0;
    int value = 0;
    // Read before the reset or query below refreshes the settings, so that the operator's choice
    // is what gets stored at the end.
    GetCtrlVal(main_panel, MAIN_FORMAT_MODE, &value);

    if (demo_mode) {
        reset_demonstration();
    } else {
        if (!is_older_model())
            check(kx7468k_format_instrument(instrument_session, static_cast<ViInt16>(value)),
                  "Format Instrument Error", "formatting instrument", CursorAfterReport::LeaveOff);
        query_present_setup();
    }

    // Stored after the refresh above, which may have set other values. A choice of 1 makes both
    // resolutions and the format mode 1, and 0 makes all three 0.
    const bool wide = value != 0;
    current_ascii_resolution = wide ? 1 : 0;
    current_lumetra_resolution = wide ? 1 : 0;
    current_format_mode = wide ? 1 : 0;
    current_ascii_num_points = ascii_num_points_for(current_format_mode);

    SetCtrlVal(main_panel, MAIN_INSTRUMENT_MODE, 0);
    current_instrument_mode = 0;
    return 0;
}

FP_DEFINE_PANEL_LIFECYCLE(about, exit_about_panel);

FP_REGISTER_CALLBACKS(instrument_callbacks, {"reset", reset}, {"about", about},
                      {"set_instrument_mode", set_instrument_mode});
