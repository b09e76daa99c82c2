// Setup → Signal for every function mode and modulation type.  Data files are
// read with the driver's own readers, so a file the generator would refuse
// is refused here with the same text.
#include "data_files.h"
#include "trace.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <numbers>
#include <sstream>

namespace preview {
namespace {

// A continuous tone is one long piece: its phase never restarts.
constexpr double long_piece = 1e4;
// Passed to read_wave_codes along with the path. The value is 67,108,864; that many 16-bit codes
// take 128 MiB.
constexpr std::uint64_t most_frames = 1ull << 26;

using Kind = Piece::Kind;

std::string number(double v, const std::string& unit) { return si_text(v, unit); }

// Turns the panel's units into those of Shape: degrees become turns and percentages become
// fractions, while the sinc and exponent settings pass unscaled. DC does not get here, since
// standard() draws it as a level; a code without a case becomes a sine.
Shape standard_shape(const Setup& s)
{
    Shape shape;
    switch (s.waveform) {
    case 2:
        shape.kind = Shape::Kind::triangle;
        // Phase is counted in turns, so 90 degrees becomes 0.25.
        shape.phase = s.triangle_phase / 360.0;
        shape.power = s.triangle_power;
        break;
    case 3:
        shape.kind = Shape::Kind::square;
        shape.p[0] = s.square_duty / 100.0;
        break;
    case 4:
        shape.kind = Shape::Kind::pulse;
        shape.p = {s.pulse_delay / 100, s.pulse_rise / 100, s.pulse_high / 100, s.pulse_fall / 100};
        break;
    case 5:
        shape.kind = Shape::Kind::ramp;
        shape.p = {s.ramp_delay / 100, s.ramp_rise / 100, s.ramp_fall / 100, 0};
        break;
    case 6:
        shape.kind = Shape::Kind::sinc;
        shape.p[0] = s.sinc_cycles;
        break;
    case 7:
        shape.kind = Shape::Kind::gauss;
        shape.p[0] = s.gauss_exponent;
        break;
    case 8:
        shape.kind = Shape::Kind::exponential;
        shape.p[0] = s.exponential_exponent;
        break;
    default:
        shape.kind = Shape::Kind::sine;
        shape.phase = s.sine_phase / 360.0;
        shape.power = s.sine_power;
        break;
    }
    return shape;
}

// The modulating waves of AM and FM: 0 sine, 1 triangle, 2 square, 3 ramp.
Shape modulating_wave(int code)
{
    Shape w;
    // Code 3 selects sawtooth and not Shape::Kind::ramp, which takes delay, rise and fall shares
    // that are not set here. Codes outside 1 to 3 give a sine.
    w.kind = code == 1   ? Shape::Kind::triangle
             : code == 2 ? Shape::Kind::square
             : code == 3 ? Shape::Kind::sawtooth
                         : Shape::Kind::sine;
    return w;
}

// Builds a piece of constant frequency; sweep() changes f1 afterwards. `length` is the piece's own
// duration in seconds, `amplitude` is peak to peak and `phase0` is in turns.
Piece tone(Shape shape, double frequency, double amplitude, double offset, double length,
           double phase0 = 0)
{
    Piece p;
    p.kind = Kind::tone;
    p.shape = shape;
    p.f0 = p.f1 = frequency;
    p.amplitude = amplitude;
    p.offset = offset;
    p.end = length;
    p.phase0 = phase0;
    return p;
}

// Relies on the default kind of Piece and sets both ends to the same value. A NaN value makes a
// gap of known length, which sequence() uses for a segment without data.
Piece level(double value, double length)
{
    Piece p;
    p.a = p.b = value;
    p.end = length;
    return p;
}

// Runs in a straight line from one value to the other. It serves for voltages in digital_pulse()
// and for frequencies in sweep().
Piece ramp(double from, double to, double length)
{
    Piece p;
    p.kind = Kind::ramp;
    p.a = from;
    p.b = to;
    p.end = length;
    return p;
}

// ∫m over one period of the modulation, at equal steps (the FM phase).
std::shared_ptr<const std::vector<double>> integral_table(const Modulation& m)
{
    // With samples, m.frequency is the sample clock and the table has one entry more than there
    // are samples. Without them it is the repetition rate of the wave, and the table has 4097
    // entries over one period.
    auto table = std::make_shared<std::vector<double>>();
    if (m.samples) {
        // Held samples: the integral is exact at each sample's end.
        table->push_back(0);
        // Each sample is held for 1 / m.frequency seconds. Values 0.5 and -0.5 at 1 MSa/s give the
        // entries 0, 5e-7 and 0.
        for (double v : *m.samples)
            table->push_back(table->back() + v / m.frequency);
        return table;
    }
    // Each table step is summed from 8 midpoints, 32,768 over the period. At 10 kHz the period is
    // 100 µs and h is about 3.05 ns.
    constexpr int steps = 4096, sub = 8;
    const double period = 1 / m.frequency, h = period / (steps * sub);
    table->push_back(0);
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        for (int k = 0; k < sub; ++k)
            sum += m.wave(((i * sub + k + 0.5) * h) * m.frequency) * h;
        // Storing the running sum makes entry i the integral from 0 to i/4096 of the period.
        table->push_back(sum);
    }
    return table;
}

// Working state for one render call. The method for the chosen mode sets the title, adds pieces to
// `output` and sometimes `second`, and picks the natural span; problems are collected as text and
// not thrown. It holds the setup by reference, so it must not outlive it.
struct Builder {
    explicit Builder(const Setup& setup) : s(setup) {}
    const Setup& s;
    Signal signal;
    // Segments already asked for, including failed ones as null, so a segment used by several
    // sequence steps is read and reported once.
    std::map<int, std::shared_ptr<const Segment>> loaded;

