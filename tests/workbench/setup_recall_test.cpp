// Save and recall of setups from the File menu: what is written, what the
// recall shows and changes, and what it refuses.
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"
#include "setup_file.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace fp_test;
using testing::HasSubstr;
using testing::Not;
using Kind = userint::script::PopupRecord::Kind;

namespace {

namespace fs = std::filesystem;

class SetupRecallTest : public FrontPanelTest {
protected:
    // The folder outlives fresh(): a setup saved by one program is recalled
    // by the next.
    SetupRecallTest()
    {
        dir = fs::temp_directory_path() /
              ("kx7468fp-setup-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~SetupRecallTest() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Every setting's value, by name.
    static std::map<std::string, fp::workbench::SettingValue> settings_now()
    {
        std::map<std::string, fp::workbench::SettingValue> out;
        for (const auto& row : fp::workbench::setting_rows())
            out[row.name] = fp::workbench::value_of(row.setting);
        return out;
    }
    fs::path dir;
};

TEST_F(SetupRecallTest, DemonstrationSaveThenRecallOnAFreshProgramGivesEqualSettings)
{
    std::map<std::string, fp::workbench::SettingValue> saved;
    fresh();  // the first program; the next fresh() starts a clean one
    start_demo();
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
            saved = settings_now();
        })
        .choose_menu(MAIN, "File", "Save setup\u2026")
        .choose_file(path("bench.json"))
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);

    fresh();
    start_demo();
    op().call([&] { EXPECT_NE(settings_now(), saved); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("bench.json"))
        .answer(true)
        .call([&] {
            EXPECT_EQ(settings_now(), saved);
            EXPECT_EQ(number(MAIN, "MAIN_FUNCTION_MODE"), 4);
            EXPECT_EQ(number(MAIN, "MAIN_FORMAT_MODE"), 1);
        })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    const auto& confirm = popups().back();
    EXPECT_EQ(confirm.kind, Kind::Confirm);
    EXPECT_EQ(confirm.title, "Recall Setup");
    EXPECT_THAT(confirm.text, HasSubstr("saved from a 7468K (firmware Demo)"));
    EXPECT_THAT(confirm.text, HasSubstr("  freq: 1000000 \u2192 2500000\n"));
    EXPECT_THAT(confirm.text, HasSubstr("  format mode: 0 \u2192 1\n"));
    EXPECT_THAT(confirm.text, Not(HasSubstr("ampl:")));  // unchanged settings are not listed
}

TEST_F(SetupRecallTest, BadFileSaysWhereAndChangesNothing)
{
    write("bad.json", "{\n  \"format\": \"kx7468fp setup\",\n  \"version\": 7\n}\n");
    std::map<std::string, fp::workbench::SettingValue> before;
    start_demo();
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

TEST_F(SetupRecallTest, MissingDataFileIsNamedAndItsSubsystemSkipped)
{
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
            EXPECT_EQ(current_FM_deviation, 100000);
            EXPECT_STREQ(current_fm_filename, "");
        })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_THAT(popups().back().text,
                HasSubstr("Data files not found; their subsystems are skipped:\n"
                          "  fm_filename: \"/nowhere/sine.wvf\"\n"));
    EXPECT_THAT(popups().back().text, Not(HasSubstr("FM_deviation")));
}

TEST_F(SetupRecallTest, OlderModelIsToldWhatItLacksAndNothingIsSent)
{
    write("k.json", fp::workbench::write_setup({"7468K",
                                                "3.17",
                                                1,
                                                1,
                                                {{"freq", ViReal64{2e6}},
                                                 {"FM_deviation", ViReal64{250000}},
                                                 {"dc_level", ViReal64{2}},
                                                 {"half_phase", ViReal64{30}}}}));
    add_generator("7468");
    op().call([&] { mark(); })
        .choose_menu(MAIN, "File", "Recall setup\u2026")
        .choose_file(path("k.json"))
        .dismiss()
        .call([&] { EXPECT_TRUE(names_since_mark().empty()); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    const std::string text = popups().back().text;
    EXPECT_THAT(text, HasSubstr("Not on the 7468, nothing is sent for them:\n"
                                "  FM: FM_deviation\n"
                                "  Half cycle: half_phase\n"
                                "  Output and main panel: format mode\n"
                                "  Standard waveforms: dc_level\n"));
    EXPECT_THAT(text, HasSubstr("  freq: 1000000 \u2192 2000000\n"));
    EXPECT_THAT(text, HasSubstr("Nothing was sent."));
}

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
    EXPECT_EQ(popups().back().text, "\"" + path("codes.json") +
                                        "\" holds values this 7468K cannot take:\n"
                                        "  function_mode 9: function modes are 0 to 7\n"
                                        "  modulation_type 11: modulation types are 0 to 10\n"
                                        "\nNothing was changed.");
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
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
