// The output preview: from the generator's settings (and the data files they
// name) to the signal it makes, over any time window, reduced to a min/max
// pair per pixel column.  No Qt, no program state: the caller fills a Setup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace preview {

// Where a segment's samples come from.  Only the program knows which file
// went into which segment; a segment it cannot name is `unknown`.
struct SegmentSource {
    enum class Kind { unknown, ascii, wave, codes };
    Kind kind = Kind::unknown;
    std::string path;
    std::size_t points = 0;            // ASCII: the points loaded
    std::vector<std::uint16_t> codes;  // codes: the DAC codes themselves
    bool operator==(const SegmentSource&) const = default;
};

struct SequenceStep {
    int segment = 1;
    long repeat = 1;
    bool operator==(const SequenceStep&) const = default;
};

// The settings the signal depends on, in the generator's own units: Hz,
// Vpp, V, seconds, percent, degrees; codes as the driver takes them.
struct Setup {
    int function_mode = 0;  // 0 standard, 1 arbitrary, 2 sweep, 3 sequence, 4 modulation,
                            // 5 digital pulse, 6 half cycle, 7 counter
    // Standard waveforms
    int waveform = 1;  // 1 sine … 9 DC
    double frequency = 1e6, amplitude = 5, offset = 0;
    int sine_phase = 0, sine_power = 1, triangle_phase = 0, triangle_power = 1;
    int square_duty = 50;
    double pulse_delay = 10, pulse_rise = 10, pulse_high = 10, pulse_fall = 10;
    double ramp_delay = 10, ramp_rise = 10, ramp_fall = 10;
    int sinc_cycles = 10, gauss_exponent = 10;
    double exponential_exponent = -10;
    double dc_volts = 5;  // the DC waveform's level
    // Run mode: 0 continuous, 1 triggered, 2 gated, 3 burst
    int run_mode = 0;
    int trigger_source = 1;  // 2: the internal timer repeats the trigger
    double trigger_timer = 1.5e-5;
    long burst_count = 1;
    long trigger_delay = 0;  // sample clock periods, when on
    bool trigger_delay_on = false;
    // Arbitrary waveforms and sequences
    double sample_clock = 1e6;
    int segment = 1;
    int resolution = 0;  // 0 14-bit, 1 12-bit, 2 10-bit, 3 8-bit
    std::map<int, SegmentSource> segments;
    std::vector<SequenceStep> steps;
    // Modulation
    int modulation_type = 0;  // 0 off, 1 AM, 2 FM, 3 sweep, 4 FSK, 5 ASK, 6 PSK, 7 FHOP,
                              // 8 AHOP, 9 3D, 10 arbitrary AM
    double carrier_frequency = 1e6;
    int am_depth = 50;
    double am_frequency = 100;
    int am_wave = 0;  // 0 sine, 1 triangle, 2 square, 3 ramp
    int arb_am_depth = 100;
    double arb_am_frequency = 1e4, arb_carrier_frequency = 1e6;
    int arb_am_wave = 0;
    double fm_deviation = 1e5, fm_frequency = 1e4, fm_sample_clock = 1e6, fm_marker = 1e6;
    int fm_wave = 0;  // as am_wave, 4 the FM data file
    std::string fm_file;
    double fsk_shift = 1e5, fsk_baud = 1e4;
    int fsk_marker = 1;
    std::string fsk_file;
    double ask_start = 5, ask_shift = 1, ask_baud = 1e4;
    int ask_marker = 1;
    std::string ask_file;
    double psk_start = 0, psk_shift = 180, psk_rate = 1e4;
    int psk_marker = 1;
    std::string psk_file;
    int fhop_dwell_mode = 0;  // 0 fixed, 1 variable (the table's own)
    double fhop_dwell = 2e-7;
    std::string fhop_file;
    int ahop_dwell_mode = 0;
    double ahop_dwell = 2e-7;
    std::string ahop_file;
    long mod3d_marker = 1;
    double mod3d_raster = 1e6;
    // Sweep
    int sweep_function = 1;   // 1 sine, 2 triangle, 3 square
    int sweep_direction = 0;  // 0 up, 1 down
    int sweep_spacing = 0;    // 0 linear, 1 logarithmic
    double sweep_time = 1e-3, sweep_start = 1e4, sweep_stop = 1e6, sweep_marker = 505e3;
    // Half cycle
    int half_shape = 0;  // 0 sine, 1 triangle, 2 square
    double half_delay = 1e-6, half_duty = 50, half_frequency = 1e6, half_phase = 0;
    // Digital pulse
    double pulse_start = 0;  // the pulse's delay
    bool double_pulse = false;
    double double_delay = 1e-3;
    double high_level = 5, low_level = 0;
    double pulse_width = 1e-3, pulse_period = 1e-2, rise_time = 1e-3, fall_time = 1e-3;
    int polarity = 0;  // 0 normal, 1 inverted, 2 complemented

    bool operator==(const Setup&) const = default;
};

class Trace;

// A time-marked line on the plot: a sequence step's start, the sweep marker…
struct Marker {
    double time;
    std::string label;
};

// A signal over time: the output and, where it helps, a second trace
// (instantaneous frequency, symbols, envelope, hop values).  A signal that
// repeats gives its period as `cycle`: every window maps onto it.
struct Signal {
    std::shared_ptr<const Trace> output;
    std::shared_ptr<const Trace> second;  // may be empty
    std::string second_name;              // "Frequency", "Symbol", …
    std::string second_unit;              // "Hz", "", "V"
    std::string title;                    // what is shown, in words
    std::string message;      // why nothing (or not all) is shown: "no output", a file's error
    double natural_span = 0;  // a window that shows the setup well

    // The output's value at time t (NaN where there is none).
    double value(double t) const;
    double second_value(double t) const;
};

// Builds the signal of `setup`, reading the data files it names.
Signal render(const Setup& setup);

// Per-column extremes of a trace over [t0, t1) in `columns` equal columns;
// NaN where the trace has no value.  Costs one pass over the samples the
// window covers at most, never the whole signal.
struct Columns {
    std::vector<double> min, max;
};
Columns reduce(const Trace& trace, double t0, double t1, std::size_t columns);
double value_at(const Trace& trace, double t);
// The trace's markers inside [t0, t1), at most `limit` of them (a window
// with more shows none: they would be a solid block).
std::vector<Marker> markers(const Trace& trace, double t0, double t1, std::size_t limit = 200);

// The volts of a DAC code at `resolution` (0 14-bit … 3 8-bit) for an output
// of `amplitude` Vpp around `offset`.
double code_volts(std::uint16_t code, int resolution, double amplitude, double offset);

// `value` with an SI prefix and `unit`, three significant digits: "2.5 ms",
// "-120 mV", "1.01 MHz"; a value without unit plainly ("0.75").
std::string si_text(double value, const std::string& unit);

}  // namespace preview
