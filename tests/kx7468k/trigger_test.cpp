// The driver's run mode and trigger, trigger-line, sync and phase-lock calls
// against the simulated generator.
#include "driver_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <string>

namespace {

using kx7468k_test::DriverTest;
using ::testing::HasSubstr;

// Every setting goes out and reads back through its own query.
TEST_F(DriverTest, TriggerSettingsReadBackWhatWasSet)
{
    // Everything is set before anything is read, so a call that overwrites another call's setting
    // shows up in the queries below.
    ASSERT_EQ(kx7468k_operating_mode(vi, 3), VI_SUCCESS);
    ASSERT_EQ(kx7468k_trigger_source(vi, 4), VI_SUCCESS);
    ASSERT_EQ(kx7468k_trigger_rate(vi, 0.25), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_burst_count(vi, 1000000), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_trigger_level(vi, -3.5), VI_SUCCESS);
    ASSERT_EQ(kx7468k_trigger_delay(vi, 7000000), VI_SUCCESS);
    ASSERT_EQ(kx7468k_trig_delay_state(vi, 1), VI_SUCCESS);
    ASSERT_EQ(kx7468k_trigger_slope(vi, 0), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_output_trigger_source(vi, 3), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_gate_mode(vi, 1), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_re_trigger_time(vi, 2e-3), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_re_trigger_delay_state(vi, 1), VI_SUCCESS);

    // The start values differ from what was set: -1 for the integers and 0 for the reals. A query
    // that returns success without writing its result is caught that way.
    ViInt16 mode = -1, source = -1, delayState = -1, slope = -1, gate = -1, retrigState = -1;
    ViInt32 burst = -1, delay = -1;
    ViReal64 timer = 0, level = 0, retrigTime = 0;
    // Zero-filled, so the text comparison below always meets a terminated string, even if the
    // query writes nothing.
    ViChar outSource[KX7468K_SOURCE_LEN] = {};
    EXPECT_EQ(kx7468k_query_operating_mode(vi, &mode), VI_SUCCESS);
    // The trigger source set as code 4 comes back as a number through the adv query. The similarly
    // named kx7468k_trigger_source_query further down belongs to a different setting, the output
    // trigger source, and returns text.
    EXPECT_EQ(kx7468k_trigger_source_adv_query(vi, &source), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trigger_rate_query(vi, &timer), VI_SUCCESS);
    EXPECT_EQ(kx7468k_burst_count_query(vi, &burst), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trigger_level_query(vi, &level), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trigger_delay_query(vi, &delay), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trig_delay_state_query(vi, &delayState), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trigger_slope_query(vi, &slope), VI_SUCCESS);
    EXPECT_EQ(kx7468k_trigger_source_query(vi, outSource), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_gate_mode(vi, &gate), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_re_trigger_time(vi, &retrigTime), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_re_trigger_delay_state(vi, &retrigState), VI_SUCCESS);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(source, 4);
    EXPECT_DOUBLE_EQ(timer, 0.25);
    EXPECT_EQ(burst, 1000000);
    EXPECT_DOUBLE_EQ(level, -3.5);
    EXPECT_EQ(delay, 7000000);
    EXPECT_EQ(delayState, 1);
    EXPECT_EQ(slope, 0);
    // Set as code 3, read back as the generator's own word for it.
    EXPECT_STREQ(outSource, "LCOM");
    EXPECT_EQ(gate, 1);
    EXPECT_DOUBLE_EQ(retrigTime, 2e-3);
    EXPECT_EQ(retrigState, 1);
    // These two are also looked up in the generator itself, so the result does not rest on the
    // driver's set and query agreeing with each other.
    EXPECT_EQ(channel().run_mode, 3);
    EXPECT_EQ(channel().output_trigger_source, 3);
}

TEST_F(DriverTest, SyncAndPhaseLockReadBackWhatWasSet)
{
    // One call carries the source code 5, the position 4096 and the width 16, but each comes back
    // through a separate query. Three different values make swapped arguments visible.
    ASSERT_EQ(kx7468k_output_sync_setup(vi, 5, 4096, 16, 1), VI_SUCCESS);
    ASSERT_EQ(kx7468k_output_sync_enable(vi, 1), VI_SUCCESS);
    ViInt16 state = -1;
    ViInt32 position = -1, width = -1;
    ViChar source[KX7468K_SOURCE_LEN] = {};
    EXPECT_EQ(kx7468k_output_sync_query(vi, &state), VI_SUCCESS);
    EXPECT_EQ(kx7468k_sync_pos_query(vi, &position), VI_SUCCESS);
    EXPECT_EQ(kx7468k_sync_width_query(vi, &width), VI_SUCCESS);
    EXPECT_EQ(kx7468k_sync_source_query(vi, source), VI_SUCCESS);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(position, 4096);
    EXPECT_EQ(width, 16);
    // As with the output trigger source, the code goes out as a number and is read back as text: 5
    // gives PULS.
    EXPECT_STREQ(source, "PULS");

    ASSERT_EQ(kx7468k_phase_lock_loop(vi, 1), VI_SUCCESS);
    ASSERT_EQ(kx7468k_pll_phase(vi, -120.5), VI_SUCCESS);
    ASSERT_EQ(kx7468k_pll_fine_phase(vi, 0.25), VI_SUCCESS);
    // Neither 7 nor -1 is an expected result, so on and ext must really be written by the query.
    // For ext this matters most, because its expected value is 0.
    ViUInt16 on = 7;
    ViReal64 coarse = 0, fine = 0, ext = -1;
    EXPECT_EQ(kx7468k_pll_query(vi, &on, &coarse, &fine, &ext), VI_SUCCESS);
    EXPECT_EQ(on, 1);
    // The coarse and the fine phase stay separate values: -120.5 and 0.25 come back as they were
    // set and are not added up.
    EXPECT_DOUBLE_EQ(coarse, -120.5);
    EXPECT_DOUBLE_EQ(fine, 0.25);
    EXPECT_DOUBLE_EQ(ext, 0.0);  // no reference on this bus
}

// Each line has its own command; setting one leaves the others released.
TEST_F(DriverTest, EachTriggerLineCallReachesItsOwnLine)
{
    using Set = ViStatus (*)(ViSession, ViUInt16);
    using Query = ViStatus (*)(ViSession, ViInt16*);
    // A row ties a line's set and query calls to the member of the generator's state that should
    // follow them. The pointer to member lets the loop look at one line by index and also add up
    // all ten.
    const struct {
        Set set;
        Query query;
        int simgen::InstrumentState::*held;
    } lines[] = {
        {kx7468k_set_TTLT0_On_Off, kx7468k_query_TTLT0_state, &simgen::InstrumentState::ttlt0},
        {kx7468k_set_TTLT1_On_Off, kx7468k_query_TTLT1_state, &simgen::InstrumentState::ttlt1},
        {kx7468k_set_TTLT2_On_Off, kx7468k_query_TTLT2_state, &simgen::InstrumentState::ttlt2},
        {kx7468k_set_TTLT3_On_Off, kx7468k_query_TTLT3_state, &simgen::InstrumentState::ttlt3},
        {kx7468k_set_TTLT4_On_Off, kx7468k_query_TTLT4_state, &simgen::InstrumentState::ttlt4},
        {kx7468k_set_TTLT5_On_Off, kx7468k_query_TTLT5_state, &simgen::InstrumentState::ttlt5},
        {kx7468k_set_TTLT6_On_Off, kx7468k_query_TTLT6_state, &simgen::InstrumentState::ttlt6},
        {kx7468k_set_TTLT7_On_Off, kx7468k_query_TTLT7_state, &simgen::InstrumentState::ttlt7},
        {kx7468k_output_eclt, kx7468k_query_output_eclt, &simgen::InstrumentState::eclt0},
        {kx7468k_output_ECLT1, kx7468k_query_output_ECLT1, &simgen::InstrumentState::eclt1},
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lines[i].set(vi, 1), VI_SUCCESS);
        // The sum and the single check work together. A command that drives two lines gives a sum
        // of 2, and one that drives the wrong line gives a sum of 1 but leaves this row's own
        // member at 0.
        int driven = 0;
        for (const auto& line : lines)
            driven += generator->state().*line.held;
        EXPECT_EQ(driven, 1);
        EXPECT_EQ(generator->state().*lines[i].held, 1);
        ViInt16 state = 0;
        EXPECT_EQ(lines[i].query(vi, &state), VI_SUCCESS);
        EXPECT_EQ(state, 1);
        // The line is released before the next row; left driven, it would make the next row's sum
        // 2.
        ASSERT_EQ(lines[i].set(vi, 0), VI_SUCCESS);
        // The argument is a plain on/off flag, so 2 is the first value that is refused.
        EXPECT_EQ(lines[i].set(vi, 2), KX7468K_ERROR_PARAMETER2);
    }
}

