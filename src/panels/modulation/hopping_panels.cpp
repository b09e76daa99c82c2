// The hopping panels share one order (dwell mode, dwell time, marker, the
// hop table when one is named, then mode, type and carrier); each kind is a
// HopKind row.  The 3D panel sends its marker before its sample rate.
#include "hopping_panels.h"

#include "connection.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "modulation_common.h"

FP_DEFINE_PANEL_LIFECYCLE(FHOP, exit_FHOP_panel);
FP_DEFINE_PANEL_LIFECYCLE(AHOP, exit_AHOP_panel);
FP_DEFINE_PANEL_LIFECYCLE(3D, exit_3D_panel);

namespace {

constexpr ViInt16 TYPE_FHOP = 7;
constexpr ViInt16 TYPE_AHOP = 8;
constexpr ViInt16 TYPE_3D = 9;

// One hopping kind: its controls, its calls with their texts, its type.
struct HopKind {
    ViInt16 type;
    int dwellMode, dwellTime, marker, carrierFrequency, baseline;  // controls
    ViStatus (*queryDwellMode)(ViSession, ViInt16*);
    ViStatus (*queryDwellTime)(ViSession, ViReal64*);
    ViStatus (*queryMarker)(ViSession, ViInt16*);
    ViStatus (*setDwellMode)(ViSession, ViInt16);
    ViStatus (*setDwellTime)(ViSession, ViReal64);
    ViStatus (*setMarker)(ViSession, ViInt16);
    ViStatus (*load)(ViSession, ViConstString);
    ViInt16& currentDwellMode;
    ViReal64& currentDwellTime;
    ViInt16& currentMarker;
    // Texts: title, then phrase, for each call in order
    const char* texts[7][2];
};

template <const HopKind& kind>
void hop_query()
{
    check(query_into(kind.queryDwellMode, kind.currentDwellMode), kind.texts[0][0],
          kind.texts[0][1], MODULATION_CURSOR);
    check(query_into(kind.queryDwellTime, kind.currentDwellTime), kind.texts[1][0],
          kind.texts[1][1], MODULATION_CURSOR);
    check(query_into(kind.queryMarker, kind.currentMarker), kind.texts[2][0], kind.texts[2][1],
          MODULATION_CURSOR);
    query_carrier();
}

template <const HopKind& kind>
void hop_program(const EnteredValues& in, const char* fileName)
{
    const ViSession s = instrument_session;
    check(kind.setDwellMode(s, in.int16(kind.dwellMode)), kind.texts[3][0], kind.texts[3][1],
          MODULATION_CURSOR);
    check(kind.setDwellTime(s, in.real64(kind.dwellTime)), kind.texts[4][0], kind.texts[4][1],
          MODULATION_CURSOR);
    check(kind.setMarker(s, in.int16(kind.marker)), kind.texts[5][0], kind.texts[5][1],
          MODULATION_CURSOR);
    if (fileName[0] != '\0')
        check(kind.load(s, fileName), kind.texts[6][0], kind.texts[6][1], MODULATION_CURSOR);
    select_modulation_mode();
    if (kind.type == TYPE_FHOP)
        select_modulation_type(kind.type, "Select Modulation FHOP Error",
                               "selecting modulation FHOP");
    else
        select_modulation_type(kind.type, "Select Modulation AHOP Error",
                               "selecting modulation AHOP");
    set_carrier(in.real64(kind.carrierFrequency), in.int16(kind.baseline));
}

template <const HopKind& kind>
void hop_record(const EnteredValues&)
{
    record_modulation(kind.type);
}

// ---------------------------------------------------------------------------
// Frequency hopping

const Binding FHOP_ROWS[] = {{FHOP_DWELL_MODE, current_FHOP_dwell_mode},
                             {FHOP_BASELINE, current_baseline},
                             {FHOP_MARKER, current_FHOP_marker},
                             {FHOP_DWELL_TIME, current_FHOP_dwell_time},
                             {FHOP_CARRIER_FREQ, current_carrier_frequency}};
const DataFile FHOP_FILE = {
    FHOP_FILE_NAME,
    ".hop",
    "The file name does not include a \".HOP or HPF\" extension.  The file name is not "
    "recognized.",
    current_fhop_filename,
    "Browse for FHOP Data File",
    "FHOP Variable Data Files (*.hop); FHOP Fix Data Files(*.hpf)",
    ".hpf"};
constexpr HopKind FHOP_KIND = {
    .type = TYPE_FHOP,
    .dwellMode = FHOP_DWELL_MODE,
    .dwellTime = FHOP_DWELL_TIME,
    .marker = FHOP_MARKER,
    .carrierFrequency = FHOP_CARRIER_FREQ,
    .baseline = FHOP_BASELINE,
    .queryDwellMode = kx7468k_query_FHOP_dwell_mode,
    .queryDwellTime = kx7468k_query_FHOP_dwell_time,
    .queryMarker = kx7468k_query_FHOP_marker,
    .setDwellMode = kx7468k_set_FHOP_dwell_mode,
    .setDwellTime = kx7468k_set_FHOP_dwell_time,
    .setMarker = kx7468k_set_FHOP_marker,
    .load = kx7468k_load_FHOP_data_file,
    .currentDwellMode = current_FHOP_dwell_mode,
    .currentDwellTime = current_FHOP_dwell_time,
    .currentMarker = current_FHOP_marker,
    .texts = {{"FHOP Dwell Mode Query Error", "reading FHOP Dwell Mode "},
              {"FHOP Dwell Time Query Error", "reading FHOP Dwell Time "},
              {"FHOP Marker Query Error", "reading FHOP Marker "},
              {"Setting FHOP Dwell Mode Error", "setting FHOP Dwell Mode"},
              {"Setting FHOP Dwell Time Error", "setting FHOP Dwell Time"},
              {"Setting FHOP Marker Error", "setting FHOP marker"},
              {"Load FHOP Data File Error", "load FHOP data file"}},
};
const ModulationPanel FHOP_PANEL = {FHOP,
                                    keep_displaying_FHOP,
                                    FHOP_ROWS,
                                    DATA_FILE_FOCUS,
                                    &FHOP_FILE,
                                    hop_query<FHOP_KIND>,
                                    nullptr,
                                    hop_program<FHOP_KIND>,
                                    hop_record<FHOP_KIND>};

// ---------------------------------------------------------------------------
// Amplitude hopping

const Binding AHOP_ROWS[] = {{AHOP_DWELL_MODE, current_AHOP_dwell_mode},
                             {AHOP_BASELINE, current_baseline},
                             {AHOP_MARKER, current_AHOP_marker},
                             {AHOP_DWELL_TIME, current_AHOP_dwell_time},
                             {AHOP_CARRIER_FREQ, current_carrier_frequency}};
const DataFile AHOP_FILE = {
    AHOP_FILE_NAME,
    ".ahpv",
    "The file name does not include a \".AHPV or AHPF\" extension.  The file name is not "
    "recognized.",
    current_ahop_filename,
    "Browse for AHOP Data File",
    "AHOP Variable Data Files (*.ahpv); AHOP Fix Data Files(*.ahpf)",
    ".ahpf"};
constexpr HopKind AHOP_KIND = {
    .type = TYPE_AHOP,
    .dwellMode = AHOP_DWELL_MODE,
    .dwellTime = AHOP_DWELL_TIME,
    .marker = AHOP_MARKER,
    .carrierFrequency = AHOP_CARRIER_FREQ,
    .baseline = AHOP_BASELINE,
    .queryDwellMode = kx7468k_query_AHOP_dwell_mode,
    .queryDwellTime = kx7468k_query_AHOP_dwell_time,
    .queryMarker = kx7468k_query_AHOP_marker,
    .setDwellMode = kx7468k_set_AHOP_dwell_mode,
    .setDwellTime = kx7468k_set_AHOP_dwell_time,
    .setMarker = kx7468k_set_AHOP_marker,
    .load = kx7468k_load_AHOP_data_file,
    .currentDwellMode = current_AHOP_dwell_mode,
    .currentDwellTime = current_AHOP_dwell_time,
    .currentMarker = current_AHOP_marker,
    .texts = {{"AHOP Dwell Mode Query Error", "reading AHOP Dwell Mode "},
              {"AHOP Dwell Time Query Error", "reading AHOP Dwell Time "},
              {"AHOP Marker Query Error", "reading AHOP Marker "},
              {"Setting AHOP Dwell Mode Error", "setting AHOP Dwell Mode"},
              {"Setting AHOP Dwell Time Error", "setting AHOP Dwell Time"},
              {"Setting AHOP Marker Error", "setting AHOP marker"},
              {"Load AHOP Data File Error", "load AHOP data file"}},
};
const ModulationPanel AHOP_PANEL = {AHOP,
                                    keep_displaying_AHOP,
                                    AHOP_ROWS,
                                    DATA_FILE_FOCUS,
                                    &AHOP_FILE,
                                    hop_query<AHOP_KIND>,
                                    nullptr,
                                    hop_program<AHOP_KIND>,
                                    hop_record<AHOP_KIND>};

// ---------------------------------------------------------------------------
// 3D: sample rate (the raster) and a 32-bit marker, no data file.

const Binding MOD3D_ROWS[] = {{MOD3D_BASELINE, current_baseline},
                              {MOD3D_MARKER, current_3D_marker},
                              {MOD3D_RASTER, current_3D_raster},
                              {MOD3D_CARRIER_FREQ, current_carrier_frequency}};
const ModulationPanel MOD3D_PANEL = {
    .resource = MOD3D,
    .wait = keep_displaying_3D,
    .rows = MOD3D_ROWS,
    .focus = FIRST_CONTROL,
    .file = nullptr,
    .query =
        [] {
            check(query_into(kx7468k_query_3D_sample_rate, current_3D_raster),
                  "3D Sample Rate Query Error", "reading 3D Sample Rate ", MODULATION_CURSOR);
            check(query_into(kx7468k_query_3D_marker, current_3D_marker), "3D Marker Query Error",
                  "reading 3D Marker ", MODULATION_CURSOR);
            query_carrier();
        },
    .show = nullptr,
    .program =
        [](const EnteredValues& in, const char*) {
            const ViSession s = instrument_session;
            check(kx7468k_set_3D_marker(s, in.int32(MOD3D_MARKER)), "Setting 3D Marker Error",
                  "setting 3D marker", MODULATION_CURSOR);
            check(kx7468k_set_3D_sample_rate(s, in.real64(MOD3D_RASTER)), "Setting 3D Raster Error",
                  "setting 3D raster", MODULATION_CURSOR);
            select_modulation_mode();
            select_modulation_type(TYPE_3D, "Select Modulation 3D Error",
                                   "selecting modulation 3D");
            set_carrier(in.real64(MOD3D_CARRIER_FREQ), in.int16(MOD3D_BASELINE));
        },
    .record = [](const EnteredValues&) { record_modulation(TYPE_3D); },
};

}  // namespace