    std::shared_ptr<Trace> output = std::make_shared<Trace>();
    // Stays null until a mode has a second trace to draw; render tests for that.
    std::shared_ptr<Trace> second;

    // Joins messages with line breaks, so a later problem does not replace an earlier one.
    void note(const std::string& text)
    {
        if (!signal.message.empty()) signal.message += "\n";
        signal.message += text;
    }

    // A time or rate the drawing divides by; the panels refuse such values,
    // a setup filled elsewhere may still hold one.
    bool usable(double v, const std::string& what)
    {
        // NaN fails the first comparison and infinity the second, so a value that passes can be
        // used as a divisor.
        if (v > 0 && std::isfinite(v)) return true;
        note(what + " " + si_text(v, "") + ": nothing to draw");
        return false;
    }

    // Returns null when the data is unknown, unreadable or empty, so callers must test the result
    // before using its codes.
    std::shared_ptr<const Segment> segment(int number)
    {
        if (auto it = loaded.find(number); it != loaded.end()) return it->second;
        std::shared_ptr<Segment> seg;
        const auto source = s.segments.find(number);
        const std::string name = "Segment " + std::to_string(number) + ": ";
        if (source == s.segments.end() || source->second.kind == SegmentSource::Kind::unknown) {
            note(name + "its data is not known to the program (not loaded from a file here)");
        } else {
            seg = std::make_shared<Segment>();
            const SegmentSource& src = source->second;
            kx7468k::files::Result r;
            switch (src.kind) {
            case SegmentSource::Kind::ascii:
                r = kx7468k::files::read_ascii_codes(src.path, src.points, seg->codes);
                break;
            case SegmentSource::Kind::wave:
                r = kx7468k::files::read_wave_codes(src.path, most_frames, seg->codes);
                break;
            default: seg->codes = src.codes; break;
            }
            if (!r.ok()) note(name + r.text);
            // Empty data counts as no segment: on an empty range minmax_element returns the end
            // iterator, which must not be dereferenced.
            if (!r.ok() || seg->codes.empty()) {
                seg.reset();
            } else {
                const auto [mn, mx] = std::minmax_element(seg->codes.begin(), seg->codes.end());
                seg->min = *mn;
                seg->max = *mx;
            }
        }
        loaded[number] = seg;
        return seg;
    }

