// The observer point and the trace file.
#include "driver_fixture.h"
#include "observer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kx7468k_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Checks the hooks that run around each driver call, and the trace file that logs calls as text.
// The fixture registers one recorder, whose before() notes the coming call and may answer with a
// status in its place, and whose after() keeps the finished record; the tests make calls against
// the simulated generator and compare both lists. The recorder is registered after the base set-up
// and removed before the base tear-down, so connection traffic stays out of the counts. The trace
// tests switch tracing on through KX7468K_TRACE and read the file back.
class Recorder : public kx7468k::Observer {
public:
    std::vector<kx7468k::CallRecord> records;
    // Holds "name/count" with the number of inputs, so a query that takes only the session adds
    // "kx7468k_query_output/1".
    std::vector<std::string> asked;
    std::string fail_name;  // calls of this name are refused
    ViStatus fail_with = 0;

    // An empty optional lets the call go on; a status takes the call's place and goes back to the
    // caller.
    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>& inputs) override
    {
        asked.push_back(name + "/" + std::to_string(inputs.size()));
        if (name == fail_name) return fail_with;
        return std::nullopt;
    }
    void after(const kx7468k::CallRecord& record) override { records.push_back(record); }
};

class ObserverTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        kx7468k::add_observer(&recorder);
        id = std::to_string(vi);
    }
    void TearDown() override
    {
        // The driver was given the address of a member, so it must let go of it before the fixture
        // is destroyed.
        kx7468k::remove_observer(&recorder);
        DriverTest::TearDown();
    }
    Recorder recorder;
    std::string id;
};

TEST_F(ObserverTest, RecordsNameInputsOutputsAndStatusOfEachCall)
{
    ViInt16 state = -1;
    double amplitude, frequency, offset;
    ViInt16 filter;
    std::array<ViChar, 64> reply{};
    ASSERT_EQ(kx7468k_sine_wave(vi, 1e6, 5, -0.25, 0, 1), VI_SUCCESS);
    ASSERT_EQ(kx7468k_query_output(vi, &state), VI_SUCCESS);
    ASSERT_EQ(kx7468k_status_query(vi, &amplitude, &frequency, &offset, &filter), VI_SUCCESS);
    ASSERT_EQ(kx7468k_query_instrument_data(vi, "*IDN?", reply.data(), 64), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_frequency(vi, 9e9), KX7468K_ERROR_INSTRUMENT);

    ASSERT_EQ(recorder.records.size(), 5u);
    const auto& r = recorder.records;
    EXPECT_EQ(r[0].name, "kx7468k_sine_wave");
    EXPECT_THAT(r[0].args, ElementsAre(id, "1e+06", "5", "-0.25", "0", "1"));
    EXPECT_EQ(r[0].status, VI_SUCCESS);
    EXPECT_GT(r[0].duration.count(), 0);
    EXPECT_THAT(r[1].args, ElementsAre(id, "*state=0"));
    EXPECT_THAT(r[2].args,
                ElementsAre(id, "*amplitude=5", "*frequency=1e+06", "*offset=-0.25", "*filter=0"));
    // Inputs come first, then outputs, whatever the order in the C call: the size 64 stands before
    // the reply, though the buffer is passed before it.
    EXPECT_THAT(r[3].args, ElementsAre(id, "\"*IDN?\"", "64", "*reply=\"KXI,7468K,0,2.0\""));
    // A failed call has no outputs to show.
    EXPECT_EQ(r[4].name, "kx7468k_set_frequency");
    EXPECT_THAT(r[4].args, ElementsAre(id, "9e+09"));
    EXPECT_EQ(r[4].status, KX7468K_ERROR_INSTRUMENT);
    // before() saw the inputs only.
    EXPECT_EQ(recorder.asked[1], "kx7468k_query_output/1");
}

TEST_F(ObserverTest, InjectedStatusIsReturnedWithoutTouchingTheInstrument)
{
    recorder.fail_name = "kx7468k_status_query";
    recorder.fail_with = VI_ERROR_TMO;
    const auto sent = generator->received().size();
    // The sevens are marks: they survive only if the refused call writes no output.
    double amplitude = 7, frequency = 7, offset = 7;
    ViInt16 filter = 7;
    EXPECT_EQ(kx7468k_status_query(vi, &amplitude, &frequency, &offset, &filter), VI_ERROR_TMO);
    EXPECT_EQ(generator->received().size(), sent);
    EXPECT_EQ(amplitude, 7);
    EXPECT_EQ(filter, 7);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].status, VI_ERROR_TMO);

    // Other calls run; a positive injected status is passed on as well.
    EXPECT_EQ(kx7468k_set_offset(vi, 1), VI_SUCCESS);
    EXPECT_EQ(channel().offset, 1);
    recorder.fail_name = "kx7468k_set_offset";
    recorder.fail_with = KX7468K_WARN_NSUP_ID_QUERY;
    EXPECT_EQ(kx7468k_set_offset(vi, 2), KX7468K_WARN_NSUP_ID_QUERY);
    EXPECT_EQ(channel().offset, 1);
}

