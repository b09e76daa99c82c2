// The generator's sequence and segment-table commands as raw messages: the
// malformed lists and blocks a driver never sends, refusals per model, and
// the segment definitions under the memory limit.
#include "generator_support.h"
#include "sequences.h"

#include <gtest/gtest.h>

using simgen_test::ask;
using simgen_test::first_error;

namespace {

// The generator is returned as a temporary and so is built directly in the caller's variable,
// without a copy or a move.
simgen::Generator make(const std::string& model)
{
    simgen::Config config;
    config.model = model;
    return simgen::Generator(config);
}

// Reads the steps of a sequence on the first channel. The index counts from 0 while the commands
// count from 1, so held(g, 3) is what SEQ:SEL 4 selects. An index that doesn't exist throws
// through at().
std::vector<simgen::SequenceStep> held(const simgen::Generator& g, std::size_t sequence = 0)
{
    return g.state().sequences.at(0).sequences.at(sequence);
}

TEST(GeneratorSequences, MalformedDownloadsAreRefusedAndChangeNothing)
{
    // SEQ:DEF starts with the number of steps, followed by the lists that must match it. "2,1,1"
    // announces two steps but brings values for one, so parameters are missing (-109); "1,1,1,5"
    // brings one too many (-108). The block with zero bytes is built with an explicit length,
    // since a plain literal would end at the first zero.
    const struct {
        const char* model;
        std::string message;
        const char* error;  // start of the entry
    } rows[] = {
        {"7468K", "SEQ:DEF 2,1,1", "-109"},
        {"7468K", "SEQ:DEF 1,1,1,5", "-108"},
        {"7468K", "SEQ:DEF 0", "-222"},
        {"7468K", "SEQ:DEF 1,x,1", "-104"},
        {"7468K", "SEQ:DEF 1,1.5,1", "-224"},
        {"7468K", "SEQ:DEF 1,\"1\",1", "-104"},
        {"7468K", "SEQ:ADEF 1,1,1", "-109"},
        {"7468K", "SEQ:DATA #15abcde", "-104"},  // not whole steps
        {"7468K", "SEQ:DATA #10", "-222"},
        {"7468K", "SEQ:DATA 1,1", "-108"},
        {"7468K", "SEGM:DATA #13abc", "-104"},
        {"7468K", "SEGM:DATA 16", "-104"},
        {"7468H", "SEQ:DATA #16" + std::string("\x01\x00\x01\x00\x00\x00", 6), "-113"},
        {"7467H", "SEQ:SYNC 1", "-113"},
        {"7468K", "SEQ:SEL 2", "-222"},
        {"7400", "SEQ:SEL 11", "-222"},
        {"7400", "SEQ:DEL 11", "-222"},
        {"7468K", "TRAC:DEL 4097", "-222"},
    };
    for (const auto& row : rows) {
        simgen::Generator g = make(row.model);
        // One valid step goes in first, so that "changes nothing" is compared with real content
        // and not with an empty sequence. A new generator per row keeps the error queue free of
        // earlier entries.
        ask(g, "SEQ:DEF 1,2,3");
        ASSERT_EQ(first_error(g), "");
        g.write_message(row.message);
        EXPECT_EQ(first_error(g).substr(0, 4), row.error) << row.model << " " << row.message;
        // From "1,2,3" the 1 is the count and isn't stored; 2 and 3 become the step's first two
        // fields, and the third is 0.
        EXPECT_EQ(held(g), (std::vector<simgen::SequenceStep>{{2, 3, 0}})) << row.message;
    }
}

TEST(GeneratorSequences, ResetEmptiesEverySequenceAndSelectsTheFirst)
{
    simgen::Generator g = make("7400-1-2");
    // The order matters: SEQ:SEL 4 comes before SEQ:DEF, so the step lands in the fourth sequence
    // and leaves the first one alone. The colon after a semicolon starts the next command from the
    // root.
    ask(g, "SEQ:SEL 4;:SEQ:DEF 1,5,6;:SEQ:ADV 3;:SEQ:SYNC 1;:TRAC:SEL 9;:SCLK 2e6");
    ASSERT_EQ(first_error(g), "");
    EXPECT_EQ(held(g, 3), (std::vector<simgen::SequenceStep>{{5, 6, 0}}));
    // Several queries in one message give one reply, with the answers joined by semicolons in the
    // order asked.
    EXPECT_EQ(ask(g, "SEQ:SEL?;:SEQ:ADV?;:SEQ:SYNC?;:TRAC:SEL?;:SCLK?"), "4;3;1;9;2e+06");
    ask(g, "*RST");
    const simgen::State s = g.state();
    // The loop covers all channels, including those the commands above didn't touch. The ten
    // sequences remain after the reset; they are emptied, not removed.
    for (const auto& channel : s.sequences) {
        EXPECT_EQ(channel.selected, 1);
        EXPECT_EQ(channel.sequences.size(), 10u);
        for (const auto& sequence : channel.sequences)
            EXPECT_TRUE(sequence.empty());
    }
}

TEST(GeneratorSegments, DefinitionsStayWithinTheWaveformMemory)
{
    using simgen::detail::define_segment;
    using simgen::detail::defined_points;
    using simgen::detail::find_model;
    const simgen::detail::Model& model = find_model("74681H");  // 524288 points
    simgen::WaveformMemory memory;
    // The rows share one memory and build on each other. Segment 1 first fills all 524288 points,
    // then shrinks to 1000, which leaves exactly 523288 for segment 2. Segment 4096 is a valid
    // number that finds no room, while 4097 is refused as a number, with -222.
    const struct {
        int segment;
        std::size_t length;
        int result;
        std::size_t total_after;
    } rows[] = {
        {1, 524288, 0, 524288},  {2, 1, simgen::detail::out_of_memory, 524288},
        {1, 1000, 0, 1000},  // redefining frees the old length
        {2, 523288, 0, 524288},  {4096, 1, simgen::detail::out_of_memory, 524288},
        {4097, 1, -222, 524288}, {0, 1, -222, 524288},
        {3, 0, -222, 524288},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(define_segment(memory, model, row.segment, row.length), row.result)
            << row.segment << " " << row.length;
        // The total is checked after refusals too, so a definition that failed may not have freed
        // or taken any points.
        EXPECT_EQ(defined_points(memory), row.total_after) << row.segment << " " << row.length;
    }
    // A defined segment starts out filled with zeros, and the refused rows for other segments
    // haven't disturbed this one.
    EXPECT_EQ(memory.segments.at(1), std::vector<std::uint16_t>(1000, 0));
}

// Lengths in the table are 32-bit numbers, low byte first: 10 00 00 00 is 16, and 70 FF 03 00 is
// 0x0003FF70, or 262000. With 262144 points in all, 144 are left beside segment 3 for the first
// two segments.
TEST(GeneratorSegments, TheTableCountsSegmentsItLeavesDefined)
{
    simgen::Generator g = make("7468H");  // 262144 points
    // Segment 3 of 262000 points stays beside a table of two.
    ask(g, std::string("SEGM:DATA #212") + std::string("\x10\x00\x00\x00\x10\x00\x00\x00", 8) +
               std::string("\x70\xff\x03\x00", 4));
    ASSERT_EQ(first_error(g), "");
    // The new table asks for 72 and 73 points. Together with the 262000 of segment 3, which the
    // table doesn't mention, that makes 262145, one too many.
    ask(g, std::string("SEGM:DATA #18") + std::string("\x48\x00\x00\x00\x49\x00\x00\x00", 8));
    EXPECT_EQ(first_error(g).substr(0, 4), "-225");
    // Segment 1 still has its 16 points: the refused table wasn't applied in part, although its
    // first entry alone would have fitted.
    EXPECT_EQ(g.segment(1, 1).size(), 16u);
    // The refused table's error has to go, or the check after the next table would find it.
    ask(g, "*CLS");
    // Now 72 and 72 points fill the memory to exactly 262144, which is allowed.
    ask(g, std::string("SEGM:DATA #18") + std::string("\x48\x00\x00\x00\x48\x00\x00\x00", 8));
    EXPECT_EQ(first_error(g), "");
    EXPECT_EQ(g.segment(1, 1).size(), 72u);
    EXPECT_EQ(g.segment(1, 3).size(), 262000u);
    ask(g, "TRAC:DEL all");
    EXPECT_TRUE(g.state().memory.at(0).segments.empty());
}

}  // namespace
