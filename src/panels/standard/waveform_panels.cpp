// The nine standard waveform panels.  Each is its bindings (which control
// shows which setting) and its call order: the queries of its opener and the
// driver calls of its apply.  Opening reads the present values, shows them
// and waits; applying checks the entered values, programs them and stores
// them, with the waveform code, in the settings.
#include "standard_panels.h"

#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "dispatch.h"
#include "focus.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "model_groups.h"
#include "settings.h"
#include "standard_common.h"

FP_DEFINE_PANEL_LIFECYCLE(sine, exit_sine_panel);
FP_DEFINE_PANEL_LIFECYCLE(triangle, exit_triangle_panel);
FP_DEFINE_PANEL_LIFECYCLE(square, exit_square_panel);
FP_DEFINE_PANEL_LIFECYCLE(pulse, exit_pulse_panel);
FP_DEFINE_PANEL_LIFECYCLE(ramp, exit_ramp_panel);
FP_DEFINE_PANEL_LIFECYCLE(sinc, exit_sinc_panel);
FP_DEFINE_PANEL_LIFECYCLE(gauss, exit_gauss_panel);
FP_DEFINE_PANEL_LIFECYCLE(exponential, exit_exponential_panel);
FP_DEFINE_PANEL_LIFECYCLE(dc, exit_dc_panel);

namespace {

constexpr const char* STATUS_PHRASE = "reading frequency, amplitude, &offset";
// Upper limit for the time shares of a pulse or ramp period, in percent. A sum of exactly 100 is
// accepted.
constexpr double MAX_PERCENT_SUM = 100.0;

// The waveform code is a template argument because a record step receives only the applied values,
// which do not say which panel they came from. Mode and code are stored together, so that a
// standard waveform applied after, say, half cycle also replaces the recorded function mode.
template <StandardWaveform code>
void record_waveform(const Applied&)
{
    current_function_mode = STANDARD_MODE;
    current_waveform = code;
}

// The first driver call in the program step of every panel here except DC, which selects the mode
// last and with its own error texts. The result of check is dropped, so the wave call that follows
// is made even if the selection failed.
void select_standard_mode()
{
    check(kx7468k_select_waveform_mode(instrument_session, STANDARD_MODE), "Select Waveform Error",
          "selecting the waveform mode", BACK_ON);
}

// Returns true in every case, so that a rule can show its message and refuse in a single return
// statement.
bool refuse_out_of_range(const char* text)
{
    MessagePopup("Parameters Out of Range", text);
    return true;
}

// ---------------------------------------------------------------------------

const Binding SINE_ROWS[] = {{SINE_FREQ, current_freq},
                             {SINE_AMPL, current_ampl},
                             {SINE_OFFSET, current_offset},
                             {SINE_PHASE, current_sine_phase},
                             {SINE_POWER, current_sine_power}};
const DialogPanel SINE_PANEL = {
    .resource = SINE,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_sine,
    .rows = SINE_ROWS,
    .query =
        [] {
            // One status query fills the three settings that the waveform panels share. What
            // belongs to the sine alone needs the separate queries below, and each of them runs
            // even if an earlier one failed.
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_sine_phase_query, current_sine_phase),
                  "Sine Phase Query Error", "reading sine phase", BACK_ON);
            check(query_into(kx7468k_sine_power_query, current_sine_power),
                  "Sine Power Query Error", "reading sine power", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<SINE_AMPL, SINE_OFFSET>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            // Frequency, amplitude and offset go out as reals, phase and power as 16-bit integers.
            // All five travel in one call, so there is no intermediate step with offset 0 as in
            // the parameters panel.
            check(kx7468k_sine_wave(instrument_session, in.real64(SINE_FREQ), in.real64(SINE_AMPL),
                                    in.real64(SINE_OFFSET), in.int16(SINE_PHASE),
                                    in.int16(SINE_POWER)),
                  "Sine Wave Error", "programming sine wave", BACK_ON);
        },
    .record = record_waveform<WAVE_SINE>,
};

