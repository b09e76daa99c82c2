/*
 * Checks the VISA calls a program uses to find, open, configure, write to and read from
 * instruments, run against scripted devices on the simulated bus. A test puts a FakeDevice on the
 * bus, opens a session to it through the fixture's resource manager and compares each status and
 * output with the expected one. The bus, its traffic tap and the wait hook are shared by the whole
 * process, so fixtures and tests must put them back. The timing tests use real sleeps and compare
 * against bounds with some slack.
 */
#include "fake_device.h"
#include "simbus.h"
#include "visa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using visa::sim::Bus;
using namespace std::chrono_literals;

std::map<ViAttr, ViAttrState> generator_attributes(ViAttrState la, ViAttrState slot)
{
    return {{VI_ATTR_MANF_ID, 3412},
            {VI_ATTR_MODEL_CODE, 7468},
            {VI_ATTR_VXI_LA, la},
            {VI_ATTR_SLOT, slot}};
}

// A test starts with an empty bus and one open resource manager, and adds the devices it needs
// through add().
class Visa : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the manager is opened, because clearing the bus closes managers too.
        Bus::instance().clear();
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override { Bus::instance().clear(); }

    // The bus and the caller share the device, so the test can go on scripting it after this
    // returns. A name that the bus refuses throws std::invalid_argument through to the caller.
    std::shared_ptr<FakeDevice> add(const std::string& resource,
                                    std::map<ViAttr, ViAttrState> attributes = {})
    {
        auto device = std::make_shared<FakeDevice>(std::move(attributes));
        Bus::instance().add(resource, device);
        return device;
    }
    ViSession open(const std::string& resource)
    {
        ViSession s = VI_NULL;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the caller gets whatever viOpen stored.
        EXPECT_EQ(viOpen(rm, resource.c_str(), VI_NO_LOCK, 0, &s), VI_SUCCESS);
        return s;
    }
    // The count is optional; by default viWrite is given a null pointer for it.
    static ViStatus write(ViSession s, const std::string& text, ViUInt32* count = nullptr)
    {
        return viWrite(s, reinterpret_cast<ViConstBuf>(text.data()),
                       static_cast<ViUInt32>(text.size()), count);
    }
    // Reads with a buffer of `size`; returns the status and fills `text`.
    static ViStatus read(ViSession s, std::string& text, ViUInt32 size = 256)
    {
        // With size 0 the vector is empty and data() may be null, so viRead has to accept such a
        // pointer when nothing is requested.
        std::vector<ViByte> buffer(size);
        // viRead must store a count even when it fails. Left at 12345, the count would make the
        // assign below run past the buffer.
        ViUInt32 got = 12345;
        const ViStatus status = viRead(s, buffer.data(), size, &got);
        text.assign(reinterpret_cast<const char*>(buffer.data()), got);
        return status;
    }

    ViSession rm = VI_NULL;
};

// --- Resource manager and object numbers ------------------------------------

TEST_F(Visa, EveryObjectGetsAFreshNumber)
{
    ViSession rm2 = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&rm2), VI_SUCCESS);
    EXPECT_NE(rm2, VI_NULL);
    EXPECT_NE(rm2, rm);

    add("VXI0::1::INSTR");
    const ViSession a = open("VXI0::1::INSTR");
    ASSERT_EQ(viClose(a), VI_SUCCESS);
    const ViSession b = open("VXI0::1::INSTR");
    EXPECT_GT(b, a);  // a closed number is not handed out again
    // The resource is open again under number b, but the old number stays dead and cannot close
    // the new session by mistake.
    EXPECT_EQ(viClose(a), VI_ERROR_INV_OBJECT);

    EXPECT_EQ(viOpenDefaultRM(nullptr), VI_ERROR_INV_PARAMETER);
    EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
    EXPECT_EQ(viClose(0x7FFFFFF0u), VI_ERROR_INV_OBJECT);
}

