// The calls beyond the program's own on the simulated bus: device clear,
// the termination character, resource names, locks, status byte, trigger,
// events and flush.
#include "fake_device.h"
#include "simbus.h"
#include "visa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using visa::sim::Bus;
using namespace std::chrono_literals;

// Each test gets an empty bus with one scripted device on it. The fixture and the bus share the
// device, so a test can queue replies and look at what was written while sessions are open.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus is one instance for the whole process, and clearing it also closes resource
        // managers, so this must come before viOpenDefaultRM.
        Bus::instance().clear();
        device = std::make_shared<FakeDevice>();
        Bus::instance().add("GPIB-VXI2::24::INSTR", device);
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override { Bus::instance().clear(); }

    ViSession open()
    {
        ViSession s = VI_NULL;
        EXPECT_EQ(viOpen(rm, "GPIB-VXI2::24::INSTR", VI_NO_LOCK, 0, &s), VI_SUCCESS);
        // A short timeout keeps the reads that are expected to time out from waiting for the
        // default each time.
        EXPECT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
        return s;
    }
    static ViStatus write(ViSession s, const std::string& text)
    {
        ViUInt32 n = 0;
        return viWrite(s, reinterpret_cast<ViConstBuf>(text.data()),
                       static_cast<ViUInt32>(text.size()), &n);
    }
    static ViStatus read(ViSession s, std::string& text, ViUInt32 size = 256)
    {
        std::vector<ViByte> buffer(size);
        ViUInt32 got = 0;
        const ViStatus status = viRead(s, buffer.data(), size, &got);
        // The bytes are not null-terminated, so the text is built from the returned count.
        text.assign(reinterpret_cast<const char*>(buffer.data()), got);
        return status;
    }

    std::shared_ptr<FakeDevice> device;
    ViSession rm = VI_NULL;
};

