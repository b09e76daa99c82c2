// The renderer against closed forms, and its min/max reduction against a
// plain look at every sample.
#include "../kx7468k/scratch_folder.h"
#include "preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

using Settings = preview::Setup;
constexpr double pi = std::numbers::pi;

// Amplitude is peak to peak: the defaults of 4 and 0.5 span -1.5 V to 2.5 V. Fields not set here,
// the run mode among them, keep the defaults of Setup.
Settings standard(int waveform, double frequency = 1000, double amplitude = 4, double offset = 0.5)
{
    Settings s;
    s.waveform = waveform;
    s.frequency = frequency;
    s.amplitude = amplitude;
    s.offset = offset;
    return s;
}

TEST(PreviewStandard, SineAtGivenTimes)
{
    struct Row {
        int phase;
        double t;
    };
    for (const Row& row : {Row{0, 0}, Row{0, 0.25e-3}, Row{0, 0.6e-3}, Row{90, 0}, Row{270, 1.1e-3},
                           Row{45, 7.3e-3}}) {
        Settings s = standard(1);
        s.sine_phase = row.phase;
        const auto signal = preview::render(s);
        // The phase is in degrees and is added as a fraction of a cycle: 90 degrees at time 0
        // gives 0.5 + 2 · sin(π/2) = 2.5 V.
        const double expected = 0.5 + 2 * std::sin(2 * pi * (1000 * row.t + row.phase / 360.0));
        EXPECT_NEAR(signal.value(row.t), expected, 1e-9) << row.phase << " deg at " << row.t;
    }
}

// The share of a period the output spends above the middle of its range.
double high_share(const preview::Signal& signal, double period, double middle)
{
    // Samples the middle of 100000 equal slices, so a misplaced edge shifts the share by about
    // 1e-5, well inside the 2e-4 the caller allows. The period passed must be that of the signal.
    const int n = 100000;
    int high = 0;
    for (int i = 0; i < n; ++i)
        high += signal.value((i + 0.5) * period / n) > middle;
    return double(high) / n;
}

// A pulse crosses the middle halfway up its rise and halfway down its fall, so half of each edge
// counts as high: 10, 10 and 10 percent give 5 + 10 + 5 = 20 percent, and edges of 0.01 percent
// around 30 give 30.01 percent. For the square the share is the duty itself.
TEST(PreviewStandard, SquareAndPulseDuty)
{
    struct Row {
        int waveform;
        int duty;                 // square
        double rise, high, fall;  // pulse, percent
        double share;
    };
    for (const Row& row :
         {Row{3, 50, 0, 0, 0, 0.5}, Row{3, 20, 0, 0, 0, 0.2}, Row{3, 85, 0, 0, 0, 0.85},
          Row{4, 0, 10, 10, 10, 0.2}, Row{4, 0, 0.01, 30, 0.01, 0.3001}}) {
        Settings s = standard(row.waveform);
        s.square_duty = row.duty;
        s.pulse_rise = row.rise, s.pulse_high = row.high, s.pulse_fall = row.fall;
        EXPECT_NEAR(high_share(preview::render(s), 1e-3, 0.5), row.share, 2e-4)
            << row.waveform << " " << row.duty;
    }
}

TEST(PreviewStandard, EveryShapeSpansItsAmplitude)
{
    for (int w = 1; w <= 8; ++w) {
        const auto signal = preview::render(standard(w));
        // One period in 1000 columns; the extremes over all columns are those of the whole shape,
        // wherever in the period it reaches them.
        const auto c = preview::reduce(*signal.output, 0, 1e-3, 1000);
        EXPECT_NEAR(*std::min_element(c.min.begin(), c.min.end()), 0.5 - 2, 0.01) << w;
        EXPECT_NEAR(*std::max_element(c.max.begin(), c.max.end()), 0.5 + 2, 0.01) << w;
    }
    // Waveform 9 is a constant level, kept out of the loop because it has no span. The 5 V
    // expected does not follow from the amplitude and offset that standard() sets.
    const auto dc = preview::render(standard(9));
    EXPECT_EQ(dc.value(0.3e-3), 5.0);
}

