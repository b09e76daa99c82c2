// Settings and waveforms against the simulated generator: what is set is
// what the generator holds and what the queries read back.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace kx7468k_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One setting seen from three sides: the driver call that sets it, the driver query that reads it
// and the field the generator holds. Comparing the field as well as the query catches a setter and
// a query that are wrong in the same way. A null get marks a setting that is not read back, such
// as the instrument mode.
struct RoundTrip {
    const char* name;
    std::function<ViStatus(ViSession)> set;
    // Delivers a double whatever the width of the query's output, so that 16-bit, 32-bit and
    // floating-point settings fit in one table.
    std::function<ViStatus(ViSession, double&)> get;
    std::function<double(const simgen::State&)> held;
    double expected;
};

// Adapts a query with one output to the get signature. T has to be named by the caller because F
// is deduced as a whole, and it must match the query's pointer type: ViInt32 for the 3D marker,
// ViInt16 for the other markers. The conversion loses nothing, since a double holds every 32-bit
// integer exactly. On failure the value becomes whatever is in raw, zero if the query wrote
// nothing, so the status has to be checked first.
template <class T, class F>
std::function<ViStatus(ViSession, double&)> read_as_double(F query)
{
    return [query](ViSession vi, double& value) {
        T raw{};
        const ViStatus status = query(vi, &raw);
        value = static_cast<double>(raw);
        return status;
    };
}

// Channel 1 of the instrument is index 0 here; at() throws if the generator has no channels.
const simgen::ChannelState& first(const simgen::State& s) { return s.channels.at(0); }

