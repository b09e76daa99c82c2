// The simulated generator's sweep settings, its service-request-enable
// register and a generator that is slow to answer.
#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using simgen::Config;
using simgen::Generator;
using simgen_test::ask;
using simgen_test::first_error;

using simgen_test::model;

// Each setting in its long form, read back in the form the driver expects.
TEST(SweepSettings, LongFormsSetAndShortFormsReply)
{
    // Words are accepted in long form and in lower case, and are answered in the short form in
    // capitals: TRIangle comes back as TRI, and down as DOWN. Numbers are normalised too, so 3.5e5
    // is answered as 350000.
    const simgen_test::ReadBack cases[] = {
        {"SWEep:FUNCtion TRIangle", "SWE:FUNC?", "TRI"},
        {"sweep:direction down", "SWE:DIR?", "DOWN"},
        {"SWEep:SPACing LOGarithmic", "SWE:SPAC?", "LOG"},
        {"SWEep:STEP 250", "SWE:STEP?", "250"},
        {"SWEep:TIME 2.5", "SWE:TIME?", "2.5"},
        {"SWEep:STARt 2500", "SWE:STAR?", "2500"},
        {"SWEep:STOP 4e7", "SWE:STOP?", "4e+07"},
        {"SWEep:RASTer 1e8", "SWE:RAST?", "1e+08"},
        {"SWEep:MARKer 3.5e5", "SWE:MARK?", "350000"},
        {"*SRE 32", "*SRE?", "32"},
    };
    for (const simgen_test::ReadBack& c : cases)
        simgen_test::expect_spelling(c);
}

TEST(SweepSettings, ResetValuesMatchTheFrontPanelStartValues)
{
    Generator g(model("7468K"));
    // Changes four settings, among them the *SRE register, so that the reset is seen to act on it
    // as well and bring it from 7 to 0.
    g.write_message("SWE:FUNC SQU;SWE:STEP 99;SWE:STAR 5;*SRE 7");
    g.write_message("*RST");
    EXPECT_EQ(ask(g, "SWE:FUNC?;SWE:DIR?;SWE:SPAC?;SWE:STEP?;SWE:TIME?"), "SIN;UP;LIN;20;0.001");
    // The marker's start value lies midway between start and stop: (10000 + 1000000) / 2 = 505000.
    EXPECT_EQ(ask(g, "SWE:STAR?;SWE:STOP?;SWE:RAST?;SWE:MARK?;*SRE?"),
              "10000;1e+06;1e+06;505000;0");
}

// Frequencies follow the model's range, the sample clock twice that; the
// older models refuse what the newer ones take.
struct SweepLimit {
    // A row sends one command to a new generator of this model; the error is the full text of the
    // first queue entry, including the quoted command.
    const char* model;
    const char* command;
    const char* error;  // "" = taken
};

