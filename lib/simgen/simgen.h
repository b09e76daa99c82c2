// The simulated generator: a device on the simulated bus that speaks the
// command set of docs/protocol.md with its own parser, keeps its settings per
// channel, knows each model's limits and keeps an SCPI error queue.
#pragma once

#include "simbus.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace simgen {

struct Config {
    std::string resource = "VXI0::1::INSTR";
    std::string model = "7468K";   // second field of *IDN?, as reported (may carry blanks)
    std::string firmware = "2.0";  // fourth field of *IDN?
    std::string maker = "KXI";
    std::string serial = "0";
    int slot = 1;
    int logical_address = 1;
    int manufacturer_id = 3412;
    int model_code = -1;  // -1: derived from the model (7468, 7467, 7400, ...)
    // External reference at the phase-lock-loop input, in Hz; 0: none.
    double reference_frequency = 0;
    // A slow generator: each reply is ready only this long after its message.
    int reply_delay_ms = 0;
};

namespace detail {
struct Model;
}

// A hop table as loaded: a variable table has a dwell time for each value,
// a fixed one none.  Empty until loaded.
struct HopTable {
    bool variable = false;
    std::vector<double> values;
    std::vector<double> dwell_times;

    bool operator==(const HopTable&) const = default;
};

// Output and standard waveform settings of one channel (names follow the
// protocol's commands).  The initial values are the reset values.
struct ChannelState {
    int output = 0;
    int function_mode = 0;  // 0 FIX … 7 COUN
    int shape = 1;          // 1 SIN … 9 DC
    int modulation_type = 0;
    double frequency = 1e6, amplitude = 5.0, offset = 0.0;
    int filter = 0;
    int sine_phase = 0, sine_power = 1, triangle_phase = 0, triangle_power = 1;
    int square_dcycle = 50;
    double pulse_delay = 10, pulse_rise = 10, pulse_high = 10, pulse_fall = 10;
    double ramp_delay = 10, ramp_rise = 10, ramp_fall = 10;
    int sinc_ncycle = 10, gauss_exponent = 10, exponential_exponent = -10;
    int dc_percent = 100;
    double dc_level = 5.0;
    // Run mode and trigger, sync output, phase lock loop
    int run_mode = 0;        // 0 CONT … 3 BURS
    int trigger_source = 1;  // 0 EXT, 1 BUS, 2 TIM, 3 TTLT, 4 ECLT
    double trigger_timer = 1.5e-5;
    int burst_count = 1;
    double trigger_level = 0;
    int trigger_delay = 0, trigger_delay_state = 0;
    int trigger_slope = 1;          // 0 NEG, 1 POS
    int gate_mode = 0;              // 0 ASYN, 1 SYNC
    int output_trigger_source = 2;  // 0 INT, 1 EXT, 2 BIT, 3 LCOM
    double retrigger_time = 1e-7;
    int retrigger_state = 0;
    int sync_state = 0;
    int sync_source = 1;  // 1 BIT … 6 ZERO
    int sync_position = 2, sync_width = 2;
    int pll_state = 0;
    double pll_phase = 0, pll_fine_phase = 0;
    // Half cycle, digital pulse and counter function modes
    int half_shape = 0;  // 0 sine, 1 triangle, 2 square
    double half_delay = 1e-6, half_dcycle = 50, half_frequency = 1e6, half_phase = 0;
    double dpulse_delay = 0, dpulse_double_delay = 0.001;
    int dpulse_double_state = 0;
    double dpulse_high_level = 5, dpulse_low_level = 0;
    double dpulse_high_time = 0.001, dpulse_period = 0.01;
    double dpulse_rise_time = 0.001, dpulse_fall_time = 0.001;
    int dpulse_polarity = 0;       // 0 normal, 1 inverted, 2 complemented
    int counter_function = 0;      // 0 frequency, 1 period, 2 pulse width, 3 totalize
    int counter_display_mode = 0;  // 0 normal, 1 hold
    double counter_gate_time = 1;
    int counter_count = 0;  // what the counter shows; COUN:RES sets it to 0
    // Arbitrary waveforms
    double sample_clock = 1e6;
    int sample_clock_source = 0;  // 0 internal, 1 external
    int wave_resolution = 0;      // 0 14-bit, 1 12-bit, 2 10-bit, 3 8-bit
    int shared_flag = 0;
    // Sequences and the segment table
    // Modulation: carrier, AM, FM and the keyed types with their loaded data
    double carrier_frequency = 1e6;
    int carrier_baseline = 0;
    int am_depth = 50, am_frequency = 100, am_waveform = 0;
    double fm_deviation = 1e5, fm_frequency = 1e4, fm_sample_clock = 1e6, fm_marker = 1e6;
    int fm_waveform = 0;
    double fsk_shift = 1e5, fsk_baud = 1e4;
    int fsk_marker = 1;
    double ask_start = 5, ask_shift = 1, ask_baud = 1e4;
    int ask_marker = 1;
    double psk_start = 0, psk_shift = 180, psk_rate = 1e4;
    int psk_marker = 1;
    std::vector<std::uint16_t> fm_data;                      // FM:DATA points, empty until loaded
    std::vector<std::uint8_t> fsk_data, ask_data, psk_data;  // symbols 0 and 1
    // Frequency and amplitude hopping, 3D modulation
    int fhop_dwell_mode = 0;  // 0 fixed, 1 variable
    double fhop_dwell_time = 2e-7;
    int fhop_marker = 1;  // 0 off, 1 at every hop, 2 at the table's first hop
    HopTable fhop_table;  // frequencies
    int ahop_dwell_mode = 0;
    double ahop_dwell_time = 2e-7;
    int ahop_marker = 1;
    HopTable ahop_table;  // amplitudes
    double mod3d_sample_rate = 1e6;
    int mod3d_marker = 1;  // the point of the 3D pattern the marker pulses at
    // Sweep
    int sweep_function = 1;   // 1 SIN, 2 TRI, 3 SQU
    int sweep_direction = 0;  // 0 UP, 1 DOWN
    int sweep_spacing = 0;    // 0 LIN, 1 LOG
    int sweep_step = 20;
    double sweep_time = 0.001;
    double sweep_start = 10e3, sweep_stop = 1e6, sweep_raster = 1e6, sweep_marker = 505e3;

