// The generator's modulation commands: spellings, per-model ranges, the
// older models' AM-only set, and the data blocks with their refusals.
#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using simgen::Config;
using simgen::Generator;
using simgen_test::ask;
using simgen_test::block;
using simgen_test::expect_first_errors;
using simgen_test::expect_read_back;
using simgen_test::first_error;
using simgen_test::FirstError;
using simgen_test::ReadBack;

using simgen_test::model;

TEST(Modulation, LongAndShortFormsSetAndReadBack)
{
    Generator g(model("7468K"));
    // The rows mix long, short and lower-case spellings, and a word comes back in capitals: fsk is
    // answered as FSK. The 65537 for AM:FREQ is one more than 16 bits can hold, so a setting cut
    // to 16 bits would come back as 1.
    const ReadBack cases[] = {
        {"MODulation:TYPE fsk", "MOD:TYPE?", "FSK"},
        {"CARRier:FREQuency 2.5e6", "CARR:FREQ?", "2500000"},
        {"CARR:BASeline 1", "CARR:BAS?", "1"},
        {"AM:DEPTh 75", "AM:DEPT?", "75"},
        {"AM:FREQuency 65537", "AM:FREQ?", "65537"},
        {"am:waveform 2", "AM:WAV?", "2"},
        {"FM:DEViation 1000.5", "FM:DEV?", "1000.5"},
        {"FM:WAV 4", "FM:WAVeform?", "4"},
        {"FM:SCLK 2e6", "FM:SCLK?", "2e+06"},
        {"FM:MARKer 49e6", "FM:MARK?", "4.9e+07"},
        {"FSK:SHIFt 1e3", "FSK:SHIF?", "1000"},
        {"ASK:STARt 16", "ASK:STAR?", "16"},
        {"PSK:SHIF -360", "PSK:SHIFt?", "-360"},
        {"PSK:RATE 1", "PSK:RATE?", "1"},
        {"PSK:MARK 4096", "PSK:MARK?", "4096"},
    };
    expect_read_back(g, cases);
}

TEST(Modulation, OutOfRangeAndAbsentSettingsAreRefused)
{
    // The error tells apart why a command fails. The 7468H knows AM:FREQ and answers -222 to a
    // value that is too high, but it has no CARR:FREQ and answers -113. AM:DEPT 50.5 lies within
    // the range yet is not a whole number, which gives -224.
    const FirstError cases[] = {
        {"7468K", "CARR:FREQ 50.1e6", "-222"}, {"7468H", "AM:DEPT 50", ""},  // AM on every model
        {"7468H", "AM:FREQ 100001", "-222"},   {"7468H", "CARR:FREQ 1e6", "-113"},
        {"7467H", "MOD:TYPE AM", "-113"},      {"7468", "FSK:DATA #11\x01", "-113"},
        {"7468K", "FSK:MARK 0", "-222"},       {"7468K", "AM:DEPT 50.5", "-224"},
        {"7468K", "FM:WAV 5", "-222"},         {"7468K", "ASK:SHIF -0.1", "-222"},
        {"7400", "FSK:SHIF 50e6", ""},
    };
    expect_first_errors(cases);
    // Asking the type stays possible on the older models.
    Generator older(model("7467H"));
    // The same model refused to set the type with -113 in the table above, yet the query is
    // answered, with OFF.
    EXPECT_EQ(ask(older, "MOD:TYPE?"), "OFF");
}

TEST(Modulation, DataBlocksAreKeptAndBadOnesLeaveTheOldData)
{
    Generator g(model("7468K"));
    // The length is passed explicitly because the first byte is zero; built from the literal
    // alone, the string would be empty.
    g.write_message("FSK:DATA " + block(std::string("\x00\x01\x01", 3)));
    // FM points are 16-bit numbers with the low byte first: 00 00 is 0, and FF 3F is 0x3FFF, or
    // 16383.
    g.write_message("FM:DATA " + block(std::string("\x00\x00\xff\x3f", 4)));
    ASSERT_EQ(first_error(g), "");
    EXPECT_EQ(g.channel(1).fsk_data, (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(g.channel(1).fm_data, (std::vector<std::uint16_t>{0, 16383}));
    EXPECT_EQ(ask(g, "FSK:DATA?"), block(std::string("\x00\x01\x01", 3)));
    // No ASK data was sent, and the answer is still a block: one length digit, which says zero
    // bytes.
    EXPECT_EQ(ask(g, "ASK:DATA?"), "#10");

    // Wrong shapes give -104, such as the three bytes of "abc", which are one and a half FM
    // points. A byte other than 0 or 1 in FSK data gives -224. The 4097 bytes in the second row
    // are all valid values, so it is their number that brings -222.
    const struct {
        std::string command;
        const char* error;
    } refused[] = {
        {"FSK:DATA " + block(std::string("\x00\x02", 2)), "-224"},
        {"FSK:DATA " + block(std::string(4097, '\x01')), "-222"},
        {"FSK:DATA 1", "-104"},
        {"FM:DATA " + block("abc"), "-104"},
        {"FM:DATA " + block("ab"), "-222"},  // one point: fewer than two
    };
    for (const auto& r : refused) {
        g.write_message(r.command);
        EXPECT_EQ(first_error(g).substr(0, 4), r.error) << r.command.substr(0, 20);
        // Leftover entries would be taken for the next row's error, so the queue is drained first.
        while (!g.error_queue().empty())
            ask(g, "SYST:ERR?");
    }
    // Both vectors still hold what the first two messages stored, although five blocks or values
    // were refused in between.
    EXPECT_EQ(g.channel(1).fsk_data, (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(g.channel(1).fm_data, (std::vector<std::uint16_t>{0, 16383}));
    // Reset drops the data blocks along with the plain settings; an empty vector is the state
    // before any data was sent.
    g.write_message("*RST");
    EXPECT_TRUE(g.channel(1).fsk_data.empty());
    EXPECT_EQ(g.channel(1).carrier_frequency, 1e6);
}

}  // namespace
