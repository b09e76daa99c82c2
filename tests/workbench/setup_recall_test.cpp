// Save and recall of setups from the File menu: what is written, what the
// recall shows and changes, and what it refuses.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"
#include "setup_file.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace fp_test;
using testing::HasSubstr;
using testing::Not;
using Kind = userint::script::PopupRecord::Kind;

namespace {

namespace fs = std::filesystem;

// Each test queues operator steps with op() and then runs them in run_program(). The lambdas fill
// locals that are checked after the run, so those locals must outlive run_program(). What the
// recall told the operator is read back from popups(), usually its last entry. The folder is made
// in the constructor and removed in the destructor, so it is there for the whole test body, across
// several programs.
class SetupRecallTest : public FrontPanelTest {
protected:
    // The folder outlives fresh(): a setup saved by one program is recalled
    // by the next.
    SetupRecallTest()
    {
        // The process id keeps test processes that run side by side apart, and the test name keeps
        // tests of one process apart. Test names are C++ identifiers, so they need no escaping in
        // a path.
        dir = fs::temp_directory_path() /
              ("kx7468fp-setup-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left behind.
        // CancelledFileChoicesDoNothing relies on starting from an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SetupRecallTest() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps each newline one byte, so the text on disk is exactly what the test
        // gave. The temporary stream is closed at the end of the statement, so the file is
        // complete before a recall opens it. A failed open is not reported here; it would show up
        // later in the test that reads the file.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Every setting's value, by name.
    static std::map<std::string, fp::workbench::SettingValue> settings_now()
    {
        // Snapshots are taken inside call() steps, while the program is running, and the map
        // returned is the caller's own. One taken before a recall can therefore be compared with
        // one taken after it.
        std::map<std::string, fp::workbench::SettingValue> out;
        for (const auto& row : fp::workbench::setting_rows())
            out[row.name] = fp::workbench::value_of(row.setting);
        return out;
    }
    fs::path dir;
};

// Runs two programs one after the other, with only the setup file and the saved map passing
// between them.
TEST_F(SetupRecallTest, DemonstrationSaveThenRecallOnAFreshProgramGivesEqualSettings)
{
    std::map<std::string, fp::workbench::SettingValue> saved;
    fresh();  // the first program; the next fresh() starts a clean one
    start_demo();
    // The values are assigned directly to the program's variables rather than through the panels,
    // so this covers what the save reads from them, not how an operator would enter them.
    op().call([&] {
            // A setup touching every subsystem: one setting of each.
            current_function_mode = 4;
            current_modulation_type = 2;
            current_freq = 2.5e6;
            current_sine_phase = 90;
            current_sync_position = 7;
            current_trigger_timer = 2.5e-4;
            current_sweep_stop_freq = 2e6;
            current_segment_number = 3;
            current_pll_state = 1;
            current_active_sequence = 2;
            current_half_phase = 45;
            current_dpulse_period = 0.02;
            current_counter_gate_time = 0.1;
            current_carrier_frequency = 3e6;
            current_AM_percent = 80;
            current_FM_deviation = 2e5;
            current_PSK_rate = 5000;
            current_FHOP_dwell_time = 1e-6;
            current_3D_raster = 2e6;
            current_format_mode = 1;
            // Taken after the last assignment and before the menu step, so it holds the same
            // values the save is about to write.
            saved = settings_now();
        })
        .choose_menu(MAIN, "File", "Save setup\u2026")
        .choose_file(path("bench.json"))
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);

    fresh();
    start_demo();
    // Shows that the new program does not already hold the saved values. Without this the equality
    // after the recall would prove nothing.
    op().call([&] { EXPECT_NE(settings_now(), saved); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("bench.json"))
        .answer(true)
        .call([&] {
            EXPECT_EQ(settings_now(), saved);
            // The main panel's controls are checked as well as the variables, because a recall
            // that set only the variables would leave the panel showing old values.
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 4);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
        })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // The confirmation has to be the last popup of the run. A failure report after it would be
    // found here instead and fail the check of its kind.
    const auto& confirm = popups().back();
    EXPECT_EQ(confirm.kind, Kind::Confirm);
    EXPECT_EQ(confirm.title, "Recall Setup");
    EXPECT_THAT(confirm.text, HasSubstr("saved from a 7468K (firmware Demo)"));
    // A change is listed as old value, arrow, new value: the fresh program's 1000000 against the
    // 2.5e6 assigned before the save.
    EXPECT_THAT(confirm.text, HasSubstr("  freq: 1000000 \u2192 2500000\n"));
    EXPECT_THAT(confirm.text, HasSubstr("  format mode: 0 \u2192 1\n"));
    EXPECT_THAT(confirm.text, Not(HasSubstr("ampl:")));  // unchanged settings are not listed
}

// The file is valid JSON with the right format name, so it is the version number alone that gets
// it refused.
TEST_F(SetupRecallTest, BadFileSaysWhereAndChangesNothing)
{
    // The position in the expected text follows from this layout. On the third line two spaces
    // fill columns 1 and 2, the quoted key columns 3 to 11, the colon 12 and a space 13, which
    // puts the 7 at column 14. Changing the indentation here changes the message.
    write("bad.json", "{\n  \"format\": \"kx7468fp setup\",\n  \"version\": 7\n}\n");
    std::map<std::string, fp::workbench::SettingValue> before;
    start_demo();
    // The refusal is a message to dismiss, not a question to answer, and the settings are compared
    // after it is gone.
    op().call([&] { before = settings_now(); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("bad.json"))
        .dismiss()
        .call([&] { EXPECT_EQ(settings_now(), before); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(popups().back().title, "Recall Setup");
    EXPECT_EQ(popups().back().text,
              "\"" + path("bad.json") +
                  "\", line 3, column 14: version 7 of the setup format; this program reads "
                  "version 1\n\nNothing was changed.");
}

// The FM entries share a subsystem with the missing file, while AM_percent belongs to another one,
// so one recall shows both the skipping and the carrying on.
TEST_F(SetupRecallTest, MissingDataFileIsNamedAndItsSubsystemSkipped)
{
    // The path must not exist on the machine that runs the test. It makes the recall drop the
    // valid FM_deviation too, since a subsystem is skipped as a whole.
    write("fm.json", fp::workbench::write_setup({"7468K",
                                                 "Demo",
                                                 0,
                                                 1,
                                                 {{"FM_deviation", ViReal64{250000}},
                                                  {"fm_filename", std::string("/nowhere/sine.wvf")},
                                                  {"AM_percent", ViInt16{70}}}}));
    start_demo();
    op().choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("fm.json"))
        .answer(true)
        .call([&] {
            EXPECT_EQ(current_AM_percent, 70);
            // Still the value from before the recall, not the file's 250000, although nothing is
            // wrong with the deviation itself.
            EXPECT_EQ(current_FM_deviation, 100000);
            EXPECT_STREQ(current_fm_filename, "");
        })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_THAT(popups().back().text,
                HasSubstr("Data files not found; their subsystems are skipped:\n"
                          "  fm_filename: \"/nowhere/sine.wvf\"\n"));
    // A skipped setting must not appear among the changes either, or the operator would confirm
    // something that is not going to happen.
    EXPECT_THAT(popups().back().text, Not(HasSubstr("FM_deviation")));
}

TEST_F(SetupRecallTest, OlderModelIsToldWhatItLacksAndNothingIsSentForIt)
{
    // The list of settings has no format mode entry, yet the format mode is among what the 7468 is
    // said to lack. It comes from the values ahead of the list.
    write("k.json", fp::workbench::write_setup({"7468K",
                                                "3.17",
                                                1,
                                                1,
                                                {{"freq", ViReal64{2e6}},
                                                 {"FM_deviation", ViReal64{250000}},
                                                 {"dc_level", ViReal64{2}},
                                                 {"AM_percent", ViInt16{70}},
                                                 {"half_phase", ViReal64{30}}}}));
    auto gen = add_generator("7468");
    std::vector<std::string> calls;
    // The mark is set by a step, so the calls the program makes while starting are left out. The
    // names are collected before the quit for the same reason.
    op().call([&] { mark(); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("k.json"))
        .answer(true)
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    const std::string text = popups().back().text;
    // What the model lacks is grouped by subsystem, with the setting names after the colon.
    // AM_percent and freq are missing from this list because the 7468 does take them.
    EXPECT_THAT(text, HasSubstr("Not on the 7468, nothing is sent for them:\n"
                                "  FM: FM_deviation\n"
                                "  Half cycle: half_phase\n"
                                "  Output and main panel: format mode\n"
                                "  Standard waveforms: dc_level\n"));
    EXPECT_THAT(text, HasSubstr("  freq: 1000000 \u2192 2000000\n"));
    // The frequency (the parameters panel's calls) and the older models' AM
    // row (depth and frequency, no modulation type) go out, then the standard
    // waveform it runs in is selected again.
    for (const std::string& call : calls) {
        EXPECT_THAT(call, Not(HasSubstr("FM"))) << call;
        EXPECT_THAT(call, Not(HasSubstr("half"))) << call;
        EXPECT_THAT(call, Not(HasSubstr("format"))) << call;
        EXPECT_THAT(call, Not(HasSubstr("modulation_type"))) << call;
    }
    // The loop above would also pass on an empty list. These two lines show that the recall did
    // send what the model has.
    EXPECT_THAT(calls, testing::Contains("kx7468k_set_frequency"));
    EXPECT_THAT(calls, testing::Contains("kx7468k_amplitude_modulation"));
    EXPECT_EQ(gen->channel(1).am_depth, 70);
    EXPECT_DOUBLE_EQ(gen->channel(1).frequency, 2e6);
    // The generator's own state confirms the call names: the file asks for a half_phase of 30, but
    // the generator still has 0.
    EXPECT_DOUBLE_EQ(gen->channel(1).half_phase, 0);
    EXPECT_EQ(gen->state().format_mode, 0);
}

// Both codes lie above the upper end of their ranges, 9 against 0 to 7 and 11 against 0 to 10,
// while the frequency beside them is fine.
TEST_F(SetupRecallTest, CodesTheModelCannotTakeAreNamedBeforeAnythingChanges)
{
    write("codes.json", fp::workbench::write_setup({"7468K",
                                                    "Demo",
                                                    0,
                                                    1,
                                                    {{"freq", ViReal64{2e6}},
                                                     {"function_mode", ViInt16{9}},
                                                     {"modulation_type", ViInt16{11}}}}));
    start_demo();
    op().choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("codes.json"))
        .dismiss()
        .call([&] { EXPECT_EQ(current_freq, 1000000); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // The whole text is compared, so both bad codes must be named in one message and the good
    // frequency must not be mentioned.
    EXPECT_EQ(popups().back().text, "\"" + path("codes.json") +
                                        "\" holds values this 7468K cannot take:\n"
                                        "  function_mode 9: function modes are 0 to 7\n"
                                        "  modulation_type 11: modulation types are 0 to 10\n"
                                        "\nNothing was changed.");
}

// A waveform file the setup names, as the arbitrary panel sends it.
constexpr int WAVE_POINTS = 32;

TEST_F(SetupRecallTest, ConnectedSaveThenRecallOnAFreshGeneratorGivesEqualStates)
{
    {
        // The inner block closes the file before any program reads it. Each line holds one number,
        // a ramp from -0.5 to 0.375 in steps of 0.125 that repeats every 8 points; i = 11 gives 3
        // / 8.0 - 0.5 = -0.125. The count has to match ascii_num_points in the setup below.
        std::ofstream wave(dir / "wave.asc");
        for (int i = 0; i < WAVE_POINTS; ++i)
            wave << (i % 8) / 8.0 - 0.5 << "\n";
    }
    // Every subsystem: the file names one setting or more of each.
    using fp::workbench::Setup;
    // The checks on the first generator further down repeat these values, so a value changed here
    // has to be changed there too.
    const Setup start{"7468K",
                      "Demo",
                      1,
                      1,
                      {{"freq", ViReal64{2.5e6}},
                       {"ampl", ViReal64{2}},
                       {"filter_type", ViInt16{1}},
                       {"output_state", ViInt16{1}},
                       {"sine_phase", ViInt16{90}},
                       {"square_dcycle", ViInt16{30}},
                       {"sync_position", ViInt32{7}},
                       {"sync_state", ViInt32{1}},
                       {"trigger_mode", ViInt16{3}},
                       {"burst_count", ViInt32{9}},
                       {"TTLT3_state", ViInt16{1}},
                       {"sweep_stop_freq", ViReal64{2e6}},
                       {"segment_number", ViInt16{2}},
                       {"ascii_num_points", ViInt32{WAVE_POINTS}},
                       {"ascii_filename", (dir / "wave.asc").string()},
                       {"coarse_phase", ViReal64{20}},
                       {"seq_advance_mode", ViInt16{1}},
                       {"half_phase", ViReal64{45}},
                       {"dpulse_period", ViReal64{0.02}},
                       {"counter_gate_time", ViReal64{0.1}},
                       {"carrier_frequency", ViReal64{3e6}},
                       {"AM_percent", ViInt16{80}},
                       {"ARB_AM_percent", ViInt16{60}},
                       {"FM_deviation", ViReal64{2e5}},
                       {"FSK_baud", ViReal64{2e4}},
                       {"ASK_baud", ViReal64{3e4}},
                       {"PSK_rate", ViReal64{5000}},
                       {"FHOP_dwell_time", ViReal64{1e-6}},
                       {"AHOP_dwell_time", ViReal64{2e-6}},
                       {"3D_raster", ViReal64{2e6}},
                       {"function_mode", ViInt16{4}},
                       {"modulation_type", ViInt16{2}}}};
    write("start.json", fp::workbench::write_setup(start));

    // The first generator is set up by a recall and saved from.
    fresh();
    // Kept until the end of the test, past the next fresh(), because its error queue is compared
    // with the second generator's.
    auto first = add_generator("7468K");
    std::map<std::string, fp::workbench::SettingValue> saved;
    op().choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("start.json"))
        .answer(true)
        .choose_menu(MAIN, "File", "Save setup\u2026")
        .choose_file(path("bench.json"))
        .call([&] { saved = settings_now(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // The confirmation, then the save's file choice: no report of a failure.
    for (const auto& p : popups())
        EXPECT_NE(p.kind, Kind::Message) << p.title << ": " << p.text;
    // A copy taken after the first program has quit. The second generator is also compared after
    // its program quits, so whatever quitting does to a generator has happened to both.
    const simgen::State set = first->state();
    // A reference into the copy, so it stays valid only as long as set does. The list of channels
    // counts from 0.
    const simgen::ChannelState& c = set.channels.at(0);
    // The file reached every subsystem of the first generator.
    EXPECT_EQ(set.format_mode, 1);
    EXPECT_EQ(c.function_mode, 4);
    EXPECT_EQ(c.modulation_type, 2);
    EXPECT_EQ(c.output, 1);
    EXPECT_EQ(c.filter, 1);
    EXPECT_EQ(c.sine_phase, 90);
    EXPECT_EQ(c.square_dcycle, 30);
    EXPECT_EQ(c.sync_position, 7);
    EXPECT_EQ(c.sync_state, 1);
    EXPECT_EQ(c.run_mode, 3);
    EXPECT_EQ(c.burst_count, 9);
    EXPECT_EQ(set.ttlt3, 1);
    EXPECT_DOUBLE_EQ(c.sweep_stop, 2e6);
    // Only the presence of segment 2 is checked here, the segment the file names for the waveform;
    // its points are not looked at.
    EXPECT_EQ(set.memory.at(0).segments.count(2), 1u);
    EXPECT_DOUBLE_EQ(c.pll_phase, 20);
    EXPECT_DOUBLE_EQ(c.half_phase, 45);
    EXPECT_DOUBLE_EQ(c.dpulse_period, 0.02);
    EXPECT_DOUBLE_EQ(c.counter_gate_time, 0.1);
    EXPECT_DOUBLE_EQ(c.carrier_frequency, 3e6);
    EXPECT_EQ(c.am_depth, 80);
    EXPECT_DOUBLE_EQ(c.fm_deviation, 2e5);
    EXPECT_DOUBLE_EQ(c.fsk_baud, 2e4);
    EXPECT_DOUBLE_EQ(c.ask_baud, 3e4);
    EXPECT_DOUBLE_EQ(c.psk_rate, 5000);
    EXPECT_DOUBLE_EQ(c.fhop_dwell_time, 1e-6);
    EXPECT_DOUBLE_EQ(c.ahop_dwell_time, 2e-6);
    EXPECT_DOUBLE_EQ(c.mod3d_sample_rate, 2e6);

    fresh();
    auto second = add_generator("7468K");
    // Runs once the program is up, and shows that the second generator does not start out in the
    // saved state.
    op().call([&] { EXPECT_NE(second->state(), set); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("bench.json"))
        .answer(true)
        .call([&] { EXPECT_EQ(settings_now(), saved); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // Compares whole states, not just the fields checked above, so a difference in a field without
    // a check of its own can show up here.
    EXPECT_TRUE(second->state() == set);
    EXPECT_EQ(second->error_queue(), first->error_queue());
    for (const auto& p : popups())
        EXPECT_NE(p.kind, Kind::Message) << p.title << ": " << p.text;
}

// The failure hits the middle one of three subsystems, so there is one before it that was applied
// and one after it that must not be reached.
TEST_F(SetupRecallTest, ACallFailingPartWayTellsWhatWasAppliedAndWhatWasNot)
{
    write("part.json", fp::workbench::write_setup({"7468K",
                                                   "Demo",
                                                   0,
                                                   1,
                                                   {{"freq", ViReal64{2e6}},
                                                    {"sync_position", ViInt32{7}},
                                                    {"half_phase", ViReal64{30}}}}));
    auto gen = add_generator("7468K");
    std::vector<std::string> calls;
    // The failure is set up after the program has started, so it is the recall that meets it, and
    // the mark right after it limits the list to the calls that follow.
    op().call([&] {
            driver().fail("kx7468k_output_sync_setup", VI_ERROR_TMO, 1);
            mark();
        })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("part.json"))
        .answer(true)
        .dismiss()  // the failed call's own report
        .dismiss()  // what was applied and what was not
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // Guards the index below: with fewer than two popups, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(popups().size(), 2u);
    EXPECT_EQ(popups()[popups().size() - 2].title, "Set SYNC Position & Width Error");
    EXPECT_EQ(popups().back().title, "Recall Setup");
    // Function mode and waveform is listed although the file names no function mode, because
    // selecting the waveform again is the recall's last step.
    EXPECT_THAT(popups().back().text,
                HasSubstr("The recall stopped at Sync output: a call failed or its values were "
                          "refused (told before). Nothing was retried.\n\n"
                          "Applied:\n  Frequency, amplitude and offset\n\n"
                          "Not applied:\n  Half cycle\n  Function mode and waveform\n"));
    // Exactly one call shows that the failed setup was not tried again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "kx7468k_output_sync_setup"), 1);
    for (const std::string& call : calls)
        EXPECT_THAT(call, Not(HasSubstr("half_cycle"))) << call;
    // What was applied before the failure stays: the frequency keeps the file's 2e6 and is not put
    // back.
    EXPECT_DOUBLE_EQ(gen->channel(1).frequency, 2e6);
    EXPECT_DOUBLE_EQ(gen->channel(1).half_phase, 0);
}

TEST_F(SetupRecallTest, ValuesOutsideThisModelsRangesAreNamedBeforeAnythingIsSent)
{
    // Two values are out of range and the amplitude is not. 30000 still fits a ViInt16, so it is
    // the model's limit that refuses it and not the type.
    write("far.json", fp::workbench::write_setup({"7468K",
                                                  "Demo",
                                                  0,
                                                  1,
                                                  {{"freq", ViReal64{5e9}},
                                                   {"segment_number", ViInt16{30000}},
                                                   {"ampl", ViReal64{2}}}}));
    add_generator("7468K");
    std::vector<std::string> calls;
    op().call([&] { mark(); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("far.json"))
        .dismiss()
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // Not one driver call may follow the mark, not even for the valid amplitude: the ranges are
    // checked before anything is sent.
    EXPECT_TRUE(calls.empty()) << testing::PrintToString(calls);
    // The expected text stops just before the limits, so the test does not depend on their
    // numbers.
    EXPECT_THAT(popups().back().text, HasSubstr("holds values this 7468K cannot take:\n  freq "
                                                "5000000000: frequencies of the 7468K are "));
    EXPECT_THAT(popups().back().text,
                HasSubstr("\n  segment_number 30000: segments of the 7468K are 1 to "));
    EXPECT_THAT(popups().back().text, HasSubstr("Nothing was changed."));
}

TEST_F(SetupRecallTest, CancelledFileChoicesDoNothing)
{
    start_demo();
    op().choose_menu(MAIN, "File", "Save setup\u2026")
        .cancel_file()
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .cancel_file()
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    // This test writes no file of its own, so anything in the folder would have come from the
    // cancelled save.
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