    bool operator==(const ChannelState&) const = default;
};

// Settings of the instrument as a whole.
struct InstrumentState {
    int active_channel = 1;  // 1-based
    int instrument_mode = 0;
    int format_mode = 0;
    // VXI trigger lines: 1 while the generator drives the line
    int ttlt0 = 0, ttlt1 = 0, ttlt2 = 0, ttlt3 = 0, ttlt4 = 0, ttlt5 = 0, ttlt6 = 0, ttlt7 = 0;
    int eclt0 = 0, eclt1 = 0;
    int service_request_enable = 0;  // *SRE

    bool operator==(const InstrumentState&) const = default;
};

// Waveform memory of one channel: segments of 16-bit sample points, kept as
// sent.  A segment that holds nothing is absent.
struct WaveformMemory {
    std::map<int, std::vector<std::uint16_t>> segments;  // by number, 1-based
    int selected = 1;                                    // TRAC:SEL, what TRAC:DATA reaches

    bool operator==(const WaveformMemory&) const = default;
};

// Sequences of one channel: each a list of steps playing a segment.  The
// model decides how many sequences there are and how many steps each holds.
struct SequenceStep {
    int segment = 1;
    long repeat = 1;
    int mode = 0;  // 0 automatic, 1 on a trigger; 0 for the plain and binary forms

    bool operator==(const SequenceStep&) const = default;
};
struct SequenceTable {
    std::vector<std::vector<SequenceStep>> sequences;  // one list per sequence, empty at reset
    int selected = 1;      // SEQ:SEL, the active sequence: downloads and SEQ:DEL 0 reach it
    int advance_mode = 0;  // SEQ:ADV: 0 automatic, 1 stepped, 2 single, 3 per step
    int sync_type = 0;     // SEQ:SYNC: 0 a pulse at each step, 1 at the end of the sequence

    bool operator==(const SequenceTable&) const = default;
};

struct State : InstrumentState {
    std::vector<ChannelState> channels;    // one or two
    std::vector<WaveformMemory> memory;    // per channel
    std::vector<SequenceTable> sequences;  // per channel

    bool operator==(const State&) const = default;
};

class Generator : public visa::sim::Device {
public:
    // Throws std::invalid_argument for a configuration that cannot be a
    // device (empty resource, numbers outside their register widths).
    explicit Generator(Config config);

