// The sequence panel on the whole stack: step editing of the in-memory
// table, the apply in each download form with the generator reading back
// exactly that table, the default-table rule, failures that stop the apply,
// deletion behind its confirmation and the 7400's active sequence.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "sequence_panels.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The driver calls by the names the scripted driver records and fails them under. PLAIN, ADVANCE
// and BINARY are the three download forms, and one apply sends at most one of them.
constexpr const char* DELETE = "kx7468k_delete_sequence";
constexpr const char* SET_ACTIVE = "kx7468k_set_active_sequence";
constexpr const char* PLAIN = "kx7468k_define_sequence";
constexpr const char* ADVANCE = "kx7468k_define_sequence_adv";
constexpr const char* BINARY = "kx7468k_load_sequence_binary";
constexpr const char* OUTPUT = "kx7468k_output_sequence_waveform";
constexpr const char* MODE = "kx7468k_select_waveform_mode";
constexpr const char* SYNC = "kx7468k_set_sequence_sync_type";

// Fills the first `steps` entries of the table: step i plays segment
// 1 + (i*7) % 1024 (step 1 segment 2 when there is one step), repeated
// 1 + i%5 times, advance mode i%2.
void fill_table(int steps)
{
    for (int i = 0; i < steps; ++i) {
        // The segment stays within 1 to 1024: three steps give 1, 8 and 15 with repeats 1, 2, 3
        // and modes 0, 1, 0. A single step takes segment 2 because the formula would give segment
        // 1, repeat 1, mode 0, which is the default table, and the apply sends nothing for that.
        seq_table_seg[i] = steps == 1 ? 2 : 1 + (i * 7) % 1024;
        seq_table_repeat[i] = 1 + i % 5;
        seq_table_mode[i] = static_cast<ViInt8>(i % 2);
    }
    // This is a count, not an index, so the last used entry is at steps - 1. Entries beyond it
    // keep whatever they held.
    current_seq_max_step = steps;
}

// Builds what the generator should hold after a download of the table. Without modes every step is
// expected with mode 0, even though fill_table gives the odd entries mode 1.
std::vector<simgen::SequenceStep> table_steps(int steps, bool withModes)
{
    std::vector<simgen::SequenceStep> out;
    for (int i = 0; i < steps; ++i)
        out.push_back({seq_table_seg[i], seq_table_repeat[i], withModes ? seq_table_mode[i] : 0});
    return out;
}

// Fixture for the sequence panel. The tests queue the operator's steps first and run_program()
// then plays them, so checks on an open panel sit inside call() lambdas, and locals these capture
// by reference must outlive run_program().
class SequencePanelTest : public fp_test::FrontPanelTest {
protected:
    // Entry 3 of the function-mode list is the sequence, the same number that function_mode and
    // current_function_mode hold after an apply.
    void open() { op().choose(MAIN, "MAIN_FUNCTION_MODE", 3); }
    // A fresh stack for the next row of a table.
    void restart()
    {
        // The test framework has already run SetUp before the first row and runs TearDown after
        // the last, so tearing down first keeps the two paired. The script and the driver's
        // records are cleared in between so that no steps, calls or injected faults of one row
        // reach the next. Generators must be added after this call.
        TearDown();
        op().clear();
        driver().clear();
        SetUp();
    }
    void close_and_quit() { op().press(SEQ, "SEQ_EXIT").press(MAIN, "MAIN_QUIT"); }
    void expect_error(std::size_t index, const std::string& title, const std::string& phrase)
    {
        // A failed ASSERT leaves only this helper, not the calling test; it is here to keep the
        // indexing below within the list.
        ASSERT_LT(index, popups().size()) << title;
        EXPECT_EQ(popups()[index].title, title);
        // rfind with position 0 matches only at the start of the text, so the line naming the
        // action is fixed while whatever follows the line break is left open.
        EXPECT_EQ(popups()[index].text.rfind("Error while " + phrase + "\n", 0), 0u)
            << popups()[index].text;
    }
    // Returns a copy of one sequence's steps on the first channel, so later changes in the
    // generator do not show in it. Sequences are numbered from 1: sequence 2 is read from index 1.
    std::vector<simgen::SequenceStep> held(const simgen::Generator& gen, int sequence = 1) const
    {
        return gen.state().sequences.at(0).sequences.at(static_cast<std::size_t>(sequence - 1));
    }
    std::vector<std::string> shown_step() const
    {
        // In order: step, segment, repeat, step mode. The values are cut to whole numbers and
        // turned to text, so one ElementsAre covers all four.
        return {std::to_string(static_cast<int>(number(SEQ, "SEQ_STEP"))),
                std::to_string(static_cast<int>(number(SEQ, "SEQ_SEGMENT"))),
                std::to_string(static_cast<int>(number(SEQ, "SEQ_REPEAT"))),
                std::to_string(static_cast<int>(number(SEQ, "SEQ_STEP_MODE")))};
    }
};

