// The modulation panels as rows of the shared pattern: their bindings,
// their queries and their driver calls in order.  FM, FSK, ASK and PSK
// carry a type code and share one call order (own parameters, data file,
// mode, type, carrier); each is a TypedKind row.
#include "modulation_panels.h"

#include "codes.h"
#include "connection.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "model_groups.h"
#include "modulation_common.h"

FP_DEFINE_PANEL_LIFECYCLE(off, exit_off_panel);
FP_DEFINE_PANEL_LIFECYCLE(am, exit_am_panel);
FP_DEFINE_PANEL_LIFECYCLE(arb_am, exit_arb_am_panel);
FP_DEFINE_PANEL_LIFECYCLE(fm, exit_fm_panel);
FP_DEFINE_PANEL_LIFECYCLE(FSK, exit_FSK_panel);
FP_DEFINE_PANEL_LIFECYCLE(ASK, exit_ASK_panel);
FP_DEFINE_PANEL_LIFECYCLE(PSK, exit_PSK_panel);

namespace {

// ---------------------------------------------------------------------------
// Modulation off: the carrier alone.

const Binding OFF_ROWS[] = {{OFF_BASELINE, current_baseline},
                            {OFF_CARRIER_FREQ, current_carrier_frequency}};
// Modulation off has neither parameters nor a data file of its own, so query_carrier serves
// directly as the query and the row leaves file and focus out. Opening makes two reads; the
// program makes four driver calls: mode, type, carrier frequency, baseline.
const DialogPanel OFF_PANEL = {
    .resource = OFF,
    .handle = &modulation_panel,
    .parent = &main_panel,
    .wait = keep_displaying_off,
    .rows = OFF_ROWS,
    .query = query_carrier,
    .closed = refresh_main_panel,
    .program =
        [](const Applied& in) {
            // Mode, type, carrier is the same tail that typed_program runs for FM, FSK, ASK and
            // PSK; keep the two in step if the order has to change.
            select_modulation_mode();
            select_modulation_type(TYPE_OFF, "Select Modulation OFF Error",
                                   "selecting modulation OFF");
            // The getter has to fit the driver's parameter: the frequency goes out as a double,
            // the baseline as a ViInt16.
            set_carrier(in.real64(OFF_CARRIER_FREQ), in.int16(OFF_BASELINE),
                        "Carrier Baseline Erorr");
        },
    .record = [](const Applied&) { record_modulation(TYPE_OFF); },
};

// ---------------------------------------------------------------------------
// AM: the older models have depth and frequency alone.

const Binding AM_ROWS[] = {{AM_BASELINE, current_baseline},
                           {AM_WAVEFORM, current_AM_wave},
                           {AM_CARRIER_FREQ, current_carrier_frequency},
                           {AM_FREQUENCY, current_AM_frequency},
                           {AM_PERCENT, current_AM_percent}};
// What the older models keep: the others are dimmed there.
const Binding AM_OLDER_ROWS[] = {{AM_FREQUENCY, current_AM_frequency},
                                 {AM_PERCENT, current_AM_percent}};

// Serves both AM rows. An older model is asked one question, for depth and frequency together; a
// newer one gets three more, for waveform, carrier frequency and baseline.
void query_am()
{
    // One driver call fills two settings, so the argument order matters: percent comes first, then
    // frequency.
    check(query_into(kx7468k_amplitude_modulation_query, current_AM_percent, current_AM_frequency),
          "Amplitude Modulation Query Error", "reading AM percent and AM frequency ", BACK_ON);
    // On an older model current_AM_wave, current_carrier_frequency and current_baseline are left
    // as they were, and show_am dims their controls.
    if (is_older_model()) return;
    check(query_into(kx7468k_query_AM_modulation_waveform, current_AM_wave),
          "AM Modulation Waveform Query Error", "reading AM waveform ", BACK_ON);
    query_carrier();
}

// Dims the three controls whose values query_am does not read on an older model. A control added
// to this list also has to stay out of AM_OLDER_ROWS.
void show_am(int panel)
{
    // The attribute is written either way, 1 to dim and 0 to enable, so the result does not depend
    // on how the controls stood in the panel resource.
    const int dim = is_older_model() ? 1 : 0;
    for (const int control : {AM_WAVEFORM, AM_CARRIER_FREQ, AM_BASELINE})
        SetCtrlAttribute(panel, control, ATTR_DIMMED, dim);
}

// A newer model gets six calls: mode, type, waveform, carrier frequency, baseline, then depth with
// frequency. An older one gets the last of them alone.
void program_am(const Applied& in)
{
    // The controls read in this branch are missing from AM_OLDER_ROWS, so this test and the one in
    // am_dialog have to agree on the model.
    if (!is_older_model()) {
        select_modulation_mode();
        select_modulation_type(TYPE_AM, "Select Modulation AM Error", "selecting modulation AM");
        check(kx7468k_set_AM_modulation_waveform(instrument_session, in.int16(AM_WAVEFORM)),
              "Set AM Waveform Error", "setting AM waveform", BACK_ON);
        set_carrier(in.real64(AM_CARRIER_FREQ), in.int16(AM_BASELINE));
    }
    // Both values are integers here: the percent is read as int16 and the modulation frequency as
    // int32, while FM reads its modulation frequency as real64.
    check(kx7468k_amplitude_modulation(instrument_session, in.int16(AM_PERCENT),
                                       in.int32(AM_FREQUENCY)),
          "Amplitude Modulation Erorr", "setting AM", BACK_ON);
}

// The older models store depth and frequency alone; mode and type stay.
DialogPanel am_row(Bindings rows, void (*record)(const Applied&))
{
    // The two AM rows differ only in their bindings and record function. Query, show and program
    // are shared, and each asks for the model itself when it runs.
    DialogPanel row = modulation_row(AM, keep_displaying_am, rows);
    row.query = query_am;
    row.show = show_am;
    row.program = program_am;
    row.record = record;
    return row;
}
// Both rows are built at start-up, before the connected model can be known, so the choice between
// them is left to am_dialog.
const DialogPanel AM_PANEL = am_row(AM_ROWS, [](const Applied&) { record_modulation(TYPE_AM); });
const DialogPanel AM_OLDER_PANEL = am_row(AM_OLDER_ROWS, nullptr);

// ---------------------------------------------------------------------------
// Arbitrary AM: built by the driver into a segment; no mode or type is
// selected, the arbitrary mode is recorded.

const Binding ARB_AM_ROWS[] = {{ARB_AM_WAVEFORM, current_ARB_AM_wave},
                               {ARB_AM_FREQUENCY, current_ARB_AM_frequency},
                               {ARB_AM_CARRIER_FREQ, current_ARB_carrier_frequency},
                               {ARB_AM_SEGMENT, current_segment_number},
                               {ARB_AM_PERCENT, current_ARB_AM_percent}};

// The carrier here is current_ARB_carrier_frequency, apart from the current_carrier_frequency of
// the other panels, so query_carrier is not used. Opening reads only the segment from the
// generator; the other four rows show the stored settings. The depth is read as int16 and widened
// for the driver, so 50 goes out as 50.0.
const DialogPanel ARB_AM_PANEL = {
    .resource = ARB_AM,
    .handle = &modulation_panel,
    .parent = &main_panel,
    .wait = keep_displaying_arb_am,
    .rows = ARB_AM_ROWS,
    .query =
        [] {
            check(query_into(kx7468k_query_active_segment, current_segment_number),
                  "Active Segment Query Error", "reading active segment", BACK_ON);
        },
    .closed = refresh_main_panel,
    .program =
        [](const Applied& in) {
            // current_sclock is passed by address along with this variable, so that setting
            // changes through the driver call itself and not through ARB_AM_ROWS or the record
            // function.
            ViInt32 points = 0;  // not used
            // The driver leaves its sample clock in the setting.
            check(
                kx7468k_ArbAmplitudeModulation(
                    instrument_session, static_cast<ViReal64>(in.int16(ARB_AM_PERCENT)),
                    in.real64(ARB_AM_CARRIER_FREQ), in.real64(ARB_AM_FREQUENCY),
                    in.int16(ARB_AM_SEGMENT), &points, &current_sclock, in.int16(ARB_AM_WAVEFORM)),
                "Arbitrary Amplitude Modulation Error", "arbitrary amplitude modulation", BACK_ON);
        },
    .record = [](const Applied&) { current_function_mode = ARBITRARY_MODE; },
};

// ---------------------------------------------------------------------------
// FM

const Binding FM_ROWS[] = {{FM_BASELINE, current_baseline},
                           {FM_WAVEFORM, current_FM_wave},
                           {FM_CARRIER_FREQ, current_carrier_frequency},
                           {FM_SCLK, current_FM_sclock},
                           {FM_FREQUENCY, current_FM_frequency},
                           {FM_MARKER, current_FM_marker},
                           {FM_DEVIATION, current_FM_deviation}};
// The panel row and choose_fm_file both use this one object, so a change of box, extension or
// remembered name reaches apply and browse together. FM files end in .wvf, unlike the other three,
// whose extension is the modulation's own name.
const DataFile FM_FILE = {
    .box = FM_FILE_NAME,
    .extension = ".wvf",
    .fileTypes = "FM Data Files",
    .remembered = current_fm_filename,
    .folder = "modulation files",
    .title = "Browse for FM Data File",
};
// Used as a template argument by reference, so it must be a constant object with static storage,
// and its lambdas capture nothing so that they fit plain function pointers. Opening makes seven
// reads, two for the carrier and then five of its own. An apply makes nine driver calls, or ten
// with a data file: five own, the file, mode, type, carrier frequency, baseline.
constexpr TypedKind FM_KIND = {
    .type = TYPE_FM,
    .carrierFirst = true,
    .ownQueries =
        [] {
            // The reading order differs from the order in ownCalls: here the marker comes third
            // and the waveform last, there the waveform is second and the marker last.
            check(query_into(kx7468k_query_FM_frequency_deviation, current_FM_deviation),
                  "FM Deviation Query Error", "reading FM deviation ", BACK_ON);
            check(query_into(kx7468k_query_FM_modulation_frequency, current_FM_frequency),
                  "FM Modulation Frequency Query Error", "reading FM modulation frequency ",
                  BACK_ON);
            check(query_into(kx7468k_query_FM_marker, current_FM_marker), "FM Marker Query Error",
                  "reading FM marker ", BACK_ON);
            check(query_into(kx7468k_query_FM_modulation_SCLK, current_FM_sclock),
                  "FM SCLK Query Error", "reading FM sclock ", BACK_ON);
            check(query_into(kx7468k_query_FM_modulation_waveform, current_FM_wave),
                  "FM Waveform Query Error", "reading FM waveform ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            // Read when the apply runs, not when the table is built, so the calls use the session
            // open at that moment.
            const ViSession s = instrument_session;
            // These parameters go out while the generator may still be in another function mode;
            // typed_program selects the mode and type only after them and the data file.
            check(kx7468k_set_FM_frequency_deviation(s, in.real64(FM_DEVIATION)),
                  "Setting FM Deviation Error", "setting FM deviation", BACK_ON);
            check(kx7468k_set_FM_modulation_waveform(s, in.int16(FM_WAVEFORM)),
                  "Setting FM Modulation Waveform Error", "setting FM modulation waveform",
                  BACK_ON);
            check(kx7468k_set_FM_modulation_frequency(s, in.real64(FM_FREQUENCY)),
                  "Setting FM Modulation Frequency Error", "setting FM modulation frequency",
                  BACK_ON);
            check(kx7468k_set_FM_modulation_SCLK(s, in.real64(FM_SCLK)),
                  "Setting FM Modulation SCLK Error", "setting FM modulation SCLK", BACK_ON);
            // The FM marker is a real64 value, while the FSK, ASK and PSK markers are int16; a
            // line copied between the tables needs its getter changed too.
            check(kx7468k_set_FM_marker(s, in.real64(FM_MARKER)), "Setting FM Marker Error",
                  "setting FM marker", BACK_ON);
        },
    .load = kx7468k_load_FM_Arb_waveform_from_file,
    .loadTitle = "Load FM Data File Error",
    .loadPhrase = "load FM data file",
    .typeTitle = "Select Modulation FM Error",
    .typePhrase = "selecting modulation FM",
    .carrierFrequency = FM_CARRIER_FREQ,
    .baseline = FM_BASELINE,
};
// FM_KIND picks separate instances of typed_query, typed_program and typed_record, which is how
// plain function pointers know their table. The row keeps the address of FM_FILE, so that object
// must live as long as the row. Kind, bindings and file have to belong to the same panel; the
// compiler does not notice a mix-up.
const DialogPanel FM_PANEL = typed_panel<FM_KIND>(FM, keep_displaying_fm, FM_ROWS, FM_FILE);

// ---------------------------------------------------------------------------
// FSK, ASK and PSK: one pattern, three tables.

const Binding FSK_ROWS[] = {{FSK_BASELINE, current_baseline},
                            {FSK_MARKER, current_FSK_marker},
                            {FSK_CARRIER_FREQ, current_carrier_frequency},
                            {FSK_BAUD, current_FSK_baud},
                            {FSK_SHIFT_FREQ, current_FSK_shift_freq}};
// Both FSK_PANEL and choose_fsk_file refer to this object, so the name browsed for and the name
// applied share one box and one remembered setting.
const DataFile FSK_FILE = {
    .box = FSK_FILE_NAME,
    .extension = ".fsk",
    .fileTypes = "FSK Data Files",
    .remembered = current_fsk_filename,
    .folder = "modulation files",
    .title = "Browse for FSK Data File",
};
// The carrier is read first, as for FM, but still programmed last: carrierFirst affects
// typed_query alone. Opening makes five reads; an apply makes seven driver calls, or eight when a
// file is named.
constexpr TypedKind FSK_KIND = {
    .type = TYPE_FSK,
    .carrierFirst = true,
    .ownQueries =
        [] {
            // Results go straight into the settings bound in FSK_ROWS; a query added here without
            // a row there would never reach the panel.
            check(query_into(kx7468k_query_FSK_shifted_frequency, current_FSK_shift_freq),
                  "Shift Frequency Query Error", "reading shift frequency ", BACK_ON);
            check(query_into(kx7468k_query_FSK_baud, current_FSK_baud), "FSK Baud Query Error",
                  "reading FSK Baud ", BACK_ON);
            check(query_into(kx7468k_query_FSK_marker, current_FSK_marker),
                  "FSK Marker Query Error", "reading FSK Marker ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            const ViSession s = instrument_session;
            // Values are fetched by control, not by position, so the order of FSK_ROWS can change
            // without altering the order of these calls.
            check(kx7468k_set_FSK_shifted_frequency(s, in.real64(FSK_SHIFT_FREQ)),
                  "Set FSK Shifted Frequency Error", "setting FSK shifted frequency", BACK_ON);
            check(kx7468k_set_FSK_baud(s, in.real64(FSK_BAUD)), "Set FSK Baud Error",
                  "setting FSK baud", BACK_ON);
            check(kx7468k_set_FSK_marker(s, in.int16(FSK_MARKER)), "Set FSK Marker Error",
                  "setting FSK marker", BACK_ON);
        },
    .load = kx7468k_load_FSK_data_file,
    .loadTitle = "Load FSK Data File Error",
    .loadPhrase = "load FSK data file",
    .typeTitle = "Select Modulation FSK Error",
    .typePhrase = "selecting modulation FSK",
    .carrierFrequency = FSK_CARRIER_FREQ,
    .baseline = FSK_BASELINE,
};
// The focus on apply comes from typed_panel, which gives DATA_FILE_FOCUS to each panel with a data
// file; this row has no setting of its own for it.
const DialogPanel FSK_PANEL = typed_panel<FSK_KIND>(FSK, keep_displaying_FSK, FSK_ROWS, FSK_FILE);

// Baseline and carrier frequency are bound to the same settings as in the off, AM, FM, FSK and PSK
// rows, so a carrier stored by one panel is what the next one starts from.
const Binding ASK_ROWS[] = {{ASK_BASELINE, current_baseline},
                            {ASK_MARKER, current_ASK_marker},
                            {ASK_SHIFT_AMPL, current_ASK_shift_ampl},
                            {ASK_START_AMPL, current_ASK_start_ampl},
                            {ASK_CARRIER_FREQ, current_carrier_frequency},
                            {ASK_BAUD, current_ASK_baud}};
const DataFile ASK_FILE = {
    .box = ASK_FILE_NAME,
    .extension = ".ask",
    .fileTypes = "ASK Data Files",
    .remembered = current_ask_filename,
    .folder = "modulation files",
    .title = "Browse for ASK Data File",
};
// Here the carrier is read last, after the four ASK queries, which makes six reads in all. An
// apply makes eight driver calls, or nine with a data file.
constexpr TypedKind ASK_KIND = {
    .type = TYPE_ASK,
    .carrierFirst = false,
    .ownQueries =
        [] {
            // Start and shifted amplitude have settings with similar names; swapping them would
            // compile, because nothing but the argument ties a query to its setting.
            check(query_into(kx7468k_query_ASK_start_amplitude, current_ASK_start_ampl),
                  "ASK Start Ampl Query Error", "reading ASK start amplitude ", BACK_ON);
            check(query_into(kx7468k_query_ASK_shifted_amplitude, current_ASK_shift_ampl),
                  "ASK Shift Ampl Query Error", "reading ASK shift amplitude ", BACK_ON);
            check(query_into(kx7468k_query_ASK_baud, current_ASK_baud), "ASK Baud Query Error",
                  "reading ASK baud ", BACK_ON);
            check(query_into(kx7468k_query_ASK_marker, current_ASK_marker),
                  "ASK Marker Query Error", "reading ASK marker ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            const ViSession s = instrument_session;
            // The four ASK parameters are sent in the order they are queried, and all of them
            // before the data file, if one is named.
            check(kx7468k_set_ASK_start_amplitude(s, in.real64(ASK_START_AMPL)),
                  "Setting ASK Start Amplitude Error", "setting ASK start amplitude", BACK_ON);
            check(kx7468k_set_ASK_shifted_amplitude(s, in.real64(ASK_SHIFT_AMPL)),
                  "Setting ASK Shift Amplitude Error", "setting ASK shift amplitude", BACK_ON);
            check(kx7468k_set_ASK_baud(s, in.real64(ASK_BAUD)), "Setting ASK BAUD Error",
                  "setting ASK baud", BACK_ON);
            check(kx7468k_set_ASK_marker(s, in.int16(ASK_MARKER)), "Setting ASK Marker Error",
                  "setting ASK marker", BACK_ON);
        },
    .load = kx7468k_load_ASK_data_file,
    .loadTitle = "Load ASK Data File Error",
    .loadPhrase = "load ASK data file",
    .typeTitle = "Select Modulation ASK Error",
    .typePhrase = "selecting modulation ASK",
    .carrierFrequency = ASK_CARRIER_FREQ,
    .baseline = ASK_BASELINE,
};
// The type code in ASK_KIND is used twice through this row: typed_program sends it to the
// generator and typed_record stores it, so the two cannot drift apart.
const DialogPanel ASK_PANEL = typed_panel<ASK_KIND>(ASK, keep_displaying_ASK, ASK_ROWS, ASK_FILE);

// Each control read in PSK_KIND needs its row here, including the carrier and baseline controls
// that typed_program reads through the kind.
const Binding PSK_ROWS[] = {{PSK_BASELINE, current_baseline},
                            {PSK_MARKER, current_PSK_marker},
                            {PSK_SHIFT_PHASE, current_PSK_phase_shift},
                            {PSK_START_PHASE, current_PSK_phase_start},
                            {PSK_CARRIER_FREQ, current_carrier_frequency},
                            {PSK_RATE, current_PSK_rate}};
const DataFile PSK_FILE = {
    .box = PSK_FILE_NAME,
    .extension = ".psk",
    .fileTypes = "PSK Data Files",
    .remembered = current_psk_filename,
    .folder = "modulation files",
    .title = "Browse for PSK Data File",
};
// Follows the ASK pattern: four own queries and then the carrier, six reads in all; eight driver
// calls on apply, nine with a file.
constexpr TypedKind PSK_KIND = {
    .type = TYPE_PSK,
    .carrierFirst = false,
    .ownQueries =
        [] {
            // The setting names turn the words round: current_PSK_phase_start holds the start
            // phase and current_PSK_phase_shift the shifted one.
            check(query_into(kx7468k_query_PSK_start_phase, current_PSK_phase_start),
                  "PSK Start Phase Query Error", "reading PSK start phase ", BACK_ON);
            check(query_into(kx7468k_query_PSK_shifted_phase, current_PSK_phase_shift),
                  "PSK Shift Phase Query Error", "reading PSK shift phase ", BACK_ON);
            check(query_into(kx7468k_query_PSK_rate, current_PSK_rate), "PSK Rate Query Error",
                  "reading PSK rate ", BACK_ON);
            check(query_into(kx7468k_query_PSK_marker, current_PSK_marker),
                  "PSK Marker Query Error", "reading PSK marker ", BACK_ON);
        },
    .ownCalls =
        [](const Applied& in) {
            const ViSession s = instrument_session;
            // Both phases and the rate are read as real64, the marker as int16; the getters must
            // go on matching the driver's parameter types.
            check(kx7468k_set_PSK_start_phase(s, in.real64(PSK_START_PHASE)),
                  "Setting PSK Start Phase Error", "setting PSK start phase", BACK_ON);
            check(kx7468k_set_PSK_shifted_phase(s, in.real64(PSK_SHIFT_PHASE)),
                  "Setting PSK Shift Phase Error", "setting PSK shift phase", BACK_ON);
            // PSK calls this value a rate where FSK and ASK have a baud; it has its own control
            // and setting.
            check(kx7468k_set_PSK_rate(s, in.real64(PSK_RATE)), "Setting PSK Rate Error",
                  "setting PSK rate", BACK_ON);
            check(kx7468k_set_PSK_marker(s, in.int16(PSK_MARKER)), "Setting PSK Marker Error",
                  "setting PSK marker", BACK_ON);
        },
    .load = kx7468k_load_PSK_data_file,
    .loadTitle = "Load PSK Data File Error",
    .loadPhrase = "load PSK data file",
    .typeTitle = "Select Modulation PSK Error",
    .typePhrase = "selecting modulation PSK",
    .carrierFrequency = PSK_CARRIER_FREQ,
    .baseline = PSK_BASELINE,
};
// An empty file name skips only the load call in typed_program; the parameters, mode, type and
// carrier are still sent.
const DialogPanel PSK_PANEL = typed_panel<PSK_KIND>(PSK, keep_displaying_PSK, PSK_ROWS, PSK_FILE);

}  // namespace

// ---------------------------------------------------------------------------

FP_REGISTER_DIALOG(modulation_off, OFF_PANEL);
// AM has no line in this group, because which of its two rows applies depends on the connected
// model; am_dialog gives the right one on request.
FP_REGISTER_DIALOG(arb_am, ARB_AM_PANEL);
FP_REGISTER_DIALOG(fm, FM_PANEL);
FP_REGISTER_DIALOG(fsk, FSK_PANEL);
FP_REGISTER_DIALOG(ask, ASK_PANEL);
FP_REGISTER_DIALOG(psk, PSK_PANEL);

// The model is asked on each call, so take the row afresh for each apply instead of keeping the
// reference across a change of generator. Both rows have static storage, so the reference itself
// stays valid.
const DialogPanel& am_dialog() { return is_older_model() ? AM_OLDER_PANEL : AM_PANEL; }

int modulation_off() { return open_dialog(OFF_PANEL); }
// Opens with the full row on any model: query_am and show_am handle the older ones, whose three
// dimmed controls then show stored settings. The apply takes its row from am_dialog instead.
int amplitude_mod_panel() { return open_dialog(AM_PANEL); }
int arb_amplitude_mod_panel() { return open_dialog(ARB_AM_PANEL); }
int modulation_FM() { return open_dialog(FM_PANEL); }
int modulation_FSK() { return open_dialog(FSK_PANEL); }
int modulation_ASK() { return open_dialog(ASK_PANEL); }
int modulation_PSK() { return open_dialog(PSK_PANEL); }

// The names panel and event come from FP_CALLBACK_ARGS. These callbacks test no event themselves;
// apply_dialog receives it and its result is returned unchanged.
int apply_off_panel(FP_CALLBACK_ARGS) { return apply_dialog(OFF_PANEL, panel, event); }
// Unlike its neighbours, this one picks the row at the time of the apply, so that an older model
// stores depth and frequency alone.
int amp_modulation(FP_CALLBACK_ARGS) { return apply_dialog(am_dialog(), panel, event); }
int arb_amp_modulation(FP_CALLBACK_ARGS) { return apply_dialog(ARB_AM_PANEL, panel, event); }
int apply_fm_panel(FP_CALLBACK_ARGS) { return apply_dialog(FM_PANEL, panel, event); }
int apply_FSK(FP_CALLBACK_ARGS) { return apply_dialog(FSK_PANEL, panel, event); }
int apply_ASK(FP_CALLBACK_ARGS) { return apply_dialog(ASK_PANEL, panel, event); }
int apply_PSK(FP_CALLBACK_ARGS) { return apply_dialog(PSK_PANEL, panel, event); }

// Browsing needs only the DataFile, not the dialog row, and makes no driver call here; the load
// belongs to typed_program.
int choose_fm_file(FP_CALLBACK_ARGS) { return choose_data_file(FM_FILE, panel, event); }
int choose_fsk_file(FP_CALLBACK_ARGS) { return choose_data_file(FSK_FILE, panel, event); }
int choose_ask_file(FP_CALLBACK_ARGS) { return choose_data_file(ASK_FILE, panel, event); }
int choose_psk_file(FP_CALLBACK_ARGS) { return choose_data_file(PSK_FILE, panel, event); }

int select_am(FP_CALLBACK_ARGS)
{
    // Other events do nothing, and the opener's result is dropped because the callback returns 0
    // in either case.
    if (event == EVENT_COMMIT) amplitude_mod_panel();
    return 0;
}

// Each type code is paired with its opener, and for off, AM, FM, FSK, ASK and PSK it is the same
// code the panel selects and records. A wrong pairing would open one panel for another's list
// entry.
FP_REGISTER_PANEL_OPENER(modulation_off, MODULATION_TYPE_LIST, TYPE_OFF, modulation_off);
FP_REGISTER_PANEL_OPENER(modulation_am, MODULATION_TYPE_LIST, TYPE_AM, amplitude_mod_panel);
FP_REGISTER_PANEL_OPENER(modulation_fm, MODULATION_TYPE_LIST, TYPE_FM, modulation_FM);
FP_REGISTER_PANEL_OPENER(modulation_fsk, MODULATION_TYPE_LIST, TYPE_FSK, modulation_FSK);
FP_REGISTER_PANEL_OPENER(modulation_ask, MODULATION_TYPE_LIST, TYPE_ASK, modulation_ASK);
FP_REGISTER_PANEL_OPENER(modulation_psk, MODULATION_TYPE_LIST, TYPE_PSK, modulation_PSK);
// TYPE_ARB_AM serves only to find the opener: the panel never selects or records it as a
// modulation type, and records ARBITRARY_MODE instead.
FP_REGISTER_PANEL_OPENER(modulation_arb_am, MODULATION_TYPE_LIST, TYPE_ARB_AM,
                         arb_amplitude_mod_panel);

// Each string repeats its function's name, letter case included, as in apply_fm_panel beside
// apply_FSK. A renamed or added callback needs its pair changed here as well as its declaration in
// the header.
FP_REGISTER_CALLBACKS(modulation_callbacks, {"apply_off_panel", apply_off_panel},
                      {"amp_modulation", amp_modulation},
                      {"arb_amp_modulation", arb_amp_modulation},
                      {"apply_fm_panel", apply_fm_panel}, {"apply_FSK", apply_FSK},
                      {"apply_ASK", apply_ASK}, {"apply_PSK", apply_PSK},
                      {"choose_fm_file", choose_fm_file}, {"choose_fsk_file", choose_fsk_file},
                      {"choose_ask_file", choose_ask_file}, {"choose_psk_file", choose_psk_file},
                      {"select_am", select_am});
