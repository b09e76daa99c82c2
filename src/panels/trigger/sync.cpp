// The sync panel: source, position and width go together with the apply;
// the enable switch acts at once.
#include "trigger_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "settings.h"

#include <cstring>

FP_DEFINE_PANEL_LIFECYCLE(sync, exit_sync_panel);

namespace {

constexpr CursorAfterReport CURSOR_BACK_ON = CursorAfterReport::BackOn;

const Binding SYNC_APPLY_ROWS[] = {
    {SYNC_POSITION, current_sync_position},
    {SYNC_WIDTH, current_sync_width},
    {SYNC_SOURCE, current_sync_source},
};
const Binding SYNC_SWITCH_ROWS[] = {{SYNC_STATE, current_sync_state}};

// The texts the generator reports for codes 1 to 4, compared exactly and in
// this order; any text starting "PULS" is 5, any other 6.
constexpr const char* EXACT_SYNC_SOURCES[] = {"BIT", "LCOM", "SSYN", "HCL"};

void query_sync_settings()
{
    ViInt16 state = static_cast<ViInt16>(current_sync_state);
    if (!check(kx7468k_output_sync_query(instrument_session, &state), "Read Sync Output Error",
               "reading sync output state", CURSOR_BACK_ON))
        current_sync_state = state;
    check(query_into(kx7468k_sync_pos_query, current_sync_position), "Read Sync Position Error",
          "reading sync position", CURSOR_BACK_ON);
    check(query_into(kx7468k_sync_width_query, current_sync_width), "Read Sync Width Error",
          "reading sync width", CURSOR_BACK_ON);
    char source[KX7468K_SOURCE_LEN] = {};
    if (!check(kx7468k_sync_source_query(instrument_session, source), "Read Sync Source Error",
               "reading sync source", CURSOR_BACK_ON))
        current_sync_source = sync_source_code(source);
}

}  // namespace

short sync_source_code(const char* text)
{
    short code = 1;
    for (const char* exact : EXACT_SYNC_SOURCES) {
        if (std::strcmp(text, exact) == 0) return code;
        ++code;
    }
    return std::strncmp(text, "PULS", 4) == 0 ? 5 : 6;
}

int select_sync(FP_CALLBACK_ARGS)
{
    focus_first_control(main_panel);
    if (event != EVENT_COMMIT || load_centred_panel(&setup_panel, SYNC) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        query_sync_settings();
        SetWaitCursor(0);
    }
    show_settings(setup_panel, SYNC_APPLY_ROWS);
    show_settings(setup_panel, SYNC_SWITCH_ROWS);
    SetCtrlAttribute(setup_panel, SYNC_POSITION, ATTR_MIN_VALUE, 0);

    run_panel_modally(setup_panel, main_panel, keep_displaying_sync);
    query_present_setup();
    SetWaitCursor(0);
    return 0;
}

int apply_sync(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;

    EnteredValues entered;
    read_controls(panel, SYNC_APPLY_ROWS, entered);
    if (!demo_mode) {
        SetWaitCursor(1);
        // The last argument names the sync output: the generators have one.
        check(kx7468k_output_sync_setup(instrument_session, entered.int16(SYNC_SOURCE),
                                        entered.int32(SYNC_POSITION), entered.int32(SYNC_WIDTH), 1),
              "Set SYNC Position & Width Error", "setting SYNC Position and Width",
              CursorAfterReport::LeaveOff);
        SetWaitCursor(0);
    }
    store_entered(SYNC_APPLY_ROWS, entered);
    return 0;
}

int sync_switch(FP_CALLBACK_ARGS)
{
    if (event != EVENT_COMMIT) return 0;
    ViInt32 state = 0;
    GetCtrlVal(panel, SYNC_STATE, &state);
    if (!demo_mode)
        check(kx7468k_output_sync_enable(instrument_session, static_cast<ViUInt16>(state)),
              "Sync Enable/Disable Error", "enabling or disabling the sync output",
              CursorAfterReport::LeaveOff);
    current_sync_state = state;
    return 0;
}

FP_REGISTER_CALLBACKS(sync_callbacks, {"select_sync", select_sync}, {"apply_sync", apply_sync},
                      {"sync_switch", sync_switch});
