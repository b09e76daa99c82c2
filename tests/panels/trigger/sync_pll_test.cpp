// The sync panel and the phase-lock-loop panel against the simulated
// generator and in the demonstration.
#include "connection.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "settings.h"
#include "trigger_panels.h"
#include "trigger_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using trigger_test::Failure;
using trigger_test::Field;
using trigger_test::TriggerTest;
using C = simgen::ChannelState;

// ---------------------------------------------------------------------------
// Sync output

std::vector<Field> sync_fields()
{
    using trigger_test::channel_field;
    // The last two numbers of each row are the value the generator is preset with and the value
    // entered on the panel. They differ, so a check can tell a value read from the generator
    // (position 100) from one typed by the operator (512).
    return {
        channel_field("SYNC_POSITION", false, current_sync_position, &C::sync_position, 100, 512),
        channel_field("SYNC_WIDTH", false, current_sync_width, &C::sync_width, 8, 64),
        channel_field("SYNC_SOURCE", true, current_sync_source, &C::sync_source, 4, 5),
    };
}
Field sync_state_field()
{
    // Kept out of sync_fields() because the apply does not send the switch: entering or checking
    // the three applied values must not touch it. Preset 1 and entered 0 match one toggle of the
    // switch.
    return trigger_test::channel_field("SYNC_STATE", false, current_sync_state, &C::sync_state, 1,
                                       0);
}

// Compared as a whole vector, so the order counts as well as the names: the output state is asked
// for first, the source last.
const std::vector<std::string> SYNC_OPEN_CALLS = {
    "kx7468k_output_sync_query", "kx7468k_sync_pos_query", "kx7468k_sync_width_query",
    "kx7468k_sync_source_query"};

// One row for each query in SYNC_OPEN_CALLS: the call made to fail, the popup's title and phrase,
// and the control that then shows the kept setting instead of the generator's value. A query added
// to the opening needs an entry in both tables.
const std::vector<Failure> SYNC_OPEN_FAILURES = {
    {"kx7468k_output_sync_query", "Read Sync Output Error", "reading sync output state",
     "SYNC_STATE"},
    {"kx7468k_sync_pos_query", "Read Sync Position Error", "reading sync position",
     "SYNC_POSITION"},
    {"kx7468k_sync_width_query", "Read Sync Width Error", "reading sync width", "SYNC_WIDTH"},
    {"kx7468k_sync_source_query", "Read Sync Source Error", "reading sync source", "SYNC_SOURCE"},
};

// The parameter is the model name handed to add_generator().
class SyncTest : public TriggerTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Opening the panel reads the switch too, so presetting and checking the display use four
    // fields, while entering and applying use the three of sync_fields().
    std::vector<Field> shown() const
    {
        std::vector<Field> all = sync_fields();
        all.push_back(sync_state_field());
        return all;
    }
};