TEST_F(Visa, ClosingAResourceManagerClosesItsSessionsAndLists)
{
    add("VXI0::1::INSTR");
    ViSession other_rm = VI_NULL;
    ASSERT_EQ(viOpenDefaultRM(&other_rm), VI_SUCCESS);
    const ViSession mine = open("VXI0::1::INSTR");
    ViSession theirs = VI_NULL;
    ASSERT_EQ(viOpen(other_rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, &theirs), VI_SUCCESS);
    ViFindList list = VI_NULL;
    // The list belongs to rm, so closing rm must end it together with the session in mine.
    ASSERT_EQ(viFindRsrc(rm, "?*", &list, nullptr, nullptr), VI_SUCCESS);

    ASSERT_EQ(viClose(rm), VI_SUCCESS);
    ViUInt32 tmo = 0;
    EXPECT_EQ(viGetAttribute(mine, VI_ATTR_TMO_VALUE, &tmo), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viFindNext(list, nullptr), VI_ERROR_INV_OBJECT);
    // The second manager's session survives, although it is open on the same resource.
    EXPECT_EQ(viGetAttribute(theirs, VI_ATTR_TMO_VALUE, &tmo),
              VI_SUCCESS);  // another manager's session
}

TEST_F(Visa, ClearingTheBusClosesEverythingAndDropsTheTap)
{
    struct NullTap : visa::sim::TrafficTap {
        void written(const std::string&, const std::string&) override {}
        void read(const std::string&, const std::string&) override {}
    } tap;
    add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    // The bus keeps the address of a local object, so it must have let go of the tap before this
    // test returns.
    Bus::instance().set_tap(&tap);

    Bus::instance().clear();
    EXPECT_TRUE(Bus::instance().resources().empty());
    EXPECT_EQ(Bus::instance().tap(), nullptr);
    // Both the session and the manager that opened it are gone, not just the device.
    EXPECT_EQ(write(s, "X"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
}

// --- Search --------------------------------------------------------------------

TEST_F(Visa, FindListsHoldASnapshotOfTheMatchesInBusOrder)
{
    // The GPIB-VXI device sits between the two VXI ones, so the search has to skip it and still
    // keep the bus order.
    add("VXI0::1::INSTR");
    add("GPIB-VXI0::9::INSTR");
    add("VXI0::2::INSTR");

    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    std::array<ViChar, VI_FIND_BUFLEN> desc{};
    ASSERT_EQ(viFindRsrc(rm, "VXI?*INSTR", &list, &count, desc.data()), VI_SUCCESS);
    // The count covers all the matches, including the first one, which viFindRsrc has already
    // delivered in desc.
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(desc.data(), "VXI0::1::INSTR");

    add("VXI0::3::INSTR");  // after the search: not in this list
    ASSERT_EQ(viFindNext(list, desc.data()), VI_SUCCESS);
    EXPECT_STREQ(desc.data(), "VXI0::2::INSTR");
    EXPECT_EQ(viFindNext(list, desc.data()), VI_ERROR_RSRC_NFOUND);
    // Asking again at the end of the list gives the same answer; it does not start over.
    EXPECT_EQ(viFindNext(list, desc.data()), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viClose(list), VI_SUCCESS);

    ASSERT_EQ(viFindRsrc(rm, "GPIB-VXI?*INSTR", &list, &count, desc.data()), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(desc.data(), "GPIB-VXI0::9::INSTR");
}

TEST_F(Visa, SearchFailures)
{
    add("VXI0::1::INSTR");
    // The outputs start with values of their own, so the checks below show that a search without a
    // match resets each of them.
    ViFindList list = 77;
    ViUInt32 count = 77;
    std::array<ViChar, VI_FIND_BUFLEN> desc{};
    desc[0] = 'x';

    EXPECT_EQ(viFindRsrc(rm, "GPIB?*INSTR", &list, &count, desc.data()), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list, VI_NULL);
    EXPECT_STREQ(desc.data(), "");

    EXPECT_EQ(viFindRsrc(rm, "*VXI", &list, &count, desc.data()), VI_ERROR_INV_EXPR);
    EXPECT_EQ(viFindRsrc(rm, nullptr, &list, &count, desc.data()), VI_ERROR_INV_EXPR);

    const ViSession s = open("VXI0::1::INSTR");
    EXPECT_EQ(viFindRsrc(s, "?*", &list, &count, desc.data()),
              VI_ERROR_INV_OBJECT);                              // not a manager
    EXPECT_EQ(viFindNext(s, desc.data()), VI_ERROR_INV_OBJECT);  // not a list

    // Count and descriptor are optional.
    EXPECT_EQ(viFindRsrc(rm, "?*", &list, nullptr, nullptr), VI_SUCCESS);
    // viFindRsrc itself consumed the only match, so nothing is left for viFindNext.
    EXPECT_EQ(viFindNext(list, nullptr), VI_ERROR_RSRC_NFOUND);
}

TEST_F(Visa, DescriptorsFitTheFindBuffer)
{
    // The longest name the bus takes fills the buffer exactly.
    const std::string longest = "VXI0::" + std::string(VI_FIND_BUFLEN - 1 - 13, '7') + "::INSTR";
    // The 13 characters subtracted are the 6 of "VXI0::" and the 7 of "::INSTR". One more place is
    // kept for the terminating null.
    ASSERT_EQ(longest.size(), static_cast<std::size_t>(VI_FIND_BUFLEN - 1));
    add(longest);
    EXPECT_THROW(add("VXI0::" + std::string(VI_FIND_BUFLEN, '8') + "::INSTR"),
                 std::invalid_argument);
    // Skipping the first 6 characters removes "VXI0::", so the new name differs from the
    // registered one only in the case of its prefix.
    EXPECT_THROW(add("vxi0::" + longest.substr(6)),
                 std::invalid_argument);  // same name, other case

    // Eight extra elements behind the official buffer size catch a write that goes too far.
    std::array<ViChar, VI_FIND_BUFLEN + 8> guarded{};
    guarded.fill('#');
    ViFindList list = VI_NULL;
    ASSERT_EQ(viFindRsrc(rm, "?*", &list, nullptr, guarded.data()), VI_SUCCESS);
    EXPECT_EQ(std::string(guarded.data()), longest);
    // The terminating null belongs at index VI_FIND_BUFLEN - 1; from the next index on, the '#'
    // fill must be intact.
    for (std::size_t i = VI_FIND_BUFLEN; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], '#') << i;
}

// --- Open and attributes -----------------------------------------------------

TEST_F(Visa, OpenFindsTheResourceIgnoringCase)
{
    add("VXI0::24::INSTR", generator_attributes(24, 3));
    const ViSession s = open("vxi0::24::instr");
    std::array<ViChar, 256> name{};
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_RSRC_NAME, name.data()), VI_SUCCESS);
    EXPECT_STREQ(name.data(), "VXI0::24::INSTR");  // the bus's own spelling
}