    // Shares the segment with the piece instead of copying its codes; `seg` must not be null. The
    // length is plays times points over the clock: 1000 points played twice at 1 MSa/s last 2 ms.
    Piece samples(const std::shared_ptr<const Segment>& seg, double plays)
    {
        Piece p;
        p.kind = Kind::samples;
        p.segment = seg;
        p.sample_clock = s.sample_clock;
        p.resolution = s.resolution;
        p.amplitude = s.amplitude;
        p.offset = s.offset;
        p.end = plays * double(seg->codes.size()) / s.sample_clock;
        return p;
    }

    // Triggered, gated and burst output around one play of the body.
    void run_mode()
    {
        // Continuous and gated output keep the trace as built; gating shows just in the title. The
        // rest of the method is for triggered and burst mode.
        if (s.run_mode != 1 && s.run_mode != 3) {
            if (s.run_mode == 2) signal.title += " (gated: while the gate is open)";
            return;
        }
        output->repeats = s.run_mode == 3 ? double(std::max(1L, s.burst_count)) : 1;
        // The delay counts sample clock periods: 100 of them at 1 MSa/s put the start 100 µs after
        // the trigger.
        output->start = s.trigger_delay_on ? double(s.trigger_delay) / s.sample_clock : 0;
        // While waiting, the output rests at the value the body begins with. The body must
        // therefore be added before run_mode is called; without one there is no resting value,
        // hence NaN.
        output->idle = output->body.empty() ? nan : output->body.front().value(0);
        output->fixed_markers.push_back({0, "Trigger"});
        const double active = output->start + output->repeats * output->period();
        // The cycle is at least as long as the output itself, so repeats do not overlap. A burst
        // of 20 periods at 1 MHz takes 20 µs, and a 15 µs timer then still gives a 20 µs cycle.
        if (s.trigger_source == 2) output->cycle = std::max(s.trigger_timer, active);
        signal.title +=
            s.run_mode == 3 ? ", burst of " + std::to_string(s.burst_count) : ", triggered";
        // Shows two cycles when the timer repeats the trigger, otherwise the active part plus half
        // as much again, so that the return to rest is visible.
        signal.natural_span = output->cycle > 0 ? 2 * output->cycle : active * 1.5;
    }

    void standard()
    {
        static const char* const names[] = {"",     "Sine", "Triangle", "Square",      "Pulse",
                                            "Ramp", "Sinc", "Gaussian", "Exponential", "DC"};
        // The clamp keeps the index inside `names`. Codes below 1 are drawn as a sine and codes
        // above 9 as DC.
        const int w = std::clamp(s.waveform, 1, 9);
        signal.title = names[w];
        if (!usable(s.frequency, "Frequency")) return;
        signal.title += " " + number(s.frequency, "Hz");
        if (w == 9) {
            // A constant needs no period, but one of 1 / frequency gives run_mode a body of finite
            // length to repeat.
            output->add(level(s.dc_volts, 1 / s.frequency));
            signal.title = "DC " + number(s.dc_volts, "V");
        } else {
            output->add(
                tone(standard_shape(s), s.frequency, s.amplitude, s.offset, 1 / s.frequency));
        }
        signal.natural_span = 3 / s.frequency;
        // Comes last because it reads the finished body, extends the title and may replace the
        // natural span set above.
        run_mode();
    }

    void arbitrary()
    {
        signal.title =
            "Segment " + std::to_string(s.segment) + " at " + number(s.sample_clock, "Sa/s");
        if (!usable(s.sample_clock, "Sample clock")) return;
        // If the segment is missing, its message is already noted and the body stays empty, so
        // render gives no output trace.
        if (auto seg = segment(s.segment)) {
            output->add(samples(seg, 1));
            signal.title += ", " + std::to_string(seg->codes.size()) + " points";
            signal.natural_span = output->period();
        }
        run_mode();
    }

