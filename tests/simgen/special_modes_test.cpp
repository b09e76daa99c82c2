// The half-cycle, digital-pulse and counter commands of the simulated
// generator: spellings, per-model ranges, refusals on the older models and
// the counter's reset.
#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using simgen::Config;
using simgen::Generator;
using simgen_test::ask;
using simgen_test::first_error;

using simgen_test::model;

using Spelling = simgen_test::ReadBack;

// The empty subclass gives these rows a suite name of their own, while the fixture itself is
// shared with other tests.
class SpecialSpellings : public simgen_test::Spellings {};

// Each row runs as a test of its own, so one wrong spelling doesn't hide the others.
TEST_P(SpecialSpellings, ShortAndLongFormsReadBack) { simgen_test::expect_spelling(GetParam()); }

// A row is the command, the query and the expected reply. The query often uses the other spelling
// than the command, which shows that both reach the same setting. The replies are normalised: ON
// comes back as 1, and 1e-3 as 0.001. The last row sends two commands and two queries, each pair
// in one message.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialSpellings,
    ::testing::Values(Spelling{"HALFcycle:SHAPe 2", "HALF:SHAP?", "2"},
                      Spelling{"half:del 0.25", "HALFCYCLE:DELAY?", "0.25"},
                      Spelling{"HALF:DCYCle 12.5", "HALF:DCYC?", "12.5"},
                      Spelling{"HALFcycle:FREQuency 2500", "HALF:FREQ?", "2500"},
                      Spelling{"HALF:PHAS 270", "HALFcycle:PHASe?", "270"},
                      Spelling{"DPULse:DELay 1e-3", "DPUL:DEL?", "0.001"},
                      Spelling{"DPUL:DDELay 2e-3", "DPUL:DDEL?", "0.002"},
                      Spelling{"DPULse:DOUBle ON", "DPUL:DOUB?", "1"},
                      Spelling{"DPUL:HLEVel -1", "DPUL:HLEV?", "-1"},
                      Spelling{"DPUL:LLEV -2", "DPULSE:LLEVEL?", "-2"},
                      Spelling{"DPULse:WIDTh 5e-6", "DPUL:WIDT?", "5e-06"},
                      Spelling{"DPUL:PERiod 1e-5", "DPUL:PER?", "1e-05"},
                      Spelling{"DPUL:RISE 1e-8", "DPUL:RISE?", "1e-08"},
                      Spelling{"DPUL:FALL 2e-8", "DPUL:FALL?", "2e-08"},
                      Spelling{"DPULse:POLarity 2", "DPUL:POL?", "2"},
                      Spelling{"COUNter:FUNCtion 3", "COUN:FUNC?", "3"},
                      Spelling{"COUN:DISPlay 1", "COUN:DISP?", "1"},
                      Spelling{"COUNter:GATE 0.01", "COUN:GATE?", "0.01"},
                      // A level below the low level is not compared.
                      Spelling{"DPUL:LLEV 3;DPUL:HLEV 1", "DPUL:HLEV?;DPUL:LLEV?", "1;3"}));

// The limits that differ by model, each side of them.
struct Limit {
    const char* model;
    const char* command;  // set to the value, then queried
    // Kept as text because the error entry has to repeat the value exactly as it was sent; 2.1e6
    // must not turn into 2100000.
    const char* value;
    bool accepted;
};

class SpecialLimits : public ::testing::TestWithParam<Limit> {};

// Reads the setting before and after the command, so that one test body serves both outcomes: an
// accepted value must change the reply, a refused one must leave it alone.
TEST_P(SpecialLimits, OutsideTheModelsRangeIsRefusedAndKeepsTheValue)
{
    const Limit& l = GetParam();
    Generator g(model(l.model));
    const std::string before = ask(g, std::string(l.command) + "?");
    g.write_message(std::string(l.command) + " " + l.value);
    const std::string after = ask(g, std::string(l.command) + "?");
    if (l.accepted) {
        EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
        // An accepted row must use a value other than the one the generator starts with, or this
        // check fails even though the command worked. HALF:FREQ starts at 1e6, for example, so 1e6
        // can't serve as a row.
        EXPECT_NE(after, before);
    } else {
        // The entire entry is compared, including the command it quotes: -222,"Data out of range;
        // HALF:FREQ 2.1e6" for that row.
        EXPECT_EQ(first_error(g),
                  std::string("-222,\"Data out of range; ") + l.command + " " + l.value + "\"");
        EXPECT_EQ(after, before);
    }
}

