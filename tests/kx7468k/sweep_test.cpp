// The sweep functions and the register read against the simulated
// generator: what is set is what the generator holds and reads back; bad
// codes are refused before anything is sent; the older models' narrower
// ranges come back as instrument errors; a slow generator is waited for as
// long as the session's I/O timeout allows.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <chrono>

using namespace kx7468k_test;
using ::testing::HasSubstr;

namespace {

// One setting of the round trip: set sends it and get reads it back through the driver, while held
// looks at the simulated generator's own channel state. The direct look matters, because a set and
// a query that were wrong in the same way would still agree with each other.
struct SweepRoundTrip {
    const char* name;
    std::function<ViStatus(ViSession)> set;
    std::function<ViStatus(ViSession, double&)> get;
    std::function<double(const simgen::ChannelState&)> held;
    double expected;
};

// Wraps a query that writes through a T* so that it fits the double& shape of SweepRoundTrip::get.
// T is deduced from the query's own out-parameter, so integer and floating-point queries share one
// table.
template <class T>
std::function<ViStatus(ViSession, double&)> reads(ViStatus (*query)(ViSession, T*))
{
    return [query](ViSession vi, double& value) {
        // Value-initialised, so a query that fails without writing yields 0 and not an
        // indeterminate value.
        T raw{};
        const ViStatus status = query(vi, &raw);
        value = static_cast<double>(raw);
        return status;
    };
}

TEST_F(DriverTest, SweepSettingsReadBackWhatWasSet)
{
    const std::vector<SweepRoundTrip> cases = {
        {"function", [](ViSession s) { return kx7468k_sweep_function(s, 3); },
         reads(kx7468k_sweep_func_query), [](const auto& c) { return double(c.sweep_function); },
         3},
        {"time", [](ViSession s) { return kx7468k_set_sweep_time(s, 12.5); },
         reads(kx7468k_query_sweep_time), [](const auto& c) { return c.sweep_time; }, 12.5},
        {"step", [](ViSession s) { return kx7468k_set_sweep_step(s, 640); },
         reads(kx7468k_query_sweep_step), [](const auto& c) { return double(c.sweep_step); }, 640},
        {"direction", [](ViSession s) { return kx7468k_set_sweep_direction(s, 1); },
         reads(kx7468k_query_sweep_direction),
         [](const auto& c) { return double(c.sweep_direction); }, 1},
        {"spacing", [](ViSession s) { return kx7468k_set_sweep_spacing(s, 1); },
         reads(kx7468k_query_sweep_spacing), [](const auto& c) { return double(c.sweep_spacing); },
         1},
        {"start", [](ViSession s) { return kx7468k_set_sweep_freq_start(s, 1234.5); },
         reads(kx7468k_query_sweep_freq_start), [](const auto& c) { return c.sweep_start; },
         1234.5},
        {"stop", [](ViSession s) { return kx7468k_set_sweep_freq_stop(s, 4.5e7); },
         reads(kx7468k_query_sweep_freq_stop), [](const auto& c) { return c.sweep_stop; }, 4.5e7},
        {"raster", [](ViSession s) { return kx7468k_set_sweep_freq_raster(s, 8e7); },
         reads(kx7468k_query_sweep_freq_raster), [](const auto& c) { return c.sweep_raster; }, 8e7},
        {"marker", [](ViSession s) { return kx7468k_set_sweep_freq_marker(s, 123456.789); },
         reads(kx7468k_query_sweep_freq_marker), [](const auto& c) { return c.sweep_marker; },
         123456.789},
    };
    // The rows run one after another on the same session, so SCOPED_TRACE is what names the
    // failing setting.
    for (const SweepRoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // The streamed text is evaluated on a failure alone, so the second c.set(vi) does not run
        // when the first one succeeds.
        ASSERT_EQ(c.set(vi), VI_SUCCESS) << message(c.set(vi));
        // The comparison is exact, with no tolerance: a value such as 123456.789 must reach the
        // generator without losing a digit.
        EXPECT_EQ(c.held(channel()), c.expected);
        // No row expects 0, so a query that reports success but writes nothing cannot pass.
        double read = 0;
        ASSERT_EQ(c.get(vi, read), VI_SUCCESS);
        EXPECT_EQ(read, c.expected);
    }
}

TEST_F(DriverTest, SweepCodesOutsideTheirListAreRefusedBeforeSending)
{
    // Function codes 0 and 4 lie just outside the list, as 3 is accepted in the round trip above.
    // In each call the bad value is the second argument, counting the session as the first, which
    // is why one error code fits them all.
    const std::vector<std::function<ViStatus(ViSession)>> calls = {
        [](ViSession s) { return kx7468k_sweep_function(s, 0); },
        [](ViSession s) { return kx7468k_sweep_function(s, 4); },
        [](ViSession s) { return kx7468k_set_sweep_direction(s, 2); },
        [](ViSession s) { return kx7468k_set_sweep_spacing(s, -1); },
        [](ViSession s) {
            return kx7468k_set_sweep_time(s, std::numeric_limits<double>::infinity());
        },
    };
    // The log is compared with its length at this point and not with zero, since the fixture may
    // already have talked to the generator.
    const std::size_t sent = generator->received().size();
    for (const auto& call : calls)
        EXPECT_EQ(call(vi), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(generator->received().size(), sent);
}

TEST_F(DriverTest, OlderModelsRefuseSweepFrequenciesAboveTheirRange)
{
    connect("7468H");
    // The driver itself lets 2e7 through, as the round trip sends an even higher stop of 4.5e7.
    // The refusal therefore has to come from the generator, as an instrument error and not as a
    // parameter error.
    const ViStatus status = kx7468k_set_sweep_freq_stop(vi, 2e7);
    EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(status), HasSubstr("-222,\"Data out of range; SWE:STOP 2e+07\""));
    // The refused value was not stored: the generator still holds a stop of 1e6.
    EXPECT_EQ(channel().sweep_stop, 1e6);
    // The raster has a wider range than the stop on this model, so 3.2e7 is accepted. The success
    // also shows that the error of the call before does not carry over into this one.
    EXPECT_EQ(kx7468k_set_sweep_freq_raster(vi, 3.2e7), VI_SUCCESS);
}

TEST_F(DriverTest, RegisterReadWaitsForASlowGeneratorWithinTheTimeout)
{
    // A second generator at its own address, so that the delay does not touch the fixture's
    // session.
    simgen::Config config;
    config.resource = "VXI0::7::INSTR";
    config.reply_delay_ms = 300;
    auto slow = simgen::add_generator(config);
    ViSession s = VI_NULL;
    ASSERT_EQ(kx7468k_init(config.resource.c_str(), VI_FALSE, VI_FALSE, &s), VI_SUCCESS);

    // -1 marks the variable as unwritten; the register itself reads 0 further down.
    ViInt16 reg = -1;
    // 100 ms is shorter than the 300 ms reply delay, so the read has to time out, and it must
    // leave reg alone.
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    EXPECT_EQ(kx7468k_read_SRE(s, &reg), VI_ERROR_TMO);
    EXPECT_EQ(reg, -1);

    // 2000 ms leaves ample room for the 300 ms delay. The session is the one that has just timed
    // out, so it must still be usable afterwards.
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kx7468k_read_SRE(s, &reg), VI_SUCCESS);
    // Only a lower bound is checked: it proves that the reply was waited for, while an upper bound
    // could fail on a busy machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(reg, 0);
    EXPECT_EQ(slow->received().back(), "*SRE?");
    // This session was opened by the test and not by the fixture, so the test closes it.
    kx7468k_close(s);
}

}  // namespace
