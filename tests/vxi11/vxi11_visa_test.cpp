// The VISA calls over VXI-11 against the loopback test server: message I/O
// with end and request count, timeouts, device clear, the server going away,
// hosts that cannot be reached; the gateway setting; loading a system VISA.
#include "server.h"
#include "simgen.h"
#include "visa.h"
#include "visa_library.h"
#include "vxi11.h"
#include "vxi11/protocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets a server with one generator behind it, a gateway setting that points at that
// server, and an open resource manager. The setting also holds VXI0::9, whose device "nobody" the
// server has not been given, so opening it must fail.
class Vxi11Visa : public ::testing::Test {
protected:
    void SetUp() override
    {
        simgen::Config config;
        config.resource = "GPIB-VXI0::24::INSTR";
        config.firmware = "4.2";
        generator = std::make_shared<simgen::Generator>(config);
        server.add("gpib0,3", generator);
        // start() lets the kernel pick the port, so it has to run before the setting is put
        // together from that number.
        const unsigned short port = server.start();
        std::vector<visa::vxi11::Gateway> entries;
        std::string error;
        // The device name is quoted because its comma would otherwise end the field.
        // parse_gateway_setting fills entries, and a refusal prints its own error text.
        ASSERT_TRUE(visa::vxi11::parse_gateway_setting(
            "GPIB-VXI0::24::INSTR,host=127.0.0.1,device=\"gpib0,3\",port=" + std::to_string(port) +
                ",slot=5;VXI0::9::INSTR,host=127.0.0.1,device=nobody,port=" + std::to_string(port),
            entries, error))
            << error;
        visa::vxi11::set_gateways(entries);
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override
    {
        // VISA closes the sessions opened through a resource manager along with it, so tests may
        // leave theirs open. This runs before server.stop(), while the server can still answer the
        // closing calls.
        viClose(rm);
        server.stop();
        // The gateways are set by a free function and not per session, so they are emptied here to
        // keep them from the next test.
        visa::vxi11::set_gateways({});
    }
    // The default name is in lower case while the setting has it in upper case, so each plain
    // open() also checks that names match regardless of case. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value; a failed open hands the test
    // whatever viOpen left in vi.
    ViSession open(const char* name = "gpib-vxi0::24::instr")
    {
        ViSession vi = VI_NULL;
        EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_SUCCESS);
        return vi;
    }
    static ViStatus write(ViSession vi, const std::string& text)
    {
        ViUInt32 n = 0;
        return viWrite(vi, reinterpret_cast<ViConstBuf>(text.data()),
                       static_cast<ViUInt32>(text.size()), &n);
    }
    // The buffer is sized to count for viRead and then cut to the n bytes that arrived, so text is
    // empty after a read that delivered nothing.
    static ViStatus read(ViSession vi, std::string& text, ViUInt32 count = 256)
    {
        text.assign(count, '\0');
        ViUInt32 n = 0;
        const ViStatus status = viRead(vi, reinterpret_cast<ViBuf>(text.data()), count, &n);
        text.resize(n);
        return status;
    }

    vxi11_test::Server server;
    std::shared_ptr<simgen::Generator> generator;
    ViSession rm = VI_NULL;
};

TEST_F(Vxi11Visa, GatewayDevicesAreFoundWithTheAttributesOfTheSetting)
{
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN];
    // The pattern takes only names that begin with GPIB-VXI, so of the two gateways the VXI0::9
    // one is left out and the count is 1.
    ASSERT_EQ(viFindRsrc(rm, "GPIB-VXI?*INSTR", &list, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(name, "GPIB-VXI0::24::INSTR");

    const ViSession vi = open();
    // The setting gives only the slot. The logical address 24 comes from the resource name, and
    // the manufacturer and model codes are values the setting does not mention.
    ViUInt16 manf = 0, code = 0, la = 0;
    ViInt16 slot = 0;
    char resource[256];
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MANF_ID, &manf), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MODEL_CODE, &code), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_VXI_LA, &la), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, resource), VI_SUCCESS);
    EXPECT_EQ(manf, 3412);
    EXPECT_EQ(code, 7468);
    EXPECT_EQ(la, 24);
    EXPECT_EQ(slot, 5);
    EXPECT_STREQ(resource, "GPIB-VXI0::24::INSTR");
    // One call in all, and viOpen needs it, so viFindRsrc listed the gateway without opening a
    // link to it.
    EXPECT_EQ(server.calls(visa::vxi11::create_link), 1);
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    // The server counts a call before it answers, so the number is settled once the client has its
    // answer to destroy_link.
    EXPECT_EQ(server.calls(visa::vxi11::destroy_link), 1);
}

