// A generator that does not answer, answers nonsense or keeps old errors,
// and the texts kx7468k_error_message gives for every status.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <set>

using namespace kx7468k_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Checks what the driver reports when a device goes quiet, sends replies that make no sense or
// holds errors in its queue. A query fails on its own reply, while a setting has none and fails on
// the SYST:ERR? reply the driver asks for afterwards, so the tests cover both paths. DriverTest
// upsets the simulated generator, and ScriptedTest feeds exact replies from a table. The status is
// checked first and then its text, which has to be fetched from the session that failed, before
// that session is closed or fails again.
TEST_F(DriverTest, SilentGeneratorTimesOutWithinTheSessionTimeout)
{
    // VISA counts this timeout in milliseconds. The short value keeps the test quick.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    generator->set_silent(true);
    // 9 is not a state the query can return, so finding it unchanged shows that a failed query
    // leaves the output argument alone.
    ViInt16 state = 9;
    ViStatus status = kx7468k_query_output(vi, &state);
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_EQ(state, 9);
    EXPECT_THAT(message(status), HasSubstr("OUTP?"));
    // A setting times out on its error-queue check.
    status = kx7468k_set_frequency(vi, 1e3);
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_THAT(message(status), HasSubstr("SYST:ERR?"));

    // The same session must work again once the generator answers, with no need to reopen it.
    generator->set_silent(false);
    EXPECT_EQ(kx7468k_query_output(vi, &state), VI_SUCCESS);
    EXPECT_EQ(state, 0);
}

TEST_F(DriverTest, GarbledRepliesAreInvalidResponses)
{
    generator->set_garbled_replies(true);
    ViInt16 state = 9;
    ViStatus status = kx7468k_query_output(vi, &state);
    EXPECT_EQ(status, KX7468K_ERROR_INV_RESPONSE);
    EXPECT_EQ(state, 9);
    EXPECT_EQ(message(status), "Invalid response to OUTP?: not an integer: \"#garbled\"");
    // A setting gets no reply of its own, so the garbled text first shows up in the answer to the
    // error query.
    status = kx7468k_set_amplitude(vi, 1);
    EXPECT_EQ(status, KX7468K_ERROR_INV_RESPONSE);
    EXPECT_THAT(message(status), HasSubstr("SYST:ERR?"));
}

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device must be on the bus before init looks for its address. Its table is still
        // empty, so init has to succeed without any scripted reply.
        visa::sim::Bus::instance().clear();
        visa::sim::Bus::instance().add("VXI0::4::INSTR", device);
        ASSERT_EQ(kx7468k_init("VXI0::4::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
        // Belongs to this session only. It bounds the wait for a message the table does not
        // answer.
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    }
    void TearDown() override
    {
        kx7468k_close(vi);
        visa::sim::Bus::instance().clear();
    }
    // A new device for each test, so its table and its log start empty.
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    ViSession vi = VI_NULL;
};

