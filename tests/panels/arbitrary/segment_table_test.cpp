// The segment-table panel on the whole stack: editing the in-memory table,
// the apply (all segments deleted, then the table in binary) with the
// generator holding exactly the table, and the active-segment switch.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

// Names under which the driver records its calls. The tests compare whole lists of them, so that
// DELETE comes before LOAD is checked as an order and not just as a presence.
constexpr const char* DELETE = "kx7468k_delete_segments";
constexpr const char* LOAD = "kx7468k_load_segment_binary";

// The helpers that take op() only queue operator steps; nothing happens until run_program() plays
// them. A test therefore queues open(), its own steps and close_and_quit(), then runs, and its
// expectations sit inside queued steps so that they see the state of that moment.
class SegmentTablePanelTest : public fp_test::FrontPanelTest {
protected:
    void open() { op().press(MAIN, "MAIN_SEGMENT_TABLE"); }
    void close_and_quit() { op().press(SEGTABLE, "SEGTABLE_EXIT").press(MAIN, "MAIN_QUIT"); }
    // The framework sets the fixture up once per test, but the tables below need a new start for
    // each row. TearDown comes first because SetUp has already run; the queued steps and the
    // driver's records and planned failures are cleared in between, so that no row inherits them
    // from the row before.
    void restart()
    {
        TearDown();
        op().clear();
        driver().clear();
        SetUp();
    }
    // Returns the lengths in the order in which the generator's container yields its segments,
    // without their numbers. A lone segment 4000 of 5 points gives {5}, and the table {1024, 16}
    // gives {1024, 16}. The state goes into a local first, so the loop walks one snapshot that
    // outlives it.
    std::vector<std::size_t> held_lengths(const simgen::Generator& gen) const
    {
        std::vector<std::size_t> lengths;
        const simgen::State state = gen.state();
        for (const auto& [number, points] : state.memory.at(0).segments)
            lengths.push_back(points.size());
        return lengths;
    }
};