TEST_F(DriverTest, EverySettingReadsBackWhatWasSet)
{
    // Values such as 12345.678, 0.1 and 3.5e-6 have no exact binary form, so a digit lost on the
    // way to text and back would break the exact comparison in the loop.
    const std::vector<RoundTrip> cases = {
        {"output", [](ViSession s) { return kx7468k_output(s, 1); },
         read_as_double<ViInt16>(kx7468k_query_output),
         [](const simgen::State& s) { return double(first(s).output); }, 1},
        {"format", [](ViSession s) { return kx7468k_format_instrument(s, 1); },
         read_as_double<ViInt16>(kx7468k_query_format_instrument),
         [](const simgen::State& s) { return double(s.format_mode); }, 1},
        {"instrument mode", [](ViSession s) { return kx7468k_change_mode(s, 1); }, nullptr,
         [](const simgen::State& s) { return double(s.instrument_mode); }, 1},
        {"function mode", [](ViSession s) { return kx7468k_select_waveform_mode(s, 3); },
         [](ViSession s, double& v) {
             ViInt16 mode = 0, waveform = 0;
             const ViStatus status = kx7468k_mode_query(s, &mode, &waveform);
             EXPECT_EQ(waveform, -1);  // no shape outside the standard mode
             v = mode;
             return status;
         },
         [](const simgen::State& s) { return double(first(s).function_mode); }, 3},
        {"frequency", [](ViSession s) { return kx7468k_set_frequency(s, 12345.678); },
         [](ViSession s, double& v) {
             // The frequency is the second output, so v is passed in its place. The other three
             // are thrown away but still need real variables, because the driver refuses null
             // pointers.
             double a, o;
             ViInt16 f;
             return kx7468k_status_query(s, &a, &v, &o, &f);
         },
         [](const simgen::State& s) { return first(s).frequency; }, 12345.678},
        {"amplitude", [](ViSession s) { return kx7468k_set_amplitude(s, 0.1); },
         read_as_double<ViReal64>(kx7468k_query_amplitude),
         [](const simgen::State& s) { return first(s).amplitude; }, 0.1},
        {"offset", [](ViSession s) { return kx7468k_set_offset(s, -1.25); },
         read_as_double<ViReal64>(kx7468k_query_offset),
         [](const simgen::State& s) { return first(s).offset; }, -1.25},
        {"filter", [](ViSession s) { return kx7468k_filter(s, 3); },
         [](ViSession s, double& v) {
             // The filter is the fourth output and a 16-bit integer, so it goes through a local
             // before it is widened to the double in v.
             double a, f, o;
             ViInt16 filter = 0;
             const ViStatus status = kx7468k_status_query(s, &a, &f, &o, &filter);
             v = filter;
             return status;
         },
         [](const simgen::State& s) { return double(first(s).filter); }, 3},
        {"DC percent", [](ViSession s) { return kx7468k_dc_signal(s, -40); },
         read_as_double<ViInt16>(kx7468k_dc_amplitude_query),
         [](const simgen::State& s) { return double(first(s).dc_percent); }, -40},
        {"DC level", [](ViSession s) { return kx7468k_set_dc_level(s, -2.5); },
         read_as_double<ViReal64>(kx7468k_query_dc_level),
         [](const simgen::State& s) { return first(s).dc_level; }, -2.5},
        // Frequency and amplitude hopping, 3D modulation
        {"FHOP dwell mode", [](ViSession s) { return kx7468k_set_FHOP_dwell_mode(s, 1); },
         read_as_double<ViInt16>(kx7468k_query_FHOP_dwell_mode),
         [](const simgen::State& s) { return double(first(s).fhop_dwell_mode); }, 1},
        {"FHOP dwell time", [](ViSession s) { return kx7468k_set_FHOP_dwell_time(s, 3.5e-6); },
         read_as_double<ViReal64>(kx7468k_query_FHOP_dwell_time),
         [](const simgen::State& s) { return first(s).fhop_dwell_time; }, 3.5e-6},
        {"FHOP marker", [](ViSession s) { return kx7468k_set_FHOP_marker(s, 2); },
         read_as_double<ViInt16>(kx7468k_query_FHOP_marker),
         [](const simgen::State& s) { return double(first(s).fhop_marker); }, 2},
        {"AHOP dwell mode", [](ViSession s) { return kx7468k_set_AHOP_dwell_mode(s, 1); },
         read_as_double<ViInt16>(kx7468k_query_AHOP_dwell_mode),
         [](const simgen::State& s) { return double(first(s).ahop_dwell_mode); }, 1},
        {"AHOP dwell time", [](ViSession s) { return kx7468k_set_AHOP_dwell_time(s, 10); },
         read_as_double<ViReal64>(kx7468k_query_AHOP_dwell_time),
         [](const simgen::State& s) { return first(s).ahop_dwell_time; }, 10},
        {"AHOP marker", [](ViSession s) { return kx7468k_set_AHOP_marker(s, 0); },
         read_as_double<ViInt16>(kx7468k_query_AHOP_marker),
         [](const simgen::State& s) { return double(first(s).ahop_marker); }, 0},
        {"3D sample rate", [](ViSession s) { return kx7468k_set_3D_sample_rate(s, 12.5e6); },
         read_as_double<ViReal64>(kx7468k_query_3D_sample_rate),
         [](const simgen::State& s) { return first(s).mod3d_sample_rate; }, 12.5e6},
        // 32 bits: beyond what a 16-bit marker holds
        {"3D marker", [](ViSession s) { return kx7468k_set_3D_marker(s, 1048576); },
         read_as_double<ViInt32>(kx7468k_query_3D_marker),
         [](const simgen::State& s) { return double(first(s).mod3d_marker); }, 1048576},
    };
    // The cases share one session with no reset between them, so earlier settings stay in force.
    // Function mode 3, for example, is still selected while frequency and amplitude are set.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const ViStatus status = c.set(vi);
        // A failed assertion ends the whole test, not just this case; the trace name tells which
        // row it was.
        ASSERT_EQ(status, VI_SUCCESS) << message(status);
        // Checked before the query runs, directly in the generator's state.
        EXPECT_EQ(c.held(generator->state()), c.expected);
        if (c.get) {
            // NaN is unequal to every number, so a query that reports success without writing its
            // output fails the comparison.
            double value = std::numeric_limits<double>::quiet_NaN();
            ASSERT_EQ(c.get(vi, value), VI_SUCCESS);
            EXPECT_EQ(value, c.expected);  // exact: numbers travel in round-trip form
        }
    }
}

TEST_F(DriverTest, StatusQueryGivesAmplitudeFrequencyOffsetFilterInThatOrder)
{
    // Four different values, so that two swapped outputs cannot go unnoticed. They are put
    // straight into the generator, which keeps the driver's setters out of this test.
    generator->modify([](simgen::State& s) {
        s.channels[0].amplitude = 2.5;
        s.channels[0].frequency = 1e-4;
        s.channels[0].offset = 0.3;
        s.channels[0].filter = 2;
    });
    double amplitude = 0, frequency = 0, offset = 0;
    ViInt16 filter = 0;
    ASSERT_EQ(kx7468k_status_query(vi, &amplitude, &frequency, &offset, &filter), VI_SUCCESS);
    EXPECT_EQ(amplitude, 2.5);
    EXPECT_EQ(frequency, 1e-4);
    EXPECT_EQ(offset, 0.3);
    EXPECT_EQ(filter, 2);
}

