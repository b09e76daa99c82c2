// The hopping panels are TypedKind rows: dwell mode, dwell time and marker,
// the hop table when one is named, then mode, type and carrier; the carrier
// is asked last.  The 3D panel sends its marker before its sample rate.
#include "hopping_panels.h"

#include "codes.h"
#include "connection.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "modulation_common.h"

// Each kind gets its own close flag, so the exit button of one panel cannot end the wait of
// another, although the panels share one handle.
FP_DEFINE_PANEL_LIFECYCLE(FHOP, exit_FHOP_panel);
FP_DEFINE_PANEL_LIFECYCLE(AHOP, exit_AHOP_panel);
// 3D alone is no identifier, but the macro just pastes it into longer names such as close_3D_panel
// and keep_displaying_3D, which are valid.
FP_DEFINE_PANEL_LIFECYCLE(3D, exit_3D_panel);

namespace {

// ---------------------------------------------------------------------------
// Frequency hopping

const Binding FHOP_ROWS[] = {{FHOP_DWELL_MODE, current_FHOP_dwell_mode},
                             {FHOP_BASELINE, current_baseline},
                             {FHOP_MARKER, current_FHOP_marker},
                             {FHOP_DWELL_TIME, current_FHOP_dwell_time},
                             {FHOP_CARRIER_FREQ, current_carrier_frequency}};
// Describes both kinds of hop file, variable ones as .hop and fixed ones as .hpf. The panel and
// choose_fhop_file use this same description, so they work with one file box and one remembered
// name.
const DataFile FHOP_FILE = {
    .box = FHOP_FILE_NAME,
    .extension = ".hop",
    .fileTypes = "FHOP Variable Data Files",
    .remembered = current_fhop_filename,
    .folder = "modulation files",
    .title = "Browse for FHOP Data File",
    .otherExtension = ".hpf",
    .otherFileTypes = "FHOP Fix Data Files",
};
// Passed to typed_panel as a template argument, so it must be a constant expression; its lambdas
// therefore capture nothing and reach the session and settings as globals.
constexpr TypedKind FHOP_KIND = {
    .type = TYPE_FHOP,
    .carrierFirst = false,
    .ownQueries =
        [] {
            // The results of check are not used, so after a failed query the remaining ones still
            // run. The same holds for the calls that send the values.
            check(query_into(kx7468k_query_FHOP_dwell_mode, current_FHOP_dwell_mode),
                  "FHOP Dwell Mode Query Error", "reading FHOP Dwell Mode ", BACK_ON);
            check(query_into(kx7468k_query_FHOP_dwell_time, current_FHOP_dwell_time),
                  "FHOP Dwell Time Query Error", "reading FHOP Dwell Time ", BACK_ON);
            check(query_into(kx7468k_query_FHOP_marker, current_FHOP_marker),
                  "FHOP Marker Query Error", "reading FHOP Marker ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            // The values come from the applied set by control, not from the current settings, and
            // each accessor matches the driver's parameter: int16 for mode and marker, real64 for
            // the dwell time.
            const ViSession s = instrument_session;
            check(kx7468k_set_FHOP_dwell_mode(s, in.int16(FHOP_DWELL_MODE)),
                  "Setting FHOP Dwell Mode Error", "setting FHOP Dwell Mode", BACK_ON);
            check(kx7468k_set_FHOP_dwell_time(s, in.real64(FHOP_DWELL_TIME)),
                  "Setting FHOP Dwell Time Error", "setting FHOP Dwell Time", BACK_ON);
            check(kx7468k_set_FHOP_marker(s, in.int16(FHOP_MARKER)), "Setting FHOP Marker Error",
                  "setting FHOP marker", BACK_ON);
        },
    .load = kx7468k_load_FHOP_data_file,
    .loadTitle = "Load FHOP Data File Error",
    .loadPhrase = "load FHOP data file",
    .typeTitle = "Select Modulation FHOP Error",
    .typePhrase = "selecting modulation FHOP",
    .carrierFrequency = FHOP_CARRIER_FREQ,
    .baseline = FHOP_BASELINE,
};
const DialogPanel FHOP_PANEL =
    typed_panel<FHOP_KIND>(FHOP, keep_displaying_FHOP, FHOP_ROWS, FHOP_FILE);

// ---------------------------------------------------------------------------
// Amplitude hopping

const Binding AHOP_ROWS[] = {{AHOP_DWELL_MODE, current_AHOP_dwell_mode},
                             {AHOP_BASELINE, current_baseline},
                             {AHOP_MARKER, current_AHOP_marker},
                             {AHOP_DWELL_TIME, current_AHOP_dwell_time},
                             {AHOP_CARRIER_FREQ, current_carrier_frequency}};
// Amplitude hop files have their own extensions, .ahpv for variable and .ahpf for fixed, so they
// are told apart from the frequency hop files although both use the same folder name.
const DataFile AHOP_FILE = {
    .box = AHOP_FILE_NAME,
    .extension = ".ahpv",
    .fileTypes = "AHOP Variable Data Files",
    .remembered = current_ahop_filename,
    .folder = "modulation files",
    .title = "Browse for AHOP Data File",
    .otherExtension = ".ahpf",
    .otherFileTypes = "AHOP Fix Data Files",
};
// Has the same shape as FHOP_KIND but its own driver calls and settings. Carrier frequency and
// baseline are the exception: the rows of both panels bind the same two settings, so a value
// stored by one panel is the one the other works with.
constexpr TypedKind AHOP_KIND = {
    .type = TYPE_AHOP,
    .carrierFirst = false,
    .ownQueries =
        [] {
            // Dwell mode, dwell time and marker are read one after another, and a failure in one
            // does not hold back the next.
            check(query_into(kx7468k_query_AHOP_dwell_mode, current_AHOP_dwell_mode),
                  "AHOP Dwell Mode Query Error", "reading AHOP Dwell Mode ", BACK_ON);
            check(query_into(kx7468k_query_AHOP_dwell_time, current_AHOP_dwell_time),
                  "AHOP Dwell Time Query Error", "reading AHOP Dwell Time ", BACK_ON);
            check(query_into(kx7468k_query_AHOP_marker, current_AHOP_marker),
                  "AHOP Marker Query Error", "reading AHOP Marker ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            const ViSession s = instrument_session;
            check(kx7468k_set_AHOP_dwell_mode(s, in.int16(AHOP_DWELL_MODE)),
                  "Setting AHOP Dwell Mode Error", "setting AHOP Dwell Mode", BACK_ON);
            // Sent after the dwell mode, so the generator already has the new mode when the time
            // arrives.
            check(kx7468k_set_AHOP_dwell_time(s, in.real64(AHOP_DWELL_TIME)),
                  "Setting AHOP Dwell Time Error", "setting AHOP Dwell Time", BACK_ON);
            check(kx7468k_set_AHOP_marker(s, in.int16(AHOP_MARKER)), "Setting AHOP Marker Error",
                  "setting AHOP marker", BACK_ON);
        },
    .load = kx7468k_load_AHOP_data_file,
    .loadTitle = "Load AHOP Data File Error",
    .loadPhrase = "load AHOP data file",
    .typeTitle = "Select Modulation AHOP Error",
    .typePhrase = "selecting modulation AHOP",
    .carrierFrequency = AHOP_CARRIER_FREQ,
    .baseline = AHOP_BASELINE,
};
const DialogPanel AHOP_PANEL =
    typed_panel<AHOP_KIND>(AHOP, keep_displaying_AHOP, AHOP_ROWS, AHOP_FILE);

// ---------------------------------------------------------------------------
// 3D: sample rate (the raster) and a 32-bit marker, no data file.

const Binding MOD3D_ROWS[] = {{MOD3D_BASELINE, current_baseline},
                              {MOD3D_MARKER, current_3D_marker},
                              {MOD3D_RASTER, current_3D_raster},
                              {MOD3D_CARRIER_FREQ, current_carrier_frequency}};
// Written out in full instead of being built by typed_panel, since there is no data file and the
// marker has another width. It still uses modulation_panel, so it must not be open together with
// another modulation dialog.
const DialogPanel MOD3D_PANEL = {
    .resource = MOD3D,
    .handle = &modulation_panel,
    .parent = &main_panel,
    .wait = keep_displaying_3D,
    .rows = MOD3D_ROWS,
    .query =
        [] {
            // Reads into the settings that MOD3D_ROWS binds, so a failed query should be expected
            // to leave the panel with an older value.
            check(query_into(kx7468k_query_3D_sample_rate, current_3D_raster),
                  "3D Sample Rate Query Error", "reading 3D Sample Rate ", BACK_ON);
            check(query_into(kx7468k_query_3D_marker, current_3D_marker), "3D Marker Query Error",
                  "reading 3D Marker ", BACK_ON);
            query_carrier();
        },
    .closed = refresh_main_panel,
    .program =
        [](const Applied& in) {
            const ViSession s = instrument_session;
            // Read as 32 bits, unlike the int16 markers of the hopping panels. A marker with just
            // bit 16 set, 65536, would become 0 if it were cut to 16 bits.
            check(kx7468k_set_3D_marker(s, in.int32(MOD3D_MARKER)), "Setting 3D Marker Error",
                  "setting 3D marker", BACK_ON);
            check(kx7468k_set_3D_sample_rate(s, in.real64(MOD3D_RASTER)), "Setting 3D Raster Error",
                  "setting 3D raster", BACK_ON);
            // Marker and sample rate are already sent when the mode changes. The 3D type follows
            // the mode, and the carrier goes last, as in the two hopping kinds.
            select_modulation_mode();
            select_modulation_type(TYPE_3D, "Select Modulation 3D Error",
                                   "selecting modulation 3D");
            // Frequency and baseline travel together in one call, the first as a double and the
            // second as a 16-bit code.
            set_carrier(in.real64(MOD3D_CARRIER_FREQ), in.int16(MOD3D_BASELINE));
        },
    .record = [](const Applied&) { record_modulation(TYPE_3D); },
};

}  // namespace

FP_REGISTER_DIALOG(fhop, FHOP_PANEL);
FP_REGISTER_DIALOG(ahop, AHOP_PANEL);
FP_REGISTER_DIALOG(mod3d, MOD3D_PANEL);

// ---------------------------------------------------------------------------

int modulation_FHOP() { return open_dialog(FHOP_PANEL); }
// Like the other two openers it takes no argument and returns int, the signature that PanelOpener
// demands for registration.
int modulation_AHOP() { return open_dialog(AHOP_PANEL); }
int modulation_3D() { return open_dialog(MOD3D_PANEL); }

int apply_FHOP(FP_CALLBACK_ARGS) { return apply_dialog(FHOP_PANEL, panel, event); }
// Takes the same description as the opener, so the apply works on the rows and calls of the panel
// that was opened.
int apply_AHOP(FP_CALLBACK_ARGS) { return apply_dialog(AHOP_PANEL, panel, event); }
int apply_3D(FP_CALLBACK_ARGS) { return apply_dialog(MOD3D_PANEL, panel, event); }

int choose_fhop_file(FP_CALLBACK_ARGS) { return choose_data_file(FHOP_FILE, panel, event); }
// Needs only the file description, so a new name can be chosen without applying the panel.
int choose_ahop_file(FP_CALLBACK_ARGS) { return choose_data_file(AHOP_FILE, panel, event); }

// The type code is the row in the modulation list: choosing TYPE_FHOP there makes select_waveform
// call modulation_FHOP through open_dispatched_panel.
FP_REGISTER_PANEL_OPENER(modulation_fhop, MODULATION_TYPE_LIST, TYPE_FHOP, modulation_FHOP);
FP_REGISTER_PANEL_OPENER(modulation_ahop, MODULATION_TYPE_LIST, TYPE_AHOP, modulation_AHOP);
FP_REGISTER_PANEL_OPENER(modulation_3d, MODULATION_TYPE_LIST, TYPE_3D, modulation_3D);

// The exit callbacks are not listed, because FP_DEFINE_PANEL_LIFECYCLE already registers one for
// each panel.
FP_REGISTER_CALLBACKS(hopping_callbacks, {"apply_FHOP", apply_FHOP}, {"apply_AHOP", apply_AHOP},
                      {"apply_3D", apply_3D}, {"choose_fhop_file", choose_fhop_file},
                      {"choose_ahop_file", choose_ahop_file});