TEST_F(ScriptedTest, MalformedRepliesAreRefusedWithTheReplyNamed)
{
    // text is a part of the expected message, not all of it, so a case need only state what sets
    // it apart.
    struct Case {
        const char* query;
        std::string reply;
        std::function<ViStatus(ViSession)> call;
        std::string text;
    };
    ViInt16 i16 = 0, i16b = 0;
    double r = 0;
    // Each reply breaks a different rule: 70000 does not fit a 16-bit integer, whose largest value
    // is 32767, and 5 is an integer but no output state. "nan" and "-inf" are refused although C
    // number parsing accepts them. The last reply, 70000 digits long, passes the limit of 65536
    // bytes before any line feed.
    const std::vector<Case> cases = {
        {"VOLT?", "1.5.2", [&](ViSession s) { return kx7468k_query_amplitude(s, &r); },
         "Invalid response to VOLT?: not a number: \"1.5.2\""},
        {"VOLT?", "nan", [&](ViSession s) { return kx7468k_query_amplitude(s, &r); }, "\"nan\""},
        {"VOLT:OFFS?", "-inf", [&](ViSession s) { return kx7468k_query_offset(s, &r); },
         "\"-inf\""},
        {"VOLT:OFFS?", "", [&](ViSession s) { return kx7468k_query_offset(s, &r); },
         "not a number"},
        {"OUTP?", "5", [&](ViSession s) { return kx7468k_query_output(s, &i16); },
         "OUTP?: 5 outside 0 to 1"},
        {"SIN:PHAS?", "70000", [&](ViSession s) { return kx7468k_sine_phase_query(s, &i16); },
         "70000 outside"},
        {"SIN:POW?", "2.5", [&](ViSession s) { return kx7468k_sine_power_query(s, &i16); },
         "not an integer: \"2.5\""},
        {"FUNC:MODE?", "WOBBLE", [&](ViSession s) { return kx7468k_mode_query(s, &i16, &i16b); },
         "FUNC:MODE?: unknown name \"WOBBLE\""},
        {"MOD:TYPE?", "NONE", [&](ViSession s) { return kx7468k_query_modulation_type(s, &i16); },
         "unknown name \"NONE\""},
        {"SYST:ERR?", "hello", [&](ViSession s) { return kx7468k_set_frequency(s, 1); },
         "SYST:ERR?: not an error entry: \"hello\""},
        {"VOLT?", std::string(70000, '7'),
         [&](ViSession s) { return kx7468k_query_amplitude(s, &r); },
         "no line feed within 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + std::string(" ") + c.reply.substr(0, 20));
        // Replaces the whole table, so one case cannot answer for the next.
        device->answers = {{c.query, c.reply}};
        const ViStatus status = c.call(vi);
        EXPECT_EQ(status, KX7468K_ERROR_INV_RESPONSE);
        // The text is read before the session is closed, since it is kept with the session.
        EXPECT_THAT(error_text(vi, status), HasSubstr(c.text));
        // A fresh session: a refused reply may leave unread bytes behind.
        kx7468k_close(vi);
        // vi now names the new session, which the next case and TearDown() use.
        ASSERT_EQ(kx7468k_init("VXI0::4::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    }
}

TEST_F(ScriptedTest, RepliesInOtherValidSpellingsAreRead)
{
    // White space around a number, a plus sign and an exponent are all allowed. "-9.0e1" is taken
    // as the integer -90 because its value is whole, unlike "2.5" in the test above. Names are
    // matched in any case, and "swe" is enough for mode 2.
    device->answers = {{"VOLT?", " +2.5E+00 \r"},
                       {"OUTP?", "+1"},
                       {"SIN:PHAS?", "-9.0e1"},
                       {"FUNC:MODE?", "swe"},
                       {"FUNC:SHAP?", "none"}};
    double amplitude = 0;
    ViInt16 output = 0, phase = 0, mode = 0, waveform = 0;
    EXPECT_EQ(kx7468k_query_amplitude(vi, &amplitude), VI_SUCCESS);
    EXPECT_EQ(amplitude, 2.5);
    EXPECT_EQ(kx7468k_query_output(vi, &output), VI_SUCCESS);
    EXPECT_EQ(output, 1);
    EXPECT_EQ(kx7468k_sine_phase_query(vi, &phase), VI_SUCCESS);
    EXPECT_EQ(phase, -90);
    EXPECT_EQ(kx7468k_mode_query(vi, &mode, &waveform), VI_SUCCESS);
    EXPECT_EQ(mode, 2);
    // -1 stands for no standard waveform, the reply "none". The variable started at 0, so the
    // query must have written it.
    EXPECT_EQ(waveform, -1);
}

TEST_F(ScriptedTest, ErrorQueueIsReadToTheEndAndTheOldestEntryReported)
{
    // Unlike the fixed table, this queue shrinks as it is read. The first setting gets -113, then
    // -222, and then the base class's "No error", which ends the reading.
    struct QueueDevice : ScriptedDevice {
        std::deque<std::string> queue{"-113,\"Undefined header; FOO\"",
                                      "-222,\"Data out of range\""};
        // The table is changed before the base class looks the message up. Once the queue is empty
        // the entry has to go, or the last error would be repeated for ever.
        void write_message(const std::string& message) override
        {
            if (message == "SYST:ERR?" && !queue.empty()) {
                answers[message] = queue.front();
                queue.pop_front();
            } else {
                answers.erase("SYST:ERR?");
            }
            ScriptedDevice::write_message(message);
        }
    };
    auto queued = std::make_shared<QueueDevice>();
    visa::sim::Bus::instance().add("VXI0::5::INSTR", queued);
    ViSession other = VI_NULL;
    // Opening must leave the queue alone, since the setting below is expected to find both
    // entries.
    ASSERT_EQ(kx7468k_init("VXI0::5::INSTR", VI_FALSE, VI_FALSE, &other), VI_SUCCESS);
    const ViStatus status = kx7468k_set_frequency(other, 1);
    EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
    EXPECT_EQ(error_text(other, status),
              "Instrument error -113,\"Undefined header; FOO\" (and 1 more)");
    EXPECT_EQ(kx7468k_set_frequency(other, 1), VI_SUCCESS);  // nothing left over
    kx7468k_close(other);
}

// Nothing ties this list to the headers, so a new status is covered only once it is added here.
std::vector<ViStatus> every_status()
{
    return {VI_SUCCESS,
            VI_SUCCESS_TERM_CHAR,
            VI_SUCCESS_MAX_CNT,
            VI_ERROR_SYSTEM_ERROR,
            VI_ERROR_INV_OBJECT,
            VI_ERROR_RSRC_LOCKED,
            VI_ERROR_INV_EXPR,
            VI_ERROR_RSRC_NFOUND,
            VI_ERROR_INV_RSRC_NAME,
            VI_ERROR_INV_ACC_MODE,
            VI_ERROR_TMO,
            VI_ERROR_NSUP_ATTR,
            VI_ERROR_NSUP_ATTR_STATE,
            VI_ERROR_ATTR_READONLY,
            VI_ERROR_IO,
            VI_ERROR_USER_BUF,
            VI_ERROR_INV_PARAMETER,
            VI_ERROR_NSUP_OPER,
            VI_ERROR_CONN_LOST,
            VI_ERROR_ALLOC,
            VI_ERROR_ABORT,
            VI_ERROR_INV_SETUP,
            KX7468K_WARN_NSUP_ID_QUERY,
            KX7468K_ERROR_PARAMETER1,
            KX7468K_ERROR_PARAMETER2,
            KX7468K_ERROR_PARAMETER3,
            KX7468K_ERROR_PARAMETER4,
            KX7468K_ERROR_PARAMETER5,
            KX7468K_ERROR_PARAMETER6,
            KX7468K_ERROR_PARAMETER7,
            KX7468K_ERROR_PARAMETER8,
            KX7468K_ERROR_FAIL_ID_QUERY,
            KX7468K_ERROR_INV_RESPONSE,
            KX7468K_ERROR_INSTRUMENT,
            KX7468K_ERROR_INVALID_SESSION,
            KX7468K_ERROR_NOT_SUPPORTED,
            KX7468K_ERROR_FILE_OPEN,
            KX7468K_ERROR_FILE_FORMAT};
}

TEST(ErrorMessage, EveryStatusHasItsOwnTextEvenWithoutASession)
{
    std::set<std::string> seen;
    for (const ViStatus status : every_status()) {
        const std::string text = error_text(VI_NULL, status);
        EXPECT_FALSE(text.empty()) << status;
        EXPECT_THAT(text, ::testing::Not(HasSubstr("Unknown status"))) << status;
        // insert() reports false for a text already in the set, which would mean that two statuses
        // read the same.
        EXPECT_TRUE(seen.insert(text).second) << "same text twice: " << text;
    }
    EXPECT_EQ(error_text(VI_NULL, VI_SUCCESS), "No error");
    EXPECT_EQ(error_text(VI_NULL, vi_error(0xBFFF1234u)), "Unknown status code 0xBFFF1234");
    // Unknown codes are padded to eight hexadecimal digits, so 0x12345 is shown as 0x00012345.
    EXPECT_EQ(error_text(VI_NULL, 0x12345), "Unknown status code 0x00012345");
    // The buffer is the third argument, hence PARAMETER3, even when the status asked about is a
    // success.
    EXPECT_EQ(kx7468k_error_message(VI_NULL, VI_SUCCESS, nullptr), KX7468K_ERROR_PARAMETER3);
}

TEST_F(ScriptedTest, LongestMessageStaysInsideTheBuffer)
{
    // The table gives this entry on each SYST:ERR?, so "No error" never comes. The setting returns
    // only because the driver stops reading by itself.
    device->answers["SYST:ERR?"] = "-222,\"" + std::string(3000, 'x') + "\"";
    const ViStatus status = kx7468k_set_offset(vi, 1);
    ASSERT_EQ(status, KX7468K_ERROR_INSTRUMENT);
    // The 64 extra bytes are a guard area: any '#' that changes there shows a write past the
    // documented length.
    std::array<ViChar, KX7468K_ERROR_MESSAGE_LEN + 64> buffer;
    buffer.fill('#');
    ASSERT_EQ(kx7468k_error_message(vi, status, buffer.data()), VI_SUCCESS);
    // A text cut to fit fills the buffer except for its last byte, which holds the terminating
    // zero.
    EXPECT_EQ(std::strlen(buffer.data()), std::size_t(KX7468K_ERROR_MESSAGE_LEN - 1));
    EXPECT_THAT(std::string(buffer.data()), StartsWith("Instrument error -222,\"xxx"));
    for (std::size_t i = KX7468K_ERROR_MESSAGE_LEN; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << "wrote at " << i;
}

TEST_F(DriverTest, InstrumentTextBelongsToItsSessionAndStatus)
{
    // The driver sends the negative frequency and the generator refuses it, so the text comes from
    // the error queue and names the command.
    const ViStatus status = kx7468k_set_frequency(vi, -1);
    ASSERT_EQ(status, KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(status), HasSubstr("FREQ -1"));
    // Another status, or another session, gets the plain text.
    EXPECT_EQ(message(KX7468K_ERROR_INV_RESPONSE), "Invalid response from the instrument");
    // The same status without a session falls back to the general text, as there is no stored
    // detail to show.
    EXPECT_EQ(error_text(VI_NULL, status), "Instrument error (error queue not empty)");
    // Kept through later successful calls, until the next failure.
    ASSERT_EQ(kx7468k_set_frequency(vi, 1e3), VI_SUCCESS);
    EXPECT_THAT(message(status), HasSubstr("FREQ -1"));
    // A new failure with the same status replaces the stored text, so the frequency error can no
    // longer be read.
    ASSERT_EQ(kx7468k_set_amplitude(vi, 99), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(status), HasSubstr("VOLT 99"));
}

}  // namespace