TEST_F(DriverTest, ModeQueryNamesEveryFunctionModeAndShape)
{
    // Modes 4 to 7 need a model that has the extended modes, which the fixture's default generator
    // does. The start value -5 is neither a mode nor a shape code, so an output left unwritten
    // shows.
    for (ViInt16 mode = 0; mode <= 7; ++mode) {
        ASSERT_EQ(kx7468k_select_waveform_mode(vi, mode), VI_SUCCESS);
        ViInt16 got = -5, waveform = -5;
        ASSERT_EQ(kx7468k_mode_query(vi, &got, &waveform), VI_SUCCESS);
        EXPECT_EQ(got, mode);
    }
    for (int shape = 1; shape <= 9; ++shape) {
        // The loop above ended in mode 7, so the standard mode has to be restored before a shape
        // is reported. Writing the state directly reaches all nine shapes, including 9 for DC,
        // without going through the waveform calls.
        generator->modify([&](simgen::State& s) {
            s.channels[0].function_mode = 0;
            s.channels[0].shape = shape;
        });
        ViInt16 mode = -5, waveform = -5;
        ASSERT_EQ(kx7468k_mode_query(vi, &mode, &waveform), VI_SUCCESS);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(waveform, shape);
    }
    // Eleven type codes, 0 to 10, pass through unchanged. They are set in the generator, so the
    // query alone is under test.
    for (int type = 0; type <= 10; ++type) {
        generator->modify([&](simgen::State& s) { s.channels[0].modulation_type = type; });
        ViInt16 got = -5;
        ASSERT_EQ(kx7468k_query_modulation_type(vi, &got), VI_SUCCESS);
        EXPECT_EQ(got, type);
    }
}

// One waveform call with what it must leave behind. The parameters that belong to the shape are
// checked twice, in the generator's fields and through the driver's queries; the loop itself
// checks what the shapes have in common.
struct Waveform {
    const char* name;
    std::function<ViStatus(ViSession)> program;
    // The same code is expected in the generator's state and from kx7468k_mode_query: 1 for sine
    // up to 8 for exponential.
    int shape;
    std::function<void(const simgen::ChannelState&)> check_held;
    std::function<void(ViSession)> check_queries;
};