// Every row starts with an old segment in the generator, then fills the table, opens the panel and
// applies. With {1024, 16} the calls are DELETE and LOAD and the generator ends with exactly those
// two lengths. The default table of one 1024-point segment sends nothing, so the old segment is
// still there.
TEST_F(SegmentTablePanelTest, ApplyDeletesAllThenDownloadsTheTable)
{
    const struct {
        const char* name;
        std::vector<ViInt32> lengths;
        // Driver calls expected from the apply; an empty list also selects the check that the old
        // segment survived.
        std::vector<std::string> calls;
    } rows[] = {
        {"the default table", {1024}, {}},
        {"one of 2048 points", {2048}, {DELETE, LOAD}},
        {"two", {1024, 16}, {DELETE, LOAD}},
        {"4096", std::vector<ViInt32>(4096, 256), {DELETE, LOAD}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        auto gen = add_generator("7468K");
        // Segments from before: the apply deletes them first.
        driver().when("kx7468k_init", [gen] {
            // Five points is a length no row uses, so the old segment can't be mistaken for a
            // downloaded one. The hook runs at initialisation and holds its own copy of gen.
            gen->modify([](simgen::State& s) { s.memory[0].segments[4000].assign(5, 7); });
        });
        // The table is filled in a step, after the start of the program and before the panel
        // opens, because opening shows it. Index i holds segment i + 1, and the count must be set
        // along with the sizes.
        op().call([&] {
            for (std::size_t i = 0; i < row.lengths.size(); ++i)
                segment_table_size[i] = row.lengths[i];
            current_segment_max_segment = static_cast<ViInt16>(row.lengths.size());
        });
        open();
        op().call([&] {
            // The panel opens on the last segment: for {1024, 16} it shows segment 2 with size 16.
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SEGMENT"), row.lengths.size());
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SIZE"), row.lengths.back());
            mark();
        });
        op().press(SEGTABLE, "SEGTABLE_APPLY").call([&] {
            EXPECT_EQ(names_since_mark(), row.calls);
            if (row.calls.empty()) {
                EXPECT_EQ(held_lengths(*gen), std::vector<std::size_t>{5});
            } else {
                const std::vector<std::size_t> expected(row.lengths.begin(), row.lengths.end());
                EXPECT_EQ(held_lengths(*gen), expected);
            }
            EXPECT_FALSE(op().cursor_on());
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
        EXPECT_THAT(popups(), IsEmpty());
    }
}

// The apply stops at the first failure with one popup. A failed delete means the load is never
// tried, so the first row expects DELETE alone, while both load rows expect the two calls.
TEST_F(SegmentTablePanelTest, AFailureEndsTheApply)
{
    const struct {
        const char* call;  // failed by the driver, or nullptr: refused by the generator
        std::vector<std::string> calls;
        const char* title;
        const char* phrase;
    } rows[] = {
        {DELETE, {DELETE}, "Delete Segments Error", "delete segments"},
        {LOAD, {DELETE, LOAD}, "Load Segment Binary Error", "load segment binary"},
        {nullptr, {DELETE, LOAD}, "Load Segment Binary Error", "load segment binary"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call ? row.call : "refused");
        restart();
        auto gen = add_generator("7467K");  // the button shows on the 7468K, 7467K, 7400
        op().call([&] {
            segment_table_size[0] = 2048;
            // 2048 and 1048576 points together pass the 7467K's memory.
            segment_table_size[1] = row.call ? 16 : 1048576;
            current_segment_max_segment = 2;
        });
        open();
        // The failure is planned after the panel has opened, and mark() makes the later list hold
        // the calls of the apply alone.
        op().call([&] {
            mark();
            if (row.call) driver().fail(row.call, VI_ERROR_TMO);
        });
        op().press(SEGTABLE, "SEGTABLE_APPLY").dismiss().call([&] {
            EXPECT_EQ(names_since_mark(), row.calls);
            ASSERT_EQ(popups().size(), 1u);
            EXPECT_EQ(popups()[0].title, row.title);
            // rfind with position 0 can only match at the start, so this checks the beginning of
            // the message and leaves the text after the line break open.
            EXPECT_EQ(popups()[0].text.rfind(std::string("Error while ") + row.phrase + "\n", 0),
                      0u);
            // No segment was put in beforehand, and a refused load leaves none behind, not even
            // the 2048-point one that comes first.
            EXPECT_THAT(held_lengths(*gen), IsEmpty());
            EXPECT_FALSE(op().cursor_on());
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
}

TEST_F(SegmentTablePanelTest, EditingTheTableInTheDemonstration)
{
    start_demo();
    open();
    op().call([&] {
        EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SEGMENT"), 1);
        EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SIZE"), 1024);
        EXPECT_EQ(control(SEGTABLE, "SEGTABLE_SIZE")->min, 10.0);  // format mode 0
        EXPECT_EQ(control(SEGTABLE, "SEGTABLE_SEGMENT")->max, 1.0);
        EXPECT_EQ(control(SEGTABLE, "SEGTABLE_NUM_SEGMENTS")->max, 4096.0);
    });
    // The count must grow to 3 before segment 3 can be chosen. Segment 3 gets 500 and segment 2
    // asks for 5 but gets 10; going back to 3 shows 500, so sizes are stored per segment. Cutting
    // the count to 2 while segment 3 is shown raises the popup and moves the panel to segment 2
    // with its size of 10.
    op().set(SEGTABLE, "SEGTABLE_NUM_SEGMENTS", 3)
        .set(SEGTABLE, "SEGTABLE_SEGMENT", 3)
        .set(SEGTABLE, "SEGTABLE_SIZE", 500)
        .set(SEGTABLE, "SEGTABLE_SEGMENT", 2)
        .set(SEGTABLE, "SEGTABLE_SIZE", 5)  // held at the minimum
        .set(SEGTABLE, "SEGTABLE_SEGMENT", 3)
        .call([&] { EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SIZE"), 500); })
        .set(SEGTABLE, "SEGTABLE_NUM_SEGMENTS", 2)
        .dismiss()
        .call([&] {
            ASSERT_EQ(popups().size(), 2u);  // the demonstration question first
            EXPECT_EQ(popups()[1].title, "Sequency Entry Step Error");
            EXPECT_EQ(popups()[1].text, "Cannot set step to 3The maximum number of step is 2");
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SEGMENT"), 2);
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SIZE"), 10);
            EXPECT_EQ(control(SEGTABLE, "SEGTABLE_SEGMENT")->max, 2.0);
            mark();
        })
        .press(SEGTABLE, "SEGTABLE_APPLY")
        .call([&] { EXPECT_THAT(names_since_mark(), IsEmpty()); });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(segment_table_size[1], 10);
    EXPECT_EQ(segment_table_size[2], 500);  // beyond the count, kept
    EXPECT_EQ(current_segment_max_segment, 2);
}

// Both driver calls are made even when the first one fails, and the notice, the stored segment and
// mode 1 follow in every row. A failure only adds its error popup before the notice.
TEST_F(SegmentTablePanelTest, TheActiveSegmentSwitchActsOnItsValueChange)
{
    const struct {
        const char* name;
        bool demo;
        const char* failing;
        std::vector<std::string> titles;  // error popups before the notice
    } rows[] = {
        {"demonstration", true, nullptr, {}},
        {"connected", false, nullptr, {}},
        {"set active fails", false, "kx7468k_set_active_segment", {"Set Active Segment error"}},
        {"mode fails", false, "kx7468k_select_waveform_mode", {"Select Waveform Mode Error"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        std::shared_ptr<simgen::Generator> gen;
        if (row.demo) {
            start_demo();
        } else {
            gen = add_generator("7468K");
            driver().when("kx7468k_init", [gen] {
                // A selection of 12 differs from the 1 shown in the demonstration, so the opening
                // check proves that the number was read from the generator.
                gen->modify([](simgen::State& s) { s.memory[0].selected = 12; });
            });
        }
        std::size_t first = 0;
        open();
        op().call([&] {
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_ACTIVE"), row.demo ? 1 : 12);
            // Popups are counted from here, because the demonstration has already shown its
            // question by this time.
            first = popups().size();
            mark();
            if (row.failing) driver().fail(row.failing, VI_ERROR_TMO);
        });
        op().set(SEGTABLE, "SEGTABLE_ACTIVE", 5).toggle(SEGTABLE, "SEGTABLE_SET_ACTIVE");
        // One dismissal for each expected error and one for the closing notice: a failing row
        // needs 1 + 1 = 2.
        for (std::size_t i = 0; i < row.titles.size() + 1; ++i)
            op().dismiss();
        op().call([&] {
            ASSERT_EQ(popups().size(), first + row.titles.size() + 1);
            for (std::size_t i = 0; i < row.titles.size(); ++i)
                EXPECT_EQ(popups()[first + i].title, row.titles[i]);
            EXPECT_EQ(popups().back().title, "Active segment");
            EXPECT_EQ(popups().back().text, "Active segment 5 was select");
            EXPECT_EQ(current_segment_number, 5);
            EXPECT_EQ(current_function_mode, 1);
            // The switch goes back to 0 by itself, ready for the next use.
            EXPECT_EQ(number(SEGTABLE, "SEGTABLE_SET_ACTIVE"), 0);
            if (row.demo) {
                EXPECT_THAT(names_since_mark(), IsEmpty());
            } else {
                EXPECT_EQ(names_since_mark(),
                          (std::vector<std::string>{"kx7468k_set_active_segment",
                                                    "kx7468k_select_waveform_mode"}));
            }
            if (gen && !row.failing) {
                EXPECT_EQ(gen->state().memory[0].selected, 5);
                EXPECT_EQ(gen->channel(1).function_mode, 1);
            }
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
}

TEST_F(SegmentTablePanelTest, OpeningReadsTheActiveSegmentAndTheFormatMinimum)
{
    auto gen = add_generator("7468K");
    op().call([&] {
        // Set in a step because the refresh at start-up stores the format mode read from the
        // generator and would replace an earlier value. Mode 1 raises the smallest size from 10 to
        // 16.
        current_format_mode = 1;
        driver().fail("kx7468k_query_active_segment", VI_ERROR_TMO);
    });
    open();
    op().dismiss().call([&] {
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_EQ(popups()[0].title, "Query Active Segment Error");
        EXPECT_EQ(popups()[0].text.rfind("Error while reading active segment\n", 0), 0u);
        EXPECT_EQ(number(SEGTABLE, "SEGTABLE_ACTIVE"), 1);  // kept
        EXPECT_EQ(control(SEGTABLE, "SEGTABLE_SIZE")->min, 16.0);
        EXPECT_FALSE(op().cursor_on());
    });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
}

}  // namespace