    void sequence()
    {
        signal.title = "Sequence of " + std::to_string(s.steps.size()) + " steps";
        if (s.steps.empty()) note("The sequence has no steps");
        if (!usable(s.sample_clock, "Sample clock")) return;
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const SequenceStep& step = s.steps[i];
            auto seg = segment(step.segment);
            // The length so far is the start time of this step, so it has to be read before the
            // step's piece is added.
            const double at = output->period();
            if (seg) {
                output->add(samples(seg, double(std::max(1L, step.repeat))));
            } else {
                const auto src = s.segments.find(step.segment);
                // A segment without usable data still takes up its time if its point count is
                // known, so later steps stay in place. With 500 points and 2 repeats at 1 MSa/s
                // the gap is 1 ms.
                const std::size_t points = src == s.segments.end() ? 0 : src->second.points;
                // With no known length the step is left out, together with its marker, and the
                // following steps move up.
                if (points == 0) continue;
                output->add(level(nan, double(std::max(1L, step.repeat)) * double(points) /
                                           s.sample_clock));
            }
            output->body_markers.push_back({at, "Step " + std::to_string(i + 1)});
        }
        signal.natural_span = output->period();
        run_mode();
    }

    // A modulated carrier: amplitude and offset of the output.
    Piece carrier(double frequency, double length, double phase0 = 0)
    {
        return tone(Shape{}, frequency, s.amplitude, s.offset, length, phase0);
    }

    // Serves both AM and arbitrary AM, which differ just in the settings passed in. `depth` is in
    // percent.
    void am(int depth, double frequency, int wave, double carrier_frequency)
    {
        if (!usable(carrier_frequency, "Carrier frequency") ||
            !usable(frequency, "Modulation frequency"))
            return;
        Piece p = carrier(carrier_frequency, long_piece);
        p.am.wave = modulating_wave(wave);
        p.am.frequency = frequency;
        p.am.depth = depth / 100.0;
        output->add(p);
        // The upper envelope: offset + A/2·(1 + d·m)/(1 + d).
        const double d = p.am.depth;
        // The envelope formula is itself a tone around offset + A/(2(1 + d)) with A·d/(1 + d) peak
        // to peak. With A = 5, d = 0.5 and no offset, both are 1.667 V, so it runs from 0.833 V to
        // 2.5 V, the carrier's own peak of A/2.
        second = std::make_shared<Trace>();
        second->add(tone(p.am.wave, frequency, s.amplitude * d / (1 + d),
                         s.offset + s.amplitude / (2 * (1 + d)), long_piece));
        signal.second_name = "Envelope";
        signal.second_unit = "V";
        signal.natural_span = 2 / frequency;
    }

    void fm()
    {
        // With a data file the rate is the sample clock, otherwise the modulation frequency. The
        // unused one is not checked.
        if (!usable(s.carrier_frequency, "Carrier frequency") ||
            !usable(s.fm_wave == 4 ? s.fm_sample_clock : s.fm_frequency, "FM rate"))
            return;
        Piece p = carrier(s.carrier_frequency, long_piece);
        Modulation& m = p.fm;
        m.deviation = s.fm_deviation;
        if (s.fm_wave == 4) {
            std::vector<std::uint16_t> codes;
            const auto r = kx7468k::files::read_fm_codes(s.fm_file, codes);
            // Returning before the first add leaves both traces without pieces, so the message
            // stands alone.
            if (!r.ok() || codes.empty()) {
                note(s.fm_file.empty() ? "FM: no data file named" : "FM data: " + r.text);
                return;
            }
            auto values = std::make_shared<std::vector<double>>();
            // Centres the codes on 8192 and scales them to about ±1: 0 gives -1, 8192 gives 0 and
            // 16383 gives 0.9999. The code is promoted to int, so the difference can be negative.
            for (auto c : codes)
                values->push_back((c - 8192) / 8192.0);
            m.samples = values;
            m.frequency = s.fm_sample_clock;
        } else {
            m.wave = modulating_wave(s.fm_wave);
            m.frequency = s.fm_frequency;
        }
        // Has to follow the wave or samples and the frequency, which it reads, and precede the add
        // and the copy below, which take the table along.
        m.integral = integral_table(m);
        output->add(p);
        // The frequency trace is the same piece with another kind, so carrier, deviation and
        // modulation agree with the output.
        Piece f = p;
        f.kind = Kind::frequency;
        second = std::make_shared<Trace>();
        second->add(f);
        signal.second_name = "Frequency";
        signal.second_unit = "Hz";
        // For a file, one period is the whole table: 1000 samples at 1 MSa/s make 1 ms, and the
        // window shows two of them.
        const double period = m.samples ? double(m.samples->size()) / m.frequency : 1 / m.frequency;
        signal.natural_span = 2 * period;
    }