TEST_F(Vxi11Visa, MessagesCrossWithEndAndRequestCount)
{
    const ViSession vi = open();
    // The whole reply is "KXI,7468K,0,4.2" and a newline, 16 bytes, where 4.2 is the firmware from
    // SetUp. Reading 4 stops at the request count; the next read gets the other 12 and the end.
    ASSERT_EQ(write(vi, "*IDN?\n"), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(read(vi, reply, 4), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(reply, "KXI,");
    EXPECT_EQ(read(vi, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "7468K,0,4.2\n");

    // A setting goes to the generator behind the server.
    ASSERT_EQ(write(vi, "FREQ 12345"), VI_SUCCESS);
    // The server hands the message to the generator before it answers the write, so the new value
    // can be looked at directly, with no waiting.
    EXPECT_DOUBLE_EQ(generator->channel(1).frequency, 12345);
    // A new message drops the unread rest of a reply, as on the bus.
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    // Two of 16 bytes are taken, and 14 stay in the server's link. Were they kept, the read after
    // "FREQ?" would begin with "I,7468K" instead of the frequency set above.
    EXPECT_EQ(read(vi, reply, 2), VI_SUCCESS_MAX_CNT);
    ASSERT_EQ(write(vi, "FREQ?"), VI_SUCCESS);
    EXPECT_EQ(read(vi, reply), VI_SUCCESS);
    EXPECT_THAT(reply, StartsWith("12345"));
}

// A silent generator makes the server poll until the I/O timeout sent with the read, then answer
// with a timeout error. The connection stays up, which is why the last exchange works.
TEST_F(Vxi11Visa, SilentDeviceTimesOutWithinTheSessionTimeoutAndCallsTheWaitHook)
{
    const ViSession vi = open();
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    generator->set_silent(true);
    // The hook is a plain function pointer here, so its lambda cannot capture; a static counter is
    // reached without a capture. It is set to 0 on each run because statics outlive a repeated
    // test.
    static int hook_calls = 0;
    hook_calls = 0;
    visa::set_wait_hook([](void*) { ++hook_calls; }, nullptr);
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(vi, reply), VI_ERROR_TMO);
    const auto took = std::chrono::steady_clock::now() - start;
    // The hook is taken out before the checks, so no later call reaches it.
    visa::set_wait_hook(nullptr, nullptr);
    // 20 ms of slack below the 300 ms allow for coarse timers, and the generous upper bound allows
    // for a busy machine.
    EXPECT_GE(took, 280ms);
    EXPECT_LT(took, 1500ms);
    // Dividing two durations gives a plain count: the number of hook intervals in 300 ms, less 2
    // for late or missed turns.
    EXPECT_GE(hook_calls, 300ms / visa::wait_hook_interval - 2);
    // The link survives a device timeout.
    generator->set_silent(false);
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    EXPECT_EQ(read(vi, reply), VI_SUCCESS);
}

// The call runs on a worker; its end, reply or timeout, wakes a sleeping
// hook, which otherwise would sleep on to the bound it was handed.
TEST_F(Vxi11Visa, TheCallsEndWakesASleepingWaitHook)
{
    // The context that hook and wake share. The flag woken remembers a wake that comes before the
    // hook has gone to sleep; a bare notification would be lost then. lastEndedByWake tells a wake
    // from a sleep that ran its full length.
    struct Sleeper {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken = false;
        int calls = 0;
        bool lastEndedByWake = false;
    };
    const auto hook = [](void* context, std::chrono::milliseconds most) {
        auto& s = *static_cast<Sleeper*>(context);
        std::unique_lock lock(s.mutex);
        ++s.calls;
        // wait_for returns the predicate's value: true when woken was set, even before the wait
        // began, and false when the bound ran out first.
        s.lastEndedByWake = s.changed.wait_for(lock, most, [&] { return s.woken; });
        // Reset for the next call, which would otherwise return at once on an old wake.
        s.woken = false;
    };
    const auto wake = [](void* context) {
        auto& s = *static_cast<Sleeper*>(context);
        {
            std::lock_guard lock(s.mutex);
            s.woken = true;
        }
        s.changed.notify_all();
    };
    // The reply case takes 400 ms under a timeout of 5000, so only the reply can end it. The
    // silent case has no reply to come and ends at its 300 ms timeout.
    const struct {
        const char* what;
        bool silent;
        ViStatus expected;
    } cases[] = {{"reply after 400 ms", false, VI_SUCCESS}, {"silent", true, VI_ERROR_TMO}};
    const ViSession vi = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, c.silent ? 300 : 5000), VI_SUCCESS);
        generator->set_silent(c.silent);
        generator->set_reply_delay(c.silent ? 0 : 400);
        ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
        // A new Sleeper for each case keeps the counts apart. The hook holds a pointer to it, so
        // the hook must be removed before the loop body ends.
        Sleeper sleeper;
        visa::set_wait_hook(hook, wake, &sleeper);
        std::string reply;
        EXPECT_EQ(read(vi, reply), c.expected);
        visa::set_wait_hook(nullptr, nullptr);
        EXPECT_GE(sleeper.calls, 1);
        // The last hook call has to be the one that was cut short; earlier calls may have run to
        // their bound.
        EXPECT_TRUE(sleeper.lastEndedByWake);
    }
    generator->set_silent(false);
    generator->set_reply_delay(0);
}