    // visa::sim::Device
    bool attribute(ViAttr attr, ViAttrState& value) const override;
    bool can_open() const override;
    bool session_attribute_fails(ViAttr attr) const override;
    void write_message(const std::string& message) override;
    void write_in_place(std::string_view message) override;
    bool read_message(std::string& reply) override;
    std::optional<std::chrono::steady_clock::time_point> reply_due() const override;
    void clear() override;                     // the replies waiting, delayed ones too
    bool status_byte(ViUInt16& stb) override;  // EAV 0x04, MAV 0x10

    // The configuration as given (set_firmware changes only the reply).
    const Config& config() const { return config_; }
    std::string normalized_model() const;  // "7400" for any 7400 text, else trimmed model
    int channel_count() const;             // 2 for a 7400 whose model has two '-' suffixes

    // Copy of the present state (thread-safe); tests compare against it.
    State state() const;
    ChannelState channel(int number) const;  // 1-based
    // Points a channel's segment holds (empty when none); throws
    // std::out_of_range for a channel the generator lacks.
    std::vector<std::uint16_t> segment(int channel, int number) const;
    // Direct access for tests that preset a state.
    template <class F>
    void modify(F&& f)
    {
        std::lock_guard lock(mutex_);
        f(state_);
    }
    std::vector<std::string> error_queue() const;
    // Every message received, in order; one longer than received_whole is
    // kept as its first received_head bytes and "... (<n> bytes)", so a
    // block of megabytes is not held twice.
    std::vector<std::string> received() const;

    // Faults for tests
    void set_firmware(const std::string& firmware);
    void set_silent(bool silent);                        // no replies at all: reads time out
    void set_refuse_open(bool refuse);                   // viOpen fails
    void set_attribute_failure(ViAttr attr, bool fail);  // viGetAttribute of attr fails
                                                         // (VI_ATTR_TMO_VALUE too)
    void set_garbled_replies(bool garbled);              // every reply is "#garbled" instead
    void set_reply_delay(int milliseconds);              // replies to later messages come later

    // Model facts the generator acts on (its model table: src/models.cpp).
    int model_code() const;             // VI_ATTR_MODEL_CODE
    bool older_model() const;           // 7468, 7468H, 7467H: fewer commands, lower frequency limit
    int segment_count() const;          // segments of waveform memory per channel
    std::size_t memory_points() const;  // waveform memory: all defined segments together

    // The longest error queue; a further error replaces the last entry with
    // -350,"Queue overflow".
    static constexpr std::size_t error_queue_limit = 32;
    // received() keeps at most this many messages (the oldest go first).
    static constexpr std::size_t received_limit = 100000;
    static constexpr std::size_t received_whole = 4096;
    static constexpr std::size_t received_head = 64;

private:
    void push_error(int code, const std::string& detail);
    void reset_locked();

    mutable std::mutex mutex_;
    Config config_;
    const detail::Model* model_;
    State state_;
    std::deque<std::string> errors_;
    struct Reply {
        std::string text;
        std::chrono::steady_clock::time_point ready;  // a slow generator answers later
    };
    std::deque<Reply> replies_;
    std::deque<std::string> received_;
    bool silent_ = false, refuse_open_ = false, garbled_ = false;
    std::vector<ViAttr> failing_attributes_;
    std::string firmware_;
};

// Puts a new generator on the simulated bus and returns it (throws
// std::invalid_argument as Generator and visa::sim::Bus::add do).
std::shared_ptr<Generator> add_generator(const Config& config);

// The bus setting a user gives in KX7468_SIMBUS: entries separated by ';',
// each a resource string followed by ',key=value' fields:
//   VXI0::3::INSTR,model=7468K,fw=2.0,slot=3,la=24
// keys: model, fw, slot, la, manf, code, serial, maker, ref, delay.  Returns
// false with a message naming the bad entry, and nothing in `out`, when any
// entry is bad.
// Guide: docs/simulated-bus.md.
bool parse_bus_setting(const std::string& text, std::vector<Config>& out, std::string& error);
// Reads KX7468_SIMBUS and puts its generators on the bus, all or none.
// Unset or empty: the bus stays empty and the result is true.
bool install_from_environment(std::string& error);

}  // namespace simgen
