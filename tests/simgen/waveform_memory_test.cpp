// Waveform memory (TRAC:SEL, TRAC:DATA) and the model table's limits.

#include "generator_support.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using simgen::Config;
using simgen::Generator;
using simgen_test::ask;
using simgen_test::block;
using simgen_test::first_error;

std::unique_ptr<Generator> make(const std::string& model)
{
    Config c;
    c.model = model;
    return std::make_unique<Generator>(c);
}

// `points` points, each 0x0102 apart, as bytes.
std::string points_bytes(std::size_t points)
{
    // Point i holds the low 16 bits of i, low byte first: point 258 (0x0102) becomes the bytes 02
    // 01, and point 65536 starts again at 0.
    std::string bytes(points * 2, '\0');
    for (std::size_t i = 0; i < points; ++i) {
        bytes[2 * i] = static_cast<char>(i & 0xFF);
        bytes[2 * i + 1] = static_cast<char>((i >> 8) & 0xFF);
    }
    return bytes;
}

// The payload contains semicolons, commas, quotes and newlines, so this passes only if the parser
// takes a block by its declared length and doesn't look for separators inside it.
TEST(WaveformMemory, StoresEveryByteValueWholeAndAnswersItBack)
{
    auto g = make("7468K");
    std::string payload;  // every byte value, low and high
    std::vector<std::uint16_t> points;
    // Byte v is followed by 255 - v, so the two halves of a point differ and swapped bytes would
    // show. For v = 1 the bytes 01 FE make the point 0xFE01. The shift binds tighter than the |,
    // so only the second byte moves up.
    for (int v = 0; v < 256; ++v) {
        payload += static_cast<char>(v);
        payload += static_cast<char>(255 - v);
        points.push_back(static_cast<std::uint16_t>(v | (255 - v) << 8));
    }
    // The order matters: a segment must be defined before it takes data, and the data goes to the
    // selected segment, so TRAC:SEL comes between the two.
    g->write_message("TRAC:DEF 7,256;TRAC:SEL 7;TRACe:DATA " + block(payload) + ";FREQ 2e6");
    EXPECT_TRUE(g->error_queue().empty()) << first_error(*g);
    EXPECT_EQ(g->segment(1, 7), points);
    EXPECT_EQ(g->channel(1).frequency, 2e6);  // the command after the block ran
    EXPECT_EQ(ask(*g, "TRAC:DATA?"), block(payload));
    // The block sits between two ordinary replies, which shows that it is joined in whole; 5 is
    // the amplitude after a reset.
    EXPECT_EQ(ask(*g, "TRAC:SEL?;TRAC:DATA?;VOLT?"), "7;" + block(payload) + ";5");

    // Another segment is empty; writing it again replaces what it held.
    EXPECT_EQ(ask(*g, "trace:select 1;trac:data?"), "#10");
    // In #14 the 1 says that one length digit follows and the 4 that four bytes follow. They make
    // two points, low byte first: 01 02 is 0x0201. Defining segment 7 again also cuts it from 256
    // points to 2.
    g->write_message("TRAC:DEF 7,2;TRAC:SEL 7;TRAC:DATA #14\x01\x02\x03\x04");
    EXPECT_EQ(g->segment(1, 7), (std::vector<std::uint16_t>{0x0201, 0x0403}));
    EXPECT_TRUE(g->segment(1, 1).empty());
}