const Binding TRIANGLE_ROWS[] = {{TRIANGLE_FREQ, current_freq},
                                 {TRIANGLE_AMPL, current_ampl},
                                 {TRIANGLE_OFFSET, current_offset},
                                 {TRIANGLE_PHASE, current_triangle_phase},
                                 {TRIANGLE_POWER, current_triangle_power}};
// Same structure as the sine panel, but phase and power have settings of their own. Applying a
// triangle therefore leaves the sine's phase and power untouched, while frequency, amplitude and
// offset carry over from one panel to the other.
const DialogPanel TRIANGLE_PANEL = {
    .resource = TRIANGLE,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_triangle,
    .rows = TRIANGLE_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_triangle_phase_query, current_triangle_phase),
                  "Triangle Phase Query Error", "reading triangle phase", BACK_ON);
            check(query_into(kx7468k_triangle_power_query, current_triangle_power),
                  "Triangle Power Query Error", "reading triangle power", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<TRIANGLE_AMPL, TRIANGLE_OFFSET>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            check(kx7468k_triangular_wave(instrument_session, in.real64(TRIANGLE_FREQ),
                                          in.real64(TRIANGLE_AMPL), in.real64(TRIANGLE_OFFSET),
                                          in.int16(TRIANGLE_PHASE), in.int16(TRIANGLE_POWER)),
                  "Triangle Wave Error", "programming triangle wave", BACK_ON);
        },
    .record = record_waveform<WAVE_TRIANGLE>,
};

const Binding SQUARE_ROWS[] = {{SQUARE_FREQ, current_freq},
                               {SQUARE_AMPL, current_ampl},
                               {SQUARE_OFFSET, current_offset},
                               {SQUARE_DCYCLE, current_square_dcycle}};
// The duty cycle is a 16-bit integer here, whereas the half-cycle panel keeps its duty cycle as a
// real in a different setting. The two are not interchangeable.
const DialogPanel SQUARE_PANEL = {
    .resource = SQUARE,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_square,
    .rows = SQUARE_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_square_dcycle_query, current_square_dcycle),
                  "Square Duty Cycle Query Error", "reading square duty cycle", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<SQUARE_AMPL, SQUARE_OFFSET>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            check(kx7468k_square_wave(instrument_session, in.real64(SQUARE_FREQ),
                                      in.real64(SQUARE_AMPL), in.real64(SQUARE_OFFSET),
                                      in.int16(SQUARE_DCYCLE)),
                  "Square Wave Error", "programming square wave", BACK_ON);
        },
    .record = record_waveform<WAVE_SQUARE>,
};

const Binding PULSE_ROWS[] = {{PULSE_FREQ, current_freq},       {PULSE_AMPL, current_ampl},
                              {PULSE_OFFSET, current_offset},   {PULSE_DELAY, current_pulse_delay},
                              {PULSE_RISE, current_pulse_rise}, {PULSE_HIGH, current_pulse_high},
                              {PULSE_FALL, current_pulse_fall}};
// Runs only after the amplitude and offset have been accepted, so one apply shows at most one of
// the two messages. Example: delay 10, rise 20, high 50 and fall 20 add up to 100 and pass; with
// fall 25 the sum is 105 and the apply is refused.
bool pulse_refuses(const Applied& in)
{
    const double sum = in.real64(PULSE_DELAY) + in.real64(PULSE_RISE) + in.real64(PULSE_HIGH) +
                       in.real64(PULSE_FALL);
    // Acceptance is the tested case, so a sum that is not a number fails the comparison and is
    // refused. Turning the test round to sum > MAX_PERCENT_SUM would let it through.
    if (sum <= MAX_PERCENT_SUM) return false;
    // The text states the condition that has to hold, not the one that was found.
    return refuse_out_of_range(" delay_time + rise_time + high_time + fall_time  <= 100 ");
}

