// The sync panel: source, position and width go together with the apply;
// the enable switch acts at once.
#include "trigger_panels.h"

#include "binding.h"
#include "check.h"
#include "connection.h"
#include "dialog.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "report_error.h"
#include "settings.h"

#include <cstring>

// Carries the sync source, position, width and enable state between the panel, the settings and
// the generator. SYNC_PANEL holds the query that fills the settings, with sync_source_code turning
// the reported text into a number, and the program step that sends three values in one driver
// call. sync_switch sends the enable state by itself. sync_apply_settings replays both through the
// same callbacks.
FP_DEFINE_PANEL_LIFECYCLE(sync, exit_sync_panel);

namespace {

const Binding SYNC_APPLY_ROWS[] = {
    {SYNC_POSITION, current_sync_position},
    {SYNC_WIDTH, current_sync_width},
    {SYNC_SOURCE, current_sync_source},
};
// Kept apart from the apply rows, because the enable state is sent by sync_switch and not by the
// apply.
const Binding SYNC_SWITCH_ROWS[] = {{SYNC_STATE, current_sync_state}};

// The texts the generator reports for codes 1 to 4, compared exactly and in
// this order; any text starting "PULS" is 5, any other 6.
constexpr const char* EXACT_SYNC_SOURCES[] = {"BIT", "LCOM", "SSYN", "HCL"};

void query_sync_settings()
{
    // The driver writes a ViInt16, so a local of that width takes the reply, and the setting
    // changes only when the query succeeded.
    ViInt16 state = static_cast<ViInt16>(current_sync_state);
    if (!check(kx7468k_output_sync_query(instrument_session, &state), "Read Sync Output Error",
               "reading sync output state", BACK_ON))
        current_sync_state = state;
    check(query_into(kx7468k_sync_pos_query, current_sync_position), "Read Sync Position Error",
          "reading sync position", BACK_ON);
    check(query_into(kx7468k_sync_width_query, current_sync_width), "Read Sync Width Error",
          "reading sync width", BACK_ON);
    char source[KX7468K_SOURCE_LEN] = {};
    // Without this condition a failed query could store 6, the code of an unknown text, as if it
    // had been reported.
    if (!check(kx7468k_sync_source_query(instrument_session, source), "Read Sync Source Error",
               "reading sync source", BACK_ON))
        current_sync_source = sync_source_code(source);
}

}  // namespace

// Counts along the table: "LCOM" misses "BIT", raises the code to 2 and matches there. "PULSE"
// gives 5 by its first four letters, and "bit" gives 6. Reordering the table would renumber the
// sources.
short sync_source_code(const char* text)
{
    short code = 1;
    for (const char* exact : EXACT_SYNC_SOURCES) {
        if (std::strcmp(text, exact) == 0) return code;
        ++code;
    }
    return std::strncmp(text, "PULS", 4) == 0 ? 5 : 6;
}

namespace {

// Showing the panel also sets the lowest position allowed to 0, and sync_apply_settings passes the
// same show for the unshown panel.
const DialogPanel SYNC_PANEL = {
    .resource = SYNC,
    .handle = &setup_panel,
    .parent = &main_panel,
    .wait = keep_displaying_sync,
    .rows = SYNC_APPLY_ROWS,
    .shown = SYNC_SWITCH_ROWS,
    .query = query_sync_settings,
    .show = [](int panel) { SetCtrlAttribute(panel, SYNC_POSITION, ATTR_MIN_VALUE, 0); },
    .closed = refresh_main_panel,
    .focus = NO_FOCUS,
    // The last argument names the sync output: the generators have one.
    .program =
        [](const Applied& in) {
            // The three values travel in one call, so a failure gives one message for all of them.
            check(kx7468k_output_sync_setup(instrument_session, in.int16(SYNC_SOURCE),
                                            in.int32(SYNC_POSITION), in.int32(SYNC_WIDTH), 1),
                  "Set SYNC Position & Width Error", "setting SYNC Position and Width", LEAVE_OFF);
        },
    .cursor = ApplyCursor::OffAfterCalls,
};

}  // namespace

int select_sync(FP_CALLBACK_ARGS)
{
    return open_dialog_on_commit(SYNC_PANEL, panel, event, true, false);
}

int apply_sync(FP_CALLBACK_ARGS) { return apply_dialog(SYNC_PANEL, panel, event); }

int sync_switch(FP_CALLBACK_ARGS)
{
    // Acts on a commit, unlike the trigger panel's switches, and the replayed step below carries
    // that event.
    if (event != EVENT_COMMIT) return 0;
    ViInt32 state = 0;
    GetCtrlVal(panel, SYNC_STATE, &state);
    // Must be taken before the driver call: say_outcome is given this count, and one taken
    // afterwards would already include a failure of this call.
    const int errorsBefore = errors_reported();
    if (!demo_mode)
        check(kx7468k_output_sync_enable(instrument_session, static_cast<ViUInt16>(state)),
              "Sync Enable/Disable Error", "enabling or disabling the sync output", LEAVE_OFF);
    current_sync_state = state;
    say_outcome(panel, main_panel, errorsBefore, state != 0 ? "Sync output on" : "Sync output off");
    return 0;
}

SettingsApply sync_apply_settings()
{
    // The apply comes first, so source, position and width are sent before the output is switched
    // on or off.
    return apply_unshown(SYNC, SYNC_PANEL.handle, {SYNC_APPLY_ROWS, SYNC_SWITCH_ROWS},
                         SYNC_PANEL.show,
                         {{0, EVENT_COMMIT, apply_sync}, {SYNC_STATE, EVENT_COMMIT, sync_switch}});
}

FP_REGISTER_CALLBACKS(sync_callbacks, {"select_sync", select_sync}, {"apply_sync", apply_sync},
                      {"sync_switch", sync_switch});