    // FSK, ASK, PSK: one carrier piece per symbol, its phase continuous.
    void keyed(int type)
    {
        const std::string& file = type == 4 ? s.fsk_file : type == 5 ? s.ask_file : s.psk_file;
        const char* name = type == 4 ? "FSK" : type == 5 ? "ASK" : "PSK";
        const double baud = type == 4 ? s.fsk_baud : type == 5 ? s.ask_baud : s.psk_rate;
        if (!usable(baud, "Symbol rate") || !usable(s.carrier_frequency, "Carrier frequency"))
            return;
        if (file.empty()) return note(std::string(name) + ": no symbol file named");
        std::vector<std::uint8_t> symbols;
        const auto r = kx7468k::files::read_symbol_file(file, symbols);
        if (!r.ok()) return note(std::string(name) + " symbols: " + r.text);
        const int marker = type == 4 ? s.fsk_marker : type == 5 ? s.ask_marker : s.psk_marker;
        second = std::make_shared<Trace>();
        // Turns accumulated by FSK, whose frequency changes between symbols. ASK and PSK keep one
        // frequency and can take the phase from the time.
        double phase = 0;
        for (std::uint8_t symbol : symbols) {
            const double t = output->period();
            Piece p = carrier(s.carrier_frequency, 1 / baud);
            if (type == 4) {
                // For FSK a zero symbol sends the carrier and a nonzero one the shifted frequency.
                p.f0 = p.f1 = symbol ? s.fsk_shift : s.carrier_frequency;
                p.phase0 = phase;
                // Adds the turns made during this symbol. At 105 kHz and 10 kBd that is 10.5, so
                // the next symbol starts half a turn on and the output does not jump.
                phase += p.f0 / baud;
            } else if (type == 5) {
                p.amplitude = symbol ? s.ask_shift : s.ask_start;
                p.phase0 = s.carrier_frequency * t;
            } else {
                // The carrier runs on as if uninterrupted and the keyed angle is added in turns:
                // 180 degrees adds 0.5.
                p.phase0 = s.carrier_frequency * t + (symbol ? s.psk_shift : s.psk_start) / 360;
            }
            output->add(p);
            second->add(level(symbol, 1 / baud));
        }
        // Markers count symbols from 1, so marker 3 at 10 kBd stands at 200 µs. A number outside
        // the file's symbols draws none.
        if (marker >= 1 && std::size_t(marker) <= symbols.size())
            output->body_markers.push_back({(marker - 1) / baud, "Marker"});
        signal.second_name = "Symbol";
        signal.natural_span = std::min(output->period(), 16 / baud);
        signal.title += ", " + std::to_string(symbols.size()) + " symbols at " + number(baud, "Bd");
    }