TEST(PreviewRunMode, BurstPlaysItsCyclesThenRests)
{
    Settings s = standard(1);
    s.sine_phase = 90;  // starts at its top: the rest level is the start value
    s.run_mode = 3;
    s.burst_count = 3;
    const auto burst = preview::render(s);
    // Half a cycle into the third and last cycle: from the 90 degree start the sine is at its
    // bottom, 0.5 - 2 = -1.5 V.
    EXPECT_NEAR(burst.value(2.5e-3), 0.5 + 2 * std::cos(pi), 1e-9);
    // Three cycles of 1 ms are over at 3 ms. The output then rests at the start value of 2.5 V,
    // the same level as before the trigger at time 0.
    EXPECT_NEAR(burst.value(3.25e-3), 2.5, 1e-12);
    EXPECT_NEAR(burst.value(-1e-3), 2.5, 1e-12);

    s.trigger_source = 2;  // the timer triggers again
    s.trigger_timer = 5e-3;
    const auto timed = preview::render(s);
    // With a trigger every 5 ms, 5.5 ms is 0.5 ms into the second burst and must repeat the first.
    EXPECT_NEAR(timed.value(5.5e-3), burst.value(0.5e-3), 1e-9);
    const auto marks = preview::markers(*timed.output, 0, 12e-3);
    // The triggers at 0, 5 and 10 ms fall inside the 12 ms window.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].time, 5e-3);
}

TEST(PreviewModulation, AmEnvelopePeaks)
{
    for (int depth : {20, 50, 100}) {
        Settings s;
        s.function_mode = 4;
        s.modulation_type = 1;
        s.carrier_frequency = 1e6;
        s.am_frequency = 1000;
        s.am_depth = depth;
        s.amplitude = 4;
        s.offset = 0;
        const auto signal = preview::render(s);
        // Columns of ten carrier cycles over one modulation period.
        const auto c = preview::reduce(*signal.output, 0, 1e-3, 100);
        // Each 10 µs column holds whole carrier cycles, so its maximum is the upper envelope
        // there; the largest and smallest of these maxima are the envelope's peak and trough.
        const double top = *std::max_element(c.max.begin(), c.max.end());
        const double low = *std::min_element(c.max.begin(), c.max.end());
        const double d = depth / 100.0;
        EXPECT_NEAR(top, 2, 1e-3) << depth;
        // The peak stays at 2 V for every depth, as the envelope is divided by 1 + d. A depth of
        // 50 percent therefore has its trough at 2 · 0.5 / 1.5, about 0.67 V, and 100 percent
        // reaches 0.
        EXPECT_NEAR(low, 2 * (1 - d) / (1 + d), 2e-3) << depth;
        // The second trace is the envelope itself; a quarter of the 1 ms modulation period is
        // where its sine peaks.
        EXPECT_NEAR(signal.second_value(0.25e-3), 2, 1e-9) << depth;
    }
}

TEST(PreviewModulation, FmInstantaneousFrequency)
{
    Settings s;
    s.function_mode = 4;
    s.modulation_type = 2;
    s.carrier_frequency = 1e6;
    s.fm_deviation = 1e5;
    s.fm_frequency = 1e4;
    const auto signal = preview::render(s);
    // The second trace is the frequency. At 25 and 75 µs of the 100 µs modulation period the sine
    // is at +1 and -1, which puts the full deviation above and below the carrier.
    EXPECT_NEAR(signal.second_value(25e-6), 1.1e6, 1e-3);
    EXPECT_NEAR(signal.second_value(75e-6), 0.9e6, 1e-3);
    // Phase: the carrier's plus deviation·(1 - cos)/(2π fm); at a quarter
    // period the sine's integral is 1/(2π fm).
    const double t = 25e-6;
    // The phase has to integrate the frequency. At 25 µs that is 25 carrier cycles plus 10/(2π),
    // about 26.59 in all, while multiplying the momentary 1.1 MHz by the time would give 27.5.
    const double cycles = 1e6 * t + 1e5 * (1 - std::cos(2 * pi * 1e4 * t)) / (2 * pi * 1e4);
    EXPECT_NEAR(signal.value(t), 2.5 * std::sin(2 * pi * cycles), 1e-3);
}

