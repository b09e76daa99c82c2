#include "connection.h"
#include "settings.h"
#include "start_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { restore_start_values(); }
    void TearDown() override { restore_start_values(); }
};

// Every current value equals its default when the program is loaded.
TEST_F(SettingsTest, EveryCurrentValueStartsAtItsDefault)
{
#define FP_CHECK_RESTORED(name) EXPECT_EQ(current_##name, default_##name) << #name;
#define FP_CHECK_KEPT(name) EXPECT_EQ(current_##name, default_##name) << #name;
#define FP_CHECK_NO_DEFAULT(name)
#define FP_CHECK(type, name, start, rule) FP_CHECK_##rule(name)
#define FP_CHECK_TEXT(name, start, rule) EXPECT_STREQ(current_##name, start) << #name;
    FP_SETTINGS(FP_CHECK, FP_CHECK_TEXT)
#undef FP_CHECK
#undef FP_CHECK_TEXT
#undef FP_CHECK_RESTORED
#undef FP_CHECK_KEPT
#undef FP_CHECK_NO_DEFAULT
}

// Start values the demonstration shows, taken from the settings table.
TEST_F(SettingsTest, DemonstrationStartValues)
{
    struct Row {
        const char* name;
        double value;
        double expected;
    };
    const Row rows[] = {
        {"freq", current_freq, 1000000},
        {"ampl", current_ampl, 5},
        {"waveform", static_cast<double>(current_waveform), 1},
        {"sweep_start_freq", current_sweep_start_freq, 10000},
        {"sweep_stop_freq", current_sweep_stop_freq, 1000000},
        {"sweep_marker", current_sweep_marker, 505000},
        {"trigger_timer", current_trigger_timer, 1.5e-5},
        {"exponent_exponent", current_exponent_exponent, -10},
        {"FHOP_dwell_time", current_FHOP_dwell_time, 2e-7},
        {"3D_marker", static_cast<double>(current_3D_marker), 1},
        {"ascii_num_points", static_cast<double>(current_ascii_num_points), 10},
        {"output_trig_source", static_cast<double>(current_output_trig_source), 2},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(row.value, row.expected) << row.name;
    EXPECT_EQ(channel_count, 1);
    EXPECT_EQ(demo_mode, 0);
    EXPECT_STREQ(instrument_model, "");
}

// Which settings the demonstration reset restores and which it keeps.
TEST_F(SettingsTest, DemonstrationResetRestoresOnlyTheRestoredSettings)
{
    struct Row {
        const char* name;
        std::function<void()> change;
        std::function<bool()> atStart;
        bool restored;
    };
    const Row rows[] = {
        {"freq", [] { current_freq = 42; }, [] { return current_freq == 1000000; }, true},
        {"function_mode", [] { current_function_mode = 3; },
         [] { return current_function_mode == 0; }, true},
        {"instrument_mode", [] { current_instrument_mode = 1; },
         [] { return current_instrument_mode == 0; }, true},
        {"sweep_marker", [] { current_sweep_marker = 1; },
         [] { return current_sweep_marker == 505000; }, true},
        {"TTLT7_state", [] { current_TTLT7_state = 1; }, [] { return current_TTLT7_state == 0; },
         true},
        {"shared_flag_state", [] { current_shared_flag_state = 0; },
         [] { return current_shared_flag_state == 1; }, true},
        {"active_sequence", [] { current_active_sequence = 3; },
         [] { return current_active_sequence == 1; }, true},
        {"3D_raster", [] { current_3D_raster = 5; }, [] { return current_3D_raster == 1000000; },
         true},
        {"format_mode", [] { current_format_mode = 1; }, [] { return current_format_mode == 0; },
         false},
        {"active_channel", [] { current_active_channel = 2; },
         [] { return current_active_channel == 1; }, false},
        {"segment_number", [] { current_segment_number = 7; },
         [] { return current_segment_number == 1; }, false},
        {"seq_max_step", [] { current_seq_max_step = 9; }, [] { return current_seq_max_step == 1; },
         false},
        {"trigger_gate_mode", [] { current_trigger_gate_mode = 1; },
         [] { return current_trigger_gate_mode == 0; }, false},
        {"pll_state", [] { current_pll_state = 1; }, [] { return current_pll_state == 0; }, false},
        {"fine_phase", [] { current_fine_phase = 3; }, [] { return current_fine_phase == 0; },
         false},
        {"ascii_resolution", [] { current_ascii_resolution = 1; },
         [] { return current_ascii_resolution == 0; }, false},
        {"lumetra_resolution", [] { current_lumetra_resolution = 1; },
         [] { return current_lumetra_resolution == 0; }, false},
        {"ascii_num_points", [] { current_ascii_num_points = 16; },
         [] { return current_ascii_num_points == 10; }, false},
        {"segment_max_segment", [] { current_segment_max_segment = 4; },
         [] { return current_segment_max_segment == 1; }, false},
        {"ascii_filename", [] { std::strcpy(current_ascii_filename, "a.asc"); },
         [] { return current_ascii_filename[0] == '\0'; }, false},
        {"fsk_filename", [] { std::strcpy(current_fsk_filename, "b.fsk"); },
         [] { return current_fsk_filename[0] == '\0'; }, false},
    };
    for (const Row& row : rows)
        row.change();
    restore_demonstration_defaults();
    for (const Row& row : rows)
        EXPECT_EQ(row.atStart(), row.restored) << row.name;
}

TEST_F(SettingsTest, DemonstrationResetLeavesTheTablesAlone)
{
    seq_table_seg[0] = 5;
    segment_table_size[4095] = 64;
    restore_demonstration_defaults();
    EXPECT_EQ(seq_table_seg[0], 5);
    EXPECT_EQ(segment_table_size[4095], 64);
}

}  // namespace
