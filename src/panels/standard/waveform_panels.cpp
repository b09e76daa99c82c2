// The nine standard waveform panels: each opener reads the waveform's present
// values, shows them and waits; each apply callback checks the entered values,
// selects the standard function mode, programs the waveform and stores it.
#include "standard_panels.h"

#include "kx7468fp.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "model_groups.h"
#include "settings.h"
#include "standard_common.h"

#include <array>

namespace {

constexpr ViInt16 STANDARD_MODE = 0;
constexpr const char* STATUS_PHRASE = "reading frequency, amplitude, &offset";

// Control that takes the input focus first in every apply callback.
constexpr int FOCUS_CTRL = 2;
// In the ramp panel control 2 is the fall time.
constexpr int RAMP_FOCUS_CTRL = 3;

enum WaveformCode : ViInt16 {
    WAVE_SINE = 1,
    WAVE_TRIANGLE = 2,
    WAVE_SQUARE = 3,
    WAVE_PULSE = 4,
    WAVE_RAMP = 5,
    WAVE_SINC = 6,
    WAVE_GAUSSIAN = 7,
    WAVE_EXPONENTIAL = 8,
    WAVE_DC = 9,
};

constexpr double MAX_PERCENT_SUM = 100.0;

// A query's output is preset with the setting and stored only on success, so
// a failed query leaves the setting as it was.
void query_setting(ViStatus (*query)(ViSession, ViInt16*), ViInt16& setting, const char* title,
                   const char* phrase)
{
    ViInt16 value = setting;
    if (!report_failure(query(instrument_session, &value), title, phrase)) setting = value;
}

void query_setting(ViStatus (*query)(ViSession, ViReal64*), ViReal64& setting, const char* title,
                   const char* phrase)
{
    ViReal64 value = setting;
    if (!report_failure(query(instrument_session, &value), title, phrase)) setting = value;
}

// Shows the panel over the dimmed main panel until its exit button is pressed.
void run_waveform_panel(int (*wait)(int))
{
    run_panel_modally(waveform_panel, main_panel, wait);
    SetWaitCursor(0);
}

void select_standard_mode()
{
    report_failure(kx7468k_select_waveform_mode(instrument_session, STANDARD_MODE),
                   "Select Waveform Error", "selecting the waveform mode");
}

void store_output(double frequency, double amplitude, double offset, WaveformCode code)
{
    current_function_mode = STANDARD_MODE;
    current_waveform = code;
    current_freq = frequency;
    current_ampl = amplitude;
    current_offset = offset;
}

// Waveforms whose shape is given by one or two whole numbers: sine and
// triangle (phase, power), square (duty cycle), sinc (cycles) and gaussian
// (exponent).  Their openers and apply callbacks differ only in this data.
struct WholeParameter {
    int control;
    ViInt16* setting;
    ViStatus (*query)(ViSession, ViInt16*);
    const char* queryTitle;
    const char* queryPhrase;
};

struct WholeShapeWave {
    int resource;
    int (*wait)(int);
    int freqCtrl, amplCtrl, offsetCtrl;
    std::array<WholeParameter, 2> parameters;  // in the order of the driver call
    int parameterCount;
    // The driver call, with the parameters in their order.
    ViStatus (*program)(double frequency, double amplitude, double offset,
                        const ViInt16* parameters);
    const char* title;
    const char* phrase;
    WaveformCode code;
};

int open_whole_shape_panel(const WholeShapeWave& wave)
{
    if (load_centred_panel(&waveform_panel, wave.resource) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        query_output_settings(STATUS_PHRASE);
        for (int i = 0; i < wave.parameterCount; ++i) {
            const WholeParameter& p = wave.parameters[i];
            query_setting(p.query, *p.setting, p.queryTitle, p.queryPhrase);
        }
        SetWaitCursor(0);
    }
    show_output_settings(waveform_panel, wave.freqCtrl, wave.amplCtrl, wave.offsetCtrl);
    for (int i = 0; i < wave.parameterCount; ++i)
        SetCtrlVal(waveform_panel, wave.parameters[i].control, *wave.parameters[i].setting);
    run_waveform_panel(wave.wait);
    return 0;
}

int apply_whole_shape(const WholeShapeWave& wave, int panel, int event)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    double frequency = 0.0, amplitude = 0.0, offset = 0.0;
    ViInt16 values[2] = {0, 0};
    GetCtrlVal(panel, wave.freqCtrl, &frequency);
    GetCtrlVal(panel, wave.amplCtrl, &amplitude);
    GetCtrlVal(panel, wave.offsetCtrl, &offset);
    for (int i = 0; i < wave.parameterCount; ++i)
        GetCtrlVal(panel, wave.parameters[i].control, &values[i]);
    if (validate_params(amplitude, offset) < 0) return 0;