// Steps above the count are hidden, not erased: raising the count again brings their values back.
// The shown step can never stay above the count.
TEST_F(SequencePanelTest, StepEditingKeepsHiddenStepsAndWarnsOnTheCount)
{
    start_demo();
    open();
    op().call([&] {
        EXPECT_THAT(shown_step(), ElementsAre("1", "1", "1", "0"));
        // The step control's maximum follows the count, which is 1 for the default table.
        EXPECT_EQ(control(SEQ, "SEQ_STEP")->max, 1.0);
        EXPECT_TRUE(dimmed(SEQ, "SEQ_STEP_MODE"));  // format mode 0
    });
    // The count has to be raised first, since the step control only reaches 1 until then. Step 6
    // gets segment 5 and repeat 7, step 5 gets segment 4, and step 6 is shown again so that
    // lowering the count to 4 leaves the shown step above it.
    op().set(SEQ, "SEQ_NUM_STEPS", 6)
        .set(SEQ, "SEQ_STEP", 6)
        .set(SEQ, "SEQ_SEGMENT", 5)
        .set(SEQ, "SEQ_REPEAT", 7)
        .set(SEQ, "SEQ_STEP", 5)
        .set(SEQ, "SEQ_SEGMENT", 4)
        .set(SEQ, "SEQ_STEP", 6)
        // Lowering the count under the shown step: the popup, then the last step shown.
        .set(SEQ, "SEQ_NUM_STEPS", 4)
        .dismiss()
        .call([&] {
            ASSERT_EQ(popups().size(), 2u);  // the demonstration question first
            EXPECT_EQ(popups()[1].title, "Sequency Entry Step Error");
            EXPECT_EQ(popups()[1].text, "Cannot set step to 6The maximum number of step is 4");
            // Step 4 was never edited, so it shows the default values rather than those carried
            // over from step 6.
            EXPECT_THAT(shown_step(), ElementsAre("4", "1", "1", "0"));
            EXPECT_EQ(control(SEQ, "SEQ_STEP")->max, 4.0);
            EXPECT_EQ(current_seq_max_step, 4);
        })
        // Within the count: no popup, only the maximum follows.
        .set(SEQ, "SEQ_STEP", 2)
        .set(SEQ, "SEQ_NUM_STEPS", 3)
        .call([&] {
            EXPECT_EQ(popups().size(), 2u);
            EXPECT_EQ(control(SEQ, "SEQ_STEP")->max, 3.0);
        })
        .set(SEQ, "SEQ_NUM_STEPS", 6)
        .set(SEQ, "SEQ_STEP", 6)
        .call([&] { EXPECT_THAT(shown_step(), ElementsAre("6", "5", "7", "0")); })
        .set(SEQ, "SEQ_STEP", 5)
        .call([&] { EXPECT_THAT(shown_step(), ElementsAre("5", "4", "1", "0")); });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
    // The table counts from 0, so step 6 is entry 5 and step 5 is entry 4. Both survived the
    // counts of 4 and 3.
    EXPECT_EQ(seq_table_seg[5], 5);
    EXPECT_EQ(seq_table_repeat[5], 7);
    EXPECT_EQ(seq_table_seg[4], 4);
}