TEST(PreviewModulation, FskSymbolBoundary)
{
    kx7468k_test::ScratchFolder folder("preview");
    Settings s;
    s.function_mode = 4;
    s.modulation_type = 4;
    s.carrier_frequency = 1e5;
    // The shift is the frequency sent for symbol 1, not an amount added to the carrier.
    s.fsk_shift = 3e5;
    s.fsk_baud = 1e4;
    s.offset = 0;
    s.fsk_file = folder.write("p.fsk", "0 1 1 0\n");
    const auto signal = preview::render(s);
    ASSERT_TRUE(signal.message.empty()) << signal.message;
    // At 10000 baud a symbol lasts 100 µs, so these times lie 0.1 µs to either side of a boundary.
    EXPECT_EQ(signal.second_value(99.9e-6), 0);
    EXPECT_EQ(signal.second_value(100.1e-6), 1);
    EXPECT_EQ(signal.second_value(300.1e-6), 0);
    // The phase runs on through the boundary: ten carrier cycles, then the
    // shifted frequency.
    const double x = 1e-6;
    EXPECT_NEAR(signal.value(100e-6 + x), 2.5 * std::sin(2 * pi * (10 + 3e5 * x)), 1e-9);
    // The symbols repeat.
    EXPECT_EQ(signal.second_value(550e-6), 1);
}

TEST(PreviewSweep, FrequencyAtHalfTime)
{
    struct Row {
        int spacing, direction;
        double expected;
    };
    // Halfway through, a linear sweep is at the arithmetic mean, (10 kHz + 1 MHz) / 2 = 505 kHz,
    // and a logarithmic one at the geometric mean, 100 kHz. Running downwards leaves both
    // unchanged.
    for (const Row& row : {Row{0, 0, 505e3}, Row{1, 0, 1e5}, Row{0, 1, 505e3}, Row{1, 1, 1e5}}) {
        Settings s;
        s.function_mode = 2;
        s.sweep_start = 1e4;
        s.sweep_stop = 1e6;
        s.sweep_time = 1e-3;
        s.sweep_spacing = row.spacing;
        s.sweep_direction = row.direction;
        const auto signal = preview::render(s);
        EXPECT_NEAR(signal.second_value(0.5e-3), row.expected, 1e-6 * row.expected);
        // Direction 1 begins at the stop frequency, so 1 MHz is looked for just after the start
        // there and just before the end otherwise. One millionth of the sweep short of the end,
        // the logarithmic sweep is still about 4.6 Hz low, hence the tolerance of 10 Hz.
        EXPECT_NEAR(signal.second_value(row.direction ? 1e-12 : 0.999999e-3), 1e6, 10);
    }
    // The range and time of this sweep are the defaults of Setup; changing those moves the
    // expected mark.
    Settings s;
    s.function_mode = 2;
    s.sweep_marker = 505e3;
    const auto marks = preview::markers(*preview::render(s).output, 0, 1e-3);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].time, 0.5e-3, 1e-12);
}

TEST(PreviewSpecial, DigitalPulseAndCounter)
{
    Settings s;
    s.function_mode = 5;
    // The rise runs from 1 to 2 ms, so 1.5 ms is halfway up at 2.5 V, and the top lasts until 4
    // ms.
    s.pulse_start = 1e-3, s.rise_time = 1e-3, s.pulse_width = 2e-3, s.fall_time = 1e-3;
    s.pulse_period = 1e-2, s.high_level = 5, s.low_level = 0;
    const auto p = preview::render(s);
    EXPECT_EQ(p.value(0.5e-3), 0);
    EXPECT_NEAR(p.value(1.5e-3), 2.5, 1e-9);
    EXPECT_EQ(p.value(3e-3), 5);
    // 12 ms is 2 ms into the second period, the moment the rise is complete.
    EXPECT_EQ(p.value(12e-3), 5);
    s.polarity = 1;
    EXPECT_EQ(preview::render(s).value(3e-3), 0);

    Settings counter;
    counter.function_mode = 7;
    // Mode 7 drives no output: there is no curve to evaluate, only the message saying so.
    const auto none = preview::render(counter);
    EXPECT_FALSE(none.output);
    EXPECT_NE(none.message.find("no output"), std::string::npos);
}