    if (!demo_mode) {
        SetWaitCursor(1);
        select_standard_mode();
        report_failure(wave.program(frequency, amplitude, offset, values), wave.title, wave.phrase);
        SetWaitCursor(0);
    }
    store_output(frequency, amplitude, offset, wave.code);
    for (int i = 0; i < wave.parameterCount; ++i)
        *wave.parameters[i].setting = values[i];
    SetWaitCursor(0);
    return 0;
}

const WholeShapeWave SINE_WAVE = {SINE,
                                  keep_displaying_sine,
                                  SINE_FREQ,
                                  SINE_AMPL,
                                  SINE_OFFSET,
                                  {{{SINE_PHASE, &current_sine_phase, kx7468k_sine_phase_query,
                                     "Sine Phase Query Error", "reading sine phase"},
                                    {SINE_POWER, &current_sine_power, kx7468k_sine_power_query,
                                     "Sine Power Query Error", "reading sine power"}}},
                                  2,
                                  [](double f, double a, double o, const ViInt16* p) {
                                      return kx7468k_sine_wave(instrument_session, f, a, o, p[0],
                                                               p[1]);
                                  },
                                  "Sine Wave Error",
                                  "programming sine wave",
                                  WAVE_SINE};

const WholeShapeWave TRIANGLE_WAVE = {
    TRIANGLE,
    keep_displaying_triangle,
    TRIANGLE_FREQ,
    TRIANGLE_AMPL,
    TRIANGLE_OFFSET,
    {{{TRIANGLE_PHASE, &current_triangle_phase, kx7468k_triangle_phase_query,
       "Triangle Phase Query Error", "reading triangle phase"},
      {TRIANGLE_POWER, &current_triangle_power, kx7468k_triangle_power_query,
       "Triangle Power Query Error", "reading triangle power"}}},
    2,
    [](double f, double a, double o, const ViInt16* p) {
        return kx7468k_triangular_wave(instrument_session, f, a, o, p[0], p[1]);
    },
    "Triangle Wave Error",
    "programming triangle wave",
    WAVE_TRIANGLE};

const WholeShapeWave SQUARE_WAVE = {
    SQUARE,
    keep_displaying_square,
    SQUARE_FREQ,
    SQUARE_AMPL,
    SQUARE_OFFSET,
    {{{SQUARE_DCYCLE, &current_square_dcycle, kx7468k_square_dcycle_query,
       "Square Duty Cycle Query Error", "reading square duty cycle"}}},
    1,
    [](double f, double a, double o, const ViInt16* p) {
        return kx7468k_square_wave(instrument_session, f, a, o, p[0]);
    },
    "Square Wave Error",
    "programming square wave",
    WAVE_SQUARE};

const WholeShapeWave SINC_WAVE = {SINC,
                                  keep_displaying_sinc,
                                  SINC_FREQ,
                                  SINC_AMPL,
                                  SINC_OFFSET,
                                  {{{SINC_NCYCLE, &current_sinc_ncycle, kx7468k_sinc_ncycle_query,
                                     "Sinc NCycle Query Error", "reading sinc ncycle"}}},
                                  1,
                                  [](double f, double a, double o, const ViInt16* p) {
                                      return kx7468k_sinc_wave(instrument_session, f, a, o, p[0]);
                                  },
                                  "Sinc Wave Error",
                                  "programming sinc wave",
                                  WAVE_SINC};