TEST_F(Visa, OpenFailures)
{
    auto device = add("VXI0::1::INSTR");
    ViSession s = 99;
    EXPECT_EQ(viOpen(rm, "VXI0::5::INSTR", VI_NO_LOCK, 0, &s), VI_ERROR_RSRC_NFOUND);
    // A failed open overwrites the 99 with VI_NULL, so a caller is not left holding an old number.
    EXPECT_EQ(s, VI_NULL);
    EXPECT_EQ(viOpen(rm, nullptr, VI_NO_LOCK, 0, &s), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(viOpen(rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, nullptr), VI_ERROR_INV_PARAMETER);
    EXPECT_EQ(viOpen(rm, "VXI0::1::INSTR", 1 /* exclusive lock */, 0, &s), VI_ERROR_INV_ACC_MODE);
    EXPECT_EQ(viOpen(0x7FFFFFF0u, "VXI0::1::INSTR", VI_NO_LOCK, 0, &s), VI_ERROR_INV_OBJECT);

    // A device that is on the bus but cannot be opened gives the same status as one that is
    // absent, and it can be opened once it allows it.
    device->set_opens(false);
    EXPECT_EQ(viOpen(rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, &s), VI_ERROR_RSRC_NFOUND);
    device->set_opens(true);
    EXPECT_NE(open("VXI0::1::INSTR"), VI_NULL);
}

TEST_F(Visa, DeviceAttributesHaveTheirOwnWidths)
{
    add("VXI0::24::INSTR", generator_attributes(24, 3));
    const ViSession s = open("VXI0::24::INSTR");

    // Each value lands in a variable of its own width and nothing beyond it.
    struct {
        // viGetAttribute takes an untyped pointer, so the compiler cannot check the width. A store
        // of 32 bits into value would spill over into guard.
        ViUInt16 value;
        ViUInt16 guard;
    } word{0, 0xABCD};
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_MANF_ID, &word.value), VI_SUCCESS);
    EXPECT_EQ(word.value, 3412);
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_MODEL_CODE, &word.value), VI_SUCCESS);
    EXPECT_EQ(word.value, 7468);
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_VXI_LA, &word.value), VI_SUCCESS);
    EXPECT_EQ(word.value, 24);
    EXPECT_EQ(word.guard, 0xABCD);

    struct {
        // The slot is signed, unlike the other attributes here, because VISA uses -1 for an
        // unknown slot.
        ViInt16 value;
        ViInt16 guard;
    } slot{0, 0x1234};
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_SLOT, &slot.value), VI_SUCCESS);
    EXPECT_EQ(slot.value, 3);
    EXPECT_EQ(slot.guard, 0x1234);
}