TEST_F(Vxi11Visa, DeviceClearDropsThePendingReply)
{
    const ViSession vi = open();
    // Kept short because the last read of this test has to wait it out.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    std::string reply;
    // Three bytes are taken so that 13 wait in the server when the clear comes. The clear empties
    // both the link's buffers and the device, and the final read then finds nothing and times out.
    EXPECT_EQ(read(vi, reply, 3), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    EXPECT_EQ(server.calls(visa::vxi11::device_clear), 1);
    EXPECT_EQ(read(vi, reply), VI_ERROR_TMO);
}

// VXI-11 lets a server answer with fewer bytes than asked and no reason
// bit: one viRead asks again until END, the termination character or the
// count, within the session's timeout as a whole.
TEST_F(Vxi11Visa, AReplyInPiecesWithoutAReasonIsReadWhole)
{
    const ViSession vi = open();
    server.fragment_replies(3);
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(read(vi, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "KXI,7468K,0,4.2\n");
    // 16 bytes in pieces of 3 make five full pieces and one of a single byte, hence 6 calls. Only
    // the last carries a reason, END.
    EXPECT_EQ(server.calls(visa::vxi11::device_read), 6);

    // The count still ends a read, and the termination character does too.
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    // A piece of 3 bytes and one of 2 make up the count of 5. The second is as long as what was
    // still asked for, so it carries the request count reason.
    EXPECT_EQ(read(vi, reply, 5), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(reply, "KXI,7");
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    // What waits is "468K,0,4.2" and a newline. The first piece, "468", holds no comma; the second
    // is cut after "K," and carries the character reason.
    EXPECT_EQ(read(vi, reply), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(reply, "468K,");
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
    // With the character switched off again, the comma in the rest no longer ends the read, which
    // goes on to END.
    EXPECT_EQ(read(vi, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "0,4.2\n");
}

// A reply that claims far more than the read asked for is refused before
// anything is allocated for it.
TEST(Vxi11Protocol, ADeclaredLengthIsCheckedBeforeAllocating)
{
    // error 0, reason END, then the data: a length word and 8 bytes.
    std::vector<char> record(4 * 3 + 8, 0);
    // XDR words are big-endian. The copy by memcpy avoids writing an integer through a char
    // pointer.
    auto word = [&](std::size_t at, std::uint32_t value) {
        const std::uint32_t big = htonl(value);
        std::memcpy(record.data() + at, &big, 4);
    };
    word(4, visa::vxi11::reason_end);
    struct Case {
        std::uint32_t declared;
        std::size_t limit;
    };
    // The first and third lengths lie above their limits. The second equals its limit, so only the
    // lack of data in the 20-byte record can refuse it.
    for (const Case c : {Case{1u << 30, 256}, Case{1u << 30, std::size_t{1} << 30},
                         Case{0xFFFFFFF0u, std::size_t{1} << 30}}) {
        word(8, c.declared);
        XDR in;
        xdrmem_create(&in, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
        // Made anew on each pass, so that capacity from an earlier pass cannot be counted against
        // this one.
        visa::vxi11::ReadResp response;
        response.limit = c.limit;
        EXPECT_FALSE(visa::vxi11::xdr_read_resp(&in, &response)) << c.declared;
        // At most one piece was allocated for data the record does not hold.
        EXPECT_LE(response.data.capacity(), std::size_t{2} << 20) << c.declared;
        xdr_destroy(&in);
    }
    // The honest reply decodes.
    word(8, 8);
    // Exactly 8 bytes, a multiple of 4, so the record needs no padding after them.
    std::memcpy(record.data() + 12, "7468K,0\n", 8);
    XDR in;
    xdrmem_create(&in, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
    visa::vxi11::ReadResp response;
    response.limit = 256;
    EXPECT_TRUE(visa::vxi11::xdr_read_resp(&in, &response));
    EXPECT_EQ(response.data, "7468K,0\n");
    xdr_destroy(&in);
}

TEST_F(Vxi11Visa, AHostileReplyLengthEndsTheReadWithAnError)
{
    const ViSession vi = open();
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    // Only the length word of the next read reply is changed; the record around it keeps its true
    // size.
    server.declare_next_read_length(1u << 30);
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    const ViStatus status = read(vi, reply);
    // VISA errors are negative, and successes and warnings are not. Which error it is stays open
    // here.
    EXPECT_LT(status, VI_SUCCESS);
    EXPECT_EQ(reply, "");
    // One second is less than the default timeout of 2 s, so the reply was refused and not waited
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// Status byte, trigger, and the device's lock between two links.
TEST_F(Vxi11Visa, StatusByteTriggerAndLocks)
{
    const ViSession vi = open();
    // Two sessions on one device are two links on the server, where the lock belongs to the
    // device's name and one link holds it.
    const ViSession other = open();
    // Starts at a value no status byte can have, so a call that left it untouched would fail the
    // next check.
    ViUInt16 stb = 0xFFFF;
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    EXPECT_EQ(stb, 0);
    ASSERT_EQ(write(vi, "*IDN?"), VI_SUCCESS);
    EXPECT_EQ(viReadSTB(vi, &stb), VI_SUCCESS);
    // Nothing has been read yet, so the server's link holds no reply and this bit comes from the
    // generator's own status byte.
    EXPECT_EQ(stb, 0x10);  // a reply waits
    EXPECT_EQ(viAssertTrigger(vi, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
    EXPECT_EQ(server.calls(visa::vxi11::device_readstb), 2);
    EXPECT_EQ(server.calls(visa::vxi11::device_trigger), 1);

    EXPECT_EQ(viLock(vi, VI_EXCLUSIVE_LOCK, 1000, nullptr, nullptr), VI_SUCCESS);
    // A second lock by the holder only raises the session's count. The server sees one
    // device_lock, as the count below shows, and likewise one device_unlock, sent by the last
    // viUnlock.
    EXPECT_EQ(viLock(vi, VI_EXCLUSIVE_LOCK, 1000, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_EQ(server.calls(visa::vxi11::device_lock), 1);
    EXPECT_EQ(write(other, "*IDN?"), VI_ERROR_RSRC_LOCKED);
    const auto start = std::chrono::steady_clock::now();
    // The device is held by the other session, so this call waits its own 100 ms and gives up; 10
    // ms of slack are allowed.
    EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 100, nullptr, nullptr), VI_ERROR_TMO);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    // Still locked after this one: the status says that an outer lock remains. The next call frees
    // the device, and a third finds no lock to give back.
    EXPECT_EQ(viUnlock(vi), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_EQ(viUnlock(vi), VI_SUCCESS);
    EXPECT_EQ(server.calls(visa::vxi11::device_unlock), 1);
    EXPECT_EQ(viUnlock(vi), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(write(other, "*IDN?"), VI_SUCCESS);

    // A session that closes with its lock gives the device back.
    EXPECT_EQ(viLock(other, VI_EXCLUSIVE_LOCK, 1000, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(viClose(other), VI_SUCCESS);
    // destroy_link makes the server drop the closing link's lock. Without that, this call would
    // wait its 1000 ms and fail.
    EXPECT_EQ(viLock(vi, VI_EXCLUSIVE_LOCK, 1000, nullptr, nullptr), VI_SUCCESS);
    ViUInt16 type = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_GPIB_VXI);
}

TEST_F(Vxi11Visa, ServerGoingAwayIsAConnectionLostAtOnce)
{
    const ViSession vi = open();
    server.stop();
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    const ViStatus first = write(vi, "*IDN?");
    // A write to a connection the peer has shut may still be accepted by the local system, so the
    // loss can show in the write or only in the read. Either way it must be reported as a lost
    // connection.
    const ViStatus second = first < VI_SUCCESS ? first : read(vi, reply);
    EXPECT_EQ(second, VI_ERROR_CONN_LOST);
    // The session stays lost: later calls fail the same way and do not reconnect.
    EXPECT_EQ(write(vi, "*IDN?"), VI_ERROR_CONN_LOST);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Closing succeeds although there is no server left to answer destroy_link.
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

TEST_F(Vxi11Visa, UnreachableOrUnknownDevicesAreNotFoundWithinTheTimeout)
{
    const std::string closed_port = [] {
        vxi11_test::Server gone;  // a port that was just free: nothing listens there
        const unsigned short port = gone.start();
        gone.stop();
        return std::to_string(port);
    }();
    // Replaces the gateways from SetUp: a closed port, an address without a route, and a live
    // server that answers create_link with an error because it has no such device.
    visa::vxi11::set_gateways({
        {"VXI0::1::INSTR", "127.0.0.1", "inst0", static_cast<unsigned>(std::stoi(closed_port))},
        // TEST-NET-1: routed nowhere, so the connection attempt runs into the timeout.
        {"VXI0::3::INSTR", "192.0.2.1", "inst0", 1024},
        {"VXI0::9::INSTR", "127.0.0.1", "nobody", server.port()},
    });
    // The last name has no gateway entry; it carries its host and device itself.
    for (const char* name : {"VXI0::1::INSTR", "VXI0::3::INSTR", "VXI0::9::INSTR",
                             "TCPIP0::192.0.2.1::inst0::INSTR"}) {
        const auto start = std::chrono::steady_clock::now();
        // Starts at a value other than VI_NULL, so the check below shows that a failed viOpen
        // writes the handle.
        ViSession vi = 7;
        EXPECT_EQ(viOpen(rm, name, VI_NO_LOCK, 0, &vi), VI_ERROR_RSRC_NFOUND) << name;
        EXPECT_EQ(vi, VI_NULL);
        // The session's default timeout (2 s) bounds the attempt.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << name;
    }
}

TEST(Vxi11Setting, MalformedEntriesAreRefusedNamingThem)
{
    struct Row {
        const char* text;
        const char* message;
    };
    // Entries are numbered from 1 and quoted as written. The last row shows that names are
    // compared regardless of case, and that the later entry is the one refused.
    const Row rows[] = {
        {"GPIB-VXI0::24::INSTR", "entry 1 (\"GPIB-VXI0::24::INSTR\"): host missing"},
        {"GPIB-VXI0::24::INSTR,host=a;VXI0::1,host=b",
         "entry 2 (\"VXI0::1,host=b\"): \"VXI0::1\" is not a VISA"},
        {"VXI0::1::INSTR,host=a,port=70000",
         "port must be a whole number from 1 to 65535, not \"70000\""},
        {"VXI0::1::INSTR,host=a,slot=-1", "slot must be a whole number from 0 to 255"},
        {"VXI0::1::INSTR,host=a,colour=red", "unknown key \"colour\""},
        {"VXI0::1::INSTR,host=a,host=b", "host given twice"},
        {"VXI0::1::INSTR,host", "field \"host\" has no '='"},
        {"VXI0::1::INSTR,host=", "empty value for host"},
        {"VXI0::1::INSTR,host=a;vxi0::1::instr,host=b",
         "entry 2 (\"vxi0::1::instr,host=b\"): vxi0::1::instr is given twice"},
    };
    for (const Row& row : rows) {
        // Begins with one entry in it, so an empty list afterwards proves that a refusal clears
        // what the caller passed in.
        std::vector<visa::vxi11::Gateway> out{visa::vxi11::Gateway{}};
        std::string error;
        EXPECT_FALSE(visa::vxi11::parse_gateway_setting(row.text, out, error)) << row.text;
        EXPECT_THAT(error, HasSubstr(row.message)) << row.text;
        EXPECT_THAT(error, StartsWith("KX7468_VXI11 entry ")) << row.text;
        EXPECT_TRUE(out.empty());
    }
}

// A quote left open would take in every later entry, and an address out of
// range names no device: both are refused, naming the entry.
TEST(Vxi11Setting, UnclosedQuotesAndAddressesOutOfRangeAreRefused)
{
    struct Row {
        const char* text;
        const char* message;
    };
    // In the first row the open quote swallows the semicolon, so the message quotes both entries
    // as entry 1. In the second row the quote opens in the last entry, and the number is 2.
    const Row rows[] = {
        {"GPIB-VXI0::24::INSTR,host=a,device=\"gpib0,3;VXI0::5::INSTR,host=b",
         "entry 1 (\"GPIB-VXI0::24::INSTR,host=a,device=\"gpib0,3;VXI0::5::INSTR,host=b\"): a "
         "'\"' is not closed"},
        {"VXI0::5::INSTR,host=b;GPIB-VXI0::24::INSTR,host=\"a", "entry 2 ("},
        {"GPIB-VXI0::300::INSTR,host=a",
         "entry 1 (\"GPIB-VXI0::300::INSTR,host=a\"): \"GPIB-VXI0::300::INSTR\": the logical "
         "address must be a whole number from 0 to 255"},
        {"VXI0::1::INSTR,host=a;VXI0::256::INSTR,host=b", "entry 2 (\"VXI0::256::INSTR,host=b\")"},
        {"GPIB0::31::INSTR,host=a", "primary address from 0 to 30"},
        {"GPIB-VXI0::x::INSTR,host=a", "logical address must be a whole number"},
    };
    for (const Row& row : rows) {
        std::vector<visa::vxi11::Gateway> out;
        std::string error;
        EXPECT_FALSE(visa::vxi11::parse_gateway_setting(row.text, out, error)) << row.text;
        EXPECT_THAT(error, HasSubstr(row.message)) << row.text;
        EXPECT_TRUE(out.empty());
    }
    // In range, and quotes closed: accepted.
    std::vector<visa::vxi11::Gateway> out;
    std::string error;
    // 255 and 30 are the highest addresses allowed, one step or more below those refused above.
    EXPECT_TRUE(visa::vxi11::parse_gateway_setting(
        "GPIB-VXI0::255::INSTR,host=a,device=\"gpib0,3\";GPIB0::30::INSTR,host=b", out, error))
        << error;
    EXPECT_EQ(out.size(), 2u);
}

TEST(Vxi11Setting, FieldsAndDefaults)
{
    std::vector<visa::vxi11::Gateway> out;
    std::string error;
    // Blanks around names, keys and values are dropped, keys may be in any case, and the empty
    // entries between and after semicolons are skipped, so two entries remain.
    ASSERT_TRUE(visa::vxi11::parse_gateway_setting(
        " GPIB-VXI0::24::INSTR , host = gw.lab , DEVICE=\"gpib0,3\" ; ;"
        "VXI0::7::INSTR,host=10.0.0.2,port=5025,manf=1,code=7400,slot=3,la=99;",
        out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].resource, "GPIB-VXI0::24::INSTR");
    EXPECT_EQ(out[0].host, "gw.lab");
    EXPECT_EQ(out[0].device, "gpib0,3");
    // 0 stands for a port that was not given; a given one is from 1 to 65535.
    EXPECT_EQ(out[0].port, 0u);
    EXPECT_EQ(out[0].logical_address, 24);
    EXPECT_EQ(out[0].manufacturer, 3412);
    EXPECT_EQ(out[1].device, "inst0");
    EXPECT_EQ(out[1].port, 5025u);
    EXPECT_EQ(out[1].manufacturer, 1);
    EXPECT_EQ(out[1].model_code, 7400);
    EXPECT_EQ(out[1].slot, 3);
    // The la key wins over the 7 in the resource name. Without the key, as in the first entry, the
    // name's number is used.
    EXPECT_EQ(out[1].logical_address, 99);
}

// Each test loads its own copy of our VISA library, so each gets a fresh
// instance of it (its setting is read once per instance).
class LoadedLibrary : public ::testing::Test {
protected:
    // Goes back to the own layer first, then drops the setting and the file, so that later tests
    // start from the usual state. Only the last copy is remembered: a second fresh_copy() in one
    // test would leave the first file behind.
    void TearDown() override
    {
        visa::use_own_layer();
        unsetenv("KX7468_VXI11");
        std::filesystem::remove(copy);
    }
    std::string fresh_copy()
    {
        // The dynamic loader hands back the library it already has when the same file is loaded
        // again, so each load needs a file of its own. The process id keeps parallel runs apart,
        // the counter the tests of one run.
        static int n = 0;
        copy = std::filesystem::temp_directory_path() /
               ("kx7468visa-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + ".so");
        std::filesystem::copy_file(FP_VISA_LIBRARY, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy.string();
    }
    std::filesystem::path copy;
};

TEST_F(LoadedLibrary, RefusedLibrariesAreReportedWithTheirReason)
{
    std::string reason;
    EXPECT_FALSE(visa::load_library("/nonexistent/libvisa.so", reason));
    EXPECT_THAT(reason, HasSubstr("No such file"));
    // A real library, but no VISA.
    EXPECT_FALSE(visa::load_library("libtirpc.so.3", reason));
    EXPECT_THAT(reason, StartsWith("lacks viOpenDefaultRM, viFindRsrc"));
    // Our library whose resource manager refuses a bad gateway setting.
    setenv("KX7468_VXI11", "VXI0::1::INSTR", 1);
    EXPECT_FALSE(visa::load_library(fresh_copy(), reason));
    EXPECT_EQ(reason, "cannot open its resource manager: viOpenDefaultRM returned 0xBFFF003A "
                      "(Unable to start operation because setup is invalid (due to attributes "
                      "being set to an inconsistent state).)");
    // After three refusals the own layer is still the one in use.
    EXPECT_EQ(visa::implementation(), "own VISA layer (simulated bus, VXI-11)");
}

TEST_F(LoadedLibrary, TheNamedLibraryComesFirstAndServesTheBus)
{
    const std::string file = fresh_copy();
    setenv("KX7468_VISA_LIBRARY", file.c_str(), 1);
    // The variable is read on each call: the named file comes first here, and the value "own" at
    // the end of the test gives an empty list.
    EXPECT_EQ(visa::library_candidates().front(), file);
    const visa::LibraryChoice choice = visa::use_system_library();
    // Unset before the ASSERT, which would leave the test at once and skip it.
    unsetenv("KX7468_VISA_LIBRARY");
    ASSERT_TRUE(choice.loaded);
    EXPECT_TRUE(choice.problems.empty());
    EXPECT_EQ(visa::implementation(), "system VISA library " + file);

    simgen::Config config;
    config.resource = "VXI0::5::INSTR";
    // Added from the test's side but opened through the loaded library, so the two have to share
    // one simulated bus.
    auto gen = simgen::add_generator(config);
    ViSession rm = VI_NULL, vi = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, "VXI0::5::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    ViUInt16 code = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_MODEL_CODE, &code), VI_SUCCESS);
    EXPECT_EQ(code, 7468);
    // An error of the library comes through unchanged.
    EXPECT_EQ(viGetAttribute(vi, 0x12345u, &code), VI_ERROR_NSUP_ATTR);
    // The library knows nothing of the wait hook: its blocking read runs on
    // a thread of its own while this one keeps calling the hook.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    gen->set_silent(true);
    const std::string query = "*IDN?";
    ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(query.data()), 5, nullptr), VI_SUCCESS);
    static int hook_calls = 0;
    hook_calls = 0;
    visa::set_wait_hook([](void*) { ++hook_calls; }, nullptr);
    ViByte reply[64];
    EXPECT_EQ(viRead(vi, reply, sizeof reply, nullptr), VI_ERROR_TMO);
    visa::set_wait_hook(nullptr, nullptr);
    // A loose bound for 300 ms of waiting: it shows that the hook kept running, not how evenly.
    EXPECT_GE(hook_calls, 3);
    char text[256];
    EXPECT_EQ(viStatusDesc(vi, VI_ERROR_TMO, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Timeout expired before operation completed.");
    // Clearing the bus closes the library's sessions too.
    visa::sim::Bus::instance().clear();
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);

    setenv("KX7468_VISA_LIBRARY", "own", 1);
    EXPECT_TRUE(visa::library_candidates().empty());
    unsetenv("KX7468_VISA_LIBRARY");
}

}  // namespace