TEST(WaveformMemory, ResetEmptiesEverySegmentAndSelectsTheFirst)
{
    // A model with two channels, so that reset can be checked on both memories.
    auto g = make("7400-1-2");
    // The first block goes to segment 1 without a TRAC:SEL, as that segment is selected from the
    // start. INST:SEL 2 sends the commands after it to channel 2, where segment 1 is a different
    // one and has to be defined on its own.
    g->write_message(
        "TRAC:DEF 1,1;TRAC:DEF 3,1;TRAC:DATA #12ab;TRAC:SEL 3;TRAC:DATA #12cd;INST:SEL 2;"
        "TRAC:DEF 1,1;TRAC:DATA #12ef");
    EXPECT_TRUE(g->error_queue().empty()) << first_error(*g);
    // The letters e and f are 0x65 and 0x66; low byte first they make 0x6665.
    EXPECT_EQ(g->segment(2, 1), (std::vector<std::uint16_t>{0x6665}));
    EXPECT_EQ(g->state().memory.at(0).selected, 3);  // per channel
    g->write_message("*RST");
    for (int channel : {1, 2})
        for (int segment : {1, 3})
            EXPECT_TRUE(g->segment(channel, segment).empty()) << channel << "/" << segment;
    EXPECT_EQ(ask(*g, "TRAC:SEL?;TRAC:DATA?"), "1;#10");
    // Asking for a channel the model doesn't have throws; an existing channel with an undefined
    // segment gives an empty vector instead.
    EXPECT_THROW(g->segment(3, 1), std::out_of_range);
}

// A whole memory's block: stored as sent, a shorter load after it leaves
// zeros behind it, and the received log keeps only the message's head.
TEST(WaveformMemory, LargeBlocksAreStoredWholeAndLoggedShort)
{
    auto g = make("7400");
    const std::size_t points = g->memory_points();
    const std::string bytes = points_bytes(points);
    const std::string message =
        "TRAC:DEF 1," + std::to_string(points) + ";TRAC:DATA " + block(bytes);
    g->write_message(message);
    ASSERT_TRUE(g->error_queue().empty()) << first_error(*g);
    const std::vector<std::uint16_t> held = g->segment(1, 1);
    ASSERT_EQ(held.size(), points);
    // Samples both ends and the place where the 16-bit value wraps: point 65537 holds 1. A load
    // cut off or wrapped at 65536 points would fail here.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{65537}, points - 1})
        EXPECT_EQ(held[i], static_cast<std::uint16_t>(i & 0xFFFF)) << i;
    EXPECT_EQ(ask(*g, "TRAC:DATA?"), block(bytes));
    // Beyond received_head characters the log keeps the head and adds the size of the whole
    // message, not of the part left out.
    EXPECT_EQ(g->received().front(), message.substr(0, Generator::received_head) + "... (" +
                                         std::to_string(message.size()) + " bytes)");

    // The s suffix keeps the zero bytes; as a plain literal the string would end at the first \x00
    // and the block would arrive short.
    const std::string two = "TRAC:DATA #14\x05\x00\x06\x00"s;
    g->write_message(two);
    const std::vector<std::uint16_t> shorter = g->segment(1, 1);
    ASSERT_EQ(shorter.size(), points);
    EXPECT_EQ(shorter[0], 5);
    EXPECT_EQ(shorter[1], 6);
    // The segment keeps its defined length. Only the two points just loaded are non-zero, so
    // everything after them must count as zero, with nothing left of the large load.
    EXPECT_EQ(std::count(shorter.begin(), shorter.end(), 0), static_cast<long>(points - 2));
    // A short message is logged unchanged, its zero bytes included.
    EXPECT_EQ(g->received().back(), two);
}

// A refused command either ends the whole message or is skipped while the rest runs, depending on
// the error. In the table below, type, syntax and surplus-parameter errors end the message; range
// and value errors don't.
struct Refusal {
    const char* name;
    std::string message;
    std::string error;  // the first entry afterwards
    bool ends_message;  // the "VOLT 3" sent after it does not run
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, LeaveTheMemoryAsItWas)
{
    auto g = make("7468H");  // 1024 segments, 262144 points
    g->write_message("TRAC:DEF 2,2;TRAC:SEL 2;TRAC:DATA #14\x01\x02\x03\x04");
    ASSERT_TRUE(g->error_queue().empty()) << first_error(*g);
    // A copy taken before the refused command, to compare with the state afterwards.
    const simgen::State before = g->state();

    g->write_message(GetParam().message + ";VOLT 3");
    EXPECT_EQ(first_error(*g), GetParam().error);
    const simgen::State after = g->state();
    EXPECT_EQ(after.memory.at(0).segments, before.memory.at(0).segments);
    EXPECT_EQ(after.memory.at(0).selected, 2);
    // The amplitude shows whether the rest of the message ran: 5 is its reset value, 3 means that
    // VOLT 3 was carried out.
    EXPECT_EQ(g->channel(1).amplitude, GetParam().ends_message ? 5 : 3);
}

