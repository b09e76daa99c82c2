/*
 * Drives simulated generators with text messages, without a bus, and checks their replies, state
 * and error queue. A test usually builds a Generator from a model name, sends messages with
 * write_message or ask, and compares the reply, the first error entry or the fields of a channel.
 * The model decides which commands, modes and limits exist, so the error table names one with each
 * message. A reply has to be read before the next message is sent, or it is lost and an error is
 * queued; ask keeps to that order. Error entries stay queued from one message to the next, which
 * is why some tests send *CLS between steps.
 */
#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using simgen::Config;
using simgen::Generator;
using simgen_test::ask;
using simgen_test::first_error;

using simgen_test::model;

// --- Spellings ----------------------------------------------------------------

using simgen_test::Spellings;
using Spelling = simgen_test::ReadBack;

// The fixture comes from generator_support.h, and expect_spelling builds a new 7468K for each row,
// so no row depends on the settings of another.
TEST_P(Spellings, ShortAndLongFormsInAnyCase) { simgen_test::expect_spelling(GetParam()); }

// A header may use the short form, written here in capitals, or the long one, in any case and with
// a leading ':'. Word values come back in the short form, so counter is read back as COUN. Numbers
// come back in whichever notation is shorter: 2e6 gives 2e+06 rather than 2000000, but 1.5e3 gives
// 1500. 0x1p4 is a hexadecimal float, 1 times 2 to the 4th, hence 16, and -0 loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, Spellings,
    ::testing::Values(
        Spelling{"FREQuency 2e6", "FREQ?", "2e+06"}, Spelling{"frequency 2e6", "freq?", "2e+06"},
        Spelling{":VOLTage:OFFSet 1.5", "VOLTAGE:OFFSET?", "1.5"},
        Spelling{"VOLTage 3.25", "VOLT?", "3.25"}, Spelling{"OUTPut ON", "OUTPUT?", "1"},
        Spelling{"OUTP 1;OUTP OFF", "OUTP?", "0"}, Spelling{"OUTPut:FILTer 2", "OUTP:FILT?", "2"},
        Spelling{"INSTrument:MODE 1", "INST:MODE?", "1"},
        Spelling{"INSTrument:FORMat 1", "instrument:format?", "1"},
        Spelling{"FUNCtion:MODE SWEep", "FUNC:MODE?", "SWE"},
        Spelling{"FUNC:MODE counter", "FUNCTION:MODE?", "COUN"},
        Spelling{"FUNCtion:SHAPe TRIangle", "FUNC:SHAP?", "TRI"},
        Spelling{"FUNC:SHAP gaussian", "FUNC:SHAPE?", "GAUS"},
        Spelling{"FUNC:SHAP SINC", "FUNC:SHAP?", "SINC"},
        Spelling{"SINusoid:PHASe -90", "SIN:PHAS?", "-90"},
        Spelling{"sin:pow 3", "SINUSOID:POWER?", "3"},
        Spelling{"TRIangle:POWer 9", "TRI:POW?", "9"},
        Spelling{"SQUare:DCYCle 25", "SQU:DCYC?", "25"},
        Spelling{"PULSe:DELay 5", "PULS:DEL?", "5"},
        Spelling{"RAMP:RISE 20.5", "RAMP:RISE?", "20.5"},
        Spelling{"SINC:NCYCle 50", "SINC:NCYC?", "50"},
        Spelling{"GAUSsian:EXPonent 100", "GAUS:EXP?", "100"},
        Spelling{"EXPonential:EXPonent -5", "EXP:EXP?", "-5"},
        Spelling{"DC:AMPLitude -50", "DC:AMPL?", "-50"}, Spelling{"DC:LEVel 2.5", "DC:LEV?", "2.5"},
        // Numbers in any syntax strtod takes, replies in the shortest form
        Spelling{"FREQ +1.5e3", "FREQ?", "1500"}, Spelling{"FREQ 0x1p4", "FREQ?", "16"},
        Spelling{"FREQ 123456.789", "FREQ?", "123456.789"}, Spelling{"FREQ 0.1", "FREQ?", "0.1"},
        Spelling{"VOLT .5", "VOLT?", "0.5"}, Spelling{"VOLT:OFFS -0", "VOLT:OFFS?", "0"},
        Spelling{"SIN:PHAS 90.0", "SIN:PHAS?", "90"}));