    void hopping(bool amplitudes)
    {
        const std::string& file = amplitudes ? s.ahop_file : s.fhop_file;
        const char* name = amplitudes ? "Amplitude hopping" : "Frequency hopping";
        kx7468k::files::HopTable table;
        if (file.empty()) return note(std::string(name) + ": no hop table named");
        const auto r = kx7468k::files::read_hop_file(file, amplitudes, table);
        if (!r.ok()) return note(std::string(name) + ": " + r.text);
        const bool variable = (amplitudes ? s.ahop_dwell_mode : s.fhop_dwell_mode) == 1;
        const double fixed = amplitudes ? s.ahop_dwell : s.fhop_dwell;
        // The fixed dwell is checked when either the mode or the table calls for it; with both
        // variable it is not used.
        if ((!variable || !table.variable) && !usable(fixed, "Dwell time")) return;
        if (variable && !table.variable)
            note("Variable dwell with a fixed table: the fixed dwell time used");
        second = std::make_shared<Trace>();
        double phase = 0;
        for (std::size_t i = 0; i < table.values.size(); ++i) {
            // The table's times apply when both the setting and the table are variable.
            const double dwell = variable && table.variable ? table.dwell_times[i] : fixed;
            const double t = output->period();
            Piece p = carrier(s.carrier_frequency, dwell);
            if (amplitudes) {
                p.amplitude = table.values[i];
                p.phase0 = s.carrier_frequency * t;
            } else {
                p.f0 = p.f1 = table.values[i];
                p.phase0 = phase;
                // Carries the phase over to the next hop: 1.25 MHz for 0.2 µs is 0.25 turn, so the
                // next frequency starts there. Amplitude hops keep the carrier frequency and take
                // their phase from the time.
                phase += p.f0 * dwell;
            }
            output->body_markers.push_back({t, "Hop " + std::to_string(i + 1)});
            output->add(p);
            second->add(level(table.values[i], dwell));
        }
        signal.second_name = amplitudes ? "Amplitude" : "Frequency";
        signal.second_unit = amplitudes ? "Vpp" : "Hz";
        signal.natural_span = output->period();
    }

    void sweep()
    {
        double f0 = s.sweep_start, f1 = s.sweep_stop;
        if (!usable(s.sweep_time, "Sweep time")) return;
        if (!std::isfinite(f0) || !std::isfinite(f1))
            return note("Sweep frequencies: nothing to draw");
        // From here on f0 is the frequency at the start in time, also for a downward sweep.
        if (s.sweep_direction == 1) std::swap(f0, f1);
        // Logarithmic spacing needs two positive ends. Otherwise the sweep is drawn, and titled,
        // as linear.
        const bool log = s.sweep_spacing == 1 && f0 > 0 && f1 > 0;
        Shape shape;
        shape.kind = s.sweep_function == 2   ? Shape::Kind::triangle
                     : s.sweep_function == 3 ? Shape::Kind::square
                                             : Shape::Kind::sine;
        Piece p = tone(shape, f0, s.amplitude, s.offset, s.sweep_time);
        p.f1 = f1;
        p.logarithmic = log;
        output->add(p);
        second = std::make_shared<Trace>();
        Piece f = log ? ramp(f0, f1, s.sweep_time) : ramp(f0, f1, s.sweep_time);
        // The frequency trace must bend the same way as the output's sweep, so it takes the
        // logarithmic kind as well.
        if (log) f.kind = Kind::exponential_curve;
        second->add(f);
        const double m = s.sweep_marker;
        // The product is zero or negative exactly when the marker lies between the ends, in either
        // direction and including them. Equal ends are excluded because they would divide by zero.
        if ((m - f0) * (m - f1) <= 0 && f0 != f1) {
            // Inverts the sweep law to find the time. From 10 kHz to 1 MHz in 1 ms, a marker at
            // 505 kHz falls at 0.5 ms when linear and at about 0.852 ms when logarithmic.
            const double at = log ? s.sweep_time * std::log(m / f0) / std::log(f1 / f0)
                                  : s.sweep_time * (m - f0) / (f1 - f0);
            output->body_markers.push_back({at, "Marker " + number(m, "Hz")});
        }
        signal.title = std::string("Sweep ") + (log ? "log " : "linear ") + number(f0, "Hz") +
                       " to " + number(f1, "Hz") + " in " + number(s.sweep_time, "s");
        signal.second_name = "Frequency";
        signal.second_unit = "Hz";
        signal.natural_span = s.sweep_time;
    }