TEST(PreviewFiles, BadOrMissingFilesGiveAMessage)
{
    kx7468k_test::ScratchFolder folder("preview");
    const std::string bad = folder.write("bad.fsk", "0 1 2\n");
    // A row fills in just the fields its case needs; says is a part of the expected message, so
    // the wording around it may change.
    struct Row {
        int mode, type;
        std::string fsk, fm;
        int fm_wave;
        preview::SegmentSource segment;
        std::string says;
    };
    const std::string missing = "/nonexistent-preview-folder/none.asc";
    for (const Row& row :
         {Row{4, 4, bad, "", 0, {}, "Symbol 2 out of range 0..1 on line 1 of bad.fsk"},
          Row{4, 4, "", "", 0, {}, "no symbol file"},
          Row{4, 2, "", missing, 4, {}, "File not found"},
          Row{1,
              0,
              "",
              "",
              0,
              {preview::SegmentSource::Kind::ascii, missing, 16, {}},
              "File not found"},
          Row{1, 0, "", "", 0, {}, "not known"}}) {
        Settings s;
        s.function_mode = row.mode;
        s.modulation_type = row.type;
        s.fsk_file = row.fsk;
        s.fm_file = row.fm;
        s.fm_wave = row.fm_wave;
        // Rows without a segment store a default entry here, which the last row expects to be
        // reported as not known.
        s.segments[1] = row.segment;
        const auto signal = preview::render(s);
        EXPECT_NE(signal.message.find(row.says), std::string::npos) << signal.message;
    }
}

TEST(PreviewFiles, RatesOfZeroSayWhy)
{
    struct Row {
        int mode, type;
        // A pointer to member lets each row name the one field to be set to zero.
        double Settings::*field;
        const char* says;
    };
    for (const Row& row : {Row{0, 0, &Settings::frequency, "Frequency 0"},
                           Row{1, 0, &Settings::sample_clock, "Sample clock 0"},
                           Row{4, 4, &Settings::fsk_baud, "Symbol rate 0"},
                           Row{4, 1, &Settings::am_frequency, "Modulation frequency 0"},
                           Row{2, 0, &Settings::sweep_time, "Sweep time 0"},
                           Row{5, 0, &Settings::pulse_period, "Period 0"}}) {
        Settings s;
        s.function_mode = row.mode;
        s.modulation_type = row.type;
        // The file does not exist, yet the symbol rate row must still report the rate.
        s.fsk_file = "/nonexistent-preview-folder/p.fsk";
        // Valid codes, so that only the zero sample clock can stop the arbitrary mode.
        s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, {1, 2, 3}};
        s.*row.field = 0;
        const auto signal = preview::render(s);
        EXPECT_FALSE(signal.output) << row.says;
        EXPECT_NE(signal.message.find(row.says), std::string::npos) << signal.message;
    }
}

// Every sample whose hold overlaps a column, looked at one by one.
preview::Columns brute_force(const std::vector<std::uint16_t>& codes, double clock, double t0,
                             double t1, std::size_t columns, double amplitude, double offset)
{
    preview::Columns c;
    const double w = (t1 - t0) / double(columns);
    for (std::size_t k = 0; k < columns; ++k) {
        const double u = t0 + w * double(k), v = u + w;
        // Sample i holds from i to i + 1 clock periods. Rounding down finds the sample in force at
        // the left edge, and rounding up less one leaves out a sample that begins exactly at the
        // right edge: 2.5 to 5 µs at 1 MHz covers samples 2 to 4.
        const auto first = static_cast<long long>(std::floor(u * clock));
        const auto last = static_cast<long long>(std::ceil(v * clock)) - 1;
        double lo = 1e300, hi = -1e300;
        // Runs at least once, so the starting bounds never reach the result.
        for (long long i = first; i <= std::max(first, last); ++i) {
            const long long n = static_cast<long long>(codes.size());
            // The remainder of a negative number is negative in C++, so n is added before the
            // second one: with 5 codes, sample -1 is code 4, as the segment repeats before time 0
            // too.
            const double volts = preview::code_volts(
                codes[static_cast<std::size_t>(((i % n) + n) % n)], 0, amplitude, offset);
            lo = std::min(lo, volts);
            hi = std::max(hi, volts);
        }
        c.min.push_back(lo);
        c.max.push_back(hi);
    }
    return c;
}