TEST(SweepSettings, LimitsPerModel)
{
    // The doubling shows on the older models: the 7468 takes a start of 1.6e7, and the 7468H a
    // sample clock of 3.2e7. The errors also differ in kind: 9 steps are too few (-222), whereas
    // 20.5 is not a whole number and so an illegal value (-224), as is an unknown word such as
    // RAMP.
    const std::vector<SweepLimit> cases = {
        {"7468K", "SWE:STOP 5e7", ""},
        {"7468H", "SWE:STOP 5e7", "-222,\"Data out of range; SWE:STOP 5e7\""},
        {"7468", "SWE:STAR 1.6e7", ""},
        {"7467H", "SWE:MARK 2e7", "-222,\"Data out of range; SWE:MARK 2e7\""},
        {"74681H", "SWE:RAST 1e8", ""},
        {"7468H", "SWE:RAST 1e8", "-222,\"Data out of range; SWE:RAST 1e8\""},
        {"7468H", "SWE:RAST 3.2e7", ""},
        {"7400", "SWE:STAR 0", "-222,\"Data out of range; SWE:STAR 0\""},
        {"7468K", "SWE:STEP 9", "-222,\"Data out of range; SWE:STEP 9\""},
        {"7468K", "SWE:STEP 20.5", "-224,\"Illegal parameter value; SWE:STEP 20.5\""},
        {"7468K", "SWE:TIME 0", "-222,\"Data out of range; SWE:TIME 0\""},
        {"7468K", "SWE:FUNC RAMP", "-224,\"Illegal parameter value; SWE:FUNC RAMP\""},
        {"7468K", "SWE:DIR SIDEWAYS", "-224,\"Illegal parameter value; SWE:DIR SIDEWAYS\""},
        {"7468K", "*SRE 256", "-222,\"Data out of range; *SRE 256\""},
    };
    for (const SweepLimit& c : cases) {
        Generator g(model(c.model));
        // Five settings are read as one string, so a refused command that changed a neighbouring
        // setting would be caught too, not just one that changed its own.
        const std::string before = ask(g, "SWE:STAR?;SWE:STOP?;SWE:RAST?;SWE:MARK?;SWE:STEP?");
        g.write_message(c.command);
        EXPECT_EQ(first_error(g), c.error) << c.model << ": " << c.command;
        // The first character tells the cases apart: an empty string starts with its terminator,
        // which counts as false, and means that the command was taken.
        if (*c.error) {
            EXPECT_EQ(ask(g, "SWE:STAR?;SWE:STOP?;SWE:RAST?;SWE:MARK?;SWE:STEP?"), before)
                << "a refused value leaves the setting as it was";
        }
    }
}

TEST(SlowGenerator, EachReplyIsReadyOnlyAfterTheDelay)
{
    Config c = model("7468K");
    c.reply_delay_ms = 150;
    Generator g(c);
    // The time is taken before the message is written, so the measured span includes the whole
    // delay. The steady clock isn't affected when the system time is set.
    const auto sent = std::chrono::steady_clock::now();
    g.write_message("*SRE?");
    std::string reply;
    // read_message doesn't wait: it returns false as long as the reply isn't due. This check
    // relies on the test getting here within the 150 ms.
    EXPECT_FALSE(g.read_message(reply)) << "answered at once";
    while (!g.read_message(reply)) {
        // Ends the test after five seconds if no reply ever comes, instead of polling forever.
        ASSERT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the lower bound is checked, since a busy machine may make the reply seen later than 150
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(150));
    EXPECT_EQ(reply, "0");
}

TEST(SlowGenerator, DelayInTheBusSetting)
{
    std::vector<Config> out;
    std::string error;
    // Entries are separated by semicolons, and the options of an entry follow its address after a
    // comma. The delay belongs to its own entry: the second one, which names none, gets 0.
    ASSERT_TRUE(simgen::parse_bus_setting("VXI0::3::INSTR,delay=3000;VXI0::4::INSTR", out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].reply_delay_ms, 3000);
    EXPECT_EQ(out[1].reply_delay_ms, 0);

    // The three values fail in different ways: below the range, one above its upper end of 600000,
    // and no whole number.
    for (const char* bad :
         {"VXI0::3::INSTR,delay=-5", "VXI0::3::INSTR,delay=600001", "VXI0::3::INSTR,delay=1.5s"}) {
        EXPECT_FALSE(simgen::parse_bus_setting(bad, out, error)) << bad;
        // The expected text is put together from the input: the whole entry in quotes, then the
        // part after the equals sign. For "VXI0::3::INSTR,delay=1.5s" it ends with not "1.5s".
        EXPECT_EQ(error, std::string("KX7468_SIMBUS entry 1 (\"") + bad +
                             "\"): delay must be a whole number from 0 to 600000, not \"" +
                             std::string(bad).substr(std::string(bad).find('=') + 1) + "\"");
        // The list still held the two entries of the successful call when the first bad setting
        // was parsed, so a failed call must empty it and not just add nothing.
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