const WholeShapeWave GAUSSIAN_WAVE = {
    GAUSS,
    keep_displaying_gauss,
    GAUSS_FREQ,
    GAUSS_AMPL,
    GAUSS_OFFSET,
    {{{GAUSS_EXPONENT, &current_gauss_exponent, kx7468k_gauss_exp_query,
       "Gauss Exponent Query Error", "reading gauss exponent"}}},
    1,
    [](double f, double a, double o, const ViInt16* p) {
        return kx7468k_gaussian_wave(instrument_session, f, a, o, p[0]);
    },
    "Gaussian Wave Error",
    "programming gaussian wave",
    WAVE_GAUSSIAN};

}  // namespace

int sine_waveform_panel() { return open_whole_shape_panel(SINE_WAVE); }
int sine_waveform(FP_CALLBACK_ARGS) { return apply_whole_shape(SINE_WAVE, panel, event); }
int triangle_waveform_panel() { return open_whole_shape_panel(TRIANGLE_WAVE); }
int triangle_waveform(FP_CALLBACK_ARGS) { return apply_whole_shape(TRIANGLE_WAVE, panel, event); }
int square_waveform_panel() { return open_whole_shape_panel(SQUARE_WAVE); }
int square_waveform(FP_CALLBACK_ARGS) { return apply_whole_shape(SQUARE_WAVE, panel, event); }
int sinc_waveform_panel() { return open_whole_shape_panel(SINC_WAVE); }
int sinc_waveform(FP_CALLBACK_ARGS) { return apply_whole_shape(SINC_WAVE, panel, event); }
int gaussian_waveform_panel() { return open_whole_shape_panel(GAUSSIAN_WAVE); }
int gauss_waveform(FP_CALLBACK_ARGS) { return apply_whole_shape(GAUSSIAN_WAVE, panel, event); }

// ---------------------------------------------------------------------------
// Pulse

int pulse_waveform_panel()
{
    if (load_centred_panel(&waveform_panel, PULSE) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        query_output_settings("reading frequency, amplitude, offset");
        // The query gives delay, high, rise, fall: not the order of the wave call.
        ViReal64 delay = current_pulse_delay, high = current_pulse_high;
        ViReal64 rise = current_pulse_rise, fall = current_pulse_fall;
        if (!report_failure(
                kx7468k_pulse_data_query(instrument_session, &delay, &high, &rise, &fall),
                "Pulse Data Query Error", "reading pulse data")) {
            current_pulse_delay = delay;
            current_pulse_high = high;
            current_pulse_rise = rise;
            current_pulse_fall = fall;
        }
        SetWaitCursor(0);
    }
    show_output_settings(waveform_panel, PULSE_FREQ, PULSE_AMPL, PULSE_OFFSET);
    SetCtrlVal(waveform_panel, PULSE_DELAY, current_pulse_delay);
    SetCtrlVal(waveform_panel, PULSE_RISE, current_pulse_rise);
    SetCtrlVal(waveform_panel, PULSE_HIGH, current_pulse_high);
    SetCtrlVal(waveform_panel, PULSE_FALL, current_pulse_fall);
    run_waveform_panel(keep_displaying_pulse);
    return 0;
}