TEST_F(DriverTest, WaveformCallsLeaveTheGeneratorInTheirShape)
{
    // Every row uses the carrier 2e6, 3 and 0.5, because the loop compares frequency, amplitude
    // and offset with these numbers for all shapes. A new row has to use them too.
    const std::vector<Waveform> cases = {
        {"sine", [](ViSession s) { return kx7468k_sine_wave(s, 2e6, 3, 0.5, -90, 4); }, 1,
         [](const simgen::ChannelState& c) {
             EXPECT_EQ(c.sine_phase, -90);
             EXPECT_EQ(c.sine_power, 4);
         },
         [](ViSession s) {
             ViInt16 phase = 0, power = 0;
             EXPECT_EQ(kx7468k_sine_phase_query(s, &phase), VI_SUCCESS);
             EXPECT_EQ(kx7468k_sine_power_query(s, &power), VI_SUCCESS);
             EXPECT_EQ(phase, -90);
             EXPECT_EQ(power, 4);
         }},
        {"triangle", [](ViSession s) { return kx7468k_triangular_wave(s, 2e6, 3, 0.5, 45, 2); }, 2,
         [](const simgen::ChannelState& c) {
             EXPECT_EQ(c.triangle_phase, 45);
             EXPECT_EQ(c.triangle_power, 2);
         },
         [](ViSession s) {
             ViInt16 phase = 0, power = 0;
             EXPECT_EQ(kx7468k_triangle_phase_query(s, &phase), VI_SUCCESS);
             EXPECT_EQ(kx7468k_triangle_power_query(s, &power), VI_SUCCESS);
             EXPECT_EQ(phase, 45);
             EXPECT_EQ(power, 2);
         }},
        {"square", [](ViSession s) { return kx7468k_square_wave(s, 2e6, 3, 0.5, 25); }, 3,
         [](const simgen::ChannelState& c) { EXPECT_EQ(c.square_dcycle, 25); },
         [](ViSession s) {
             ViInt16 duty = 0;
             EXPECT_EQ(kx7468k_square_dcycle_query(s, &duty), VI_SUCCESS);
             EXPECT_EQ(duty, 25);
         }},
        // From the reset times 10/10/10/10 one time at a time would pass a
        // sum over 100 on the way (80 + 30); the set travels as one message.
        {"pulse", [](ViSession s) { return kx7468k_pulse_wave(s, 2e6, 3, 0.5, 80, 5, 7.5, 7.5); },
         4,
         [](const simgen::ChannelState& c) {
             // The setter takes its times in the order delay, rise, high, fall. Here 80 + 5 + 7.5
             // + 7.5 = 100, which is exactly the limit and still accepted.
             EXPECT_EQ(c.pulse_delay, 80);
             EXPECT_EQ(c.pulse_rise, 5);
             EXPECT_EQ(c.pulse_high, 7.5);
             EXPECT_EQ(c.pulse_fall, 7.5);
         },
         [](ViSession s) {
             double delay = 0, high = 0, rise = 0, fall = 0;
             // The query returns high before rise, the reverse of the setter's order. The values 5
             // and 7.5 tell the two apart.
             EXPECT_EQ(kx7468k_pulse_data_query(s, &delay, &high, &rise, &fall), VI_SUCCESS);
             EXPECT_EQ(delay, 80);
             EXPECT_EQ(high, 7.5);
             EXPECT_EQ(rise, 5);
             EXPECT_EQ(fall, 7.5);
         }},
        {"ramp", [](ViSession s) { return kx7468k_ramp_wave(s, 2e6, 3, 0.5, 0, 90, 10); }, 5,
         [](const simgen::ChannelState& c) {
             // A delay of zero is allowed, and 0 + 90 + 10 again comes to 100.
             EXPECT_EQ(c.ramp_delay, 0);
             EXPECT_EQ(c.ramp_rise, 90);
             EXPECT_EQ(c.ramp_fall, 10);
         },
         [](ViSession s) {
             // The delay starts at -1 because 0 is the expected answer; starting from 0, a query
             // that wrote nothing would pass.
             double delay = -1, rise = 0, fall = 0;
             EXPECT_EQ(kx7468k_ramp_data_query(s, &delay, &rise, &fall), VI_SUCCESS);
             EXPECT_EQ(delay, 0);
             EXPECT_EQ(rise, 90);
             EXPECT_EQ(fall, 10);
         }},
        {"sinc", [](ViSession s) { return kx7468k_sinc_wave(s, 2e6, 3, 0.5, 4); }, 6,
         [](const simgen::ChannelState& c) { EXPECT_EQ(c.sinc_ncycle, 4); },
         [](ViSession s) {
             ViInt16 cycles = 0;
             EXPECT_EQ(kx7468k_sinc_ncycle_query(s, &cycles), VI_SUCCESS);
             EXPECT_EQ(cycles, 4);
         }},
        {"gaussian", [](ViSession s) { return kx7468k_gaussian_wave(s, 2e6, 3, 0.5, 200); }, 7,
         [](const simgen::ChannelState& c) { EXPECT_EQ(c.gauss_exponent, 200); },
         [](ViSession s) {
             ViInt16 exponent = 0;
             EXPECT_EQ(kx7468k_gauss_exp_query(s, &exponent), VI_SUCCESS);
             EXPECT_EQ(exponent, 200);
         }},
        {"exponential", [](ViSession s) { return kx7468k_exponential_wave(s, 2e6, 3, 0.5, 37); }, 8,
         [](const simgen::ChannelState& c) { EXPECT_EQ(c.exponential_exponent, 37); },
         [](ViSession s) {
             // The exponential time constant is read as a double, unlike the 16-bit exponent of
             // the gaussian.
             double exponent = 0;
             EXPECT_EQ(kx7468k_exponential_exp_query(s, &exponent), VI_SUCCESS);
             EXPECT_EQ(exponent, 37);
         }},
    };
    for (const Waveform& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kx7468k_select_waveform_mode(vi, 1), VI_SUCCESS);  // away from the standard mode
        const ViStatus status = c.program(vi);
        ASSERT_EQ(status, VI_SUCCESS) << message(status);
        // One copy of the channel serves all checks below, so they describe the same moment.
        const simgen::ChannelState held = channel();
        // Mode 1 was selected before the call, so 0 here shows that programming the waveform
        // brought the generator back to the standard mode.
        EXPECT_EQ(held.function_mode, 0);
        EXPECT_EQ(held.shape, c.shape);
        EXPECT_EQ(held.frequency, 2e6);
        EXPECT_EQ(held.amplitude, 3);
        EXPECT_EQ(held.offset, 0.5);
        c.check_held(held);
        c.check_queries(vi);
        ViInt16 mode = -5, waveform = -5;
        ASSERT_EQ(kx7468k_mode_query(vi, &mode, &waveform), VI_SUCCESS);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(waveform, c.shape);
    }
}

