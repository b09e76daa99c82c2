// The generator's run mode and trigger, trigger lines, sync output and phase
// lock loop: per-model ranges and refusals, per-line states, the reference
// of the bus setting.
#include "generator_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simgen_test::ask;
using simgen_test::first_error;

// Leaving reference at 0 gives a generator without a phase lock reference; the loop then reports 0
// even when it is on.
simgen::Generator make(const std::string& model, double reference = 0)
{
    simgen::Config config;
    config.model = model;
    config.reference_frequency = reference;
    return simgen::Generator(config);
}

// One message on a model: the reply it gives (or "<none>") and the first
// error it leaves ("" for none).
struct Exchange {
    std::string model;
    std::string message;
    std::string reply;
    std::string error;
};

// Each row runs on a generator of its own, so a setting made by one row can't leak into the next
// and rows may be added or reordered freely.
class TriggerCommands : public ::testing::TestWithParam<Exchange> {};

TEST_P(TriggerCommands, ReplyAndErrorQueue)
{
    // A message may hold several commands parted by semicolons, and the replies of its queries
    // come back joined the same way. The error check is what tells a plain setting, which also
    // gives no reply, from a refused one.
    const Exchange& e = GetParam();
    simgen::Generator g = make(e.model);
    EXPECT_EQ(ask(g, e.message), e.reply) << e.message;
    EXPECT_EQ(first_error(g), e.error) << e.message;
}

const std::string none = "<none>";

// Error codes tell the refusals apart: -222 for a number outside the model's range, -224 for a
// fraction where a whole number is needed or for an unknown name, -113 for a command the model
// lacks. The entry repeats the command as sent. Sync limits follow the model's memory: on 74681H
// with 524288 points the position 524288 is one too high, while on 7468 the width may equal its
// 262144 points. The last row's lower-case k is not in the model table, so it gets the newest
// models' capabilities, re-trigger included.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerCommands,
    ::testing::Values(
        // Reset values, as the short names the driver reads
        Exchange{"7468K", "TRIG:MODE?;TRIG:SOUR?;TRIG:SLOP?;TRIG:OUTP?;TRIG:GATE?",
                 "CONT;BUS;POS;BIT;ASYN", ""},
        Exchange{"7468K", "TRIG:TIM?;TRIG:BURS?;TRIG:DEL?;TRIG:DELS?;RETR:TIME?;RETR:STAT?",
                 "1.5e-05;1;0;0;1e-07;0", ""},
        Exchange{"7468K", "SYNC:STAT?;SYNC:SOUR?;SYNC:POS?;SYNC:WIDT?", "0;BIT;2;2", ""},
        Exchange{"7468K", "PLL:STAT?;PLL:PHAS?;PLL:FINE?;PLL:FREQ?", "0;0;0;0", ""},
        // Names, long forms, and each setting read back
        Exchange{"7468K", "TRIGger:MODE GATEd;TRIG:MODE?", "GATE", ""},
        Exchange{"7468K", "TRIG:MODE BURS;TRIG:SOUR TTLTRG;TRIG:MODE?;TRIG:SOUR?", "BURS;TTLT", ""},
        Exchange{"7468K", "TRIG:OUTP LCOMplete;TRIG:OUTP?", "LCOM", ""},
        Exchange{"7468K", "SYNC:SOUR PULSe;SYNC:SOUR?", "PULS", ""},
        Exchange{"7468K", "SYNC:SOUR HCL;SYNC:SOUR?", "HCL", ""},
        Exchange{"7468K", "TRIG:DELS ON;TRIG:DELS?", "1", ""},
        // Per-model ranges
        Exchange{"7468K", "TRIG:BURS 1048576;TRIG:BURS?", "1048576", ""},
        Exchange{"7468H", "TRIG:BURS 65537", none, "-222,\"Data out of range; TRIG:BURS 65537\""},
        Exchange{"7468H", "TRIG:BURS 65536;TRIG:BURS?", "65536", ""},
        Exchange{"7400", "SYNC:POS 2097151;SYNC:POS?", "2097151", ""},
        Exchange{"74681H", "SYNC:POS 524288", none, "-222,\"Data out of range; SYNC:POS 524288\""},
        Exchange{"7468", "SYNC:WIDT 262144;SYNC:WIDT?", "262144", ""},
        Exchange{"7468", "SYNC:WIDT 0", none, "-222,\"Data out of range; SYNC:WIDT 0\""},
        Exchange{"7468K", "TRIG:TIM 1e-6", none, "-222,\"Data out of range; TRIG:TIM 1e-6\""},
        Exchange{"7468K", "TRIG:DEL 1.5", none, "-224,\"Illegal parameter value; TRIG:DEL 1.5\""},
        Exchange{"7468K", "PLL:FINE 40", none, "-222,\"Data out of range; PLL:FINE 40\""},
        Exchange{"7468K", "TRIG:SLOP UP", none, "-224,\"Illegal parameter value; TRIG:SLOP UP\""},
        Exchange{"7468K", "SYNC:SOUR NONE", none,
                 "-224,\"Illegal parameter value; SYNC:SOUR NONE\""},
        // Gate mode and re-trigger: absent on the older models
        Exchange{"7467K",
                 "TRIG:GATE SYNC;RETR:TIME 0.5;RETR:STAT 1;TRIG:GATE?;RETR:TIME?;RETR:STAT?",
                 "SYNC;0.5;1", ""},
        Exchange{"7468", "TRIG:GATE SYNC", none, "-113,\"Undefined header; TRIG:GATE SYNC\""},
        Exchange{"7468H", "RETR:TIME?", none, "-113,\"Undefined header; RETR:TIME?\""},
        Exchange{"7467H", "RETR:STAT 1", none, "-113,\"Undefined header; RETR:STAT 1\""},
        Exchange{"7468k", "RETR:STAT 1;RETR:STAT?", "1", ""}));

