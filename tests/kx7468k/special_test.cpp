// The half-cycle, digital-pulse and counter functions against the simulated
// generator: each sends its command, the generator holds the value and the
// query reads it back; the older models refuse them before anything is sent.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace kx7468k_test;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

using S = simgen::ChannelState;

// One setting of the special modes, with the exact message it must produce. The table serves two
// tests: on the default model the value must arrive and read back, on the older models the same
// calls must be refused. A row without a query has a null get, so callers test it before use.
struct Special {
    const char* name;
    std::function<ViStatus(ViSession)> set;
    const char* sent;  // the message of the setting
    std::function<ViStatus(ViSession, double&)> get;
    std::function<double(const S&)> held;
    double expected;
};

// Wraps a one-output query as a get function. Taking a plain function pointer lets T be deduced
// from the query's second parameter, so the table need not name the type; a lambda would not
// match. As the raw value is converted whatever the status, value means nothing after a failure.
template <class T>
std::function<ViStatus(ViSession, double&)> as_double(ViStatus (*query)(ViSession, T*))
{
    return [query](ViSession vi, double& value) {
        T raw{};
        const ViStatus status = query(vi, &raw);
        value = static_cast<double>(raw);
        return status;
    };
}

// Turns a pointer to a data member into a reader of that field. The field type is deduced, so
// integer codes and floating-point values both come out as double and can be compared with
// expected.
template <class G>
std::function<double(const S&)> member(G S::*m)
{
    return [m](const S& s) { return static_cast<double>(s.*m); };
}

// Built on first use and then shared by the tests. The lambdas capture nothing and receive the
// session as an argument, so the table holds no reference to a fixture that has since been
// destroyed.
const std::vector<Special>& specials()
{
    // The message texts also fix the number format: 0.003 is sent in decimal form, while 1e-4
    // becomes "1e-04" and 2e-6 becomes "2e-06", with two exponent digits. A change in how the
    // driver formats numbers would show up here.
    static const std::vector<Special> all = {
        {"half shape", [](ViSession s) { return kx7468k_set_half_cycle_waveform(s, 2); },
         "HALF:SHAP 2", as_double(kx7468k_query_half_cycle_waveform), member(&S::half_shape), 2},
        {"half delay", [](ViSession s) { return kx7468k_set_half_cycle_delay(s, 0.125); },
         "HALF:DEL 0.125", as_double(kx7468k_query_half_cycle_delay), member(&S::half_delay),
         0.125},
        {"half duty cycle", [](ViSession s) { return kx7468k_set_half_cycle_duty_cycle(s, 33.5); },
         "HALF:DCYC 33.5", as_double(kx7468k_query_half_cycle_duty_cycle), member(&S::half_dcycle),
         33.5},
        {"half frequency", [](ViSession s) { return kx7468k_set_half_cycle_frequency(s, 4321.5); },
         "HALF:FREQ 4321.5", as_double(kx7468k_query_half_cycle_frequency),
         member(&S::half_frequency), 4321.5},
        {"half phase", [](ViSession s) { return kx7468k_set_half_cycle_phase(s, 45); },
         "HALF:PHAS 45", as_double(kx7468k_query_half_cycle_phase), member(&S::half_phase), 45},
        {"pulse delay", [](ViSession s) { return kx7468k_set_pulse_delay(s, 0.003); },
         "DPUL:DEL 0.003", as_double(kx7468k_query_pulse_delay), member(&S::dpulse_delay), 0.003},
        {"double delay", [](ViSession s) { return kx7468k_set_double_pulse_delay(s, 0.004); },
         "DPUL:DDEL 0.004", as_double(kx7468k_query_double_pulse_delay),
         member(&S::dpulse_double_delay), 0.004},
        {"double state", [](ViSession s) { return kx7468k_set_double_pulse_state(s, 1); },
         "DPUL:DOUB 1", as_double(kx7468k_query_double_pulse_state),
         member(&S::dpulse_double_state), 1},
        {"high level", [](ViSession s) { return kx7468k_set_pulse_high_level(s, -1.5); },
         "DPUL:HLEV -1.5", as_double(kx7468k_query_pulse_high_level), member(&S::dpulse_high_level),
         -1.5},
        {"low level", [](ViSession s) { return kx7468k_set_pulse_low_level(s, -2.25); },
         "DPUL:LLEV -2.25", as_double(kx7468k_query_pulse_low_level), member(&S::dpulse_low_level),
         -2.25},
        {"high time", [](ViSession s) { return kx7468k_set_pulse_high_time(s, 2e-6); },
         "DPUL:WIDT 2e-06", as_double(kx7468k_query_pulse_high_time), member(&S::dpulse_high_time),
         2e-6},
        {"period", [](ViSession s) { return kx7468k_set_pulse_period(s, 1e-4); }, "DPUL:PER 1e-04",
         as_double(kx7468k_query_pulse_period), member(&S::dpulse_period), 1e-4},
        {"rise time", [](ViSession s) { return kx7468k_set_pulse_rise_time(s, 7e-9); },
         "DPUL:RISE 7e-09", as_double(kx7468k_query_pulse_rise_time), member(&S::dpulse_rise_time),
         7e-9},
        {"fall time", [](ViSession s) { return kx7468k_set_pulse_fall_time(s, 8e-9); },
         "DPUL:FALL 8e-09", as_double(kx7468k_query_pulse_fall_time), member(&S::dpulse_fall_time),
         8e-9},
        {"polarity", [](ViSession s) { return kx7468k_set_pulse_polarity(s, 2); }, "DPUL:POL 2",
         as_double(kx7468k_query_pulse_polarity), member(&S::dpulse_polarity), 2},
        {"counter function", [](ViSession s) { return kx7468k_set_counter_function(s, 3); },
         "COUN:FUNC 3", as_double(kx7468k_query_counter_function), member(&S::counter_function), 3},
        {"display mode", [](ViSession s) { return kx7468k_set_counter_display_mode(s, 1); },
         "COUN:DISP 1", as_double(kx7468k_query_counter_display_mode),
         member(&S::counter_display_mode), 1},
        {"gate time", [](ViSession s) { return kx7468k_set_counter_gate_time(s, 0.25); },
         "COUN:GATE 0.25", as_double(kx7468k_query_counter_gate_time),
         member(&S::counter_gate_time), 0.25},
        {"counter reset", [](ViSession s) { return kx7468k_reset_counter(s); }, "COUN:RES", nullptr,
         member(&S::counter_count), 0},
    };
    return all;
}