TEST(Generator, SeveralCommandsInOneMessageGiveOneJoinedReply)
{
    Generator g(model("7468K"));
    // Settings add nothing to the reply, and the two queries are joined by ';'. The blank before
    // FREQ? and the ';' at the end are both harmless.
    EXPECT_EQ(ask(g, "FREQ 2e6;VOLT 3; FREQ?;VOLT?;"), "2e+06;3");
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
    EXPECT_EQ(ask(g, "VOLT 4"), "<none>");  // commands alone say nothing
}

TEST(Generator, IdentityAndReceivedMessages)
{
    Config c = model(" 7400-1-2 ");
    c.maker = "ACME";
    c.serial = "SN42";
    c.firmware = "3.1";
    Generator g(c);
    EXPECT_EQ(ask(g, "*IDN?"), "ACME, 7400-1-2 ,SN42,3.1");  // the model text as configured
    // The firmware can change while the generator lives, and the next *IDN? must show it; the
    // reply is not fixed at construction.
    g.set_firmware("9.9");
    EXPECT_EQ(ask(g, "*idn?"), "ACME, 7400-1-2 ,SN42,9.9");
    EXPECT_EQ(ask(g, "*OPC?"), "1");
    // The log holds messages as they were sent, including the lower case of the second one.
    EXPECT_EQ(g.received(), (std::vector<std::string>{"*IDN?", "*idn?", "*OPC?"}));
}

// --- Errors ---------------------------------------------------------------------