// Calls the edit callbacks directly with step numbers outside the table and checks that no segment
// entry changes.
TEST_F(SequencePanelTest, EditsNeverReachOutsideTheTable)
{
    start_demo();
    open();
    op().call([&] {
        // The handle exists only while the panel is open, so it is fetched inside the scripted
        // step.
        const int handle = panel(SEQ)->handle;
        // Whatever a control delivers, only entries 1 to 4096 are touched.
        fill_table(1);
        const std::vector<ViInt32> before(seq_table_seg, seq_table_seg + TABLE_ENTRIES);
        // 0 and -1 lie below the first step and 4097 is the first one above the last. 65537 cut to
        // 16 bits would be 1, a valid step, so it catches a range check made after narrowing.
        for (const int step : {0, -1, 4097, 65537}) {
            EXPECT_FALSE(is_table_entry(step));
            // The limits are widened so that the control can hold the out-of-range step at all.
            SetCtrlAttribute(handle, SEQ_STEP, ATTR_MAX_VALUE, 100000.0);
            SetCtrlAttribute(handle, SEQ_STEP, ATTR_MIN_VALUE, -10.0);
            SetCtrlVal(handle, SEQ_STEP, step);
            // No entry holds segment 9: the first is 2 from fill_table(1), so a stray write of
            // this value would show in the comparison with the copy.
            SetCtrlVal(handle, SEQ_SEGMENT, 9);
            update_segment(handle, SEQ_SEGMENT, EVENT_COMMIT, nullptr, 0, 0);
            update_repeat(handle, SEQ_REPEAT, EVENT_COMMIT, nullptr, 0, 0);
            update_mode(handle, SEQ_STEP_MODE, EVENT_COMMIT, nullptr, 0, 0);
            update_sequence(handle, SEQ_STEP, EVENT_COMMIT, nullptr, 0, 0);
        }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), seq_table_seg));
        // The step and count controls hold 1 to 4096, the segment one 16 bits.
        EXPECT_EQ(control(SEQ, "SEQ_NUM_STEPS")->max, 4096.0);
        EXPECT_EQ(control(SEQ, "SEQ_NUM_STEPS")->min, 1.0);
        EXPECT_EQ(control(SEQ, "SEQ_SEGMENT")->max, 32767.0);
        EXPECT_EQ(control(SEQ, "SEQ_SEGMENT")->min, 1.0);
    });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
}

// One model and download form. The test also reads from the last entry of calls whether the model
// has a sync type: rows that end in SYNC expect the binary and sync controls enabled, the others
// expect them dimmed.
struct ApplyRow {
    const char* model;
    int format;
    int binary;                      // binary first, then the format mode decides
    // The list is complete and in order: it includes the download itself and, on the 7400, the
    // deletion that goes before it.
    std::vector<std::string> calls;  // after the download
};