const DialogPanel PULSE_PANEL = {
    .resource = PULSE,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_pulse,
    .rows = PULSE_ROWS,
    .query =
        [] {
            query_output_settings("reading frequency, amplitude, offset");
            // The query gives delay, high, rise, fall: not the order of the wave call.
            check(query_into(kx7468k_pulse_data_query, current_pulse_delay, current_pulse_high,
                             current_pulse_rise, current_pulse_fall),
                  "Pulse Data Query Error", "reading pulse data", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<PULSE_AMPL, PULSE_OFFSET, pulse_refuses>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            // The four times go out as delay, rise, high, fall. All are reals, so the compiler
            // would not notice two of them exchanged; compare the order with the query above
            // before touching either.
            check(kx7468k_pulse_wave(instrument_session, in.real64(PULSE_FREQ),
                                     in.real64(PULSE_AMPL), in.real64(PULSE_OFFSET),
                                     in.real64(PULSE_DELAY), in.real64(PULSE_RISE),
                                     in.real64(PULSE_HIGH), in.real64(PULSE_FALL)),
                  "Pulse Wave Error", "programming pulse wave", BACK_ON);
        },
    .record = record_waveform<WAVE_PULSE>,
};

// In the ramp panel control 2 is the fall time, so the focus goes to 3.
constexpr int RAMP_FOCUS_CTRL = 3;
const Binding RAMP_ROWS[] = {{RAMP_FREQ, current_freq},      {RAMP_AMPL, current_ampl},
                             {RAMP_OFFSET, current_offset},  {RAMP_DELAY, current_ramp_delay},
                             {RAMP_RISE, current_ramp_rise}, {RAMP_FALL, current_ramp_fall}};
// The counterpart of pulse_refuses for three times, as a ramp has no high time. Example: delay 0,
// rise 60 and fall 40 give 100 and pass; delay 10 with the same rise and fall gives 110 and is
// refused. A sum that is not a number is refused as well.
bool ramp_refuses(const Applied& in)
{
    const double sum = in.real64(RAMP_DELAY) + in.real64(RAMP_RISE) + in.real64(RAMP_FALL);
    if (sum <= MAX_PERCENT_SUM) return false;
    return refuse_out_of_range(" delay_time + rise_time + fall_time  <= 100 ");
}

// The only panel here that names a focus control; the others use the default of DialogPanel.
// Unlike the pulse, the ramp's query and its wave call both take the times in the order delay,
// rise, fall.
const DialogPanel RAMP_PANEL = {
    .resource = RAMP,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_ramp,
    .rows = RAMP_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_ramp_data_query, current_ramp_delay, current_ramp_rise,
                             current_ramp_fall),
                  "Ramp Data Query Error", "reading ramp data", BACK_ON);
        },
    .focus = RAMP_FOCUS_CTRL,
    .refuse = refuse_amplitude_offset<RAMP_AMPL, RAMP_OFFSET, ramp_refuses>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            check(kx7468k_ramp_wave(instrument_session, in.real64(RAMP_FREQ), in.real64(RAMP_AMPL),
                                    in.real64(RAMP_OFFSET), in.real64(RAMP_DELAY),
                                    in.real64(RAMP_RISE), in.real64(RAMP_FALL)),
                  "Ramp Wave Error", "programming ramp wave", BACK_ON);
        },
    .record = record_waveform<WAVE_RAMP>,
};

const Binding SINC_ROWS[] = {{SINC_FREQ, current_freq},
                             {SINC_AMPL, current_ampl},
                             {SINC_OFFSET, current_offset},
                             {SINC_NCYCLE, current_sinc_ncycle}};