// A device clear empties the output queue: a reply never read is gone, as
// is the rest of one partly read.
TEST_F(Sessions, ClearEmptiesTheOutputQueue)
{
    const ViSession s = open();
    std::string text;
    device->queue_reply("never read");
    EXPECT_EQ(viClear(s), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);

    device->queue_reply("partly read");
    device->queue_reply("next");
    // Four of the twelve bytes are taken, so "ly read\n" is left over with "next" queued behind
    // it. The clear must remove both, since either one would satisfy the read that has to time
    // out.
    EXPECT_EQ(read(s, text, 4), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(viClear(s), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
}

TEST_F(Sessions, ReadStopsAtTheTerminationCharacterWhenEnabled)
{
    const ViSession s = open();
    // Both variables start at values other than the expected defaults, so a call that reported
    // success without storing anything would fail the checks.
    ViUInt8 term = 0;
    ViBoolean enabled = VI_TRUE;
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_TERMCHAR, &term), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_TERMCHAR_EN, &enabled), VI_SUCCESS);
    EXPECT_EQ(term, '\n');
    EXPECT_EQ(enabled, VI_FALSE);

    device->queue_reply("1,2,3");
    std::string text;
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_SUCCESS);  // not enabled: the whole message
    EXPECT_EQ(text, "1,2,3\n");

    device->queue_reply("1,2,3");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    // The message is "1,2,3\n". The first read ends after its comma, the one-byte read fills its
    // buffer with "2", the next read finds the comma at once, and "3\n" runs to the end of the
    // message.
    EXPECT_EQ(read(s, text), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(text, "1,");
    EXPECT_EQ(read(s, text, 1), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(text, "2");
    EXPECT_EQ(read(s, text), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(text, ",");
    EXPECT_EQ(read(s, text), VI_SUCCESS);  // END wins over a line feed as term char
    EXPECT_EQ(text, "3\n");

    // The character is one byte wide, so 256 is one too many, and the enable flag takes only the
    // two boolean values.
    EXPECT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR, 256), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(s, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(s, VI_ATTR_SEND_END_EN, VI_FALSE), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(s, VI_ATTR_INTF_TYPE, VI_INTF_VXI), VI_ERROR_ATTR_READONLY);
}

TEST_F(Sessions, ResourceNamesParseAndGiveTheInterface)
{
    // For names that are refused only the status is compared, so their type and board are just
    // zeros.
    struct Row {
        const char* name;
        ViStatus status;
        ViUInt16 type, board;
    };
    // The short form "VXI::7" is accepted: a missing board number means 0 and a missing class
    // means INSTR. A VXI logical address is eight bits wide, so 255 is the highest and 256 is
    // refused.
    const Row rows[] = {
        {"VXI0::3::INSTR", VI_SUCCESS, VI_INTF_VXI, 0},
        {"gpib-vxi2::24::instr", VI_SUCCESS, VI_INTF_GPIB_VXI, 2},
        {"VXI::7", VI_SUCCESS, VI_INTF_VXI, 0},
        {"TCPIP1::10.0.0.7::gpib0,3::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 1},
        {"TCPIP::gw.lab::INSTR", VI_SUCCESS, VI_INTF_TCPIP, 0},
        {"VXI0::256::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0},
        {"VXI0::3::7::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0},
        {"ASRL1::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0},
        {"TCPIP0::::INSTR", VI_ERROR_INV_RSRC_NAME, 0, 0},
    };
    for (const Row& row : rows) {
        // Preset to values that no row expects, so an output the call leaves untouched shows up.
        ViUInt16 type = 0, board = 99;
        char cls[256] = "x", expanded[256] = "x", alias[256] = "x";
        EXPECT_EQ(viParseRsrcEx(rm, row.name, &type, &board, cls, expanded, alias), row.status)
            << row.name;
        if (row.status != VI_SUCCESS) continue;
        EXPECT_EQ(type, row.type) << row.name;
        EXPECT_EQ(board, row.board) << row.name;
        EXPECT_STREQ(cls, "INSTR");
        EXPECT_STREQ(alias, "");
    }
    char expanded[256];
    // Outputs that the caller does not want may be null.
    EXPECT_EQ(
        viParseRsrcEx(rm, "gpib-vxi2::24::instr", nullptr, nullptr, nullptr, expanded, nullptr),
        VI_SUCCESS);
    EXPECT_STREQ(expanded, "GPIB-VXI2::24::INSTR");  // as the bus spells it
    // Object numbers are handed out upwards, so one this far above the manager's is not open.
    EXPECT_EQ(viParseRsrc(rm + 1000, "VXI0::3::INSTR", nullptr, nullptr), VI_ERROR_INV_OBJECT);

    const ViSession s = open();
    ViUInt16 type = 0, board = 0;
    char cls[256] = "";
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_INTF_NUM, &board), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_RSRC_CLASS, cls), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_GPIB_VXI);
    EXPECT_EQ(board, 2);
    EXPECT_STREQ(cls, "INSTR");
}

// Locks are per session and nest; a session locked out gets
// VI_ERROR_RSRC_LOCKED from its I/O and waits for a lock up to its timeout.
TEST_F(Sessions, LocksKeepOtherSessionsOut)
{
    const ViSession a = open();
    const ViSession b = open();
    EXPECT_EQ(viUnlock(a), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(viLock(a, 3, 0, nullptr, nullptr), VI_ERROR_INV_LOCK_TYPE);

    EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    // The second lock nests, so session a must unlock twice before b can have the resource.
    EXPECT_EQ(viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS_NESTED_EXCLUSIVE);
    EXPECT_EQ(write(a, "MINE"), VI_SUCCESS);
    EXPECT_EQ(write(b, "THEIRS"), VI_ERROR_RSRC_LOCKED);
    std::string text;
    EXPECT_EQ(read(b, text), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(viClear(b), VI_ERROR_RSRC_LOCKED);
    const auto start = std::chrono::steady_clock::now();
    // Session b waits its full 60 ms because a keeps the lock. The check below allows 5 ms less
    // for timer rounding.
    EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 60, nullptr, nullptr), VI_ERROR_TMO);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 55ms);

    // A waiting lock is had as soon as the holder lets go.
    std::thread letting_go([&] {
        std::this_thread::sleep_for(20ms);
        viUnlock(a);
        viUnlock(a);
    });
    // This thread is blocked inside viLock, so the release has to come from another one. After the
    // first viUnlock a still holds its outer lock; only the second lets b in, long before the 2000
    // ms are over.
    EXPECT_EQ(viLock(b, VI_EXCLUSIVE_LOCK, 2000, nullptr, nullptr), VI_SUCCESS);
    letting_go.join();
    EXPECT_EQ(write(a, "MINE"), VI_ERROR_RSRC_LOCKED);
    // Session b never calls viUnlock, so the write that follows works only if closing released its
    // lock.
    EXPECT_EQ(viClose(b), VI_SUCCESS);  // closing gives the lock back
    EXPECT_EQ(write(a, "MINE"), VI_SUCCESS);
    // Exactly two messages arrived: the refused writes of either session never reached the device.
    EXPECT_EQ(device->written(), (std::vector<std::string>{"MINE", "MINE"}));
}

TEST_F(Sessions, SharedLocksAdmitTheSessionsWithTheKey)
{
    const ViSession a = open();
    const ViSession b = open();
    const ViSession c = open();
    char key[256] = "";
    // No key is asked for, so the call makes one up and returns it in the last argument for other
    // sessions to use.
    EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, nullptr, key), VI_SUCCESS);
    EXPECT_STRNE(key, "");
    char again[256] = "";
    EXPECT_EQ(viLock(a, VI_SHARED_LOCK, 0, nullptr, again), VI_SUCCESS_NESTED_SHARED);
    EXPECT_STREQ(again, key);
    // With a timeout of 0 a lock that cannot be had fails at once, and the status is still the
    // timeout error.
    EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, "another key", nullptr), VI_ERROR_TMO);
    EXPECT_EQ(viLock(b, VI_SHARED_LOCK, 0, key, nullptr), VI_SUCCESS);
    EXPECT_EQ(write(b, "B"), VI_SUCCESS);
    EXPECT_EQ(write(c, "C"), VI_ERROR_RSRC_LOCKED);
    // An exclusive lock is refused as long as any session holds the shared one.
    EXPECT_EQ(viLock(c, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_ERROR_TMO);
    // Session a locked twice, so the first unlock reports that a shared lock remains. Session c
    // can write only after a and b have both let go completely.
    EXPECT_EQ(viUnlock(a), VI_SUCCESS_NESTED_SHARED);
    EXPECT_EQ(viUnlock(a), VI_SUCCESS);
    EXPECT_EQ(viUnlock(b), VI_SUCCESS);
    EXPECT_EQ(write(c, "C"), VI_SUCCESS);
}