// Some rows send the same value to two models to show where they part: DPUL:PER 50e-9 is taken by
// the 7400 and refused by the 7468K. Others bracket a limit within one model: the 74681H takes a
// DPUL:LLEV of -5 and refuses -6.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialLimits,
    ::testing::Values(
        Limit{"7468K", "HALF:FREQ", "5e5", true}, Limit{"7468K", "HALF:FREQ", "1.5e6", false},
        Limit{"7400", "HALF:FREQ", "2e6", true}, Limit{"7400", "HALF:FREQ", "2.1e6", false},
        Limit{"7468K", "HALF:FREQ", "50e-6", false}, Limit{"7468K", "DPUL:HLEV", "8", true},
        Limit{"74681H", "DPUL:HLEV", "5.5", false}, Limit{"74681H", "DPUL:LLEV", "-5", true},
        Limit{"74681H", "DPUL:LLEV", "-6", false}, Limit{"7400", "DPUL:PER", "50e-9", true},
        Limit{"7468K", "DPUL:PER", "50e-9", false}, Limit{"74681H", "DPUL:PER", "150e-9", false},
        Limit{"7468K", "COUN:GATE", "0.001", true}, Limit{"74681H", "COUN:GATE", "0.005", false},
        Limit{"7468K", "COUN:GATE", "11", false}, Limit{"7468K", "DPUL:RISE", "2", false},
        Limit{"7468K", "DPUL:WIDT", "1e-9", false}, Limit{"7468K", "HALF:DCYC", "99.5", false},
        Limit{"7468K", "HALF:SHAP", "3", false}, Limit{"7468K", "DPUL:POL", "3", false},
        Limit{"7468K", "COUN:FUNC", "4", false}, Limit{"7468K", "COUN:DISP", "2", false}));

TEST(SpecialModes, TheOlderModelsHaveNone)
{
    for (const char* name : {"7468", "7468H", "7467H"}) {
        Generator g(model(name));
        // COUN:RES stands here without a parameter, so it is the command itself that these models
        // refuse, not its value.
        for (const char* command : {"HALF:FREQ 1000", "DPUL:PER 1", "COUN:GATE 1", "COUN:RES",
                                    "FUNC:MODE HALF", "FUNC:MODE DPUL", "FUNC:MODE COUN"}) {
            g.write_message(command);
            // Exactly one entry per command: neither silence nor a second error that follows from
            // the first. The *CLS afterwards brings the count back to zero for the next command.
            EXPECT_EQ(g.error_queue().size(), 1u) << name << ": " << command;
            g.write_message("*CLS");
        }
        EXPECT_EQ(ask(g, "HALF:FREQ?"), "<none>") << name;
        g.write_message("*CLS");
        EXPECT_EQ(ask(g, "FUNC:MODE?"), "FIX") << name;
        // The setting exists in the state of these models too and holds its start value, which
        // shows that the refused HALF:FREQ 1000 wasn't stored behind the error.
        EXPECT_EQ(g.channel(1).half_frequency, 1e6) << name;
    }
}

TEST(SpecialModes, ModesAreSelectedAndTheCounterResetsToZero)
{
    Generator g(model("7400-1-2"));
    for (const char* mode : {"HALF", "DPUL", "COUN"}) {
        g.write_message(std::string("FUNC:MODE ") + mode);
        EXPECT_EQ(ask(g, "FUNC:MODE?"), mode);
    }
    // The counts are written into the state directly. They differ, so a reply from the wrong
    // channel would be noticed. The array index counts from 0, while channel() counts from 1:
    // channels[1] is channel(2).
    g.modify([](simgen::State& s) {
        s.channels[0].counter_count = 77;
        s.channels[1].counter_count = 88;
    });
    EXPECT_EQ(ask(g, "COUN:COUN?"), "77");
    // Commands in a message run in order, so the query already sees the count after the reset.
    // COUN:RES itself adds nothing to the reply.
    EXPECT_EQ(ask(g, "COUN:RES;COUN:COUN?"), "0");
    // The other channel's counter counts on.
    EXPECT_EQ(g.channel(2).counter_count, 88);
    // The reset takes no parameter; with one it is refused with -108, and the entry quotes the
    // command as sent.
    EXPECT_EQ(ask(g, "COUN:RES 1"), "<none>");
    EXPECT_EQ(first_error(g), "-108,\"Parameter not allowed; COUN:RES 1\"");
}

TEST(SpecialModes, ResetRestoresTheirValues)
{
    Generator g(model("7468K"));
    // These six settings are moved away from their start values first, so the reset has something
    // to undo; the queries below cover the untouched settings as well.
    g.write_message("HALF:SHAP 1;HALF:DEL 2;DPUL:HLEV 1;DPUL:DOUB 1;COUN:FUNC 2;COUN:GATE 5");
    g.write_message("*RST");
    EXPECT_EQ(ask(g, "HALF:SHAP?;HALF:DEL?;HALF:DCYC?;HALF:FREQ?;HALF:PHAS?"),
              "0;1e-06;50;1e+06;0");
    EXPECT_EQ(ask(g, "DPUL:DEL?;DPUL:DDEL?;DPUL:DOUB?;DPUL:HLEV?;DPUL:LLEV?"), "0;0.001;0;5;0");
    EXPECT_EQ(ask(g, "DPUL:WIDT?;DPUL:PER?;DPUL:RISE?;DPUL:FALL?;DPUL:POL?"),
              "0.001;0.01;0.001;0.001;0");
    EXPECT_EQ(ask(g, "COUN:FUNC?;COUN:DISP?;COUN:GATE?;COUN:COUN?"), "0;0;1;0");
}

}  // namespace