TEST(PreviewReduction, MatchesEverySampleOnRandomData)
{
    // A fixed seed makes the sequence of random numbers the same in each run.
    std::mt19937 random(7468);
    for (int round = 0; round < 40; ++round) {
        // From 1 to 5000 codes: a segment of a single sample can occur, an empty one cannot.
        std::vector<std::uint16_t> codes(1 + random() % 5000);
        for (auto& c : codes)
            c = static_cast<std::uint16_t>(random() % 16384);
        Settings s;
        s.function_mode = 1;
        s.sample_clock = 1e6;
        s.amplitude = 3;
        s.offset = -0.25;
        s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, codes};
        const auto signal = preview::render(s);
        const double len = double(codes.size()) / s.sample_clock;
        // Windows inside, across and much wider than the segment.
        std::uniform_real_distribution<double> start(-2 * len, 3 * len), span(0.05, 4);
        const double t0 = start(random);
        // Column edges away from sample edges: the test's own rounding
        // must not decide which sample a column sees.
        const double t1 = t0 + span(random) * len + 0.37e-6;
        // Few columns over a wide window put many samples into each, and many over a narrow one
        // split a sample between several columns.
        const std::size_t columns = 1 + random() % 700;
        const auto got = preview::reduce(*signal.output, t0, t1, columns);
        const auto want = brute_force(codes, s.sample_clock, t0, t1, columns, 3, -0.25);
        for (std::size_t k = 0; k < columns; ++k) {
            ASSERT_DOUBLE_EQ(got.min[k], want.min[k]) << "round " << round << " column " << k;
            ASSERT_DOUBLE_EQ(got.max[k], want.max[k]) << "round " << round << " column " << k;
        }
    }
}

TEST(PreviewReduction, SequenceStepsWithLoopsAndBoundaries)
{
    Settings s;
    s.function_mode = 3;
    s.sample_clock = 1e3;
    s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, {0, 16383}};
    s.segments[2] = {preview::SegmentSource::Kind::codes, "", 0, {8192, 8192, 8192}};
    s.steps = {{1, 3}, {2, 2}, {1, 1}};
    const auto signal = preview::render(s);
    // 6 + 6 + 2 samples of 1 ms.
    EXPECT_EQ(signal.value(0.5e-3), -2.5);
    // The sixth sample is code 16383. Code 8192 is zero volts, so the highest code ends one step
    // short of +2.5 V, while code 0 reaches -2.5 V exactly.
    EXPECT_NEAR(signal.value(5.5e-3), 2.5 * 8191 / 8192, 1e-12);
    EXPECT_EQ(signal.value(6.5e-3), 0);
    EXPECT_EQ(signal.value(12.5e-3), -2.5);
    EXPECT_EQ(signal.value(14.5e-3), -2.5);  // the sequence starts again
    const auto c = preview::reduce(*signal.output, 6e-3, 12e-3, 3);
    // Of the three 2 ms columns the middle one, 8 to 10 ms, lies wholly inside step 2 and must
    // show nothing of the steps around it.
    EXPECT_EQ(c.min[1], 0);
    EXPECT_EQ(c.max[1], 0);
    const auto marks = preview::markers(*signal.output, 0, 14e-3);
    // The steps begin at 0, 6 and 12 ms; the restart at 14 ms, the end of the window, is not
    // marked. Labels count from 1.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].time, 6e-3);
    EXPECT_EQ(marks[2].label, "Step 3");
}

TEST(PreviewReduction, ResolutionDropsLowBits)
{
    // An amplitude of 2 V makes one code step 1/8192 V.
    EXPECT_EQ(preview::code_volts(8192 + 3, 0, 2, 0), 3 / 8192.0);
    EXPECT_EQ(preview::code_volts(8192 + 3, 1, 2, 0), 0);
    // Resolution 3 drops six bits: 63 above the middle falls back to zero, while 64 is kept.
    EXPECT_EQ(preview::code_volts(8192 + 63, 3, 2, 0), 0);
    EXPECT_EQ(preview::code_volts(8192 + 64, 3, 2, 0), 64 / 8192.0);
}

}  // namespace