// Arguments outside the driver's own ranges are refused before anything is sent.
TEST_F(DriverTest, TriggerArgumentsAreCheckedBeforeAnythingIsSent)
{
    // Taken before the first bad call and compared after the last one that uses the real session,
    // so a single message sent by any of them would show.
    const auto sent = generator->received().size();
    ViChar text[KX7468K_SOURCE_LEN] = {};
    // The codes sit just past the ends of their ranges: mode 3 and output source 3 are accepted in
    // the read-back test, while 4 is refused for both.
    EXPECT_EQ(kx7468k_operating_mode(vi, 4), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_trigger_source(vi, -1), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_trigger_slope(vi, 2), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_set_output_trigger_source(vi, 4), KX7468K_ERROR_PARAMETER2);
    // Infinity is refused as a parameter error, in the same way as a code outside its list.
    EXPECT_EQ(kx7468k_trigger_rate(vi, std::numeric_limits<double>::infinity()),
              KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_trig_delay_state(vi, 2), KX7468K_ERROR_PARAMETER2);
    // The error code names the position of the bad argument, with the session counted as the
    // first. Source 0 is the second argument; in the next call source 1 passes and the trailing 2
    // is the fifth.
    EXPECT_EQ(kx7468k_output_sync_setup(vi, 0, 2, 2, 1), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_output_sync_setup(vi, 1, 2, 2, 2), KX7468K_ERROR_PARAMETER5);
    // A null result pointer is refused like a bad value, and before the query goes out.
    EXPECT_EQ(kx7468k_burst_count_query(vi, nullptr), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_sync_source_query(vi, nullptr), KX7468K_ERROR_PARAMETER2);
    ViReal64 r = 0;
    EXPECT_EQ(kx7468k_pll_query(vi, nullptr, &r, &r, &r), KX7468K_ERROR_PARAMETER2);
    // Two pointers are null here, the second and the fifth argument; the error names the earlier
    // one.
    EXPECT_EQ(kx7468k_pll_query(vi, nullptr, &r, &r, nullptr), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(generator->received().size(), sent);
    // The buffer is valid, so the missing session is the one thing wrong with this call.
    EXPECT_EQ(kx7468k_trigger_source_query(VI_NULL, text), KX7468K_ERROR_INVALID_SESSION);
}

// The older models have no gate mode and no re-trigger: refused unsent.
TEST_F(DriverTest, OlderModelsLackGateModeAndRetrigger)
{
    for (const char* model : {"7468", "7468H", "7467H"}) {
        connect(model);
        SCOPED_TRACE(model);
        // Counted after connect(), so whatever connecting sends does not enter the comparison.
        const auto sent = generator->received().size();
        // 9 marks the variables as unwritten; a refused query must leave its result as it was.
        ViInt16 i16 = 9;
        ViReal64 r = 9;
        // The braced list makes all six calls before the loop body runs for the first time. Each
        // message is therefore fetched after the last call, and the check is for the wording that
        // the refusals share.
        for (const ViStatus status :
             {kx7468k_set_gate_mode(vi, 1), kx7468k_query_gate_mode(vi, &i16),
              kx7468k_set_re_trigger_time(vi, 1e-3), kx7468k_query_re_trigger_time(vi, &r),
              kx7468k_set_re_trigger_delay_state(vi, 1),
              kx7468k_query_re_trigger_delay_state(vi, &i16)}) {
            EXPECT_EQ(status, KX7468K_ERROR_NOT_SUPPORTED);
            EXPECT_THAT(message(status), HasSubstr(std::string("the ") + model + " has no"));
        }
        EXPECT_EQ(generator->received().size(), sent);
        EXPECT_EQ(i16, 9);
        // The model's own burst limit comes from the generator.
        const ViStatus refused = kx7468k_set_burst_count(vi, 100000);
        // The driver passes 100000 on, as it does 1000000 in the read-back test, so this refusal
        // is the generator's and carries its -222.
        EXPECT_EQ(refused, KX7468K_ERROR_INSTRUMENT);
        EXPECT_THAT(message(refused), HasSubstr("-222"));
        // 65536 is still within the limit of each of the three models, and the refusal before it
        // does not block the session.
        EXPECT_EQ(kx7468k_set_burst_count(vi, 65536), VI_SUCCESS);
    }
}

}  // namespace