// The cycle count is the sinc's only setting of its own. It has no rule here beyond the amplitude
// and offset check, so its range is left to the control and the driver call.
const DialogPanel SINC_PANEL = {
    .resource = SINC,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_sinc,
    .rows = SINC_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_sinc_ncycle_query, current_sinc_ncycle),
                  "Sinc NCycle Query Error", "reading sinc ncycle", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<SINC_AMPL, SINC_OFFSET>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            check(kx7468k_sinc_wave(instrument_session, in.real64(SINC_FREQ), in.real64(SINC_AMPL),
                                    in.real64(SINC_OFFSET), in.int16(SINC_NCYCLE)),
                  "Sinc Wave Error", "programming sinc wave", BACK_ON);
        },
    .record = record_waveform<WAVE_SINC>,
};

const Binding GAUSS_ROWS[] = {{GAUSS_FREQ, current_freq},
                              {GAUSS_AMPL, current_ampl},
                              {GAUSS_OFFSET, current_offset},
                              {GAUSS_EXPONENT, current_gauss_exponent}};
// The exponent is a 16-bit integer from row to driver call, so it needs no conversion. The
// exponential panel differs here: its exponent is held as a real and narrowed only when it is
// sent.
const DialogPanel GAUSSIAN_PANEL = {
    .resource = GAUSS,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_gauss,
    .rows = GAUSS_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_gauss_exp_query, current_gauss_exponent),
                  "Gauss Exponent Query Error", "reading gauss exponent", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<GAUSS_AMPL, GAUSS_OFFSET>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            check(kx7468k_gaussian_wave(instrument_session, in.real64(GAUSS_FREQ),
                                        in.real64(GAUSS_AMPL), in.real64(GAUSS_OFFSET),
                                        in.int16(GAUSS_EXPONENT)),
                  "Gaussian Wave Error", "programming gaussian wave", BACK_ON);
        },
    .record = record_waveform<WAVE_GAUSSIAN>,
};

const Binding EXPONENTIAL_ROWS[] = {{EXPONENTIAL_FREQ, current_freq},
                                    {EXPONENTIAL_AMPL, current_ampl},
                                    {EXPONENTIAL_OFFSET, current_offset},
                                    {EXPONENTIAL_EXPONENT, current_exponent_exponent}};
// Only the value zero is refused. The sign is not looked at, so -5 passes this rule just as 5
// does.
bool exponential_refuses(const Applied& in)
{
    if (in.real64(EXPONENTIAL_EXPONENT) != 0.0) return false;
    return refuse_out_of_range(" Zero time constant not allowed ");
}

// The program step narrows the time constant with truncate_to_int16: an entered 2.7 is sent as 2,
// -2.7 as -2, and 40000 as 32767 instead of wrapping round to a negative number. The narrowing
// applies to the driver argument alone.
const DialogPanel EXPONENTIAL_PANEL = {
    .resource = EXPONENTIAL,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_exponential,
    .rows = EXPONENTIAL_ROWS,
    .query =
        [] {
            query_output_settings(STATUS_PHRASE);
            check(query_into(kx7468k_exponential_exp_query, current_exponent_exponent),
                  "Exponential Exponent Query Error", "reading exponential exponent", BACK_ON);
        },
    .refuse = refuse_amplitude_offset<EXPONENTIAL_AMPL, EXPONENTIAL_OFFSET, exponential_refuses>,
    .program =
        [](const Applied& in) {
            select_standard_mode();
            // The generator takes a whole time constant; the entered one is kept.
            check(kx7468k_exponential_wave(instrument_session, in.real64(EXPONENTIAL_FREQ),
                                           in.real64(EXPONENTIAL_AMPL),
                                           in.real64(EXPONENTIAL_OFFSET),
                                           truncate_to_int16(in.real64(EXPONENTIAL_EXPONENT))),
                  "Exponential Wave Error", "programming exponential wave", BACK_ON);
        },
    .record = record_waveform<WAVE_EXPONENTIAL>,
};