TEST_F(DriverTest, WaveformCallSendsCarrierThenParametersThenShapeEachChecked)
{
    // The four times add up to 10 + 20 + 30 + 40 = 100, so the pulse message is accepted and the
    // sequence runs to its end.
    ASSERT_EQ(kx7468k_pulse_wave(vi, 1e3, 2, 0, 10, 20, 30, 40), VI_SUCCESS);
    const auto received = generator->received();
    // The call sends five messages, each followed by an error query, which makes ten. Taking the
    // last ten leaves out what was sent when the fixture connected.
    const std::vector<std::string> tail(received.end() - 10, received.end());
    // The shape comes last, so the generator does not switch to it until all its parameters are in
    // place. The error query after each message ties a refusal to the message that caused it.
    EXPECT_THAT(tail, ElementsAre("FREQ 1000", "SYST:ERR?", "VOLT 2", "SYST:ERR?", "VOLT:OFFS 0",
                                  "SYST:ERR?", "PULS:DEL 10;PULS:RISE 20;PULS:HIGH 30;PULS:FALL 40",
                                  "SYST:ERR?", "FUNC:SHAP PULS", "SYST:ERR?"));
}

TEST_F(DriverTest, DcSignalSelectsTheDcShape)
{
    // DC has no carrier or timing arguments, so it stands apart from the waveform table. Setting
    // the percentage must also select shape 9.
    ASSERT_EQ(kx7468k_dc_signal(vi, 75), VI_SUCCESS);
    EXPECT_EQ(channel().dc_percent, 75);
    EXPECT_EQ(channel().shape, 9);
}

// A call whose arguments pass the driver's own checks but are turned down by the generator. The
// text need only occur somewhere in the message; most rows name the offending command, which also
// shows the number as it was sent.
struct Refusal {
    const char* name;
    std::function<ViStatus(ViSession)> call;
    const char* text;  // what the error message must name
};

