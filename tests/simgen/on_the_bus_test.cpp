// The generator as the driver meets it: through VISA on the simulated bus,
// with the faults tests can switch on.

#include "simgen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using visa::sim::Bus;

// The bus is one instance shared by the whole process, so the fixture clears it before and after a
// test. Tests talk to the generator by VISA calls and use the shared pointer to switch faults on
// and to look at what arrived.
class OnTheBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A generator left on the bus under this address would make add_generator throw, as the
        // last test shows, so clearing has to come first.
        Bus::instance().clear();
        simgen::Config c;
        c.resource = "VXI0::24::INSTR";
        c.model = "7468K";
        c.slot = 3;
        c.logical_address = 24;
        generator = simgen::add_generator(c);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unopened resource manager.
        ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override { Bus::instance().clear(); }

    // Opens a session with a timeout of 50 ms, which keeps the test of the silent generator short.
    // The checks are EXPECT because ASSERT can't be used in a function that returns a value.
    ViSession open()
    {
        ViSession s = VI_NULL;
        EXPECT_EQ(viOpen(rm, "VXI0::24::INSTR", VI_NO_LOCK, 0, &s), VI_SUCCESS);
        EXPECT_EQ(viSetAttribute(s, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
        return s;
    }
    // Sends one message and reads one reply. Negative VISA statuses are errors: if the write
    // fails, that status is returned and the reply stays as the caller left it; otherwise the
    // status is that of the read.
    static ViStatus query(ViSession s, const std::string& command, std::string& reply)
    {
        const std::string message = command + "\n";
        ViUInt32 n = 0;
        ViStatus status = viWrite(s, reinterpret_cast<ViConstBuf>(message.data()),
                                  static_cast<ViUInt32>(message.size()), &n);
        if (status < 0) return status;
        // A reply longer than 512 bytes would fill the buffer and be cut off there, with a status
        // other than VI_SUCCESS.
        std::vector<ViByte> buffer(512);
        status = viRead(s, buffer.data(), static_cast<ViUInt32>(buffer.size()), &n);
        // The byte count from viRead sets the length, so zero bytes inside a block survive. After
        // a read that delivered nothing the reply becomes empty.
        reply.assign(reinterpret_cast<const char*>(buffer.data()), n);
        return status;
    }

    std::shared_ptr<simgen::Generator> generator;
    ViSession rm = VI_NULL;
};

TEST_F(OnTheBus, QueriesAndRepliesThroughVisa)
{
    const ViSession s = open();
    std::string reply;
    EXPECT_EQ(query(s, "*IDN?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "KXI,7468K,0,2.0\n");
    EXPECT_EQ(query(s, "FREQ 2e6;FREQ?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "2e+06\n");
    // The log has one entry per message, not per command, and the line feed that query added is
    // gone from it.
    EXPECT_EQ(generator->received(), (std::vector<std::string>{"*IDN?", "FREQ 2e6;FREQ?"}));

    // viGetAttribute writes through an untyped pointer, so the variable must have the width the
    // attribute calls for: unsigned 16 bits for the model code, signed 16 bits for the slot.
    ViUInt16 code = 0;
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_MODEL_CODE, &code), VI_SUCCESS);
    EXPECT_EQ(code, 7468);
    ViInt16 slot = 0;
    ASSERT_EQ(viGetAttribute(s, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    EXPECT_EQ(slot, 3);
}

// The first message is 41 bytes long and holds a zero byte, hence the explicit length. Its four
// data bytes 0A 00 3B 0A include a semicolon and two line feeds, and must be read by count.
TEST_F(OnTheBus, ABlockReplyEndsWithOneLineFeedAfterItsBytes)
{
    const ViSession s = open();
    std::string reply;
    // A last point byte that is a line feed is not taken for the terminator.
    EXPECT_EQ(query(s, std::string("TRAC:DEF 1,2;TRAC:DATA #14\n\0;\n;TRAC:DATA?", 41), reply),
              VI_SUCCESS);
    // Three bytes of block header, four of data and the closing line feed make eight.
    EXPECT_EQ(reply, std::string("#14\n\0;\n\n", 8));
    // The low byte comes first in a point: 0A 00 is 0x000A and 3B 0A is 0x0A3B.
    EXPECT_EQ(generator->segment(1, 1), (std::vector<std::uint16_t>{0x000A, 0x0A3B}));
    EXPECT_EQ(query(s, "TRAC:DEF 1,1;TRAC:DATA #12ab;TRAC:DATA?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "#12ab\n");
}

TEST_F(OnTheBus, ASilentGeneratorLetsReadsTimeOut)
{
    const ViSession s = open();
    generator->set_silent(true);
    std::string reply;
    EXPECT_EQ(query(s, "*IDN?", reply), VI_ERROR_TMO);
    EXPECT_EQ(reply, "");
    generator->set_silent(false);
    EXPECT_EQ(query(s, "*IDN?", reply), VI_SUCCESS);  // nothing stale is left over
    EXPECT_EQ(reply, "KXI,7468K,0,2.0\n");
}

TEST_F(OnTheBus, GarbledRepliesAreNonsense)
{
    const ViSession s = open();
    generator->set_garbled_replies(true);
    std::string reply;
    // The read itself succeeds, so a caller can notice the garbling by the content alone, not by
    // the status.
    EXPECT_EQ(query(s, "*IDN?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "#garbled\n");
}

TEST_F(OnTheBus, RefusedOpenAndFailingAttributes)
{
    generator->set_refuse_open(true);
    ViSession s = VI_NULL;
    EXPECT_EQ(viOpen(rm, "VXI0::24::INSTR", VI_NO_LOCK, 0, &s), VI_ERROR_RSRC_NFOUND);
    generator->set_refuse_open(false);
    s = open();
    // The failure is set for one attribute at a time and leaves the session open.
    generator->set_attribute_failure(VI_ATTR_MANF_ID, true);
    ViUInt16 manf = 0;
    EXPECT_EQ(viGetAttribute(s, VI_ATTR_MANF_ID, &manf), VI_ERROR_NSUP_ATTR);
}

TEST_F(OnTheBus, AddingTheSameResourceTwiceIsRefused)
{
    // The address differs from the one in SetUp in letter case alone, so the exception shows that
    // resource names are compared without regard to case.
    simgen::Config c;
    c.resource = "vxi0::24::instr";
    EXPECT_THROW(simgen::add_generator(c), std::invalid_argument);
    // The refused generator has left no second entry behind.
    EXPECT_EQ(Bus::instance().resources().size(), 1u);
}

}  // namespace