TEST_F(Visa, AttributeFailures)
{
    add("VXI0::1::INSTR", {{VI_ATTR_MANF_ID, 3412}});  // no model code
    const ViSession s = open("VXI0::1::INSTR");
    ViUInt16 value = 0;
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_MODEL_CODE, &value), VI_ERROR_NSUP_ATTR);
    // An attribute number that VISA does not know gets the same status as a known one that this
    // device does not supply.
    EXPECT_EQ(viGetAttribute(s, 0x3FFF0FFFu, &value), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_MANF_ID, nullptr), VI_ERROR_INV_PARAMETER);
    EXPECT_EQ(viGetAttribute(0x7FFFFFF0u, VI_ATTR_MANF_ID, &value), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viGetAttribute(rm, VI_ATTR_MANF_ID, &value),
              VI_ERROR_NSUP_ATTR);  // a manager has no device

    // These are refused as read-only even where this device lacks the attribute, as with the model
    // code, so the check does not depend on the device.
    for (ViAttr readonly :
         {VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA, VI_ATTR_SLOT, VI_ATTR_RSRC_NAME})
        EXPECT_EQ(viSetAttribute(s, readonly, 1), VI_ERROR_ATTR_READONLY) << std::hex << readonly;
    EXPECT_EQ(viSetAttribute(s, 0x3FFF0FFFu, 1), VI_ERROR_NSUP_ATTR);
    // This is 2^32, one more than a 32-bit timeout can hold. Cut down to 32 bits it would become
    // 0, an immediate timeout, so it must be refused instead.
    EXPECT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 0x1'0000'0000ull), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(0x7FFFFFF0u, VI_ATTR_TMO_VALUE, 10), VI_ERROR_INV_OBJECT);
}