// Runs each row on a fresh stack for three table sizes, then compares the calls, the generator's
// state and the program's own settings.
TEST_F(SequencePanelTest, ApplyDownloadsEachFormAndTheGeneratorHoldsIt)
{
    const ApplyRow rows[] = {
        {"7468K", 0, 0, {PLAIN, OUTPUT, MODE, SYNC}},
        {"7468K", 1, 0, {ADVANCE, OUTPUT, MODE, SYNC}},
        {"7468K", 1, 1, {BINARY, OUTPUT, MODE, SYNC}},  // binary first, no step modes
        {"7468K", 0, 1, {BINARY, OUTPUT, MODE, SYNC}},
        {"7400", 0, 1, {DELETE, BINARY, OUTPUT, MODE, SYNC}},
        {"7400", 1, 0, {DELETE, ADVANCE, OUTPUT, MODE, SYNC}},
        {"7468H", 0, 0, {PLAIN, OUTPUT, MODE}},
        {"7467H", 1, 0, {ADVANCE, OUTPUT, MODE}},
    };
    for (const ApplyRow& row : rows) {
        // One step, the smallest table with several steps, and the full table of 4096 entries.
        for (const int steps : {1, 2, 4096}) {
            SCOPED_TRACE(std::string(row.model) + " format " + std::to_string(row.format) +
                         " binary " + std::to_string(row.binary) + ", " + std::to_string(steps) +
                         " steps");
            restart();
            auto gen = add_generator(row.model);
            // The table and format mode are set before the panel opens, because the opener takes
            // the shown step and the dimming from them.
            op().call([&] {
                fill_table(steps);
                current_format_mode = static_cast<ViInt16>(row.format);
            });
            open();
            op().call([&] {
                EXPECT_EQ(dimmed(SEQ, "SEQ_BINARY"), row.calls.back() != SYNC);
                EXPECT_EQ(dimmed(SEQ, "SEQ_SYNC_TYPE"), row.calls.back() != SYNC);
                // The panel opens on the last step of the table, not the first.
                EXPECT_EQ(number(SEQ, "SEQ_STEP"), steps);
            });
            if (row.binary) op().toggle(SEQ, "SEQ_BINARY");
            op().set(SEQ, "SEQ_AMPL", 2.5)
                .set(SEQ, "SEQ_OFFSET", -1)
                .set(SEQ, "SEQ_SCLK", 2e6)
                .choose(SEQ, "SEQ_ADV_MODE", 2);
            // The sync type can be chosen only where its control is not dimmed.
            if (row.calls.back() == SYNC) op().choose(SEQ, "SEQ_SYNC_TYPE", 1);
            op().call([&] { mark(); }).press(SEQ, "SEQ_APPLY").call([&] {
                EXPECT_EQ(names_since_mark(), row.calls);
                // Step modes reach the generator only in the advance form. With format 1 and
                // binary on, the binary form wins and every step is held with mode 0.
                EXPECT_EQ(held(*gen), table_steps(steps, row.format == 1 && !row.binary));
                const simgen::State s = gen->state();
                EXPECT_EQ(s.channels[0].function_mode, 3);
                EXPECT_EQ(s.channels[0].amplitude, 2.5);
                EXPECT_EQ(s.channels[0].sample_clock, 2e6);
                EXPECT_EQ(s.sequences[0].advance_mode, 2);
                // Models without a sync type leave the generator's value at 0.
                EXPECT_EQ(s.sequences[0].sync_type, row.calls.back() == SYNC ? 1 : 0);
                EXPECT_EQ(current_function_mode, 3);
                EXPECT_EQ(current_ampl, 2.5);
                EXPECT_EQ(current_sclock, 2e6);
                EXPECT_EQ(current_seq_advance_mode, 2);
                EXPECT_FALSE(op().cursor_on());
            });
            close_and_quit();
            EXPECT_EQ(run_program(), 0);
            EXPECT_THAT(popups(), IsEmpty());
        }
    }
}