// DC: a level instead of a waveform.  No status query and no amplitude and
// offset check; the older models have no level in volts; the mode is selected
// after the values.
const Binding DC_ROWS[] = {{DC_PERCENT, current_dc_voltage}, {DC_LEVEL, current_dc_level}};
// The model test occurs in three steps that have to agree: query does not read the level on an
// older model, show dims its control, and program does not send it. Changing one of them alone
// would offer a value that is never sent, or send one that the user could not edit.
const DialogPanel DC_PANEL = {
    .resource = DC,
    .handle = &waveform_panel,
    .parent = &main_panel,
    .wait = keep_displaying_dc,
    .rows = DC_ROWS,
    .query =
        [] {
            // Despite its name, current_dc_voltage holds the amplitude in percent: it is bound to
            // DC_PERCENT and sent as the percent amplitude. The level in volts is in
            // current_dc_level.
            check(query_into(kx7468k_dc_amplitude_query, current_dc_voltage),
                  "DC Amplitude Query Error", "reading DC Amplitude", BACK_ON);
            // On an older model current_dc_level simply keeps the value it had.
            if (!is_older_model())
                check(query_into(kx7468k_query_dc_level, current_dc_level), "DC Level Query Error",
                      "reading DC Level", BACK_ON);
        },
    .show =
        [](int panel) { SetCtrlAttribute(panel, DC_LEVEL, ATTR_DIMMED, is_older_model() ? 1 : 0); },
    .program =
        [](const Applied& in) {
            // On newer models both values are sent, the percentage first and the level after it.
            // Swapping the two calls would change which of them the generator receives last.
            check(kx7468k_dc_signal(instrument_session, in.int16(DC_PERCENT)), "DC Signal Error",
                  "programming DC signal percent amplitude", BACK_ON);
            if (!is_older_model())
                check(kx7468k_set_dc_level(instrument_session, in.real64(DC_LEVEL)),
                      "DC Level Error", "programming DC level", BACK_ON);
            check(kx7468k_select_waveform_mode(instrument_session, STANDARD_MODE),
                  "Select Standard Function Mode  Error", "selecting the standard mode", BACK_ON);
        },
    .record = record_waveform<WAVE_DC>,
    .cursor = ApplyCursor::OffAfterCalls,
};

}  // namespace

// Gives code that has only a waveform number the same panel description that the opener and the
// callback use, so an apply from the settings shares its rows, rules and driver calls. The result
// points to a constant that lives as long as the program, and the caller must not free it.
const DialogPanel* standard_waveform_dialog(int code)
{
    // The position in this table is the waveform code less WAVE_SINE, so the order must follow the
    // codes: 1 gives index 0, the sine, and 9 gives index 8, DC. A panel out of place would
    // program one waveform for the code of another.
    static const DialogPanel* const panels[] = {&SINE_PANEL,     &TRIANGLE_PANEL,    &SQUARE_PANEL,
                                                &PULSE_PANEL,    &RAMP_PANEL,        &SINC_PANEL,
                                                &GAUSSIAN_PANEL, &EXPONENTIAL_PANEL, &DC_PANEL};
    // This test guards the index below: code 0 would give -1 and code 10 would give 9, both
    // outside the nine entries. Callers have to expect null for such codes.
    if (code < WAVE_SINE || code > WAVE_DC) return nullptr;
    return panels[code - WAVE_SINE];
}