TEST_F(Visa, TimeoutIsPerSession)
{
    add("VXI0::1::INSTR");
    const ViSession a = open("VXI0::1::INSTR");
    const ViSession b = open("VXI0::1::INSTR");
    ViUInt32 tmo = 0;
    ASSERT_EQ(viGetAttribute(a, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
    EXPECT_EQ(tmo, 2000u);
    ASSERT_EQ(viSetAttribute(a, VI_ATTR_TMO_VALUE, 25000), VI_SUCCESS);
    ASSERT_EQ(viGetAttribute(a, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
    EXPECT_EQ(tmo, 25000u);
    // Both sessions are open on the same resource, yet b keeps the default after a was changed.
    ASSERT_EQ(viGetAttribute(b, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
    EXPECT_EQ(tmo, 2000u);
}

// --- Message I/O -----------------------------------------------------------------

TEST_F(Visa, WriteSendsOneMessageWithoutItsTerminator)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ViUInt32 count = 0;
    ASSERT_EQ(write(s, "FREQ 1e+06\n", &count), VI_SUCCESS);
    // "FREQ 1e+06" has 10 characters. The count is 11 because it covers what the caller handed
    // over, including the newline that the device does not get.
    EXPECT_EQ(count, 11u);
    ASSERT_EQ(write(s, "A;B\n\n"), VI_SUCCESS);  // only one terminator is taken off
    ASSERT_EQ(write(s, "NOTERM"), VI_SUCCESS);
    EXPECT_EQ(device->written(), (std::vector<std::string>{"FREQ 1e+06", "A;B\n", "NOTERM"}));

    EXPECT_EQ(viWrite(s, nullptr, 4, &count), VI_ERROR_USER_BUF);
    EXPECT_EQ(write(rm, "X"), VI_ERROR_INV_OBJECT);
}

TEST_F(Visa, ReadDeliversAReplyWithItsTerminator)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    std::string text;

    device->queue_reply("KXI,7468K,0,2.0");
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "KXI,7468K,0,2.0\n");

    device->queue_reply("already ended\n");  // not doubled
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "already ended\n");

    // A message exactly the size of the buffer is complete.
    device->queue_reply("1234");
    // With its newline the message has 5 bytes and fills the buffer exactly. The end of the
    // message decides the status, so this is not reported as a full buffer.
    EXPECT_EQ(read(s, text, 5), VI_SUCCESS);
    EXPECT_EQ(text, "1234\n");
}

TEST_F(Visa, ShortReadsKeepTheRestForTheNextRead)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    device->queue_reply("0,\"No error\"");
    device->queue_reply("second");

    std::string text;
    // The whole message is 13 bytes with its newline: two reads take 4 each, the empty read takes
    // none, and the last one gets the remaining 5.
    EXPECT_EQ(read(s, text, 4), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(text, "0,\"N");
    EXPECT_EQ(read(s, text, 4), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(text, "o er");
    EXPECT_EQ(read(s, text, 0), VI_SUCCESS_MAX_CNT);  // nothing taken
    EXPECT_EQ(text, "");
    EXPECT_EQ(read(s, text, 64), VI_SUCCESS);
    EXPECT_EQ(text, "ror\"\n");
    EXPECT_EQ(read(s, text, 64), VI_SUCCESS);  // the next reply starts afresh
    EXPECT_EQ(text, "second\n");
}

TEST_F(Visa, WriteDropsAnUnreadRest)
{
    // As on the instrument: a new message discards what was not read of the
    // last reply, so the next read is the answer to the new query.
    auto device = add("VXI0::1::INSTR");
    device->set_echo(true);
    const ViSession s = open("VXI0::1::INSTR");
    std::string text;
    ASSERT_EQ(write(s, "FIRST?"), VI_SUCCESS);
    // Three bytes of "echo FIRST?\n" are taken and nine are left. If the second write kept them,
    // the next read would return "o FIRST?\n" instead of the new answer.
    EXPECT_EQ(read(s, text, 3), VI_SUCCESS_MAX_CNT);
    ASSERT_EQ(write(s, "SECOND?"), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "echo SECOND?\n");
}

TEST_F(Visa, ReadTimesOutAfterTheSessionTimeout)
{
    add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    // The old text must be gone after the timeout, which it is only if viRead stored a count of 0.
    std::string text = "stale";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(text, "");
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 2000ms);  // the session's timeout, not the default

    // An immediate timeout still gives the timeout status when no reply is ready; it does not
    // count as an empty success.
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
}

TEST_F(Visa, ReadWaitsForALateReply)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        device->queue_reply("late");
    });
    std::string text;
    // EXPECT lets the test run on to the join after a failure. An early return would destroy a
    // thread that is still joinable, which ends the process.
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "late\n");
    late.join();
}