TEST_F(ObserverTest, ObserversRunInOrderAndTheFirstInjectionWins)
{
    Recorder second;
    kx7468k::add_observer(&second);
    // Both refuse the same call with different statuses, so the status returned tells whose answer
    // was used.
    recorder.fail_name = second.fail_name = "kx7468k_reset";
    recorder.fail_with = KX7468K_ERROR_INSTRUMENT;
    second.fail_with = VI_ERROR_IO;
    EXPECT_EQ(kx7468k_reset(vi), KX7468K_ERROR_INSTRUMENT);
    // Once one observer has answered, before() of the later one is not run.
    EXPECT_TRUE(second.asked.empty());
    ASSERT_EQ(second.records.size(), 1u);  // but it sees the outcome
    // `second` lives on this test's stack and has to be removed before it goes out of scope; the
    // next call then adds to `recorder` alone.
    kx7468k::remove_observer(&second);
    EXPECT_EQ(kx7468k_output(vi, 1), VI_SUCCESS);
    EXPECT_EQ(second.records.size(), 1u);
    EXPECT_EQ(recorder.records.size(), 2u);
}

TEST_F(ObserverTest, EveryFunctionPassesTheObserverUnderItsOwnName)
{
    for (const auto& [name, call] : every_session_call()) {
        recorder.records.clear();
        call(0xBAD);
        // Exactly one also rules out extra records from driver functions called inside another;
        // the assert guards the indexing below.
        ASSERT_EQ(recorder.records.size(), 1u) << name;
        EXPECT_EQ(recorder.records[0].name, name);
        EXPECT_EQ(recorder.records[0].args.front(), std::to_string(0xBAD)) << name;
    }
    recorder.records.clear();
    std::array<ViChar, 512> text{};
    ViSession session = VI_NULL;
    kx7468k_error_message(VI_NULL, VI_ERROR_TMO, text.data());
    // This call opens nothing, so its record ends with the three inputs and shows no session.
    kx7468k_init("VXI0::9::INSTR", 1, 0, &session);
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_THAT(recorder.records[0].args,
                ElementsAre("0", std::to_string(VI_ERROR_TMO),
                            "*message=\"Timeout expired before the operation completed\""));
    EXPECT_THAT(recorder.records[1].args, ElementsAre("\"VXI0::9::INSTR\"", "1", "0"));
}

// Gives a path in the test folder and deletes what an earlier run left there, since the trace
// appends to an existing file.
std::string temp_file(const std::string& name)
{
    const auto path = std::filesystem::path(::testing::TempDir()) / ("kx7468k-" + name + ".trace");
    std::filesystem::remove(path);
    return path.string();
}

// A file that cannot be opened gives an empty list, and a last line without a line feed still
// counts.
std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(DriverTest, TraceFileGetsOneLinePerCall)
{
    const std::string path = temp_file("lines");
    {
        std::ofstream(path) << "earlier line\n";
    }
    ::setenv("KX7468K_TRACE", path.c_str(), 1);
    ASSERT_TRUE(kx7468k::enable_trace_from_environment());
    ::unsetenv("KX7468K_TRACE");

    ViInt16 state = 0;
    std::array<ViChar, 64> reply{};
    kx7468k_set_frequency(vi, 2.5e3);
    kx7468k_query_output(vi, &state);
    // The quotes, backslash and line feed must each come out as a two-character escape; a raw line
    // feed would split the call over two lines.
    kx7468k_query_instrument_data(vi, "say \"hi\"\\\n", reply.data(), 64);
    kx7468k_set_amplitude(vi, 1e9);
    // Each line is on disk as soon as its call returns.
    EXPECT_EQ(lines_of(path).size(), 5u);
    kx7468k::disable_trace();
    kx7468k_output(vi, 0);

    const std::string s = std::to_string(vi);
    EXPECT_THAT(lines_of(path),
                ElementsAre("earlier line", "kx7468k_set_frequency(" + s + ", 2500) -> 0",
                            "kx7468k_query_output(" + s + ", *state=0) -> 0",
                            "kx7468k_query_instrument_data(" + s +
                                ", \"say \\\"hi\\\"\\\\\\n\", 64, *reply=\"\") -> 0",
                            "kx7468k_set_amplitude(" + s + ", 1e+09) -> " +
                                std::to_string(KX7468K_ERROR_INSTRUMENT)));
}

TEST(Trace, FileThatCannotBeOpenedLeavesTheTraceOffWithOneLineToStderr)
{
    ::setenv("KX7468K_TRACE", "/nonexistent-folder/kx.trace", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(kx7468k::enable_trace_from_environment());
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("KX7468K_TRACE");
    EXPECT_THAT(said, HasSubstr("/nonexistent-folder/kx.trace"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    std::array<ViChar, 512> text{};
    EXPECT_EQ(kx7468k_error_message(VI_NULL, VI_SUCCESS, text.data()), VI_SUCCESS);
}

// In a fresh process (the death-test child runs only this test), the first
// driver call switches the trace on by itself.
TEST(Trace, FirstDriverCallOpensTheTraceNamedInTheEnvironment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs the test from its start, so it deletes the file here as well, but
    // before it writes; the parent reads only after the child has ended.
    const std::string path = temp_file("first-call");
    const auto first_call = [&] {
        ::setenv("KX7468K_TRACE", path.c_str(), 1);
        std::array<ViChar, KX7468K_ERROR_MESSAGE_LEN> text{};
        kx7468k_error_message(VI_NULL, VI_ERROR_TMO, text.data());
        // EXPECT_EXIT needs the statement to end the process; returning from the lambda would fail
        // the test.
        std::exit(0);
    };
    EXPECT_EXIT(first_call(), ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(lines_of(path),
                ElementsAre("kx7468k_error_message(0, " + std::to_string(VI_ERROR_TMO) +
                            ", *message=\"Timeout expired before the operation completed\") -> 0"));
}

}  // namespace
