// The generator's hopping and 3D commands: spellings, per-model ranges, the
// older models without them, and the hop table blocks with their refusals.
#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using simgen::Generator;
using simgen_test::ask;
using simgen_test::block;
using simgen_test::expect_first_errors;
using simgen_test::expect_read_back;
using simgen_test::first_error;
using simgen_test::FirstError;
using simgen_test::model;
using simgen_test::ReadBack;

// Numbers as a hop table block carries them: 8 bytes each, little-endian.
std::string doubles(std::initializer_list<double> values)
{
    // The string is used as a byte buffer, not as text: it may hold zero bytes, so its length,
    // never a terminator, says where it ends. An empty list gives an empty string.
    std::string bytes;
    for (double v : values) {
        // bit_cast keeps the exact bit pattern, so even a NaN reaches the block unchanged.
        auto bits = std::bit_cast<std::uint64_t>(v);
        // The low byte goes first by shifting, so the result doesn't depend on the byte order of
        // the host. The value 1.0, with bits 0x3FF0000000000000, becomes six zero bytes followed
        // by F0 3F.
        for (int i = 0; i < 8; ++i, bits >>= 8)
            bytes += static_cast<char>(bits & 0xFF);
    }
    return bytes;
}

TEST(Hopping, LongAndShortFormsSetAndReadBack)
{
    Generator g(model("7468K"));
    // A row holds the command that sets, the query that reads back and the reply text. Numbers
    // come back in the generator's own spelling: 2e6 is answered as 2e+06, while 1048576 keeps its
    // digits.
    const ReadBack cases[] = {
        {"FHOP:MODE 1", "FHOP:MODE?", "1"},     {"fhop:dwell 2.5e-6", "FHOP:DWEL?", "2.5e-06"},
        {"FHOP:MARKer 2", "FHOP:MARK?", "2"},   {"AHOP:MODE 1", "ahop:mode?", "1"},
        {"AHOP:DWEL 10", "AHOP:DWELl?", "10"},  {"AHOP:MARK 0", "AHOP:MARK?", "0"},
        {"3D:RASTer 2e6", "3D:RAST?", "2e+06"}, {"3d:mark 1048576", "3D:MARKer?", "1048576"},
        {"MOD:TYPE FHOP", "MOD:TYPE?", "FHOP"}, {"MOD:TYPE 3D", "MOD:TYPE?", "3D"},
    };
    expect_read_back(g, cases);
}

TEST(Hopping, OutOfRangeAndAbsentSettingsAreRefused)
{
    // An error of -113 means that the model doesn't know the command, -222 that it knows it but
    // the value is out of range, and an empty string that the value is taken. Pairs of rows pin an
    // inclusive limit: 3D:RAST takes 100e6 and refuses 100.1e6, and 3D:MARK on the 74681H takes
    // 524288 and refuses 524289.
    const FirstError cases[] = {
        {"7468H", "FHOP:MODE 1", "-113"},     {"7467H", "3D:MARK 1", "-113"},
        {"7468", "AHOP:DWEL 1e-6", "-113"},   {"7468K", "FHOP:MODE 2", "-222"},
        {"7468K", "AHOP:MARK 3", "-222"},     {"7468K", "FHOP:DWEL 9e-8", "-222"},
        {"7468K", "AHOP:DWEL 10.1", "-222"},  {"7468K", "3D:RAST 100e6", ""},
        {"7468K", "3D:RAST 100.1e6", "-222"}, {"74681H", "3D:MARK 524288", ""},
        {"74681H", "3D:MARK 524289", "-222"}, {"7400", "3D:MARK 2097152", ""},
        {"7468K", "3D:MARK 0", "-222"},
    };
    expect_first_errors(cases);
}

TEST(Hopping, TablesAreKeptAndBadOnesLeaveTheOldTable)
{
    Generator g(model("7468K"));
    // A VAR block interleaves value and dwell time, so these four numbers are two hops: 1e6 for
    // 2e-7 and 5e7 for 10. A FIX block, as in the next command, holds values alone.
    g.write_message("FHOP:VAR " + block(doubles({1e6, 2e-7, 5e7, 10})));
    g.write_message("AHOP:FIX " + block(doubles({0.01, 16})));
    ASSERT_EQ(first_error(g), "");
    EXPECT_TRUE(g.channel(1).fhop_table.variable);
    EXPECT_EQ(g.channel(1).fhop_table.values, (std::vector<double>{1e6, 5e7}));
    EXPECT_EQ(g.channel(1).fhop_table.dwell_times, (std::vector<double>{2e-7, 10}));
    EXPECT_FALSE(g.channel(1).ahop_table.variable);
    EXPECT_EQ(g.channel(1).ahop_table.values, (std::vector<double>{0.01, 16}));
    // The query has to weave the two separate vectors together again, in the order sent, to give
    // back the same bytes.
    EXPECT_EQ(ask(g, "FHOP:VAR?"), block(doubles({1e6, 2e-7, 5e7, 10})));
    EXPECT_EQ(ask(g, "FHOP:FIX?"), "#10");  // the table is of the other kind
    EXPECT_EQ(ask(g, "AHOP:FIXed?"), block(doubles({0.01, 16})));

    // Each of the 4097 values is valid by itself, so the refusal below can come from their number
    // alone.
    std::string many;
    for (int i = 0; i < 4097; ++i)
        many += doubles({1e6});
    // Wrong shapes give -104: a parameter that is no block, or bytes that don't divide into whole
    // entries, such as 8 bytes where a VAR hop needs 16. Well-formed blocks with a bad count or
    // value give -222. The last row holds a NaN, which compares false with both ends of a range,
    // so a check that looks just for "too low" or "too high" would let it through.
    const struct {
        std::string command;
        const char* error;
    } refused[] = {
        {"FHOP:VAR " + block(doubles({1e6})), "-104"},  // half a hop
        {"AHOP:FIX " + block("abc"), "-104"},
        {"FHOP:FIX 1e6", "-104"},
        {"FHOP:FIX " + block(""), "-222"},
        {"FHOP:FIX " + block(many), "-222"},
        {"FHOP:FIX " + block(doubles({1e6, 50.1e6})), "-222"},
        {"FHOP:VAR " + block(doubles({1e6, 11})), "-222"},
        {"AHOP:VAR " + block(doubles({0.001, 1e-6})), "-222"},
        {"AHOP:FIX " + block(doubles({1, std::bit_cast<double>(0x7ff8000000000000ULL)})), "-222"},
    };
    for (const auto& r : refused) {
        g.write_message(r.command);
        // Four characters are the sign and the three digits of the error number, so the wording of
        // the entry is left out of the comparison.
        EXPECT_EQ(first_error(g).substr(0, 4), r.error) << r.command.substr(0, 20);
        // The queue must be empty before the next row, or first_error would report this row's
        // entry again. The loop ends because SYST:ERR? takes entries out as it reports them.
        while (!g.error_queue().empty())
            ask(g, "SYST:ERR?");
    }
    // Checked once after all the refusals, against the values stored at the start, so a refused
    // block that was stored even in part shows up here.
    EXPECT_EQ(g.channel(1).fhop_table.values, (std::vector<double>{1e6, 5e7}));
    EXPECT_EQ(g.channel(1).ahop_table.values, (std::vector<double>{0.01, 16}));
    g.write_message("*RST");
    EXPECT_TRUE(g.channel(1).fhop_table.values.empty());
    EXPECT_EQ(g.channel(1).fhop_dwell_time, 2e-7);
    EXPECT_EQ(g.channel(1).mod3d_marker, 1);
}

}  // namespace