TEST_F(Sessions, StatusByteTriggerEventsAndFlush)
{
    const ViSession s = open();
    ViUInt16 stb = 0;
    // The scripted device has no status byte; a simulated generator has one.
    EXPECT_EQ(viReadSTB(s, &stb), VI_ERROR_NSUP_OPER);
    EXPECT_EQ(viReadSTB(s, nullptr), VI_ERROR_INV_PARAMETER);
    EXPECT_EQ(viAssertTrigger(s, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
    EXPECT_EQ(viAssertTrigger(s, 5), VI_ERROR_INV_PROT);

    // No event was ever enabled, so these calls change nothing and say so with success codes
    // rather than errors.
    EXPECT_EQ(viDisableEvent(s, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(viDiscardEvents(s, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_QUEUE_EMPTY);
    EXPECT_EQ(viDisableEvent(s, VI_EVENT_SERVICE_REQ, VI_QUEUE), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(viDisableEvent(s, 0x1234, VI_ALL_MECH), VI_ERROR_INV_EVENT);
    // A mechanism mask of 0 selects no mechanism, which is refused even though the event type is
    // accepted.
    EXPECT_EQ(viDiscardEvents(s, VI_ALL_ENABLED_EVENTS, 0), VI_ERROR_INV_MECH);
    EXPECT_EQ(viDisableEvent(rm, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_ERROR_INV_OBJECT);

    device->queue_reply("rest");
    std::string text;
    // The message is "rest\n", so "st\n" remains after two bytes. Once the read buffer is
    // discarded, the next read finds nothing and times out.
    EXPECT_EQ(read(s, text, 2), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(viFlush(s, VI_WRITE_BUF), VI_SUCCESS);
    EXPECT_EQ(viFlush(s, VI_READ_BUF_DISCARD), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
    EXPECT_EQ(viFlush(s, 0), VI_ERROR_INV_MASK);
    // Both flags concern the read buffer, so they cannot be combined in one call.
    EXPECT_EQ(viFlush(s, VI_READ_BUF | VI_READ_BUF_DISCARD), VI_ERROR_INV_MASK);

    char description[256];
    EXPECT_EQ(viStatusDesc(s, VI_ERROR_SESN_NLOCKED, description), VI_SUCCESS);
    EXPECT_STREQ(description, "The current session did not have any lock on the resource.");
}

}  // namespace