int pulse_waveform(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    double frequency = 0.0, amplitude = 0.0, offset = 0.0;
    double delay = 0.0, rise = 0.0, high = 0.0, fall = 0.0;
    GetCtrlVal(panel, PULSE_FREQ, &frequency);
    GetCtrlVal(panel, PULSE_AMPL, &amplitude);
    GetCtrlVal(panel, PULSE_OFFSET, &offset);
    GetCtrlVal(panel, PULSE_DELAY, &delay);
    GetCtrlVal(panel, PULSE_RISE, &rise);
    GetCtrlVal(panel, PULSE_HIGH, &high);
    GetCtrlVal(panel, PULSE_FALL, &fall);
    if (validate_params(amplitude, offset) < 0) return 0;
    if (delay + rise + high + fall > MAX_PERCENT_SUM) {
        MessagePopup("Parameters Out of Range",
                     " delay_time + rise_time + high_time + fall_time  <= 100 ");
        return 0;
    }

    if (!demo_mode) {
        SetWaitCursor(1);
        select_standard_mode();
        report_failure(kx7468k_pulse_wave(instrument_session, frequency, amplitude, offset, delay,
                                          rise, high, fall),
                       "Pulse Wave Error", "programming pulse wave");
        SetWaitCursor(0);
    }
    store_output(frequency, amplitude, offset, WAVE_PULSE);
    current_pulse_delay = delay;
    current_pulse_rise = rise;
    current_pulse_high = high;
    current_pulse_fall = fall;
    SetWaitCursor(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Ramp

int ramp_waveform_panel()
{
    if (load_centred_panel(&waveform_panel, RAMP) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        query_output_settings(STATUS_PHRASE);
        ViReal64 delay = current_ramp_delay, rise = current_ramp_rise, fall = current_ramp_fall;
        if (!report_failure(kx7468k_ramp_data_query(instrument_session, &delay, &rise, &fall),
                            "Ramp Data Query Error", "reading ramp data")) {
            current_ramp_delay = delay;
            current_ramp_rise = rise;
            current_ramp_fall = fall;
        }
        SetWaitCursor(0);
    }
    show_output_settings(waveform_panel, RAMP_FREQ, RAMP_AMPL, RAMP_OFFSET);
    SetCtrlVal(waveform_panel, RAMP_DELAY, current_ramp_delay);
    SetCtrlVal(waveform_panel, RAMP_RISE, current_ramp_rise);
    SetCtrlVal(waveform_panel, RAMP_FALL, current_ramp_fall);
    run_waveform_panel(keep_displaying_ramp);
    return 0;
}

int ramp_waveform(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, RAMP_FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    double frequency = 0.0, amplitude = 0.0, offset = 0.0;
    double delay = 0.0, rise = 0.0, fall = 0.0;
    GetCtrlVal(panel, RAMP_FREQ, &frequency);
    GetCtrlVal(panel, RAMP_AMPL, &amplitude);
    GetCtrlVal(panel, RAMP_OFFSET, &offset);
    GetCtrlVal(panel, RAMP_DELAY, &delay);
    GetCtrlVal(panel, RAMP_RISE, &rise);
    GetCtrlVal(panel, RAMP_FALL, &fall);
    if (validate_params(amplitude, offset) < 0) return 0;
    if (delay + rise + fall > MAX_PERCENT_SUM) {
        MessagePopup("Parameters Out of Range", " delay_time + rise_time + fall_time  <= 100 ");
        return 0;
    }

    if (!demo_mode) {
        SetWaitCursor(1);
        select_standard_mode();
        report_failure(
            kx7468k_ramp_wave(instrument_session, frequency, amplitude, offset, delay, rise, fall),
            "Ramp Wave Error", "programming ramp wave");
        SetWaitCursor(0);
    }
    store_output(frequency, amplitude, offset, WAVE_RAMP);
    current_ramp_delay = delay;
    current_ramp_rise = rise;
    current_ramp_fall = fall;
    SetWaitCursor(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Exponential

int exponential_waveform_panel()
{
    if (load_centred_panel(&waveform_panel, EXPONENTIAL) < 0) return 0;
    if (!demo_mode) {
        SetWaitCursor(1);
        query_output_settings(STATUS_PHRASE);
        query_setting(kx7468k_exponential_exp_query, current_exponent_exponent,
                      "Exponential Exponent Query Error", "reading exponential exponent");
        SetWaitCursor(0);
    }
    show_output_settings(waveform_panel, EXPONENTIAL_FREQ, EXPONENTIAL_AMPL, EXPONENTIAL_OFFSET);
    SetCtrlVal(waveform_panel, EXPONENTIAL_EXPONENT, current_exponent_exponent);
    run_waveform_panel(keep_displaying_exponential);
    return 0;
}

int exponential_waveform(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    double frequency = 0.0, amplitude = 0.0, offset = 0.0, timeConstant = 0.0;
    GetCtrlVal(panel, EXPONENTIAL_FREQ, &frequency);
    GetCtrlVal(panel, EXPONENTIAL_AMPL, &amplitude);
    GetCtrlVal(panel, EXPONENTIAL_OFFSET, &offset);
    GetCtrlVal(panel, EXPONENTIAL_EXPONENT, &timeConstant);
    if (validate_params(amplitude, offset) < 0) return 0;
    if (timeConstant == 0.0) {
        MessagePopup("Parameters Out of Range", " Zero time constant not allowed ");
        return 0;
    }

    if (!demo_mode) {
        SetWaitCursor(1);
        select_standard_mode();
        // The generator takes a whole time constant; the entered one is kept.
        report_failure(kx7468k_exponential_wave(instrument_session, frequency, amplitude, offset,
                                                truncate_to_int16(timeConstant)),
                       "Exponential Wave Error", "programming exponential wave");
        SetWaitCursor(0);
    }
    store_output(frequency, amplitude, offset, WAVE_EXPONENTIAL);
    current_exponent_exponent = timeConstant;
    SetWaitCursor(0);
    return 0;
}

// ---------------------------------------------------------------------------
// DC: a level instead of a waveform; the older models have no level in volts.

int dc_waveform_panel()
{
    if (load_centred_panel(&waveform_panel, DC) < 0) return 0;
    const bool hasLevel = !is_older_model();
    if (!demo_mode) {
        SetWaitCursor(1);
        query_setting(kx7468k_dc_amplitude_query, current_dc_voltage, "DC Amplitude Query Error",
                      "reading DC Amplitude");
        if (hasLevel)
            query_setting(kx7468k_query_dc_level, current_dc_level, "DC Level Query Error",
                          "reading DC Level");
        SetWaitCursor(0);
    }
    SetCtrlVal(waveform_panel, DC_PERCENT, current_dc_voltage);
    SetCtrlVal(waveform_panel, DC_LEVEL, current_dc_level);
    SetCtrlAttribute(waveform_panel, DC_LEVEL, ATTR_DIMMED, hasLevel ? 0 : 1);
    run_waveform_panel(keep_displaying_dc);
    return 0;
}

int dc_signal(FP_CALLBACK_ARGS)
{
    SetActiveCtrl(panel, FOCUS_CTRL);
    if (event != EVENT_COMMIT) return 0;

    ViInt16 percent = 0;
    double level = 0.0;
    GetCtrlVal(panel, DC_PERCENT, &percent);
    GetCtrlVal(panel, DC_LEVEL, &level);

    if (!demo_mode) {
        SetWaitCursor(1);
        report_failure(kx7468k_dc_signal(instrument_session, percent), "DC Signal Error",
                       "programming DC signal percent amplitude");
        if (!is_older_model())
            report_failure(kx7468k_set_dc_level(instrument_session, level), "DC Level Error",
                           "programming DC level");
        // Here the mode comes after the values.
        report_failure(kx7468k_select_waveform_mode(instrument_session, STANDARD_MODE),
                       "Select Standard Function Mode  Error", "selecting the standard mode");
        SetWaitCursor(0);
    }
    current_function_mode = STANDARD_MODE;
    current_waveform = WAVE_DC;
    current_dc_voltage = percent;
    current_dc_level = level;
    return 0;
}

FP_REGISTER_CALLBACKS(standard_waveform_callbacks, {"sine_waveform", sine_waveform},
                      {"triangle_waveform", triangle_waveform},
                      {"square_waveform", square_waveform}, {"pulse_waveform", pulse_waveform},
                      {"ramp_waveform", ramp_waveform}, {"sinc_waveform", sinc_waveform},
                      {"gauss_waveform", gauss_waveform},
                      {"exponential_waveform", exponential_waveform}, {"dc_signal", dc_signal});