// Each waveform has an opener without arguments for the dispatch and a callback for its apply
// control. Both must name the same panel constant, or the values would be shown by one description
// and read back by another.
int sine_waveform_panel() { return open_dialog(SINE_PANEL); }
// FP_CALLBACK_ARGS declares the parameters, among them the panel and event that are passed on
// here.
int sine_waveform(FP_CALLBACK_ARGS) { return apply_dialog(SINE_PANEL, panel, event); }
int triangle_waveform_panel() { return open_dialog(TRIANGLE_PANEL); }
int triangle_waveform(FP_CALLBACK_ARGS) { return apply_dialog(TRIANGLE_PANEL, panel, event); }
int square_waveform_panel() { return open_dialog(SQUARE_PANEL); }
int square_waveform(FP_CALLBACK_ARGS) { return apply_dialog(SQUARE_PANEL, panel, event); }
int pulse_waveform_panel() { return open_dialog(PULSE_PANEL); }
int pulse_waveform(FP_CALLBACK_ARGS) { return apply_dialog(PULSE_PANEL, panel, event); }
int ramp_waveform_panel() { return open_dialog(RAMP_PANEL); }
int ramp_waveform(FP_CALLBACK_ARGS) { return apply_dialog(RAMP_PANEL, panel, event); }
int sinc_waveform_panel() { return open_dialog(SINC_PANEL); }
int sinc_waveform(FP_CALLBACK_ARGS) { return apply_dialog(SINC_PANEL, panel, event); }
int gaussian_waveform_panel() { return open_dialog(GAUSSIAN_PANEL); }
int gauss_waveform(FP_CALLBACK_ARGS) { return apply_dialog(GAUSSIAN_PANEL, panel, event); }
int exponential_waveform_panel() { return open_dialog(EXPONENTIAL_PANEL); }
int exponential_waveform(FP_CALLBACK_ARGS) { return apply_dialog(EXPONENTIAL_PANEL, panel, event); }
int dc_waveform_panel() { return open_dialog(DC_PANEL); }

// The DC apply checks nothing, and leaves the busy cursor to its driver calls.
int dc_signal(FP_CALLBACK_ARGS) { return apply_dialog(DC_PANEL, panel, event); }

// The code given here must be the one in the panel's record_waveform and must match its place in
// standard_waveform_dialog. Otherwise the dispatch would open one panel while the settings
// recorded another waveform.
FP_REGISTER_PANEL_OPENER(sine, STANDARD_WAVEFORM_LIST, WAVE_SINE, sine_waveform_panel);
FP_REGISTER_PANEL_OPENER(triangle, STANDARD_WAVEFORM_LIST, WAVE_TRIANGLE, triangle_waveform_panel);
FP_REGISTER_PANEL_OPENER(square, STANDARD_WAVEFORM_LIST, WAVE_SQUARE, square_waveform_panel);
FP_REGISTER_PANEL_OPENER(pulse, STANDARD_WAVEFORM_LIST, WAVE_PULSE, pulse_waveform_panel);
FP_REGISTER_PANEL_OPENER(ramp, STANDARD_WAVEFORM_LIST, WAVE_RAMP, ramp_waveform_panel);
FP_REGISTER_PANEL_OPENER(sinc, STANDARD_WAVEFORM_LIST, WAVE_SINC, sinc_waveform_panel);
FP_REGISTER_PANEL_OPENER(gaussian, STANDARD_WAVEFORM_LIST, WAVE_GAUSSIAN, gaussian_waveform_panel);
FP_REGISTER_PANEL_OPENER(exponential, STANDARD_WAVEFORM_LIST, WAVE_EXPONENTIAL,
                         exponential_waveform_panel);
FP_REGISTER_PANEL_OPENER(dc, STANDARD_WAVEFORM_LIST, WAVE_DC, dc_waveform_panel);

// Callbacks are registered under a text name, which the compiler does not compare with the
// function beside it. When a callback is renamed, the text stays valid only for those who still
// look it up by the old name. Note that the Gaussian callback is gauss_waveform, although its
// opener is gaussian_waveform_panel.
FP_REGISTER_CALLBACKS(standard_waveform_callbacks, {"sine_waveform", sine_waveform},
                      {"triangle_waveform", triangle_waveform},
                      {"square_waveform", square_waveform}, {"pulse_waveform", pulse_waveform},
                      {"ramp_waveform", ramp_waveform}, {"sinc_waveform", sinc_waveform},
                      {"gauss_waveform", gauss_waveform},
                      {"exponential_waveform", exponential_waveform}, {"dc_signal", dc_signal});