// The memory holds 262144 points, so 262145 points, 524290 bytes, are one too many. #220ab
// declares 20 bytes; even with the appended ";VOLT 3" only 9 follow. #12abc has one byte left
// after its two, and #0 starts a block of no declared length, which is not accepted. The open
// string swallows ";VOLT 3", which is why that row's entry contains it. The quote is doubled there
// because the entry's own text stands in quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        Refusal{"OddByteCount", "TRAC:DATA #13abc",
                "-104,\"Data type error; TRAC:DATA <block of 3 bytes>\"", true},
        Refusal{"NotABlock", "TRAC:DATA 5", "-104,\"Data type error; TRAC:DATA 5\"", true},
        Refusal{"NoPoints", "TRAC:DATA #10",
                "-222,\"Data out of range; TRAC:DATA <block of 0 bytes>\"", false},
        Refusal{"MorePointsThanTheMemory", "TRAC:DATA " + block(std::string(2 * 262145, 'A')),
                "-222,\"Data out of range; TRAC:DATA <block of 524290 bytes>\"", false},
        Refusal{"SegmentAboveTheModels", "TRAC:SEL 1025",
                "-222,\"Data out of range; TRAC:SEL 1025\"", false},
        Refusal{"SegmentZero", "TRAC:SEL 0", "-222,\"Data out of range; TRAC:SEL 0\"", false},
        Refusal{"SegmentNotWhole", "TRAC:SEL 1.5", "-224,\"Illegal parameter value; TRAC:SEL 1.5\"",
                false},
        Refusal{"FewerBytesThanDeclared", "TRAC:DATA #220ab",
                "-161,\"Invalid block data; TRAC:DATA <malformed block>\"", true},
        Refusal{"BytesAfterTheBlock", "TRAC:DATA #12abc",
                "-161,\"Invalid block data; TRAC:DATA <malformed block>\"", true},
        Refusal{"IndefiniteBlock", "TRAC:DATA #0ab",
                "-161,\"Invalid block data; TRAC:DATA <malformed block>\"", true},
        Refusal{"UnterminatedString", "TRAC:DATA \"ab",
                "-151,\"Invalid string data; TRAC:DATA \"\"ab;VOLT 3\"", true},
        Refusal{"QueryWithABlock", "TRAC:DATA? #12ab",
                "-108,\"Parameter not allowed; TRAC:DATA? <block of 2 bytes>\"", true}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.name); });