// On every model alike: opening reads the four values in order (the source
// as text) and moves the focus to the main panel's control 2; the apply
// sends one setup call and the generator holds source, position and width;
// the switch enables the output at once; applying never touches it.
TEST_P(SyncTest, OpenApplyAndSwitch)
{
    auto gen = add_generator(GetParam());
    // The script is built first and runs inside run_program(), so these lambdas execute long after
    // the lines around them. What they capture by reference has to live until that call returns.
    op().call([&] {
        preset(*gen, shown());
        // Gives the focus a known starting point before the opening moves it.
        SetActiveCtrl(main_panel, MAIN_OUTPUT);
        // Starts the record here, so the driver calls of the program's start do not count towards
        // the opening's four.
        start_watch();
    });
    op().press(MAIN, "MAIN_SYNC").call([&] {
        EXPECT_EQ(GetActiveCtrl(main_panel), 2);
        EXPECT_EQ(names_since_mark(), SYNC_OPEN_CALLS);
        EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
        expect_shown(SYNC, shown());
        // A fresh record for the apply. Since exactly one call is expected afterwards, this also
        // checks that typing the values sends nothing to the generator.
        start_watch();
    });
    enter(SYNC, sync_fields());
    op().press(SYNC, "SYNC_APPLY")
        .call([&] {
            EXPECT_EQ(names_since_mark(), std::vector<std::string>{"kx7468k_output_sync_setup"});
            // The setup call takes the source before the position and width, unlike the order of
            // the fields: 5, then 512, then 64.
            EXPECT_THAT(driver().last("kx7468k_output_sync_setup").args,
                        ElementsAre(::testing::_, "5", "512", "64", "1"));
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            expect_held(*gen, sync_fields(), &Field::entered);
            // Still the preset 1, which shows that the setup call left the switch alone.
            EXPECT_EQ(gen->channel(1).sync_state, 1);
            // The program's own settings have to follow the entered values as well, not just the
            // generator.
            for (const Field& f : sync_fields())
                EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
            start_watch();
        })
        .toggle(SYNC, "SYNC_STATE")
        .call([&] {
            EXPECT_EQ(names_since_mark(), std::vector<std::string>{"kx7468k_output_sync_enable"});
            // The enable is sent with the busy cursor off, so its one call is recorded here,
            // whereas the opening and the apply expect an empty list.
            EXPECT_EQ(cursor().calls_without_cursor().size(), 1u);
            EXPECT_EQ(gen->channel(1).sync_state, 0);
            EXPECT_EQ(current_sync_state, 0);
        })
        .press(SYNC, "SYNC_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, SyncTest,
                         ::testing::Values("7468K", "7467K", "74681H", "7400", "7468", "7468H",
                                           "7467H"));

// Each failed query is reported, the next runs and the setting keeps its
// value; a failed setup or enable is reported and the panel's values are
// stored all the same.
TEST_F(TriggerTest, SyncFailuresAreReportedAndTheNextCallRuns)
{
    auto gen = add_generator("7468K");
    std::vector<Field> all = sync_fields();
    all.push_back(sync_state_field());
    for (const Failure& failure : SYNC_OPEN_FAILURES) {
        // The row is captured by copy because the lambda runs after the loop has ended. Each pass
        // presets everything again, so no pass depends on what the one before left behind.
        op().call([&, failure] {
            preset(*gen, all);
            // Moves the settings away from the generator's values, so a kept setting can be
            // recognised. When the position query fails, SYNC_POSITION shows 512 although the
            // generator holds 100, while the width still shows the 8 it read.
            for (const Field& f : all)
                f.set_setting(f.entered);
            // The count of 1 limits the failure to a single call, so the next pass opens with this
            // query working again.
            driver().fail(failure.call, VI_ERROR_TMO, 1);
            start_watch();
        });
        op().press(MAIN, "MAIN_SYNC").dismiss().call([&, failure] {
            SCOPED_TRACE(failure.call);
            // All four names are expected even though one call failed: an error does not cut the
            // opening short.
            EXPECT_EQ(names_since_mark(), SYNC_OPEN_CALLS);
            // Popups pile up over the passes, so the newest one belongs to this failure.
            expect_error_popup(popups().size() - 1, failure.title, failure.phrase);
            expect_shown(SYNC, all, failure.keeps);
        });
        // The panel has to be closed here, since the queries run when MAIN_SYNC opens it again.
        op().press(SYNC, "SYNC_EXIT");
    }
    // This opening has no failure pending, so the settings take the preset values again. Finding
    // the entered ones after the refused setup therefore proves that the apply stored them.
    op().press(MAIN, "MAIN_SYNC");
    enter(SYNC, sync_fields());
    op().call([&] { driver().fail("kx7468k_output_sync_setup", VI_ERROR_TMO, 1); })
        .press(SYNC, "SYNC_APPLY")
        .dismiss()
        .call([&] {
            expect_error_popup(popups().size() - 1, "Set SYNC Position & Width Error",
                               "setting SYNC Position and Width");
            EXPECT_FALSE(op().cursor_on());
            for (const Field& f : sync_fields())
                EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
            // Armed only after the apply has been checked, ready for the toggle that follows.
            driver().fail("kx7468k_output_sync_enable", VI_ERROR_TMO, 1);
        })
        .toggle(SYNC, "SYNC_STATE")
        .dismiss()
        .call([&] {
            EXPECT_EQ(popups().back().title, "Sync Enable/Disable Error");
            EXPECT_EQ(current_sync_state, 0);  // the switch, though refused
            // The generator keeps its preset 1 while the setting is 0: after a refused enable the
            // two disagree.
            EXPECT_EQ(gen->channel(1).sync_state, 1);
        })
        .press(SYNC, "SYNC_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// A sync position past the model's waveform memory is refused by the
// generator and reported; the generator keeps what it held.
TEST_F(TriggerTest, SyncPositionBeyondTheModelsMemoryIsRefused)
{
    auto gen = add_generator("7468H");
    op().press(MAIN, "MAIN_SYNC")
        .set(SYNC, "SYNC_POSITION", 300000)
        .press(SYNC, "SYNC_APPLY")
        .dismiss()
        .call([&] {
            EXPECT_EQ(popups().back().title, "Set SYNC Position & Width Error");
            EXPECT_THAT(popups().back().text, ::testing::HasSubstr("-222"));
            // The position the generator held before the apply; the program's setting below takes
            // the refused 300000 all the same.
            EXPECT_EQ(gen->channel(1).sync_position, 2);
            EXPECT_EQ(current_sync_position, 300000);
        })
        .press(SYNC, "SYNC_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The sync source text: four exact texts in table order, any text starting
// "PULS", and the rest.
TEST(SyncSourceCode, ExactTextsThenPulsThenTheRest)
{
    // HCL gives 4 but HCLK gives 6, because the first four texts must match in full. PULSE and
    // "PULS," give 5, because their first four characters are enough, while PUL is too short. Case
    // counts: bit and puls fall through to 6.
    const std::pair<const char*, short> cases[] = {
        {"BIT", 1}, {"LCOM", 2}, {"SSYN", 3}, {"HCL", 4},  {"PULS", 5}, {"PULSE", 5}, {"BITS", 6},
        {"bit", 6}, {"PUL", 6},  {"", 6},     {"ZERO", 6}, {"HCLK", 6}, {"puls", 6},  {"PULS,", 5},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(sync_source_code(text), code) << '"' << text << '"';
}

TEST_F(TriggerTest, SyncDemonstrationStoresAndReopeningShowsTheValues)
{
    start_demo();
    // The record starts before the first opening and is not restarted, so the check after
    // run_program() covers both openings, the apply and the switch.
    op().call([&] { start_watch(); }).press(MAIN, "MAIN_SYNC").call([&] {
        EXPECT_EQ(number(SYNC, "SYNC_POSITION"), 2);
        EXPECT_EQ(number(SYNC, "SYNC_WIDTH"), 2);
        EXPECT_EQ(number(SYNC, "SYNC_SOURCE"), 1);
        EXPECT_EQ(number(SYNC, "SYNC_STATE"), 0);
    });
    enter(SYNC, sync_fields());
    op().press(SYNC, "SYNC_APPLY")
        .toggle(SYNC, "SYNC_STATE")
        .press(SYNC, "SYNC_EXIT")
        .press(MAIN, "MAIN_SYNC")
        .call([&] {
            for (const Field& f : sync_fields())
                EXPECT_DOUBLE_EQ(number(SYNC, f.control), f.entered) << f.control;
            // One toggle from the 0 shown at the first opening.
            EXPECT_EQ(number(SYNC, "SYNC_STATE"), 1);
        })
        .press(SYNC, "SYNC_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(names_since_mark(), IsEmpty());
}

// ---------------------------------------------------------------------------
// Phase lock loop

class PllTest : public TriggerTest {
protected:
    // Adds a 7468K with the given reference frequency and has its loop state and phases set when
    // the program calls kx7468k_init. The hook runs after this function has returned, so it copies
    // the numbers and shares ownership of the generator.
    std::shared_ptr<simgen::Generator> generator(double reference, int state, double coarse,
                                                 double fine)
    {
        simgen::Config config = numbered_config("7468K");
        config.reference_frequency = reference;
        auto gen = add_generator(config);
        driver().when("kx7468k_init", [gen, state, coarse, fine] {
            gen->modify([&](simgen::State& s) {
                s.channels[0].pll_state = state;
                s.channels[0].pll_phase = coarse;
                s.channels[0].pll_fine_phase = fine;
            });
        });
        return gen;
    }
    // Checks the read-only side of the panel. The phases typed by the operator live in
    // PLL_COARSE_PHASE and PLL_FINE_PHASE, which tests compare separately where they matter.
    void expect_indicators(double state, double coarse, double fine, double ext)
    {
        EXPECT_EQ(number(PLL, "PLL_STATE"), state);
        EXPECT_DOUBLE_EQ(number(PLL, "PLL_COARSE_PHASE_READ"), coarse);
        EXPECT_DOUBLE_EQ(number(PLL, "PLL_FINE_PHASE_READ"), fine);
        EXPECT_DOUBLE_EQ(number(PLL, "PLL_EXT_FREQ"), ext);
    }
};

// What opening shows as the external frequency: the reference while the loop
// is on, 0 while it is off (whatever is reported) or with no reference.
struct ReferenceRow {
    const char* name;
    // In Hz; 0.0 stands for no reference.
    double reference;
    int state;
    double shown;
};

class PllReferenceTest : public PllTest, public ::testing::WithParamInterface<ReferenceRow> {};

TEST_P(PllReferenceTest, OpeningShowsWhatTheGeneratorReports)
{
    const ReferenceRow& row = GetParam();
    generator(row.reference, row.state, 45.5, 1.25);
    op().call([&] {
            SetActiveCtrl(main_panel, MAIN_OUTPUT);
            start_watch();
        })
        .press(MAIN, "MAIN_PHASE_LOCK")
        .call([&] {
            EXPECT_EQ(GetActiveCtrl(main_panel), 2);
            // A single query supplies the state, both phases and the frequency.
            EXPECT_EQ(names_since_mark(), std::vector<std::string>{"kx7468k_pll_query"});
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            expect_indicators(row.state, 45.5, 1.25, row.shown);
            // Opening also copies the phases into the entry controls, so they start from what the
            // generator holds.
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_COARSE_PHASE"), 45.5);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_FINE_PHASE"), 1.25);
            EXPECT_DOUBLE_EQ(current_ext_freq, row.shown);
        })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(References, PllReferenceTest,
                         ::testing::Values(ReferenceRow{"LockedOnReference", 10e6, 1, 10e6},
                                           ReferenceRow{"OffWithReference", 10e6, 0, 0.0},
                                           ReferenceRow{"OnWithoutReference", 0.0, 1, 0.0}),
                         [](const auto& row) { return std::string(row.param.name); });

// Control 2, which the apply and the switch make active, is the apply
// button: the focus lands on a control the operator can use.
TEST_F(PllTest, ApplyAndSwitchLeaveTheFocusOnTheApplyButton)
{
    start_demo();
    op().press(MAIN, "MAIN_PHASE_LOCK")
        .call([&] {
            ASSERT_NE(control(PLL, "PLL_APPLY"), nullptr);
            // Ties the bare number 2 in the focus checks to PLL_APPLY; renumbering the panel's
            // controls would fail here first.
            EXPECT_EQ(control(PLL, "PLL_APPLY")->desc->id, 2);
        })
        .toggle(PLL, "PLL_STATE")
        .call([&] { EXPECT_EQ(GetActiveCtrl(panel(PLL)->handle), 2); })
        .set(PLL, "PLL_COARSE_PHASE", 45.0)
        .press(PLL, "PLL_APPLY")
        .call([&] { EXPECT_EQ(GetActiveCtrl(panel(PLL)->handle), 2); })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The apply sends the coarse phase, the fine phase only when it is not 0.0,
// then reads back; the switch sends the state, reads back and refreshes only
// the external frequency.
TEST_F(PllTest, ApplyAndSwitchReadBackWhatTheGeneratorReports)
{
    // The loop starts off with a 5 MHz reference present, so the external frequency shows 0 until
    // the switch turns the loop on, then 5e6.
    auto gen = generator(5e6, 0, 0.0, 0.0);
    op().press(MAIN, "MAIN_PHASE_LOCK")
        .set(PLL, "PLL_COARSE_PHASE", 90.0)
        .set(PLL, "PLL_FINE_PHASE", 0.0)
        .call([&] { start_watch(); })
        .press(PLL, "PLL_APPLY")
        .call([&] {
            // With 0.0 entered, kx7468k_pll_fine_phase is missing from the list; the -2.5 entered
            // later brings it in between the coarse phase and the query.
            EXPECT_EQ(names_since_mark(),
                      (std::vector<std::string>{"kx7468k_pll_phase", "kx7468k_pll_query"}));
            EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
            EXPECT_EQ(GetActiveCtrl(panel(PLL)->handle), 2);
            EXPECT_DOUBLE_EQ(gen->channel(1).pll_phase, 90.0);
            expect_indicators(0, 90.0, 0.0, 0.0);
        })
        .set(PLL, "PLL_FINE_PHASE", -2.5)
        .call([&] {
            // Behind the panel's back: the read-back shows the generator.
            gen->modify([](simgen::State& s) { s.channels[0].pll_phase = 10.0; });
            start_watch();
        })
        .set(PLL, "PLL_COARSE_PHASE", 30.0)
        .press(PLL, "PLL_APPLY")
        .call([&] {
            EXPECT_EQ(names_since_mark(),
                      (std::vector<std::string>{"kx7468k_pll_phase", "kx7468k_pll_fine_phase",
                                                "kx7468k_pll_query"}));
            expect_indicators(0, 30.0, -2.5, 0.0);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_FINE_PHASE"), -2.5);
            EXPECT_DOUBLE_EQ(current_fine_phase, -2.5);
            // Makes the generator differ from the 30 on display, so the checks after the switch
            // can separate the setting, read back as 99, from the indicator, left at 30.
            gen->modify([](simgen::State& s) { s.channels[0].pll_phase = 99.0; });
            start_watch();
        })
        .toggle(PLL, "PLL_STATE")
        .call([&] {
            EXPECT_EQ(names_since_mark(),
                      (std::vector<std::string>{"kx7468k_phase_lock_loop", "kx7468k_pll_query"}));
            EXPECT_EQ(gen->channel(1).pll_state, 1);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_EXT_FREQ"), 5e6);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_COARSE_PHASE_READ"), 30.0);  // not refreshed
            EXPECT_DOUBLE_EQ(current_coarse_phase, 99.0);                  // but read back
            EXPECT_EQ(current_pll_state, 1);
        })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// Each failure is reported with its title and phrase and the callback goes
// on; a failed read-back stores nothing it did not read: the settings keep
// their values, never the entered phases or a made-up frequency.
TEST_F(PllTest, FailuresAreReportedAndAFailedReadBackKeepsThePreviousValues)
{
    auto gen = generator(7e6, 1, 20.0, 2.0);
    op().call([&] {
            // Each setting differs from what the generator holds (1, 20, 2 and 7e6), so the
            // display after the failed query shows which side it came from.
            current_pll_state = 0;
            current_coarse_phase = -5.0;
            current_fine_phase = -0.5;
            current_ext_freq = 0.0;
            driver().fail("kx7468k_pll_query", VI_ERROR_TMO, 1);
        })
        .press(MAIN, "MAIN_PHASE_LOCK")
        .dismiss()
        .call([&] {
            expect_error_popup(0, "PLL Query Error", "querying phase lock loop");
            expect_indicators(0, -5.0, -0.5, 0.0);
            // Both phase calls fail once and the query works, so the apply reads back the old 20
            // and 2 over the entered 60 and 3.
            driver().fail("kx7468k_pll_phase", VI_ERROR_TMO, 1);
            driver().fail("kx7468k_pll_fine_phase", VI_ERROR_TMO, 1);
            start_watch();
        })
        .set(PLL, "PLL_COARSE_PHASE", 60.0)
        .set(PLL, "PLL_FINE_PHASE", 3.0)
        .press(PLL, "PLL_APPLY")
        .dismiss()
        .dismiss()
        .call([&] {
            EXPECT_EQ(names_since_mark(),
                      (std::vector<std::string>{"kx7468k_pll_phase", "kx7468k_pll_fine_phase",
                                                "kx7468k_pll_query"}));
            expect_error_popup(1, "PLL Phase Error", "setting phase lock loop phase");
            expect_error_popup(2, "PLL Phase Error", "setting phase lock loop fine phase");
            expect_indicators(1, 20.0, 2.0, 7e6);  // what the generator still holds
            // Now the reverse: the phase calls succeed and the query fails. The generator moves to
            // 60 while the indicators stay at the 20 last read.
            driver().fail("kx7468k_pll_query", VI_ERROR_TMO, 1);
        })
        .press(PLL, "PLL_APPLY")
        .dismiss()
        .call([&] {
            expect_error_popup(3, "PLL Phase Error", "querying phase lock loop parameters");
            EXPECT_DOUBLE_EQ(gen->channel(1).pll_phase, 60.0);
            expect_indicators(1, 20.0, 2.0, 7e6);  // not the entered 60 and 3
            EXPECT_FALSE(op().cursor_on());
            driver().fail("kx7468k_phase_lock_loop", VI_ERROR_TMO, 1);
            driver().fail("kx7468k_pll_query", VI_ERROR_TMO, 1);
        })
        .toggle(PLL, "PLL_STATE")
        .dismiss()
        .dismiss()
        .call([&] {
            expect_error_popup(4, "PLL On/Off Error", "turning phase lock loop on or off");
            expect_error_popup(5, "PLL Phase Error", "querying phase lock loop parameters");
            // The switch was flipped, but with no read-back the setting keeps the 1 from the last
            // successful query.
            EXPECT_EQ(current_pll_state, 1);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_EXT_FREQ"), 7e6);
        })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The demonstration keeps what the operator did: the entered phases, and the
// switch with a measured 12.3 MHz while on; reopening shows them.
TEST_F(PllTest, DemonstrationKeepsTheEnteredValues)
{
    start_demo();
    op().call([&] { start_watch(); })
        .press(MAIN, "MAIN_PHASE_LOCK")
        .call([&] { expect_indicators(0, 0.0, 0.0, 0.0); })
        .set(PLL, "PLL_COARSE_PHASE", 12.0)
        .set(PLL, "PLL_FINE_PHASE", 0.5)
        .press(PLL, "PLL_APPLY")
        .call([&] { expect_indicators(0, 12.0, 0.5, 0.0); })
        .toggle(PLL, "PLL_STATE")
        .call([&] { EXPECT_DOUBLE_EQ(number(PLL, "PLL_EXT_FREQ"), 12300000.0); })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_PHASE_LOCK")
        .call([&] {
            // Reopening restores the display from the stored settings, including the switch left
            // on and its 12.3 MHz.
            expect_indicators(1, 12.0, 0.5, 12300000.0);
            EXPECT_DOUBLE_EQ(number(PLL, "PLL_COARSE_PHASE"), 12.0);
        })
        .toggle(PLL, "PLL_STATE")
        .call([&] { EXPECT_DOUBLE_EQ(number(PLL, "PLL_EXT_FREQ"), 0.0); })
        .press(PLL, "PLL_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // Covers everything since the mark set before the first opening: the demonstration made no
    // driver call.
    EXPECT_THAT(names_since_mark(), IsEmpty());
    EXPECT_EQ(popups().size(), 1u);
}

}  // namespace