TEST_F(DriverTest, ValuesTheInstrumentRefusesFailWithItsErrorText)
{
    // Channel 2 is a valid argument, so the driver sends it and the one-channel generator refuses;
    // channel 3 would be stopped in the driver as a bad parameter. The pulse times add up to 30 +
    // 30 + 30 + 30.5 = 120.5, over the limit of 100, and are reported as a settings conflict,
    // -221, rather than as data out of range, -222.
    const std::vector<Refusal> cases = {
        {"frequency", [](ViSession s) { return kx7468k_set_frequency(s, 9e9); },
         "Instrument error -222,\"Data out of range; FREQ 9e+09\""},
        {"amplitude", [](ViSession s) { return kx7468k_set_amplitude(s, 20); }, "VOLT 20"},
        {"offset", [](ViSession s) { return kx7468k_set_offset(s, -8.5); }, "VOLT:OFFS -8.5"},
        {"sine phase", [](ViSession s) { return kx7468k_sine_wave(s, 1e3, 1, 0, 400, 1); },
         "SIN:PHAS 400"},
        {"sinc cycles", [](ViSession s) { return kx7468k_sinc_wave(s, 1e3, 1, 0, 3); },
         "SINC:NCYC 3"},
        {"zero time constant",
         [](ViSession s) { return kx7468k_exponential_wave(s, 1e3, 1, 0, 0); }, "EXP:EXP 0"},
        {"pulse sum",
         [](ViSession s) { return kx7468k_pulse_wave(s, 1e3, 1, 0, 30, 30, 30, 30.5); },
         "-221,\"Settings conflict"},
        {"second channel", [](ViSession s) { return kx7468k_set_active_channel(s, 2); },
         "INST:SEL 2"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const ViStatus status = c.call(vi);
        EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
        EXPECT_THAT(message(status), HasSubstr(c.text));
        // An error left in the queue would be read by the next call's check and blamed on the
        // wrong command.
        EXPECT_TRUE(generator->error_queue().empty()) << "the driver read the whole queue";
    }
}

TEST_F(DriverTest, FirstRefusedStepStopsTheWaveformCall)
{
    ASSERT_EQ(kx7468k_select_waveform_mode(vi, 1), VI_SUCCESS);
    // The amplitude 99 is the second thing sent. The frequency before it stays changed, since
    // nothing is rolled back, and the offset, phase, power and shape are never sent.
    EXPECT_EQ(kx7468k_sine_wave(vi, 5e3, 99, 0, 0, 1), KX7468K_ERROR_INSTRUMENT);
    EXPECT_EQ(channel().frequency, 5e3);    // the step before went through
    EXPECT_EQ(channel().function_mode, 1);  // no shape was selected
    const auto received = generator->received();
    // The refusal, then the queue read to its end.
    EXPECT_THAT(std::vector<std::string>(received.end() - 3, received.end()),
                ElementsAre("VOLT 99", "SYST:ERR?", "SYST:ERR?"));
}

TEST_F(DriverTest, FrequencyLimitDependsOnTheModel)
{
    // 20 MHz is fine for the fixture's default model but too high for the 7468. The driver leaves
    // this limit to the instrument, so the refusal arrives as an instrument error and not as a
    // parameter error.
    EXPECT_EQ(kx7468k_set_frequency(vi, 20e6), VI_SUCCESS);
    connect("7468");
    const ViStatus status = kx7468k_set_frequency(vi, 20e6);
    EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(status), HasSubstr("FREQ 2e+07"));
}

TEST_F(DriverTest, ArgumentsAreCheckedBeforeAnythingIsSent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ViInt16 i16 = 0;
    double r = 0;
    // The session counts as parameter 1, so the code names the position in the full argument list:
    // in the pulse call the NaN is the eighth argument and gives PARAMETER8. Each case has one bad
    // argument and otherwise acceptable ones, which makes the expected code unambiguous.
    const std::vector<std::pair<std::function<ViStatus()>, ViStatus>> cases = {
        {[&] { return kx7468k_output(vi, 2); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_change_mode(vi, 2); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_format_instrument(vi, -1); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_active_channel(vi, 0); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_active_channel(vi, 3); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_select_waveform_mode(vi, -1); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_select_waveform_mode(vi, 8); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_filter(vi, 4); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_filter(vi, -1); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_frequency(vi, nan); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_amplitude(vi, inf); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_offset(vi, -inf); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_set_dc_level(vi, nan); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_sine_wave(vi, 1e3, inf, 0, 0, 1); }, KX7468K_ERROR_PARAMETER3},
        {[&] { return kx7468k_square_wave(vi, 1e3, 1, nan, 50); }, KX7468K_ERROR_PARAMETER4},
        {[&] { return kx7468k_pulse_wave(vi, 1e3, 1, 0, 10, 10, 10, nan); },
         KX7468K_ERROR_PARAMETER8},
        {[&] { return kx7468k_ramp_wave(vi, 1e3, 1, 0, 10, inf, 10); }, KX7468K_ERROR_PARAMETER6},
        {[&] { return kx7468k_query_output(vi, nullptr); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_query_dc_level(vi, nullptr); }, KX7468K_ERROR_PARAMETER2},
        {[&] { return kx7468k_mode_query(vi, &i16, nullptr); }, KX7468K_ERROR_PARAMETER3},
        {[&] { return kx7468k_status_query(vi, &r, &r, &r, nullptr); }, KX7468K_ERROR_PARAMETER5},
        {[&] { return kx7468k_status_query(vi, &r, nullptr, &r, &i16); }, KX7468K_ERROR_PARAMETER3},
        {[&] { return kx7468k_pulse_data_query(vi, &r, &r, nullptr, &r); },
         KX7468K_ERROR_PARAMETER4},
        {[&] { return kx7468k_ramp_data_query(vi, &r, &r, nullptr); }, KX7468K_ERROR_PARAMETER4},
    };
    // Taken once before all cases; the same count afterwards proves that none of them reached the
    // bus, not even with an error query.
    const auto sent = generator->received().size();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first(), cases[i].second) << "case " << i;
    EXPECT_EQ(generator->received().size(), sent);
}