// An error entry names a command with blocks by their lengths: the bytes,
// binary or not, never reach the queue (nor the program's popups).
TEST(WaveformMemory, ErrorEntriesNameBlocksByTheirLengthNeverTheirBytes)
{
    auto g = make("7468K");
    // The length is given because the payload has zero bytes. It also holds a quote, a newline and
    // both separators, each of which could break an entry or the parsing if it got through.
    const std::string payload("@B\0\0\x10\x00\xff\"\x01\n;,", 12);
    // The added x makes 13 bytes, an odd count that can't be split into two-byte points. #220
    // declares more bytes than are sent, and the final @B is left over after a complete block. In
    // the FSK row the first payload itself ends in a comma, so the parameters can be told apart
    // only by the declared length.
    const struct {
        std::string message;
        std::string entry;
    } rows[] = {
        {"SEGM:DATA #213" + payload + "x",
         "-104,\"Data type error; SEGM:DATA <block of 13 bytes>\""},
        {"TRAC:DATA #213" + payload + "x",
         "-104,\"Data type error; TRAC:DATA <block of 13 bytes>\""},
        {"TRAC:DATA? #212" + payload,
         "-108,\"Parameter not allowed; TRAC:DATA? <block of 12 bytes>\""},
        {"FSK:DATA #212" + payload + ",#14" + payload.substr(0, 4),
         "-108,\"Parameter not allowed; FSK:DATA <block of 12 bytes>,<block of 4 bytes>\""},
        {"TRAC:DATA #220" + payload, "-161,\"Invalid block data; TRAC:DATA <malformed block>\""},
        {"TRAC:DATA #212" + payload + "@B",
         "-161,\"Invalid block data; TRAC:DATA <malformed block>\""},
    };
    for (const auto& row : rows) {
        // All rows share one generator; the queue is emptied first so that first_error gives this
        // row's entry and not an older one.
        g->write_message("*CLS");
        g->write_message(row.message);
        EXPECT_EQ(first_error(*g), row.entry);
    }
}

TEST(WaveformMemory, AnEarlierCommandErrorHidesALaterBrokenBlock)
{
    auto g = make("7468K");
    // #9 promises nine length digits and has none. The unknown command before it ends the message,
    // so the broken block is never reported and the queue holds a single entry.
    g->write_message("BOGUS;TRAC:DATA #9");
    EXPECT_EQ(g->error_queue(), std::vector<std::string>{"-113,\"Undefined header; BOGUS\""});
    // Without an earlier error the commands in front of the broken block still take effect: the
    // frequency is set, and only then is the block reported.
    g->write_message("*CLS;FREQ 2e6;TRAC:DATA #9");
    EXPECT_EQ(g->channel(1).frequency, 2e6);
    EXPECT_EQ(g->error_queue(),
              std::vector<std::string>{"-161,\"Invalid block data; TRAC:DATA <malformed block>\""});
}

TEST(WaveformMemory, StringsWithSeparatorsAreOneParameter)
{
    auto g = make("7468K");
    // If the quoted text were split at its semicolon or comma, the pieces would give other errors.
    // As one string it is just an unknown mode name, an error that lets the FREQ after it run.
    g->write_message("FUNC:MODE \"SEQ;USER,FIX\";FREQ 2e6");
    EXPECT_EQ(first_error(*g), "-224,\"Illegal parameter value; FUNC:MODE \"\"SEQ;USER,FIX\"\"\"");
    EXPECT_EQ(g->channel(1).frequency, 2e6);
    EXPECT_EQ(g->channel(1).function_mode, 0);
}

// --- One row per model: its limits from the model table ---------------------------

struct ModelRow {
    const char* model;
    double max_frequency;
    bool format_mode;
    bool extended;  // DC level, MOD/DPUL/HALF/COUN
    int segments;
    std::size_t memory;
    std::size_t sequences;
};

class Models : public ::testing::TestWithParam<ModelRow> {};