// ---------------------------------------------------------------------------

int modulation_FHOP() { return open_modulation_panel(FHOP_PANEL); }
int modulation_AHOP() { return open_modulation_panel(AHOP_PANEL); }
int modulation_3D() { return open_modulation_panel(MOD3D_PANEL); }

int apply_FHOP(FP_CALLBACK_ARGS) { return apply_modulation_panel(FHOP_PANEL, panel, event); }
int apply_AHOP(FP_CALLBACK_ARGS) { return apply_modulation_panel(AHOP_PANEL, panel, event); }
int apply_3D(FP_CALLBACK_ARGS) { return apply_modulation_panel(MOD3D_PANEL, panel, event); }

int choose_fhop_file(FP_CALLBACK_ARGS) { return browse_data_file(FHOP_FILE, panel, event); }
int choose_ahop_file(FP_CALLBACK_ARGS) { return browse_data_file(AHOP_FILE, panel, event); }

FP_REGISTER_PANEL_OPENER(modulation_fhop, MODULATION_TYPE_LIST, TYPE_FHOP, modulation_FHOP);
FP_REGISTER_PANEL_OPENER(modulation_ahop, MODULATION_TYPE_LIST, TYPE_AHOP, modulation_AHOP);
FP_REGISTER_PANEL_OPENER(modulation_3d, MODULATION_TYPE_LIST, TYPE_3D, modulation_3D);

FP_REGISTER_CALLBACKS(hopping_callbacks, {"apply_FHOP", apply_FHOP}, {"apply_AHOP", apply_AHOP},
                      {"apply_3D", apply_3D}, {"choose_fhop_file", choose_fhop_file},
                      {"choose_ahop_file", choose_ahop_file});