TEST_F(DriverTest, SpecialModeSettingsReachTheGeneratorAndReadBack)
{
    // The counter reset row expects 0, which would prove nothing if the count were already 0, so
    // it starts at 99.
    generator->modify([](simgen::State& s) { s.channels[0].counter_count = 99; });
    for (const Special& c : specials()) {
        SCOPED_TRACE(c.name);
        const ViStatus status = c.set(vi);
        ASSERT_EQ(status, VI_SUCCESS) << message(status);
        // Searches all messages received so far, because an error query follows the setting and it
        // is therefore not the last one.
        EXPECT_THAT(generator->received(), Contains(c.sent));
        EXPECT_EQ(c.held(channel()), c.expected);
        if (c.get) {
            double value = std::numeric_limits<double>::quiet_NaN();
            ASSERT_EQ(c.get(vi, value), VI_SUCCESS);
            EXPECT_EQ(value, c.expected);
        }
    }
}

TEST_F(DriverTest, OlderModelsRefuseEverySpecialModeCallUnsent)
{
    for (const char* model : {"7468", "7468H", "7467H"}) {
        connect(model);
        // Counted after connect, so the messages sent while opening are left out.
        const auto sent = generator->received().size();
        for (const Special& c : specials()) {
            SCOPED_TRACE(std::string(model) + " " + c.name);
            const ViStatus status = c.set(vi);
            EXPECT_EQ(status, KX7468K_ERROR_NOT_SUPPORTED);
            EXPECT_THAT(message(status), HasSubstr(std::string("the ") + model + " has no"));
            // The counter reset has no query; calling an empty std::function would throw.
            if (c.get) {
                double value = 0;
                EXPECT_EQ(c.get(vi, value), KX7468K_ERROR_NOT_SUPPORTED);
            }
        }
        // The braces give the list elements the type ViInt16, which a plain list of numbers would
        // not have. Mode 4 is covered together with the format and DC level calls.
        for (const ViInt16 mode : {ViInt16{5}, ViInt16{6}, ViInt16{7}})
            EXPECT_EQ(kx7468k_select_waveform_mode(vi, mode), KX7468K_ERROR_NOT_SUPPORTED);
        // Compared once per model, after settings, queries and mode changes have all been refused.
        EXPECT_EQ(generator->received().size(), sent);
    }
}

TEST_F(DriverTest, SpecialModeRefusalsCarryTheInstrumentsText)
{
    // This model has the special modes, so the calls get past the driver's model check and the
    // refusal comes from the instrument.
    connect("74681H");
    const struct {
        const char* name;
        std::function<ViStatus(ViSession)> call;
        const char* text;
    } cases[] = {
        {"level", [](ViSession s) { return kx7468k_set_pulse_high_level(s, 6); },
         "Instrument error -222,\"Data out of range; DPUL:HLEV 6\""},
        {"period", [](ViSession s) { return kx7468k_set_pulse_period(s, 1e-7); }, "DPUL:PER 1e-07"},
        {"gate time", [](ViSession s) { return kx7468k_set_counter_gate_time(s, 0.005); },
         "COUN:GATE 0.005"},
        {"polarity code", [](ViSession s) { return kx7468k_set_pulse_polarity(s, 5); },
         "DPUL:POL 5"},
    };
    // A copy of the channel, not a view of it, so it keeps the values from before the refused
    // calls.
    const S before = channel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViStatus status = c.call(vi);
        // A polarity code of 5 also ends as an instrument error: the driver passes this code on
        // and lets the generator judge it, unlike the double pulse state, where 2 is already
        // refused as a parameter.
        EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
        EXPECT_THAT(message(status), HasSubstr(c.text));
    }
    // These four fields belong to the four cases above; a refused value must leave the old one in
    // force.
    EXPECT_EQ(channel().dpulse_high_level, before.dpulse_high_level);
    EXPECT_EQ(channel().dpulse_period, before.dpulse_period);
    EXPECT_EQ(channel().counter_gate_time, before.counter_gate_time);
    EXPECT_EQ(channel().dpulse_polarity, before.dpulse_polarity);
}

TEST_F(DriverTest, SpecialModeArgumentsAreCheckedBeforeSending)
{
    const auto sent = generator->received().size();
    EXPECT_EQ(kx7468k_set_double_pulse_state(vi, 2), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_set_pulse_period(vi, std::numeric_limits<double>::infinity()),
              KX7468K_ERROR_PARAMETER2);
    // NaN and infinity have no meaning in a command, so they are stopped as parameter 2 before a
    // message is built.
    EXPECT_EQ(kx7468k_set_half_cycle_phase(vi, std::nan("")), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_query_counter_gate_time(vi, nullptr), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_query_half_cycle_waveform(vi, nullptr), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(generator->received().size(), sent);
    // The session is this call's sole argument, so an invalid one is all it can refuse before
    // sending.
    EXPECT_EQ(kx7468k_reset_counter(VI_NULL), KX7468K_ERROR_INVALID_SESSION);
}

}  // namespace