    void modulation()
    {
        static const char* const names[] = {"Carrier", "AM",  "FM",          "Sweep",
                                            "FSK",     "ASK", "PSK",         "FHOP",
                                            "AHOP",    "3D",  "Arbitrary AM"};
        const int type = std::clamp(s.modulation_type, 0, 10);
        signal.title = names[type];
        // A starting value of four carrier periods, replaced by the modulations that set their own
        // span. A zero carrier makes it infinite, which render turns into its fallback.
        signal.natural_span = 4 / s.carrier_frequency;
        switch (type) {
        case 1: am(s.am_depth, s.am_frequency, s.am_wave, s.carrier_frequency); break;
        case 2: fm(); break;
        case 3: sweep(); break;
        case 4:
        case 5:
        case 6: keyed(type); break;
        case 7: hopping(false); break;
        case 8: hopping(true); break;
        case 10:
            am(s.arb_am_depth, s.arb_am_frequency, s.arb_am_wave, s.arb_carrier_frequency);
            break;
        case 9:
            if (!usable(s.carrier_frequency, "Carrier frequency") ||
                !usable(s.mod3d_raster, "3D sample rate"))
                break;
            output->add(carrier(s.carrier_frequency, long_piece));
            // The marker counts samples from 1, so 11 at 1 MSa/s stands at 10 µs; values below 1
            // count as 1.
            output->body_markers.push_back(
                {double(std::max(1L, s.mod3d_marker) - 1) / s.mod3d_raster, "Marker"});
            note("3D: the generator's own pattern is not known here; the carrier is shown");
            break;
        default:
            if (usable(s.carrier_frequency, "Carrier frequency"))
                output->add(carrier(s.carrier_frequency, long_piece));
            break;
        }
        if (type != 3) signal.title += " on " + number(s.carrier_frequency, "Hz");
    }

    void digital_pulse()
    {
        double high = s.high_level, low = s.low_level;
        // With levels 5 V and 0 V, inverted rests at 5 V and drops to 0 V, while complemented
        // rests at 0 V and goes to -5 V.
        if (s.polarity == 1) std::swap(high, low);
        if (s.polarity == 2) high = -high, low = -low;
        const double period = s.pulse_period;
        if (!usable(period, "Period")) return;
        // The edges and levels in order, cut at the period.
        struct Part {
            double from, to, length;
        };
        std::vector<Part> parts;
        // `at` is the time spent at the low level before the rise, counted from the end of the
        // previous part and not from the start of the period.
        const auto pulse = [&](double at) {
            parts.push_back({low, low, at});
            parts.push_back({low, high, s.rise_time});
            parts.push_back({high, high, s.pulse_width});
            parts.push_back({high, low, s.fall_time});
        };
        pulse(s.pulse_start);
        if (s.double_pulse) {
            const double used = s.rise_time + s.pulse_width + s.fall_time;
            // The double delay runs from the start of one rise to the start of the next, so the
            // first pulse's length comes off. With 1 ms each for rise, width and fall, a 5 ms
            // delay leaves a 2 ms gap; 3 ms or less leaves none.
            pulse(std::max(0.0, s.double_delay - used));
        }
        double left = period;
        for (const Part& p : parts) {
            const double len = std::min(p.length, left);
            // Skips parts of zero length, such as an instant edge, and whatever lies beyond the
            // period. It also keeps p.length above zero for the division below.
            if (len <= 0) continue;
            // A cut edge ends at the level it has reached by then: a 1 ms rise from 0 to 5 V cut
            // after 0.4 ms ends at 2 V, keeping its slope.
            output->add(p.from == p.to
                            ? level(p.from, len)
                            : ramp(p.from, p.from + (p.to - p.from) * len / p.length, len));
            left -= len;
        }
        // Fills up with the resting level so that the body lasts one full period.
        if (left > 0) output->add(level(low, left));
        signal.title = std::string(s.double_pulse ? "Double pulse" : "Pulse") + ", period " +
                       number(period, "s");
        signal.natural_span = 2 * period;
        run_mode();
    }