TEST_F(DriverTest, OlderModelsLackFormatModeDcLevelAndTheExtendedModes)
{
    // 7 is not a format value, so the check further down shows that a refused query leaves its
    // output alone.
    ViInt16 format = 7;
    double level = 0;
    // The two query rows capture format and level by reference and write to them if they get that
    // far; the other rows need nothing but the session.
    const std::vector<NamedCall> lacking = {
        {"format", [](ViSession s) { return kx7468k_format_instrument(s, 1); }},
        {"format query", [&](ViSession s) { return kx7468k_query_format_instrument(s, &format); }},
        {"DC level", [](ViSession s) { return kx7468k_set_dc_level(s, 1); }},
        {"DC level query", [&](ViSession s) { return kx7468k_query_dc_level(s, &level); }},
        {"modulation mode", [](ViSession s) { return kx7468k_select_waveform_mode(s, 4); }},
        {"counter mode", [](ViSession s) { return kx7468k_select_waveform_mode(s, 7); }},
    };
    for (const char* model : {"7468", "7468H", "7467H"}) {
        connect(model);
        // Taken after connect, because opening a session sends messages of its own, and taken anew
        // for each model since connect changes the generator.
        const auto sent = generator->received().size();
        for (const auto& [name, call] : lacking) {
            // The 7467H has the format mode although it is one of the older models.
            if (std::string(model) == "7467H" && std::string(name).starts_with("format")) continue;
            SCOPED_TRACE(std::string(model) + " " + name);
            const ViStatus status = call(vi);
            EXPECT_EQ(status, KX7468K_ERROR_NOT_SUPPORTED);
            // The text must name the connected model, for example "the 7468H has no", so a model
            // remembered from an earlier session would be caught.
            EXPECT_THAT(message(status), HasSubstr(std::string("the ") + model + " has no"));
        }
        EXPECT_EQ(format, 7);
        // Refused at once: a query the model lacks would go unanswered.
        EXPECT_EQ(generator->received().size(), sent);
        // Mode 3 still works on the older models, which puts the boundary between modes 3 and 4.
        // This call does send, so it has to come after the count is compared.
        EXPECT_EQ(kx7468k_select_waveform_mode(vi, 3), VI_SUCCESS);
    }
}

TEST_F(DriverTest, ModelOfASessionOpenedWithoutIdentityQueryIsAskedWhenNeeded)
{
    kx7468k_close(vi);
    vi = VI_NULL;
    // The fixture's generator leaves the bus before another is added, so the session opened below
    // belongs to the 7468H.
    visa::sim::Bus::instance().clear();
    simgen::Config config;
    // A model without the format mode, so the right answer depends on knowing which model is
    // connected.
    config.model = "7468H";
    generator = simgen::add_generator(config);
    ASSERT_EQ(kx7468k_init(config.resource.c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    ViInt16 format = 0;
    // Init was told to skip the identity query, so the driver has to send *IDN? now before it can
    // decide. The second call must use the remembered answer, and neither may send its own
    // command, which leaves a single message in the list.
    EXPECT_EQ(kx7468k_query_format_instrument(vi, &format), KX7468K_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(kx7468k_format_instrument(vi, 0), KX7468K_ERROR_NOT_SUPPORTED);
    EXPECT_THAT(generator->received(), ElementsAre("*IDN?"));  // asked once
}

TEST_F(DriverTest, TwoChannelGeneratorKeepsSettingsPerChannel)
{
    // A model on which channel 2 can be selected; the default generator refuses it.
    connect("7400-2-2");
    ASSERT_EQ(kx7468k_set_active_channel(vi, 2), VI_SUCCESS);
    ViInt16 active = 0;
    ASSERT_EQ(kx7468k_query_active_channel(vi, &active), VI_SUCCESS);
    EXPECT_EQ(active, 2);
    // The call takes no channel; it applies to the active one, which is now channel 2.
    ASSERT_EQ(kx7468k_set_frequency(vi, 4e3), VI_SUCCESS);
    // channel() counts from 1, unlike the channels vector in the state, which counts from 0.
    // Channel 1 must still have the reset frequency, 1e6.
    EXPECT_EQ(generator->channel(2).frequency, 4e3);
    EXPECT_EQ(generator->channel(1).frequency, 1e6);
}

}  // namespace