TEST_P(Models, LimitsFollowTheModelTable)
{
    const ModelRow& m = GetParam();
    auto g = make(m.model);
    EXPECT_EQ(g->older_model(), !m.extended);
    EXPECT_EQ(g->segment_count(), m.segments);
    EXPECT_EQ(g->memory_points(), m.memory);

    // Sends *CLS in front, so an empty queue afterwards means that this message caused no error.
    // Settings are not reset between calls: a segment selected or defined in one call is still
    // there in the next.
    auto accepted = [&](const std::string& message) {
        g->write_message("*CLS;" + message);
        return g->error_queue().empty();
    };
    // to_string writes the frequency out with six decimals, such as 50000000.000000. The refused
    // value lies one part in a million higher, 50000050 for a 50 MHz model. The lower limit,
    // 100e-6, is the same for all models.
    const std::string max = std::to_string(m.max_frequency);
    EXPECT_TRUE(accepted("FREQ " + max + ";FREQ 100e-6")) << first_error(*g);
    EXPECT_FALSE(accepted("FREQ " + std::to_string(m.max_frequency * 1.000001)));
    EXPECT_FALSE(accepted("FREQ 99e-6"));
    EXPECT_EQ(accepted("INST:FORM 1"), m.format_mode);
    EXPECT_EQ(accepted("DC:LEV 1"), m.extended);
    EXPECT_EQ(accepted("FUNC:MODE HALF"), m.extended);

    // The highest segment is selected here and stays selected when the next number is refused, so
    // the TRAC:DATA commands below go to it.
    EXPECT_TRUE(accepted("TRAC:SEL " + std::to_string(m.segments))) << first_error(*g);
    EXPECT_FALSE(accepted("TRAC:SEL " + std::to_string(m.segments + 1)));
    // One segment may take the whole memory. This load fills it to the last point, and the one
    // with a single point more must then be refused without changing the length.
    EXPECT_TRUE(accepted("TRAC:DEF " + std::to_string(m.segments) + "," + std::to_string(m.memory) +
                         ";TRAC:DATA " + block(points_bytes(m.memory))))
        << first_error(*g);
    EXPECT_EQ(g->segment(1, m.segments).size(), m.memory);
    EXPECT_FALSE(accepted("TRAC:DATA " + block(points_bytes(m.memory + 1))));
    EXPECT_EQ(g->segment(1, m.segments).size(), m.memory);

    // The sequence tables start at their full size with the first sequence selected, counted from
    // 1.
    for (const auto& table : g->state().sequences) {
        EXPECT_EQ(table.sequences.size(), m.sequences);
        EXPECT_EQ(table.selected, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Models,
                         ::testing::Values(ModelRow{"7468K", 50e6, true, true, 4096, 1048576, 1},
                                           ModelRow{"7467K", 50e6, true, true, 4096, 1048576, 1},
                                           ModelRow{"74681H", 50e6, true, true, 4096, 524288, 1},
                                           ModelRow{"7400-1-2", 50e6, true, true, 4096, 2097152,
                                                    10},
                                           ModelRow{"7468H", 16e6, false, false, 1024, 262144, 1},
                                           ModelRow{"7468", 16e6, false, false, 1024, 262144, 1},
                                           ModelRow{"7467H", 16e6, true, false, 1024, 262144, 1},
                                           // Not in the table: the newest models' capabilities
                                           ModelRow{"7468k", 50e6, true, true, 4096, 1048576, 1}),
                         [](const ::testing::TestParamInfo<ModelRow>& row) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so 7400-1-2 becomes 7400_1_2. The names are case-sensitive,
                             // which keeps the 7468K and 7468k rows apart.
                             std::string name = row.param.model;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace

// --- Segment definitions: lengths, the sum limit, delete, refusals -----------------

namespace {

TEST(SegmentDefinitions, HoldTheirLengthWithinTheModelsMemory)
{
    auto g = make("7468H");  // 262144 points
    // 100000 + 162144 is exactly 262144: filling the memory completely is allowed. A segment that
    // is defined but not yet loaded reads as zeros.
    g->write_message("TRAC:DEF 1,100000;TRAC:DEF 2,162144");
    EXPECT_TRUE(g->error_queue().empty()) << first_error(*g);
    EXPECT_EQ(g->segment(1, 2), std::vector<std::uint16_t>(162144, 0));
    // The query takes no segment number and answers for the selected one, hence the TRAC:SEL
    // before it.
    EXPECT_EQ(ask(*g, "TRAC:SEL 2;TRAC:DEF?"), "162144");

    // One point more than the memory: refused, nothing changes.
    g->write_message("TRAC:DEF 3,1");
    EXPECT_EQ(first_error(*g), "-225,\"Out of memory; TRAC:DEF 3,1\"");
    EXPECT_TRUE(g->segment(1, 3).empty());
    // Redefining a segment counts its new length instead of its old one.
    g->write_message("*CLS;TRAC:DEF 2,100000;TRAC:DEF 3,62144");
    EXPECT_TRUE(g->error_queue().empty()) << first_error(*g);

    // Shorter data fills the start of the segment, the rest is zero.
    g->write_message("TRAC:DEF 3,3;TRAC:SEL 3;TRAC:DATA #14\x01\x02\x03\x04");
    EXPECT_EQ(g->segment(1, 3), (std::vector<std::uint16_t>{0x0201, 0x0403, 0}));

    // Deleting one segment must leave the others at their length; deleting all leaves no entries
    // in the memory, not just empty ones.
    g->write_message("TRAC:DEL 3");
    EXPECT_TRUE(g->segment(1, 3).empty());
    EXPECT_EQ(g->segment(1, 1).size(), 100000u);
    g->write_message("TRACe:DELete all");
    EXPECT_TRUE(g->state().memory.at(0).segments.empty());
    EXPECT_TRUE(g->error_queue().empty()) << first_error(*g);
}

struct DefinitionRefusal {
    const char* name;
    std::string message;
    std::string error;
};

class DefinitionRefusals : public ::testing::TestWithParam<DefinitionRefusal> {};

TEST_P(DefinitionRefusals, LeaveTheMemoryAsItWas)
{
    auto g = make("7468H");  // 1024 segments, 262144 points
    g->write_message("TRAC:DEF 2,2;TRAC:SEL 2;TRAC:DATA #14\x01\x02\x03\x04");
    ASSERT_TRUE(g->error_queue().empty()) << first_error(*g);
    const simgen::State before = g->state();
    g->write_message(GetParam().message);
    EXPECT_EQ(first_error(*g), GetParam().error);
    // Only the segments are compared, not the selection, because one row moves it to segment 5
    // before its refused command.
    EXPECT_EQ(g->state().memory.at(0).segments, before.memory.at(0).segments);
}

// Segment 2 already holds 2 points, so 262143 more would make 262145, one over the memory: -225. A
// length of 262145 could never fit and is a range error, -222, whatever else is defined. Selecting
// the undefined segment 5 is accepted; the error comes with the data, and its entry names the
// segment, not the command. The six-byte block is three points for a segment of two.
INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionRefusals,
    ::testing::Values(
        DefinitionRefusal{"DataIntoAnUndefinedSegment", "TRAC:SEL 5;TRAC:DATA #12ab",
                          "-224,\"Illegal parameter value; segment 5 not defined\""},
        DefinitionRefusal{"DataLongerThanTheSegment", "TRAC:DATA #16abcdef",
                          "-222,\"Data out of range; TRAC:DATA <block of 6 bytes>\""},
        DefinitionRefusal{"MoreThanTheMemory", "TRAC:DEF 3,262143",
                          "-225,\"Out of memory; TRAC:DEF 3,262143\""},
        DefinitionRefusal{"LongerThanTheMemoryAlone", "TRAC:DEF 2,262145",
                          "-222,\"Data out of range; TRAC:DEF 2,262145\""},
        DefinitionRefusal{"NoPoints", "TRAC:DEF 2,0", "-222,\"Data out of range; TRAC:DEF 2,0\""},
        DefinitionRefusal{"SegmentAboveTheModels", "TRAC:DEF 1025,1",
                          "-222,\"Data out of range; TRAC:DEF 1025,1\""},
        DefinitionRefusal{"LengthMissing", "TRAC:DEF 3", "-109,\"Missing parameter; TRAC:DEF 3\""},
        DefinitionRefusal{"DeleteSegmentZero", "TRAC:DEL 0",
                          "-222,\"Data out of range; TRAC:DEL 0\""},
        DefinitionRefusal{"DeleteByAnotherName", "TRAC:DEL EVERY",
                          "-104,\"Data type error; TRAC:DEL EVERY\""}),
    [](const ::testing::TestParamInfo<DefinitionRefusal>& row) {
        return std::string(row.param.name);
    });

}  // namespace