TEST_F(Visa, ClosingASessionEndsAWaitingRead)
{
    add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    // With no time limit and a silent device, only the close can end the read.
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, VI_TMO_INFINITE), VI_SUCCESS);
    // Atomic because the reader thread stores it and this thread loads it.
    std::atomic<ViStatus> status{VI_SUCCESS};
    std::thread reader([&] {
        std::string text;
        status = read(s, text);
    });
    // Gives the reader time to get into its wait. Should the close come first all the same, the
    // read finds a closed session and returns the same status.
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(viClose(s), VI_SUCCESS);
    reader.join();
    EXPECT_EQ(status.load(), VI_ERROR_INV_OBJECT);
}

// ---------------------------------------------------------------------------
// The wait hook

// What the hook saw; the hook itself is a plain function with this as context.
struct HookLog {
    std::vector<std::chrono::steady_clock::time_point> calls;
    std::vector<std::thread::id> threads;
    int depth = 0, deepest = 0;
    std::function<void(int call)> also;  // runs inside the n-th call (from 1)
};

// Records when and on which thread each call came. The depth rises on entry and falls on exit, so
// deepest exceeds 1 only if the hook was entered again while it was running. The call is logged
// before the extra action runs, so the size of the list is the number of the current call, counted
// from 1.
void log_hook(void* context)
{
    auto& log = *static_cast<HookLog*>(context);
    ++log.depth;
    log.deepest = std::max(log.deepest, log.depth);
    log.calls.push_back(std::chrono::steady_clock::now());
    log.threads.push_back(std::this_thread::get_id());
    if (log.also) log.also(static_cast<int>(log.calls.size()));
    --log.depth;
}

class WaitHook : public Visa {
protected:
    void TearDown() override
    {
        // The hook outlives the test that installed it, so it is removed here, also after a fatal
        // assertion has cut the test short.
        visa::set_wait_hook(nullptr, nullptr);
        Visa::TearDown();
    }
};

TEST_F(WaitHook, RunsThroughASilentWaitOnTheWaitingThreadAndTheTimeoutHolds)
{
    add("VXI0::1::INSTR");
    add("VXI0::2::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    const ViSession other = open("VXI0::2::INSTR");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 600), VI_SUCCESS);
    // The nested read must run into its own timeout well within the 600 ms of the outer one.
    ASSERT_EQ(viSetAttribute(other, VI_ATTR_TMO_VALUE, 60), VI_SUCCESS);
    HookLog log;
    ViStatus nestedWrite = VI_SUCCESS, nestedRead = VI_SUCCESS;
    log.also = [&](int call) {
        // Acts in the second call only; the nested write and read are not repeated in later calls.
        if (call != 2) return;
        // The session is not locked while the hook runs, and a wait inside
        // the hook does not call it again.
        nestedWrite = write(s, "*CLS");
        std::string text;
        nestedRead = read(other, text);
    };
    visa::set_wait_hook(log_hook, &log);

    std::string text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 600ms);
    // The upper bound shows that time spent inside the hook counts towards the timeout and does
    // not extend it.
    EXPECT_LT(waited, 600ms + 200ms);
    EXPECT_EQ(nestedWrite, VI_SUCCESS);
    EXPECT_EQ(nestedRead, VI_ERROR_TMO);
    EXPECT_EQ(log.deepest, 1);

    // About one call per interval (the nested 60 ms read costs a few), none
    // at the start, and never two closer than the interval allows.
    const auto interval = visa::wait_hook_interval;
    const auto nearly = interval * 4 / 5;  // the clock's own jitter
    // At least half the calls of a steady pace are required, which leaves room for the nested read
    // and a busy machine.
    ASSERT_GE(log.calls.size(), static_cast<std::size_t>(600ms / interval / 2));
    // Calls are at least four fifths of an interval apart, so no more than 600 ms divided by that
    // gap can fit in.
    EXPECT_LE(log.calls.size(), static_cast<std::size_t>(600ms / nearly));
    EXPECT_GE(log.calls.front() - start, nearly);
    for (std::size_t i = 1; i < log.calls.size(); ++i)
        EXPECT_GE(log.calls[i] - log.calls[i - 1], nearly) << "call " << i;
    for (const auto& id : log.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // Uninstalled, a wait is as before.
    visa::set_wait_hook(nullptr, nullptr);
    // The count is kept so that the 80 ms wait below can be shown to add no calls.
    const std::size_t calls = log.calls.size();
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 80), VI_SUCCESS);
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
    EXPECT_EQ(log.calls.size(), calls);
}