struct ErrorCase {
    // The command set and limits depend on this, so the same message can be right for one row and
    // an error for another.
    const char* model;
    const char* message;
    const char* error;  // first entry of the queue afterwards
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Each row sends one message to a new generator, then checks both the error entry and that the
// settings stayed as they were.
TEST_P(Errors, StandardCodesNamingTheCommand)
{
    Generator g(model(GetParam().model));
    // A copy, so the message below cannot alter it along with the generator's own state.
    const simgen::State before = g.state();
    g.write_message(GetParam().message);
    EXPECT_EQ(first_error(g), GetParam().error);
    // A refused command changes nothing.
    const simgen::State after = g.state();
    // These are the fields that the messages in the table aim at. A row that tries another setting
    // needs its field compared here too.
    EXPECT_EQ(after.active_channel, before.active_channel);
    EXPECT_EQ(after.format_mode, before.format_mode);
    EXPECT_EQ(after.channels[0].frequency, before.channels[0].frequency);
    EXPECT_EQ(after.channels[0].function_mode, before.channels[0].function_mode);
    EXPECT_EQ(after.channels[0].square_dcycle, before.channels[0].square_dcycle);
    EXPECT_EQ(after.channels[0].dc_level, before.channels[0].dc_level);
    EXPECT_EQ(after.channels[0].exponential_exponent, before.channels[0].exponential_exponent);
}

// The code tells what kind of mistake was made. A number too large for a double, such as 1e999, is
// out of range like inf, while nan counts as no number at all. One parameter too many gives -108,
// but a dangling ',' is a syntax error, -100. SQU:DCYC takes whole numbers: 50.5 is an illegal
// value, 0 is out of range. INST:SEL 3 is out of range on a one-channel model, whereas INST:SEL 2
// conflicts with that model having one channel. Each entry repeats the command as it was sent.
INSTANTIATE_TEST_SUITE_P(
    Table, Errors,
    ::testing::Values(
        ErrorCase{"7468K", "FREQ 9e+09", "-222,\"Data out of range; FREQ 9e+09\""},
        ErrorCase{"7468K", "FREQ 50.1e6", "-222,\"Data out of range; FREQ 50.1e6\""},
        ErrorCase{"7468K", "FREQ 1e-5", "-222,\"Data out of range; FREQ 1e-5\""},
        ErrorCase{"7468K", "FREQ inf", "-222,\"Data out of range; FREQ inf\""},
        ErrorCase{"7468K", "FREQ 1e999", "-222,\"Data out of range; FREQ 1e999\""},
        ErrorCase{"7468K", "FREQ nan", "-104,\"Data type error; FREQ nan\""},
        ErrorCase{"7468K", "FREQ abc", "-104,\"Data type error; FREQ abc\""},
        ErrorCase{"7468K", "FREQ 1e6Hz", "-104,\"Data type error; FREQ 1e6Hz\""},
        ErrorCase{"7468K", "FREQ 1,5", "-108,\"Parameter not allowed; FREQ 1,5\""},
        ErrorCase{"7468K", "FREQ? 1", "-108,\"Parameter not allowed; FREQ? 1\""},
        ErrorCase{"7468K", "*RST 1", "-108,\"Parameter not allowed; *RST 1\""},
        ErrorCase{"7468K", "FREQ", "-109,\"Missing parameter; FREQ\""},
        ErrorCase{"7468K", "FREQ 1,", "-100,\"Command error; FREQ 1,\""},
        ErrorCase{"7468K", "INST::SEL 1", "-100,\"Command error; INST::SEL 1\""},
        ErrorCase{"7468K", "BOGUS 1", "-113,\"Undefined header; BOGUS 1\""},
        ErrorCase{"7468K", "FREQU 1e6", "-113,\"Undefined header; FREQU 1e6\""},  // neither form
        ErrorCase{"7468H", "MOD:TYPE AM", "-113,\"Undefined header; MOD:TYPE AM\""},  // no MOD mode
        ErrorCase{"7468K", "*IDN", "-113,\"Undefined header; *IDN\""},
        ErrorCase{"7468K", "SQU:DCYC 50.5", "-224,\"Illegal parameter value; SQU:DCYC 50.5\""},
        ErrorCase{"7468K", "SQU:DCYC 0", "-222,\"Data out of range; SQU:DCYC 0\""},
        ErrorCase{"7468K", "FUNC:MODE FOO", "-224,\"Illegal parameter value; FUNC:MODE FOO\""},
        ErrorCase{"7468K", "FUNC:MODE 4", "-224,\"Illegal parameter value; FUNC:MODE 4\""},
        ErrorCase{"7468K", "EXP:EXP 0", "-222,\"Data out of range; EXP:EXP 0\""},
        ErrorCase{"7468K", "DC:LEV 8.5", "-222,\"Data out of range; DC:LEV 8.5\""},
        ErrorCase{"7468K", "INST:SEL 3", "-222,\"Data out of range; INST:SEL 3\""},
        ErrorCase{"7468K", "INST:SEL 2", "-221,\"Settings conflict; INST:SEL 2\""},
        ErrorCase{"7400-1", "INST:SEL 2", "-221,\"Settings conflict; INST:SEL 2\""},
        // The older models: fewer commands, function modes and a lower frequency limit
        ErrorCase{"7468", "FREQ 20e6", "-222,\"Data out of range; FREQ 20e6\""},
        ErrorCase{"7468H", "INST:FORM 1", "-113,\"Undefined header; INST:FORM 1\""},
        ErrorCase{"7468H", "INST:FORM?", "-113,\"Undefined header; INST:FORM?\""},
        ErrorCase{"7467H", "DC:LEV 1", "-113,\"Undefined header; DC:LEV 1\""},
        ErrorCase{"7468", "FUNC:MODE DPUL", "-224,\"Illegal parameter value; FUNC:MODE DPUL\""},
        ErrorCase{"7467H", "FUNC:MODE MOD", "-224,\"Illegal parameter value; FUNC:MODE MOD\""},
        ErrorCase{"7468", "FUNC:MODE HALF", "-224,\"Illegal parameter value; FUNC:MODE HALF\""},
        ErrorCase{"7468H", "FUNC:MODE COUN", "-224,\"Illegal parameter value; FUNC:MODE COUN\""},
        // Quotes in the named command are doubled so the entry stays one string
        ErrorCase{"7468K", "FUNC:MODE \"X\"",
                  "-224,\"Illegal parameter value; FUNC:MODE \"\"X\"\"\""}));

TEST(Generator, TheNewerModelsHaveWhatTheOlderLack)
{
    // The 7468 refuses FREQ 20e6 and FUNC:MODE DPUL in the error table, so accepting them here is
    // what separates these models from the older ones.
    for (const char* name : {"7468K", "7467K", "74681H", "7400"}) {
        Generator g(model(name));
        EXPECT_EQ(ask(g, "FREQ 20e6;INST:FORM 1;DC:LEV -2;FUNC:MODE "
                         "DPUL;FREQ?;INST:FORM?;DC:LEV?;FUNC:MODE?"),
                  "2e+07;1;-2;DPUL")
            << name;
        EXPECT_TRUE(g.error_queue().empty()) << name << ": " << first_error(g);
    }
    for (const char* name : {"7468", "7468H", "7467H"}) {
        Generator g(model(name));
        // 16e6 is accepted here, while the error table has the 7468 refuse 20e6, so its limit lies
        // between the two.
        EXPECT_EQ(ask(g, "FREQ 16e6;FUNC:MODE SEQ;FREQ?;FUNC:MODE?"), "1.6e+07;SEQ") << name;
        EXPECT_TRUE(g.error_queue().empty()) << name << ": " << first_error(g);
    }
    // Of the older models only the 7467H has the format mode.
    Generator g(model("7467H"));
    EXPECT_EQ(ask(g, "INST:FORM 1;INST:FORM?"), "1");
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
}

TEST(Generator, ACommandErrorEndsTheMessageAnExecutionErrorDoesNot)
{
    Generator g(model("7468K"));
    g.write_message("BOGUS;FREQ 2e6");
    // The unknown header stops the message, so FREQ 2e6 is not carried out and the frequency keeps
    // its default.
    EXPECT_EQ(g.channel(1).frequency, 1e6);
    g.write_message("FREQ 9e9;VOLT 3");
    // A value out of range rejects just its own command; VOLT 3 behind it still takes effect.
    EXPECT_EQ(g.channel(1).amplitude, 3);
    EXPECT_EQ(g.error_queue(), (std::vector<std::string>{"-113,\"Undefined header; BOGUS\"",
                                                         "-222,\"Data out of range; FREQ 9e9\""}));
}

TEST(Generator, ErrorQueueIsReadOldestFirstAndBounded)
{
    Generator g(model("7468K"));
    EXPECT_EQ(ask(g, "SYST:ERR?"), "0,\"No error\"");
    g.write_message("FREQ 0");
    g.write_message("VOLT 99");
    // Asking removes the entry it returns, so the same query gives the next one each time and "No
    // error" once the queue is empty.
    EXPECT_EQ(ask(g, "SYSTem:ERRor?"), "-222,\"Data out of range; FREQ 0\"");
    EXPECT_EQ(ask(g, "SYST:ERR?"), "-222,\"Data out of range; VOLT 99\"");
    EXPECT_EQ(ask(g, "SYST:ERR?"), "0,\"No error\"");

    // The count must stay above error_queue_limit, or the queue would not overflow and the checks
    // below would fail.
    for (int i = 0; i < 40; ++i)
        g.write_message("FREQ 0");
    auto errors = g.error_queue();
    ASSERT_EQ(errors.size(), Generator::error_queue_limit);
    EXPECT_EQ(errors.front(), "-222,\"Data out of range; FREQ 0\"");
    // When the queue is full the oldest entries are kept and the last place holds the overflow
    // mark, so the total stays at the limit.
    EXPECT_EQ(errors.back(), "-350,\"Queue overflow\"");

    g.write_message("*CLS");
    EXPECT_TRUE(g.error_queue().empty());
}

TEST(Generator, AnUnreadReplyIsLostWhenTheNextMessageComes)
{
    Generator g(model("7468K"));
    g.write_message("FREQ?");
    // The reply to FREQ? was never read. It must not be put in front of this one, so the answer is
    // 5 alone, and the error names the message that interrupted.
    EXPECT_EQ(ask(g, "VOLT?"), "5");
    EXPECT_EQ(first_error(g), "-410,\"Query INTERRUPTED; VOLT?\"");
}

TEST(Generator, CommandsLongerThanAnErrorEntryAreCut)
{
    Generator g(model("7468K"));
    // 300 nines still fit in a double, so this is an ordinary out-of-range value whose command
    // text is too long for an entry.
    g.write_message("FREQ " + std::string(300, '9'));
    const std::string entry = first_error(g);
    EXPECT_LT(entry.size(), 255u);
    // With position 0, rfind compares at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(entry.rfind("-222,\"Data out of range; FREQ 999", 0), 0u) << entry;

    // Quotes are doubled in the entry; the cut counts them twice.
    g.write_message("*CLS");
    // The command has 206 characters, but its 200 quotes take 400 once doubled. Cutting at a
    // length measured before doubling would go past the limit of the entry.
    g.write_message("FREQ 1" + std::string(200, '"'));
    const std::string quoted = first_error(g);
    EXPECT_LT(quoted.size(), 255u) << quoted;
    // The tail is a doubled quote, the dots that mark the cut, and the quote that closes the
    // string.
    EXPECT_EQ(quoted.substr(quoted.size() - 6), "\"\"...\"") << quoted;
}

// --- Settings ----------------------------------------------------------------------

TEST(Generator, ResetRestoresEverySettingAndEmptiesTheQueue)
{
    // A model with two channels, so that the reset can be checked on the channel that is not
    // active as well.
    Generator g(model("7400-1-2"));
    g.write_message(
        "INST:SEL 2;FREQ 3e6;VOLT 1;OUTP 1;FUNC:MODE SEQ;INST:MODE 1;INST:FORM 1;SQU:DCYC 10");
    // Changes the state directly instead of by a command. It touches the first channel, whereas
    // the message above selected channel 2 before its other settings.
    g.modify([](simgen::State& s) { s.channels[0].modulation_type = 3; });
    // Leaves an entry in the queue; without it, the check for an empty queue after *RST would
    // prove nothing.
    g.write_message("FREQ 0");
    g.write_message("*RST");
    EXPECT_TRUE(g.error_queue().empty());
    EXPECT_EQ(ask(g, "INST:SEL?"), "1");

    struct Reset {
        const char* query;
        const char* reply;
    };
    // The values after a reset. The pulse times add up to 40 and the ramp times to 30, well within
    // the 100 that a set may reach. Tests further down rely on these 10s as their starting point.
    const Reset resets[] = {
        {"OUTP?", "0"},        {"INST:MODE?", "0"},  {"INST:FORM?", "0"},  {"FUNC:MODE?", "FIX"},
        {"FUNC:SHAP?", "SIN"}, {"MOD:TYPE?", "OFF"}, {"FREQ?", "1e+06"},   {"VOLT?", "5"},
        {"VOLT:OFFS?", "0"},   {"OUTP:FILT?", "0"},  {"SIN:PHAS?", "0"},   {"SIN:POW?", "1"},
        {"TRI:PHAS?", "0"},    {"TRI:POW?", "1"},    {"SQU:DCYC?", "50"},  {"PULS:DEL?", "10"},
        {"PULS:RISE?", "10"},  {"PULS:HIGH?", "10"}, {"PULS:FALL?", "10"}, {"RAMP:DEL?", "10"},
        {"RAMP:RISE?", "10"},  {"RAMP:FALL?", "10"}, {"SINC:NCYC?", "10"}, {"GAUS:EXP?", "10"},
        {"EXP:EXP?", "-10"},   {"DC:AMPL?", "100"},  {"DC:LEV?", "5"},
    };
    // Asks on both channels, since INST:SEL decides whose settings the queries return.
    for (int channel : {1, 2}) {
        g.write_message("INST:SEL " + std::to_string(channel));
        for (const Reset& r : resets)
            EXPECT_EQ(ask(g, r.query), r.reply) << r.query << " on " << channel;
    }
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
}

TEST(Generator, ShapeIsNoneOutsideTheStandardModeAndSelectsIt)
{
    Generator g(model("7468K"));
    // The shape was set to SQU, but in USER mode the query answers NONE instead of the stored
    // shape.
    g.write_message("FUNC:SHAP SQU;FUNC:MODE USER");
    EXPECT_EQ(ask(g, "FUNC:SHAP?"), "NONE");
    g.write_message("FUNC:SHAP RAMP");
    // Setting a shape is enough to return to the standard mode, FIX; no separate FUNC:MODE is
    // needed.
    EXPECT_EQ(ask(g, "FUNC:MODE?;FUNC:SHAP?"), "FIX;RAMP");
}

TEST(Generator, ChannelSettingsFollowTheActiveChannel)
{
    Generator g(model("7400-1-2"));
    ASSERT_EQ(g.channel_count(), 2);
    // The selection takes effect within the message, so FREQ and OUTP already go to channel 2.
    g.write_message("INST:SEL 2;FREQ 2e6;OUTP 1");
    EXPECT_EQ(ask(g, "INST:SEL?;FREQ?;OUTP?"), "2;2e+06;1");
    g.write_message("INST:SEL 1;INST:MODE 1");
    // Channel 1 still has its defaults, which shows that the previous message wrote to channel 2
    // alone.
    EXPECT_EQ(ask(g, "FREQ?;OUTP?;INST:MODE?"), "1e+06;0;1");
    g.write_message("INST:SEL 2");
    EXPECT_EQ(ask(g, "INST:MODE?"), "1");  // not per channel
    EXPECT_EQ(g.channel(2).frequency, 2e6);
    // Channels are numbered from 1, so 3 is the first number past the end of a two-channel
    // generator.
    EXPECT_THROW(g.channel(3), std::out_of_range);
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
}

// The times of a pulse or a ramp may total at most 100. The check waits for the end of the
// message, so a sender can change several times in any order.
TEST(Generator, PulseAndRampTimesAreCheckedPerWholeMessage)
{
    Generator g(model("7468K"));
    // The sum passes 100 on the way but not at the end: accepted.
    g.write_message("PULS:DEL 50;PULS:HIGH 50;PULS:RISE 0;PULS:FALL 0");
    // From 10 each, the sum runs 80, 120, 110 and 100 as the four commands are carried out. A
    // check after each command would refuse the second one; exactly 100 is allowed.
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
    EXPECT_EQ(ask(g, "PULS:DEL?;PULS:RISE?;PULS:HIGH?;PULS:FALL?"), "50;0;50;0");

    // Over 100 at the end: refused as a set, the old times stay.
    g.write_message("PULS:RISE 1;PULS:FALL 1");
    // 50 + 1 + 50 + 1 is 102. Both commands are undone together, and the entry lists both, joined
    // by ';'.
    EXPECT_EQ(first_error(g), "-221,\"Settings conflict; PULS:RISE 1;PULS:FALL 1\"");
    EXPECT_EQ(ask(g, "PULS:DEL?;PULS:RISE?;PULS:HIGH?;PULS:FALL?"), "50;0;50;0");

    // *CLS removes the conflict left by the step above, which would otherwise still be the first
    // error. These decimal fractions have no exact binary form, so the comparison with 100 needs a
    // small tolerance.
    g.write_message(
        "*CLS;RAMP:DEL 33.3;RAMP:RISE 33.3;RAMP:FALL 33.4");  // rounding must not refuse it
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
    // 33.3 + 33.3 + 34 is 100.6, so the fall time goes back to 33.4.
    g.write_message("RAMP:FALL 34;VOLT 2");
    EXPECT_EQ(first_error(g), "-221,\"Settings conflict; RAMP:FALL 34\"");
    EXPECT_EQ(g.channel(1).ramp_fall, 33.4);
    EXPECT_EQ(g.channel(1).amplitude, 2);  // the rest of the message stands
}

TEST(Generator, TimesOfTheOtherChannelAreCheckedOnTheirOwn)
{
    Generator g(model("7400-A-B"));
    // With the other three times at 10, channel 2 reaches 110 and is refused, while channel 1
    // reaches exactly 100 and is kept. The message ends on channel 1, so checking just the active
    // channel would miss the conflict.
    g.write_message("INST:SEL 2;PULS:FALL 80;INST:SEL 1;PULS:FALL 70");
    // The entry names the command given to channel 2 and leaves out the accepted one for channel
    // 1.
    EXPECT_EQ(first_error(g), "-221,\"Settings conflict; PULS:FALL 80\"");
    EXPECT_EQ(g.channel(1).pulse_fall, 70);
    EXPECT_EQ(g.channel(2).pulse_fall, 10);
}

// Under a locale with a decimal comma, strtod stops at the '.' and reads 2.5 as 2, and printf
// writes 2,5. Parsing and formatting must avoid both.
TEST(Generator, NumbersDoNotFollowTheProcessLocale)
{
    const char* chosen = nullptr;
    // Locale names differ between systems, so the first one that is installed is used, and the
    // test is skipped if there is none.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed";
    Generator g(model("7468K"));
    const std::string reply = ask(g, "VOLT 2.5;VOLT?");
    // Goes back to the C locale before the checks, so that tests run later in the process do not
    // inherit the decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(reply, "2.5");
    EXPECT_TRUE(g.error_queue().empty()) << first_error(g);
}

// --- Models -----------------------------------------------------------------------

TEST(Generator, ModelNormalisationCodeAndChannels)
{
    struct Case {
        const char* model;
        int code;  // configured, -1 derived
        const char* normalized;
        ViAttrState model_code;
        int channels;
    };
    // Outer blanks are dropped for every model, but a channel suffix is removed, and counted as
    // channels, just for the 7400: 7468-1-2 keeps its suffix and has one channel. The derived code
    // is the first four digits, so 74681H gives 7468, and XYZ without digits gives 0. A configured
    // code such as 7402 replaces the derived one without affecting the name or the channels.
    const Case cases[] = {
        {"7468K", -1, "7468K", 7468, 1},     {"7467H", -1, "7467H", 7467, 1},
        {"74681H", -1, "74681H", 7468, 1},   {"7466", -1, "7466", 7466, 1},
        {"7400", -1, "7400", 7400, 1},       {"7400-1", -1, "7400", 7400, 1},
        {"7400-1-2", -1, "7400", 7400, 2},   {"  7400-A-B  ", -1, "7400", 7400, 2},
        {" 7468K ", -1, "7468K", 7468, 1},   {"7468-1-2", -1, "7468-1-2", 7468, 1},
        {"7400-1-2", 7402, "7400", 7402, 2}, {"XYZ", -1, "XYZ", 0, 1},
    };
    for (const Case& c : cases) {
        Config config = model(c.model);
        config.model_code = c.code;
        Generator g(config);
        EXPECT_EQ(g.normalized_model(), c.normalized) << c.model;
        ViAttrState code = 0;
        ASSERT_TRUE(g.attribute(VI_ATTR_MODEL_CODE, code));
        EXPECT_EQ(code, c.model_code) << c.model;
        EXPECT_EQ(g.channel_count(), c.channels) << c.model;
        // The state must hold one element per channel, as other tests index it directly.
        EXPECT_EQ(g.state().channels.size(), static_cast<std::size_t>(c.channels)) << c.model;
    }
}

TEST(Generator, RegisterAttributesAndTheirFailure)
{
    Config c = model("7468K");
    c.slot = 5;
    c.logical_address = 40;
    Generator g(c);
    ViAttrState value = 0;
    ASSERT_TRUE(g.attribute(VI_ATTR_MANF_ID, value));
    // Not set above, so this is the default manufacturer number of a Config.
    EXPECT_EQ(value, 3412u);
    ASSERT_TRUE(g.attribute(VI_ATTR_SLOT, value));
    EXPECT_EQ(value, 5u);
    ASSERT_TRUE(g.attribute(VI_ATTR_VXI_LA, value));
    EXPECT_EQ(value, 40u);
    EXPECT_FALSE(g.attribute(VI_ATTR_TMO_VALUE, value));  // the bus's, not the device's

    // The simulated failure applies to this one attribute and can be switched off again; the
    // logical address stays readable meanwhile.
    g.set_attribute_failure(VI_ATTR_SLOT, true);
    EXPECT_FALSE(g.attribute(VI_ATTR_SLOT, value));
    EXPECT_TRUE(g.attribute(VI_ATTR_VXI_LA, value));
    g.set_attribute_failure(VI_ATTR_SLOT, false);
    EXPECT_TRUE(g.attribute(VI_ATTR_SLOT, value));
}

TEST(Generator, ConfigurationsThatCannotBeADeviceAreRefused)
{
    // Starts from a default Config and makes a single change, so an exception can be put down to
    // that change.
    auto with = [](auto change) {
        Config c;
        change(c);
        return c;
    };
    EXPECT_THROW(Generator(with([](Config& c) { c.resource = "VXI0::1"; })), std::invalid_argument);
    // One above the highest slot; the setting parser has the same range, 0 to 255.
    EXPECT_THROW(Generator(with([](Config& c) { c.slot = 256; })), std::invalid_argument);
    EXPECT_THROW(Generator(with([](Config& c) { c.logical_address = -1; })), std::invalid_argument);
    EXPECT_THROW(Generator(with([](Config& c) { c.model_code = 70000; })), std::invalid_argument);
    // The *IDN? reply separates its fields by commas, so a comma inside the model would look like
    // one more field.
    EXPECT_THROW(Generator(with([](Config& c) { c.model = "7468K,X"; })), std::invalid_argument);
    EXPECT_THROW(Generator(with([](Config& c) { c.firmware = "2.0\n"; })), std::invalid_argument);
}

}  // namespace