// Without fill_table the table is one step of segment 1, repeat 1, mode 0. The apply then makes no
// driver call, not even the 7400's deletion, so the generator stays in function mode 0 while the
// program records mode 3 and the amplitude.
TEST_F(SequencePanelTest, TheDefaultTableSendsNothingYetRecordsTheValues)
{
    for (const char* model : {"7468K", "7400"}) {
        SCOPED_TRACE(model);
        restart();
        auto gen = add_generator(model);
        open();
        op().set(SEQ, "SEQ_AMPL", 3.5).call([&] { mark(); }).press(SEQ, "SEQ_APPLY").call([&] {
            EXPECT_THAT(names_since_mark(), IsEmpty());
            EXPECT_EQ(current_function_mode, 3);
            EXPECT_EQ(current_ampl, 3.5);
            EXPECT_EQ(gen->channel(1).function_mode, 0);
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
}

TEST_F(SequencePanelTest, TheDemonstrationRecordsWithoutTheDriver)
{
    start_demo();
    // A table other than the default one, so that the absence of calls comes from the
    // demonstration and not from the default-table rule.
    op().call([&] { fill_table(3); });
    open();
    op().set(SEQ, "SEQ_AMPL", 4.5)
        .set(SEQ, "SEQ_SCLK", 5e5)
        .choose(SEQ, "SEQ_ADV_MODE", 1)
        .call([&] { mark(); })
        .press(SEQ, "SEQ_APPLY")
        .call([&] {
            EXPECT_THAT(names_since_mark(), IsEmpty());
            EXPECT_EQ(current_function_mode, 3);
            EXPECT_EQ(current_ampl, 4.5);
            EXPECT_EQ(current_sclock, 5e5);
            EXPECT_EQ(current_seq_advance_mode, 1);
            EXPECT_FALSE(op().cursor_on());
        });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(popups().size(), 1u);  // the demonstration question alone
}

// Each row fails one call of the apply and expects it to be the last one sent, with one popup and
// no setting recorded.
TEST_F(SequencePanelTest, AFailedCallStopsTheApplyAndRecordsNothing)
{
    const struct {
        const char* model;
        const char* call;
        const char* title;
        const char* phrase;
        int binary;
    } rows[] = {
        {"7400", DELETE, "Delete Sequence Error", "delete sequence", 0},
        {"7468K", BINARY, "Load Sequence Binary Error", "load sequency binary", 1},
        {"7468K", PLAIN, "Define Sequence Error", "define sequence", 0},
        {"7468K", OUTPUT, "Output Sequence Waveform Error", "output sequence", 0},
        {"7468K", MODE, "Select Function Mode Sequence Error", "selecting the sequence mode", 0},
        {"7468K", SYNC, "Sequence Sync Type Error", "setting sequence sync type", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        restart();
        auto gen = add_generator(row.model);
        // With the default table the apply would send nothing and the injected failure would never
        // be met.
        op().call([&] { fill_table(2); });
        open();
        if (row.binary) op().toggle(SEQ, "SEQ_BINARY");
        // The fault is injected after the panel has opened, so it can only hit the apply. The
        // amplitude 1.5 serves as a marker that must not appear in current_ampl.
        op().set(SEQ, "SEQ_AMPL", 1.5).call([&] {
            mark();
            driver().fail(row.call, VI_ERROR_TMO);
        });
        op().press(SEQ, "SEQ_APPLY").dismiss().call([&] {
            const std::vector<std::string> calls = names_since_mark();
            ASSERT_FALSE(calls.empty());
            // The failed call comes last, so nothing was sent after it.
            EXPECT_EQ(calls.back(), row.call);
            ASSERT_EQ(popups().size(), 1u);
            expect_error(0, row.title, row.phrase);
            EXPECT_NE(current_ampl, 1.5);
            EXPECT_NE(current_function_mode, 3);
            EXPECT_FALSE(op().cursor_on());
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
    // A download the generator refuses records nothing there either.
    restart();
    // Here no fault is injected: the simulated generator itself refuses the segment number. It
    // must hold no steps and stay in function mode 0, which shows that the apply stopped at the
    // download.
    auto gen = add_generator("7468H");
    op().call([&] {
        fill_table(2);
        seq_table_seg[1] = 1025;  // beyond the 7468H's segments
    });
    open();
    op().press(SEQ, "SEQ_APPLY").dismiss().call([&] {
        expect_error(0, "Define Sequence Error", "define sequence");
        EXPECT_THAT(held(*gen), IsEmpty());
        EXPECT_EQ(gen->channel(1).function_mode, 0);
    });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
}

TEST_F(SequencePanelTest, SegmentNumbersTravelCutTo16Bits)
{
    auto gen = add_generator("7468K");
    op().call([&] {
        fill_table(2);
        // 65538 is 65536 + 2, so its low 16 bits are 2.
        seq_table_seg[1] = 65538;  // only a preset table can hold it
    });
    open();
    op().call([&] { mark(); }).press(SEQ, "SEQ_APPLY").call([&] {
        // The recorded call already carries the cut number, so the narrowing happens before the
        // generator sees it. The repeats 1 and 2 come from fill_table, and the plain form leaves
        // both modes 0.
        EXPECT_EQ(driver().last(PLAIN).args.at(2), "[1,2]");
        EXPECT_EQ(held(*gen), (std::vector<simgen::SequenceStep>{{1, 1, 0}, {2, 2, 0}}));
    });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
}

// One way a deletion can go. The flag reset tells whether the table, the count and the active
// sequence return to their defaults; that happens only when the deletion was confirmed and no call
// failed.
struct DeleteRow {
    const char* name;
    const char* model;  // nullptr: the demonstration
    bool confirm;
    const char* failing;  // call that fails, or nullptr
    std::vector<std::string> calls;
    bool reset;
};

// The 7400 selects the sequence before deleting it, so a failed selection must keep the deletion
// from being sent.
TEST_F(SequencePanelTest, DeletionFollowsItsConfirmationAndItsStatus)
{
    const DeleteRow rows[] = {
        {"demonstration", nullptr, true, nullptr, {}, true},
        {"not confirmed", "7468K", false, nullptr, {}, false},
        {"deleted", "7468K", true, nullptr, {DELETE}, true},
        {"deletion failed", "7468K", true, DELETE, {DELETE}, false},
        {"7400 deleted", "7400", true, nullptr, {SET_ACTIVE, DELETE}, true},
        {"7400 selection failed", "7400", true, SET_ACTIVE, {SET_ACTIVE}, false},
    };
    for (const DeleteRow& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        std::shared_ptr<simgen::Generator> gen;
        if (row.model)
            gen = add_generator(row.model);
        else
            start_demo();
        op().call([&] {
            fill_table(3);
            // Any number but 1 will do, so that the return to 1 after a deletion is visible.
            current_active_sequence = 2;
        });
        // The 7400 deletes its sequence 2, the others their only one.
        const int sequence = row.model && std::string(row.model) == "7400" ? 2 : 1;
        // The two steps are put into the generator at the init call, so they are in place before
        // the panel opens and queries the 7400's active sequence. The lambda holds its own shared
        // pointer to the generator.
        if (gen)
            driver().when("kx7468k_init", [gen, sequence] {
                gen->modify([sequence](simgen::State& s) {
                    s.sequences[0].selected = sequence;
                    s.sequences[0].sequences[static_cast<std::size_t>(sequence - 1)] = {{1, 1, 0},
                                                                                        {2, 2, 0}};
                });
            });
        std::size_t first = 0;
        open();
        op().call([&] {
            mark();
            // The demonstration has already shown its question, so the confirmation is popup 1
            // there and popup 0 with a generator.
            first = popups().size();
            if (row.failing) driver().fail(row.failing, VI_ERROR_TMO);
        });
        op().toggle(SEQ, "SEQ_DELETE").answer(row.confirm);
        // A failing call adds an error popup after the confirmation, which has to be dismissed for
        // the script to go on.
        if (row.failing) op().dismiss();
        op().call([&] {
            EXPECT_EQ(names_since_mark(), row.calls);
            ASSERT_GE(popups().size(), first + 1);
            EXPECT_EQ(popups()[first].title, "Delete sequence");
            EXPECT_EQ(popups()[first].text, "Do you really want to delete the entire sequence?");
            EXPECT_EQ(popups().size(), first + (row.failing ? 2 : 1));
            // Wrapped in a string so that the text is compared; two plain character pointers would
            // compare addresses.
            if (row.failing && std::string(row.failing) == DELETE)
                expect_error(first + 1, "Delete Sequence", "deleting the sequence");
            if (row.failing && std::string(row.failing) == SET_ACTIVE)
                expect_error(first + 1, "Set Active Sequence error",
                             "selecting the sequence to delete");
            if (row.reset) {
                EXPECT_EQ(current_seq_max_step, 1);
                // fill_table(3) had put segment 8 in entry 1 and repeat 3 in entry 2, so the reset
                // also reaches entries beyond the first.
                EXPECT_EQ(seq_table_seg[1], 1);
                EXPECT_EQ(seq_table_repeat[2], 1);
                EXPECT_EQ(current_active_sequence, 1);
                EXPECT_THAT(shown_step(), ElementsAre("1", "1", "1", "0"));
                EXPECT_EQ(number(SEQ, "SEQ_NUM_STEPS"), 1);
                EXPECT_EQ(control(SEQ, "SEQ_STEP")->max, 1.0);
            } else {
                EXPECT_EQ(current_seq_max_step, 3);
                EXPECT_EQ(seq_table_seg[1], 8);
                EXPECT_EQ(number(SEQ, "SEQ_NUM_STEPS"), 3);
            }
            // A failed deletion leaves the button as it is.
            EXPECT_EQ(number(SEQ, "SEQ_DELETE"), row.failing ? 1 : 0);
            if (gen) {
                // The two preset steps are either both gone or both still there; the demonstration
                // has no generator to look at.
                EXPECT_EQ(held(*gen, sequence).size(), row.reset ? 0u : 2u);
            }
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
}

// Setting the active sequence sends the number, keeps it in the program and reports it in a popup.
TEST_F(SequencePanelTest, The7400ChoosesItsActiveSequence)
{
    auto gen = add_generator("7400");
    // Selected before the panel opens, so the 3 shown there comes from the opener's query and not
    // from a default.
    driver().when("kx7468k_init",
                  [gen] { gen->modify([](simgen::State& s) { s.sequences[0].selected = 3; }); });
    open();
    op().call([&] {
        EXPECT_EQ(number(SEQ, "SEQ_ACTIVE"), 3);
        EXPECT_FALSE(dimmed(SEQ, "SEQ_ACTIVE"));
        EXPECT_FALSE(dimmed(SEQ, "SEQ_SET_ACTIVE"));
    });
    op().set(SEQ, "SEQ_ACTIVE", 7).toggle(SEQ, "SEQ_SET_ACTIVE").dismiss().call([&] {
        EXPECT_EQ(gen->state().sequences[0].selected, 7);
        EXPECT_EQ(current_active_sequence, 7);
        EXPECT_EQ(number(SEQ, "SEQ_SET_ACTIVE"), 0);
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_EQ(popups()[0].title, "Active sequence");
        EXPECT_EQ(popups()[0].text, "Active sequence 7 was setting");
        // Injected at the end of this step, so it hits the next press of the button and not the
        // one just checked.
        driver().fail(SET_ACTIVE, VI_ERROR_TMO);
    });
    // After a failure the popup still shows and the number is still kept.
    op().set(SEQ, "SEQ_ACTIVE", 9).toggle(SEQ, "SEQ_SET_ACTIVE").dismiss().dismiss().call([&] {
        // Popup 0 is from the first press; the failed one adds the error and then the usual
        // message.
        ASSERT_EQ(popups().size(), 3u);
        expect_error(1, "Set Active Sequence error", "setting active sequence");
        EXPECT_EQ(popups()[2].text, "Active sequence 9 was setting");
        EXPECT_EQ(current_active_sequence, 9);
        // After the failure the two sides differ: the program keeps 9 while the generator still
        // has 7 selected.
        EXPECT_EQ(gen->state().sequences[0].selected, 7);
    });
    close_and_quit();
    EXPECT_EQ(run_program(), 0);
}

// Four queries are common to the three models; the sync type is added on the 7468K and the 7400,
// and the active sequence on the 7400 alone. A second opening then checks that a failed query does
// not stop those after it.
TEST_F(SequencePanelTest, OpeningQueriesWhatTheModelHas)
{
    const struct {
        const char* model;
        std::vector<std::string> calls;
        bool activeDimmed;
    } rows[] = {
        {"7468K",
         {"kx7468k_query_amplitude", "kx7468k_query_offset", "kx7468k_query_sampling_freq",
          "kx7468k_sequence_mode_query", "kx7468k_query_sequence_sync_type"},
         true},
        {"7400",
         {"kx7468k_query_amplitude", "kx7468k_query_offset", "kx7468k_query_sampling_freq",
          "kx7468k_sequence_mode_query", "kx7468k_query_sequence_sync_type",
          "kx7468k_query_active_sequence"},
         false},
        {"7468H",
         {"kx7468k_query_amplitude", "kx7468k_query_offset", "kx7468k_query_sampling_freq",
          "kx7468k_sequence_mode_query"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        restart();
        auto gen = add_generator(row.model);
        op().call([&] { mark(); });
        open();
        op().call([&] {
            EXPECT_EQ(names_since_mark(), row.calls);
            EXPECT_EQ(dimmed(SEQ, "SEQ_ACTIVE"), row.activeDimmed);
            EXPECT_FALSE(op().cursor_on());
        });
        // The fault is set only after the first opening was checked, so it hits the second one.
        op().call([&] {
            mark();
            driver().fail("kx7468k_query_sampling_freq", VI_ERROR_TMO);
        });
        op().press(SEQ, "SEQ_EXIT");
        open();
        op().dismiss().call([&] {
            expect_error(0, "Sampling Frequency Query Error", "reading sampling frequency");
            // The next queries still ran.
            EXPECT_EQ(driver().count("kx7468k_sequence_mode_query"), 2);
        });
        close_and_quit();
        EXPECT_EQ(run_program(), 0);
    }
}

}  // namespace