TEST_F(WaitHook, NotCalledForAReadyReplyAndAReplyDuringItIsTakenAtOnce)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    HookLog log;
    visa::set_wait_hook(log_hook, &log);

    device->queue_reply("ready");
    std::string text;
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "ready\n");
    // A reply that is already there is taken without any wait, so the hook has no occasion to run.
    EXPECT_TRUE(log.calls.empty());

    // The reply appears while the hook is running on the waiting thread. A count of exactly 3
    // afterwards shows that the read looked for it before calling the hook a fourth time.
    log.also = [&](int call) {
        if (call == 3) device->queue_reply("late");
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    EXPECT_EQ(text, "late\n");
    EXPECT_EQ(log.calls.size(), 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST_F(WaitHook, AThrowingHookDoesNotEndTheWait)
{
    add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 250), VI_SUCCESS);
    // Static because a lambda passed as a plain function pointer cannot capture a local. It is set
    // to 0 separately, so that a repeated run in the same process starts afresh.
    static int calls = 0;
    calls = 0;
    visa::set_wait_hook(
        [](void*) {
            ++calls;
            throw std::runtime_error("hook fault");
        },
        nullptr);
    std::string text;
    EXPECT_EQ(read(s, text), VI_ERROR_TMO);
    // A second call shows that the wait went on after the first exception and that the hook stayed
    // installed.
    EXPECT_GE(calls, 2);
}

// A sleeping hook is handed how long it may sleep: until a reply the device
// says is coming, else a poll interval; the timeout holds either way.
TEST_F(WaitHook, ASleepingHookSleepsUntilTheReplyIsDue)
{
    struct Sleeps {
        std::vector<std::chrono::milliseconds> asked;
        int depth = 0, deepest = 0;
    };
    // Sleeps for the whole time it is offered and records that time, so the list shows how often
    // the wait woke up and for how long it meant to sleep.
    const auto sleeping = [](void* context, std::chrono::milliseconds most) {
        auto& log = *static_cast<Sleeps*>(context);
        log.deepest = std::max(log.deepest, ++log.depth);
        log.asked.push_back(most);
        std::this_thread::sleep_for(most);
        --log.depth;
    };
    // The cases differ in whether a reply comes and whether the device tells its time. Only the
    // first can be slept through in one go; the other two have to poll.
    const struct {
        const char* what;
        bool tellsDue;
        bool replies;
        ViStatus expected;
    } cases[] = {
        {"reply due later", true, true, VI_SUCCESS},
        {"reply coming, time unknown", false, true, VI_SUCCESS},
        {"silent", true, false, VI_ERROR_TMO},
    };
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // When a reply comes after 400 ms, 5000 ms leaves ample room for it; the silent case has
        // to run out after 400 ms.
        ASSERT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, c.replies ? 5000 : 400), VI_SUCCESS);
        device->set_tells_due(c.tellsDue);
        if (c.replies) device->queue_reply("late", std::chrono::steady_clock::now() + 400ms);
        // A new log for each case. The hook holds its address, so it is removed again before the
        // log goes out of scope.
        Sleeps log;
        visa::set_wait_hook(
            sleeping, [](void*) {}, &log);
        std::string text;
        EXPECT_EQ(read(s, text), c.expected);
        visa::set_wait_hook(nullptr, nullptr);
        if (c.replies) {
            EXPECT_EQ(text, "late\n");
        }
        EXPECT_EQ(log.deepest, 1);
        ASSERT_FALSE(log.asked.empty());
        if (c.tellsDue && c.replies) {
            // Asleep until the reply, not woken every interval to look.
            EXPECT_LE(log.asked.size(), 2u);
            EXPECT_GT(log.asked.front(), visa::wait_hook_interval);
        } else {
            // With no due time to go by, a longer sleep could overshoot a reply, so no sleep may
            // exceed one interval.
            for (const auto most : log.asked)
                EXPECT_LE(most, visa::wait_hook_interval);
        }
    }
}