// Each line keeps its own state, for the generator as a whole.
TEST(TriggerLines, EachLineHoldsItsOwnState)
{
    // Pairs the name used in a command with the state field it must change, so one loop can check
    // a line both through its query and directly in the state.
    const std::vector<std::pair<std::string, int simgen::InstrumentState::*>> lines = {
        {"TTLT0", &simgen::InstrumentState::ttlt0}, {"TTLT1", &simgen::InstrumentState::ttlt1},
        {"TTLT2", &simgen::InstrumentState::ttlt2}, {"TTLT3", &simgen::InstrumentState::ttlt3},
        {"TTLT4", &simgen::InstrumentState::ttlt4}, {"TTLT5", &simgen::InstrumentState::ttlt5},
        {"TTLT6", &simgen::InstrumentState::ttlt6}, {"TTLT7", &simgen::InstrumentState::ttlt7},
        {"ECLT0", &simgen::InstrumentState::eclt0}, {"ECLT1", &simgen::InstrumentState::eclt1}};
    // One newer and one older model, as the ten lines behave alike on both.
    for (const std::string model : {"7468K", "7468H"}) {
        simgen::Generator g = make(model);
        for (const auto& [name, member] : lines) {
            SCOPED_TRACE(model + " " + name);
            ask(g, "OUTP:" + name + " 1");
            // Reads all ten fields after switching on a single line: exactly that one may be 1.
            // This depends on each pass switching its line off again before the next pass begins.
            const simgen::State s = g.state();
            for (const auto& [other, otherMember] : lines)
                EXPECT_EQ(s.*otherMember, other == name ? 1 : 0) << other;
            EXPECT_EQ(ask(g, "OUTPut:" + name + "?"), "1");
            ask(g, "OUTP:" + name + " OFF");
            EXPECT_EQ(ask(g, "OUTP:" + name + "?"), "0");
            EXPECT_EQ(first_error(g), "");
        }
        // The TTL lines end at 7, so an eighth is an unknown command, not a number out of range.
        EXPECT_EQ(ask(g, "OUTP:TTLT8 1"), none);
        EXPECT_EQ(first_error(g), "-113,\"Undefined header; OUTP:TTLT8 1\"");
        // The line exists but takes only on or off, so 2 is a range error. The entry names just
        // the refused command, not the *RST sent before it in the same message.
        EXPECT_EQ(ask(g, "*RST;OUTP:ECLT1 2"), none);
        EXPECT_EQ(first_error(g), "-222,\"Data out of range; OUTP:ECLT1 2\"");
    }
}

// The loop reports its reference while on; off, or with none, it reports 0.
TEST(PhaseLockLoop, ReportsTheReferenceWhileOn)
{
    simgen::Generator withReference = make("7468K", 10e6);
    EXPECT_EQ(ask(withReference, "PLL:FREQ?"), "0");
    // Replies use the shortest exponent form, so 10e6 is read back as 1e+07.
    EXPECT_EQ(ask(withReference, "PLL:STAT 1;PLL:FREQ?"), "1e+07");
    EXPECT_EQ(ask(withReference, "PLL:STAT 0;PLL:FREQ?"), "0");
    // With no reference the loop can still be switched on without an error; only the reported
    // frequency stays 0.
    simgen::Generator without = make("7468K");
    EXPECT_EQ(ask(without, "PLL:STAT 1;PLL:FREQ?"), "0");
    // The frequency can be read but not set: with a parameter the header counts as undefined.
    EXPECT_EQ(ask(without, "PLL:FREQ 5"), none);
    EXPECT_EQ(first_error(without), "-113,\"Undefined header; PLL:FREQ 5\"");
}

// The bus setting's ref: none or a plain frequency; anything else names the entry.
TEST(BusSettingReference, NoneOrAFrequency)
{
    // NONE gives 0, the same value as a config without a reference. The last row is the highest
    // frequency allowed, so the limit itself is accepted.
    const std::pair<std::string, double> good[] = {{"ref=10e6", 10e6},
                                                   {"ref=10000000", 10e6},
                                                   {"ref=NONE", 0},
                                                   {"ref=0.5", 0.5},
                                                   {"ref=100000000", 100e6}};
    for (const auto& [field, value] : good) {
        std::vector<simgen::Config> out;
        std::string error;
        ASSERT_TRUE(simgen::parse_bus_setting("VXI0::3::INSTR," + field, out, error)) << error;
        EXPECT_DOUBLE_EQ(out.at(0).reference_frequency, value) << field;
    }
    // Zero is refused because "none" is the way to ask for no reference. 1e9 is above the limit,
    // 10MHz has text after the number, nan and inf are no usable frequencies, and a leading plus
    // sign is not accepted.
    for (const std::string bad : {"fast", "0", "-5", "1e9", "10MHz", "nan", "inf", "+5"}) {
        std::vector<simgen::Config> out;
        std::string error;
        // Only the second entry is bad, yet out must stay empty: one bad entry rejects the whole
        // setting. Entries are counted from 1 in the error, hence "entry 2".
        EXPECT_FALSE(
            simgen::parse_bus_setting("VXI0::3::INSTR;VXI0::4::INSTR,ref=" + bad, out, error));
        EXPECT_EQ(error, "KX7468_SIMBUS entry 2 (\"VXI0::4::INSTR,ref=" + bad +
                             "\"): ref must be none or a frequency in Hz above 0 and at most "
                             "100000000, not \"" +
                             bad + "\"");
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
