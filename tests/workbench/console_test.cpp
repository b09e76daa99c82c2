// The command console: raw commands to the connected generator, replies
// (texts and blocks), the error queue after each, the history, and nothing
// sent in the demonstration.
#include "connection.h"
#include "console.h"
#include "front_panel_fixture.h"
#include "trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using fp::workbench::Console;
using fp::workbench::ConsoleResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the cases that talk to a simulated generator. connect() opens the global
// instrument_session and TearDown() closes it, so a test using connect() needs no cleanup of its
// own.
class ConsoleTest : public fp_test::FrontPanelTest {
protected:
    std::shared_ptr<simgen::Generator> connect()
    {
        auto gen = add_generator("7468K");
        // EXPECT, not ASSERT, because ASSERT's bare return does not compile in a function that
        // returns a value. A failed init is therefore reported and the test goes on.
        EXPECT_EQ(
            kx7468k_init(gen->config().resource.c_str(), VI_TRUE, VI_TRUE, &instrument_session),
            VI_SUCCESS);
        demo_mode = 0;
        return gen;
    }
    void TearDown() override
    {
        // The session has to be closed before the base fixture tears down. Zero means connect()
        // was not used, as in the demonstration case.
        if (instrument_session) kx7468k_close(instrument_session);
        FrontPanelTest::TearDown();
    }
};

TEST_F(ConsoleTest, RepliesAndTheErrorQueueAfterEachCommand)
{
    auto gen = connect();
    gen->modify([](simgen::State& s) {
        // Twenty 16-bit points make the block of 40 bytes expected below. 0x0102 shows up as 02
        // 01, low byte first. Segment 1 is also selected, so that TRAC:DATA? reads it.
        s.memory[0].segments[1] = std::vector<std::uint16_t>(20, 0x0102);
        s.memory[0].selected = 1;
    });
    struct Case {
        std::string command;
        std::string reply;
        std::vector<std::string> errors;
    };
    // The commands share one session and their order matters: FREQ? reads back what the line
    // before it set, and the refused 9e9 must leave those 2e6 Hz in place, as the check after the
    // loop confirms.
    const std::vector<Case> cases = {
        {"*IDN?", "KXI,7468K,0,2.0", {}},
        {"  FREQ 2e6 ", "", {}},
        {"FREQ?", "2e+06", {}},
        {"FREQ 9e9", "", {"-222,\"Data out of range; FREQ 9e9\""}},
        {"TRAC:DATA?",
         "block of 40 bytes, first 16: 02 01 02 01 02 01 02 01 02 01 02 01 02 01 02 01",
         {}},
        {"NOSUCH 1", "", {"-113,\"Undefined header; NOSUCH 1\""}},
    };
    Console console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ConsoleResult r = console.send(c.command);
        EXPECT_TRUE(r.sent);
        EXPECT_EQ(r.status, VI_SUCCESS) << r.failure;
        EXPECT_EQ(r.reply, c.reply);
        EXPECT_EQ(r.errors, c.errors);
    }
    EXPECT_DOUBLE_EQ(gen->channel(1).frequency, 2e6);
    EXPECT_THAT(gen->error_queue(), IsEmpty());
    // Every exchange is a driver call like any other.
    EXPECT_EQ(driver().count("kx7468k_raw_command"), 6 + 6 + 2);
}

TEST_F(ConsoleTest, AFailedExchangeShowsTheDriversText)
{
    auto gen = connect();
    gen->set_silent(true);
    const ConsoleResult r = Console().send("*IDN?");
    EXPECT_EQ(r.status, VI_ERROR_TMO);
    EXPECT_THAT(r.failure, ::testing::HasSubstr("*IDN?"));
}

TEST_F(ConsoleTest, TheDemonstrationSendsNothing)
{
    demo_mode = 1;
    const ConsoleResult r = Console().send("*IDN?");
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.note, "Demonstration: no generator is connected, nothing was sent.");
    EXPECT_THAT(driver().names(true), IsEmpty());
}

TEST(ConsoleHistory, WalksBackAndForthKeepingARepeatOnce)
{
    demo_mode = 1;
    Console console;
    // The repeated FREQ? is kept once and the empty line is not kept. The demonstration still
    // records what is typed, though nothing is sent.
    for (const char* c : {"*IDN?", "FREQ?", "FREQ?", "", "OUTP 1"})
        console.send(c);
    EXPECT_THAT(console.history(), ElementsAre("*IDN?", "FREQ?", "OUTP 1"));
    EXPECT_EQ(console.older(), "OUTP 1");
    EXPECT_EQ(console.older(), "FREQ?");
    EXPECT_EQ(console.older(), "*IDN?");
    // Going back stops at the oldest entry and repeats it, whereas going forward past the newest
    // gives an empty line.
    EXPECT_EQ(console.older(), "*IDN?");
    EXPECT_EQ(console.newer(), "FREQ?");
    EXPECT_EQ(console.newer(), "OUTP 1");
    EXPECT_EQ(console.newer(), "");
    // This test has no fixture to restore the global, so it resets it itself.
    demo_mode = 0;
}

TEST(ConsoleReply, ShownAsTextOrAsABlocksLengthAndFirstBytes)
{
    using fp::workbench::shown_reply;
    EXPECT_EQ(shown_reply("KXI,7468K"), "KXI,7468K");
    // The explicit length is needed because the text holds a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(shown_reply(std::string("a\0b\x7f", 4)), "a\\x00b\\x7F");
    EXPECT_EQ(shown_reply("#10"), "block of 0 bytes");
    // After the # comes the number of length digits, 1, then the length, 3, then the bytes. A lone
    // # has no length and is shown as text.
    EXPECT_EQ(shown_reply(std::string("#13\n\0\xff", 6)), "block of 3 bytes: 0A 00 FF");
    EXPECT_EQ(shown_reply("#"), "#");
}

}  // namespace