TEST_F(Visa, ReadFailures)
{
    add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    ViUInt32 count = 0;
    EXPECT_EQ(viRead(s, nullptr, 10, &count), VI_ERROR_USER_BUF);
    std::array<ViByte, 8> buffer{};
    // A resource manager is an open object but carries no messages, so it is refused in the same
    // way as a closed session.
    EXPECT_EQ(viRead(rm, buffer.data(), 8, &count), VI_ERROR_INV_OBJECT);
    ASSERT_EQ(viClose(s), VI_SUCCESS);
    EXPECT_EQ(viRead(s, buffer.data(), 8, &count), VI_ERROR_INV_OBJECT);
}

TEST_F(Visa, AFailingDeviceGivesAnIoError)
{
    auto device = add("VXI0::1::INSTR");
    const ViSession s = open("VXI0::1::INSTR");
    device->set_throws(true);
    // The exception thrown by the device is turned into a status and does not reach the caller of
    // viWrite.
    EXPECT_EQ(write(s, "X"), VI_ERROR_IO);
}

TEST_F(Visa, TheTapSeesEveryMessageOnce)
{
    // Puts writes and reads into one list, so the comparison below also checks their order.
    struct Recorder : visa::sim::TrafficTap {
        std::vector<std::string> lines;
        void written(const std::string& r, const std::string& m) override
        {
            lines.push_back(r + " < " + m);
        }
        void read(const std::string& r, const std::string& m) override
        {
            lines.push_back(r + " > " + m);
        }
    } tap;
    auto device = add("VXI0::1::INSTR");
    device->set_echo(true);
    Bus::instance().set_tap(&tap);
    // Opened in lower case, while the tap is expected to report the name as the bus spells it.
    const ViSession s = open("vxi0::1::instr");
    ASSERT_EQ(write(s, "*IDN?\n"), VI_SUCCESS);
    std::string text;
    // Takes "ech" and leaves the rest to the next read. The tap gets the whole reply in one piece,
    // and both of its messages come without their newline.
    EXPECT_EQ(read(s, text, 3), VI_SUCCESS_MAX_CNT);  // read in two parts, seen once
    EXPECT_EQ(read(s, text), VI_SUCCESS);
    // The recorder is a local object, so it is taken off the bus before it goes away.
    Bus::instance().set_tap(nullptr);
    EXPECT_EQ(tap.lines,
              (std::vector<std::string>{"VXI0::1::INSTR < *IDN?", "VXI0::1::INSTR > echo *IDN?"}));
}

TEST_F(Visa, SessionsWorkFromSeveralThreads)
{
    // One echoing device per thread: the threads share the manager and the bus, but no thread can
    // take another's reply.
    for (int i = 0; i < 4; ++i)
        add("VXI0::" + std::to_string(i + 1) + "::INSTR")->set_echo(true);
    // The threads only count what goes wrong; the single check is made after they have all been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string resource = "VXI0::" + std::to_string(t + 1) + "::INSTR";
            for (int round = 0; round < 50; ++round) {
                ViSession s = VI_NULL;
                if (viOpen(rm, resource.c_str(), VI_NO_LOCK, 0, &s) != VI_SUCCESS) {
                    ++failures;
                    // Without a session there is nothing to write, read or close in this round.
                    continue;
                }
                // The round number makes each message different from the last, so a reply left
                // over from an earlier round would be noticed.
                const std::string message = "Q" + std::to_string(round);
                std::string text;
                if (write(s, message) != VI_SUCCESS || read(s, text) != VI_SUCCESS ||
                    text != "echo " + message + "\n")
                    ++failures;
                if (viClose(s) != VI_SUCCESS) ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