    void half_cycle()
    {
        if (!usable(s.half_frequency, "Frequency")) return;
        // The duty stays within 1 to 99 percent, so both halves have a length above zero and can
        // be divided by below.
        const double period = 1 / s.half_frequency, duty = std::clamp(s.half_duty, 1.0, 99.0) / 100;
        Shape shape;
        shape.kind = s.half_shape == 1   ? Shape::Kind::triangle
                     : s.half_shape == 2 ? Shape::Kind::square
                                         : Shape::Kind::sine;
        // Each half cycle keeps its share of the period, then the output
        // rests at the offset for the delay.
        const double first = duty * period, rest = period - first;
        // A tone of frequency 0.5 / first completes half a turn in that time. At 1 MHz and 25
        // percent duty the halves last 0.25 and 0.75 µs, drawn at 2 MHz and about 667 kHz; the
        // second starts half a turn on.
        output->add(tone(shape, 0.5 / first, s.amplitude, s.offset, first, s.half_phase / 360));
        if (s.half_delay > 0) output->add(level(s.offset, s.half_delay));
        output->add(tone(shape, 0.5 / rest, s.amplitude, s.offset, rest, 0.5 + s.half_phase / 360));
        if (s.half_delay > 0) output->add(level(s.offset, s.half_delay));
        signal.title = "Half cycle " + number(s.half_frequency, "Hz");
        // The body includes both rests, so it is longer than 1 / frequency: 1 MHz with a 1 µs
        // delay makes 3 µs, and the window 9 µs.
        signal.natural_span = 3 * output->period();
        run_mode();
    }
};

}  // namespace

std::string si_text(double value, const std::string& unit)
{
    if (!std::isfinite(value)) return "-";
    std::ostringstream text;
    // Keeps the decimal point whatever the program's global locale is.
    text.imbue(std::locale::classic());
    text << std::setprecision(3);
    if (unit.empty()) {
        text << value;
        return text.str();
    }
    static const char* const prefixes[] = {"p", "n", "µ", "m", "", "k", "M", "G"};
    int exponent = 0;
    // Picks the power of 1000 that leaves one to three digits before the point: 0.0025 gives
    // floor(-0.87) = -1, hence "2.5 m", and 505000 gives 1, hence "505 k". Zero has no logarithm
    // and keeps exponent 0.
    if (value != 0) exponent = static_cast<int>(std::floor(std::log10(std::abs(value)) / 3));
    // Limits the exponent to the prefixes p to G, so the index exponent + 4 stays within 0 to 7. A
    // larger value keeps G: 2e12 Hz reads "2e+03 GHz".
    exponent = std::clamp(exponent, -4, 3);
    const double scaled = value / std::pow(1000.0, exponent);
    // Values far below the smallest prefix are shown as 0 instead of in scientific notation.
    text << (std::abs(scaled) < 1e-12 ? 0.0 : scaled);
    return text.str() + " " + prefixes[exponent + 4] + unit;
}

// The function mode picks the Builder method, and the common steps after the switch apply to
// whatever it left behind. The returned Signal shares ownership of the traces, so it stays valid
// after the Builder is gone.
Signal render(const Setup& setup)
{
    Builder b(setup);
    switch (setup.function_mode) {
    case 0: b.standard(); break;
    case 1:
        // Arbitrary AM is set through the modulation type while the function mode stays arbitrary,
        // so it has to be caught before the plain segment is drawn.
        if (setup.modulation_type == 10)
            b.modulation();
        else
            b.arbitrary();
        break;
    case 2: b.sweep(); break;
    case 3: b.sequence(); break;
    case 4: b.modulation(); break;
    case 5: b.digital_pulse(); break;
    case 6: b.half_cycle(); break;
    default:
        b.signal.title = "Counter";
        b.note("Counter mode: the generator makes no output");
        break;
    }
    // Runs once the mode's method has added its last piece and marker, and before the trace is
    // handed out as const.
    b.output->finish();
    if (b.second) b.second->finish();
    // A trace without pieces is left null, so users of the Signal must test `output` as well as
    // `second`.
    if (!b.output->body.empty()) b.signal.output = b.output;
    if (b.second && !b.second->body.empty()) b.signal.second = b.second;
    // Written as a negated comparison so that NaN is caught along with zero and negative spans.
    // Counter mode, for one, leaves 0 and gets the 1 ms window.
    if (!(b.signal.natural_span > 0) || !std::isfinite(b.signal.natural_span))
        b.signal.natural_span = 1e-3;
    return b.signal;
}

}  // namespace preview
