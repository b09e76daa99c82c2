/*
 * Compares the program's settings with an independent table of their types, start values and reset
 * rules. DEFINED_SETTINGS is generated from the program's own FP_SETTINGS list, while
 * EXPECTED_SETTINGS is written out by hand, and the main test walks both so that neither can hold
 * a name the other lacks. Two resets are told apart throughout: restore_start_values() brings the
 * settings back to their start values, restore_demonstration_defaults() only those marked
 * RESTORED. The settings are globals, so the fixture restores them before and after each test.
 */
#include "binding.h"
#include "connection.h"
#include "settings.h"
#include "start_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Restored on both sides: before, so that a test does not depend on what ran earlier, and
    // after, so that its changes do not reach the next one.
    void SetUp() override { restore_start_values(); }
    void TearDown() override { restore_start_values(); }
};

// The names double as the type column of the expected table; type_of() maps a SettingRef onto
// them.
enum Type { INT16, INT32, REAL64, TEXT };
// RESTORED: the demonstration reset restores it; KEPT: it has a default the
// reset leaves unused; NO_DEFAULT: it has none.
enum Rule { RESTORED, KEPT, NO_DEFAULT };

// The instrument settings as the generator family defines them: type, start
// value (0 for a text stands for "") and reset rule.
struct Expected {
    // The name without its current_ prefix, exactly as the FP_SETTINGS list spells it, since the
    // two tables are matched by this text.
    const char* name;
    Type type;
    // A double holds every 16-bit and 32-bit integer exactly, so one column serves all numeric
    // types without rounding.
    double start;
    Rule rule;
};
// Written out by hand on purpose: a start value or rule changed in the program makes the test fail
// until the same change is made here. A setting that is added there needs a row here as well.
const Expected EXPECTED_SETTINGS[] = {
    // Output, mode and main panel
    {"active_channel", INT16, 1, KEPT},
    {"freq", REAL64, 1000000, RESTORED},
    {"ampl", REAL64, 5, RESTORED},
    {"offset", REAL64, 0, RESTORED},
    {"sclock", REAL64, 1000000, RESTORED},
    {"function_mode", INT16, 0, RESTORED},
    {"waveform", INT16, 1, RESTORED},
    {"output_state", INT16, 0, RESTORED},
    {"modulation_type", INT16, 0, RESTORED},
    {"filter_type", INT16, 0, RESTORED},
    {"instrument_mode", INT16, 0, RESTORED},
    {"format_mode", INT16, 0, KEPT},
    // Standard waveform shapes
    {"sine_phase", INT16, 0, RESTORED},
    {"sine_power", INT16, 1, RESTORED},
    {"triangle_phase", INT16, 0, RESTORED},
    {"triangle_power", INT16, 1, RESTORED},
    {"square_dcycle", INT16, 50, RESTORED},
    {"exponent_exponent", REAL64, -10, RESTORED},
    {"gauss_exponent", INT16, 10, RESTORED},
    {"pulse_delay", REAL64, 10, RESTORED},
    {"pulse_rise", REAL64, 10, RESTORED},
    {"pulse_fall", REAL64, 10, RESTORED},
    {"pulse_high", REAL64, 10, RESTORED},
    {"ramp_delay", REAL64, 10, RESTORED},
    {"ramp_rise", REAL64, 10, RESTORED},
    {"ramp_fall", REAL64, 10, RESTORED},
    {"sinc_ncycle", INT16, 10, RESTORED},
    {"dc_voltage", INT16, 100, RESTORED},
    {"dc_level", REAL64, 5, RESTORED},
    // Sync output
    {"sync_state", INT32, 0, RESTORED},
    {"sync_position", INT32, 2, RESTORED},
    {"sync_width", INT32, 2, RESTORED},
    {"sync_source", INT16, 1, RESTORED},
    // Run mode and trigger
    {"trigger_mode", INT16, 0, RESTORED},
    {"trigger_source", INT16, 1, RESTORED},
    {"burst_count", INT32, 1, RESTORED},
    {"trigger_level", REAL64, 0, RESTORED},
    {"trigger_timer", REAL64, 1.5e-5, RESTORED},
    {"trigger_delay", INT32, 0, RESTORED},
    {"trigger_delay_state", INT16, 0, RESTORED},
    {"trigger_slope", INT16, 1, RESTORED},
    {"retrigger_delay", REAL64, 1e-7, RESTORED},
    {"retrigger_state", INT16, 0, RESTORED},
    {"trigger_gate_mode", INT16, 0, KEPT},
    {"output_trig_source", INT16, 2, RESTORED},
    {"TTLT0_state", INT16, 0, RESTORED},
    {"TTLT1_state", INT16, 0, RESTORED},
    {"TTLT2_state", INT16, 0, RESTORED},
    {"TTLT3_state", INT16, 0, RESTORED},
    {"TTLT4_state", INT16, 0, RESTORED},
    {"TTLT5_state", INT16, 0, RESTORED},
    {"TTLT6_state", INT16, 0, RESTORED},
    {"TTLT7_state", INT16, 0, RESTORED},
    {"ECLT0_state", INT16, 0, RESTORED},
    {"ECLT1_state", INT16, 0, RESTORED},
    // Sweep
    {"sweep_function", INT16, 1, RESTORED},
    {"sweep_direction", INT16, 0, RESTORED},
    {"sweep_spac", INT16, 0, RESTORED},
    {"sweep_time", REAL64, 0.001, RESTORED},
    {"sweep_step", INT16, 20, RESTORED},
    {"sweep_start_freq", REAL64, 10000, RESTORED},
    {"sweep_stop_freq", REAL64, 1000000, RESTORED},
    {"sweep_sclock", REAL64, 1000000, RESTORED},
    {"sweep_marker", REAL64, 505000, RESTORED},
    // Arbitrary waveforms and segments
    {"sclock_source", INT16, 0, RESTORED},
    {"ascii_filename", TEXT, 0, NO_DEFAULT},
    {"lumetra_filename", TEXT, 0, NO_DEFAULT},
    {"segment_number", INT16, 1, KEPT},
    {"ascii_num_points", INT32, 10, NO_DEFAULT},
    {"ascii_resolution", INT32, 0, KEPT},
    {"lumetra_resolution", INT32, 0, KEPT},
    {"segment_max_segment", INT16, 1, KEPT},
    {"shared_flag_state", INT16, 1, RESTORED},
    // Phase lock loop
    {"pll_state", INT16, 0, KEPT},
    {"coarse_phase", REAL64, 0, KEPT},
    {"ext_freq", REAL64, 0, KEPT},
    {"fine_phase", REAL64, 0, KEPT},
    // Sequences
    {"seq_advance_mode", INT16, 0, RESTORED},
    {"seq_sync_type", INT16, 0, RESTORED},
    {"seq_max_step", INT32, 1, KEPT},
    {"active_sequence", INT16, 1, RESTORED},
    // Half cycle
    {"half_delay", REAL64, 1e-6, RESTORED},
    {"half_dcycle", REAL64, 50, RESTORED},
    {"half_frequency", REAL64, 1000000, RESTORED},
    {"half_phase", REAL64, 0, RESTORED},
    {"half_shape", INT16, 0, RESTORED},
    // Digital pulse
    {"dpulse_delay", REAL64, 0, RESTORED},
    {"dpulse_double_state", INT16, 0, RESTORED},
    {"dpulse_double_delay", REAL64, 0.001, RESTORED},
    {"dpulse_level_high", REAL64, 5, RESTORED},
    {"dpulse_level_low", REAL64, 0, RESTORED},
    {"dpulse_high", REAL64, 0.001, RESTORED},
    {"dpulse_polarity", INT16, 0, RESTORED},
    {"dpulse_period", REAL64, 0.01, RESTORED},
    {"dpulse_rise_time", REAL64, 0.001, RESTORED},
    {"dpulse_fall_time", REAL64, 0.001, RESTORED},
    // Counter
    {"counter_function", INT16, 0, RESTORED},
    {"counter_display_mode", INT16, 0, RESTORED},
    {"counter_gate_time", REAL64, 1, RESTORED},
    // Modulation carrier
    {"carrier_frequency", REAL64, 1000000, RESTORED},
    {"baseline", INT16, 0, RESTORED},
    // AM and arbitrary AM
    {"AM_percent", INT16, 50, RESTORED},
    {"AM_frequency", INT32, 100, RESTORED},
    {"AM_wave", INT16, 0, RESTORED},
    {"ARB_AM_percent", INT16, 100, RESTORED},
    {"ARB_AM_frequency", REAL64, 10000, RESTORED},
    {"ARB_carrier_frequency", REAL64, 1000000, RESTORED},
    {"ARB_AM_wave", INT16, 0, RESTORED},
    // FM
    {"FM_deviation", REAL64, 100000, RESTORED},
    {"FM_wave", INT16, 0, RESTORED},
    {"FM_frequency", REAL64, 10000, RESTORED},
    {"FM_sclock", REAL64, 1000000, RESTORED},
    {"FM_marker", REAL64, 1000000, RESTORED},
    {"fm_filename", TEXT, 0, NO_DEFAULT},
    // FSK, ASK and PSK
    {"FSK_shift_freq", REAL64, 100000, RESTORED},
    {"FSK_baud", REAL64, 10000, RESTORED},
    {"FSK_marker", INT16, 1, RESTORED},
    {"fsk_filename", TEXT, 0, NO_DEFAULT},
    {"ASK_start_ampl", REAL64, 5, RESTORED},
    {"ASK_shift_ampl", REAL64, 1, RESTORED},
    {"ASK_baud", REAL64, 10000, RESTORED},
    {"ASK_marker", INT16, 1, RESTORED},
    {"ask_filename", TEXT, 0, NO_DEFAULT},
    {"PSK_phase_start", REAL64, 0, RESTORED},
    {"PSK_phase_shift", REAL64, 180, RESTORED},
    {"PSK_rate", REAL64, 10000, RESTORED},
    {"PSK_marker", INT16, 1, RESTORED},
    {"psk_filename", TEXT, 0, NO_DEFAULT},
    // Frequency and amplitude hopping
    {"FHOP_dwell_mode", INT16, 0, RESTORED},
    {"FHOP_dwell_time", REAL64, 2e-7, RESTORED},
    {"FHOP_marker", INT16, 1, RESTORED},
    {"fhop_filename", TEXT, 0, NO_DEFAULT},
    {"AHOP_dwell_mode", INT16, 0, RESTORED},
    {"AHOP_dwell_time", REAL64, 2e-7, RESTORED},
    {"AHOP_marker", INT16, 1, RESTORED},
    {"ahop_filename", TEXT, 0, NO_DEFAULT},
    // 3D modulation
    {"3D_marker", INT32, 1, RESTORED},
    {"3D_raster", REAL64, 1000000, RESTORED},
};

// A setting as the program defines it: its current value and its default.
struct Defined {
    const char* name;
    // Refers to the live variable rather than a copy, so value_of() sees what a reset has just
    // done and change() alters the program's own setting.
    SettingRef current;
    // Untyped because the defaults have different types; value_at() reads it by the type of
    // current, so the two must agree.
    const void* fallback;  // default_<name>, or none
};

// The rule word of a setting is pasted onto FP_DEFAULT_OF_ to select one of these three. The one
// for NO_DEFAULT never mentions default_<name>, so a setting without such a variable still
// compiles.
#define FP_DEFAULT_OF_RESTORED(name) &default_##name
#define FP_DEFAULT_OF_KEPT(name) &default_##name
#define FP_DEFAULT_OF_NO_DEFAULT(name) nullptr
// Turns one entry of the list into one row: name freq with rule RESTORED becomes {"freq",
// current_freq, &default_freq}. Pasting also makes a valid identifier of 3D_marker, which could
// not be a variable name without the prefix.
#define FP_DEFINED(type, name, start, rule) {#name, current_##name, FP_DEFAULT_OF_##rule(name)},
// Texts have their own form without a type, and their rule is not looked at: the default is always
// none, which is why the expected table lists them as NO_DEFAULT.
#define FP_DEFINED_TEXT(name, start, rule) {#name, current_##name, nullptr},
const Defined DEFINED_SETTINGS[] = {FP_SETTINGS(FP_DEFINED, FP_DEFINED_TEXT)};
#undef FP_DEFINED
#undef FP_DEFINED_TEXT
#undef FP_DEFAULT_OF_RESTORED
#undef FP_DEFAULT_OF_KEPT
#undef FP_DEFAULT_OF_NO_DEFAULT

Type type_of(const SettingRef& setting)
{
    // Relies on the order of the alternatives in SettingRef's target: 16-bit, 32-bit, real, text.
    // If that order changes or a type is added, this list has to follow, or settings will be read
    // as the wrong type.
    constexpr Type BY_INDEX[] = {INT16, INT32, REAL64, TEXT};
    return BY_INDEX[setting.target.index()];
}

// A numeric setting's value read by its type; a text reads as 0 when empty.
double value_at(const SettingRef& setting, const void* where)
{
    // The pointer carries no type, so the casts trust that it points to a value of the setting's
    // own type. That holds for the setting itself and for its default.
    switch (type_of(setting)) {
    case INT16: return *static_cast<const ViInt16*>(where);
    case INT32: return *static_cast<const ViInt32*>(where);
    case REAL64: return *static_cast<const ViReal64*>(where);
    // Texts are not compared by content: 0 means empty and 1 anything else, which matches a start
    // value of 0 standing for "".
    case TEXT: return static_cast<const char*>(where)[0] == '\0' ? 0 : 1;
    }
    // Not reached for the four types; it gives the function a value on every path.
    return 0;
}
double value_of(const SettingRef& setting)
{
    // The visit only gets at the pointer inside the variant; value_at() then works out the type
    // again from the index. This way a current value and a default are read by the same code.
    return std::visit([&](const auto* where) { return value_at(setting, where); }, setting.target);
}

// Moves a setting away from its start value.
void change(const SettingRef& setting)
{
    std::visit(
        [](auto* where) {
            // The branch must be chosen at compile time, because += does not compile for a
            // character array. For numbers, adding 1 always leaves the start value: freq goes from
            // 1000000 to 1000001, and retrigger_delay from 1e-7 to just above 1.
            if constexpr (std::is_same_v<decltype(where), SettingText*>)
                std::strcpy(*where, "changed");
            else
                *where += 1;
        },
        setting.target);
}

// Searches by the text of the name, not by pointer, and returns nullptr when the program has no
// such setting.
const Defined* find_defined(const std::string& name)
{
    for (const Defined& defined : DEFINED_SETTINGS)
        if (name == defined.name) return &defined;
    return nullptr;
}

// Every setting has the type, start value, default and reset rule of the
// family's table, and the program defines no setting outside it.
TEST_F(SettingsTest, EverySettingHasItsStartValueDefaultAndResetRule)
{
    for (const Expected& expected : EXPECTED_SETTINGS) {
        SCOPED_TRACE(expected.name);
        const Defined* defined = find_defined(expected.name);
        // A missing setting ends the whole test here rather than just this row, because the lines
        // below use the pointer.
        ASSERT_NE(defined, nullptr) << "not defined";
        const SettingRef& current = defined->current;
        EXPECT_EQ(type_of(current), expected.type);
        EXPECT_EQ(value_of(current), expected.start);
        // A default must exist exactly when the rule is not NO_DEFAULT. KEPT settings have one
        // too, although the demonstration reset does not use it.
        EXPECT_EQ(defined->fallback != nullptr, expected.rule != NO_DEFAULT) << "default";
        if (defined->fallback) {
            EXPECT_EQ(value_at(current, defined->fallback), expected.start);
        }

        // The change comes first, since an untouched setting would look restored whatever its
        // rule.
        change(current);
        restore_demonstration_defaults();
        // Both sides are yes or no answers that must agree. freq goes to 1000001 and back to
        // 1000000, so true meets RESTORED; format_mode goes from 0 to 1 and stays there, so false
        // meets KEPT.
        EXPECT_EQ(value_of(current) == expected.start, expected.rule == RESTORED)
            << "restored by the demonstration reset";

        // The full reset must also bring back the settings that the demonstration reset left
        // changed, and it gives the next row a clean start.
        restore_start_values();
        EXPECT_EQ(value_of(current), expected.start) << "start value again";
    }
    // The other direction: a setting that exists in the program but not in the expected table
    // would go unnoticed in the loop above.
    for (const Defined& defined : DEFINED_SETTINGS) {
        bool listed = false;
        for (const Expected& expected : EXPECTED_SETTINGS)
            listed = listed || std::string(expected.name) == defined.name;
        EXPECT_TRUE(listed) << defined.name << " is no setting of the family";
    }
}

// Start values the demonstration shows, taken from the settings table.
TEST_F(SettingsTest, DemonstrationStartValues)
{
    struct Row {
        const char* name;
        // A copy taken when the rows are built, which is after SetUp() has restored the start
        // values.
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
    // These three are not part of the settings table, so the test of all settings does not cover
    // them.
    EXPECT_EQ(channel_count, 1);
    EXPECT_EQ(demo_mode, 0);
    EXPECT_STREQ(instrument_model, "");
}

// Which settings the demonstration reset restores and which it keeps.
TEST_F(SettingsTest, DemonstrationResetRestoresOnlyTheRestoredSettings)
{
    struct Row {
        const char* name;
        // Together with atStart this names the variable directly instead of going through
        // SettingRef, so the rules are checked here without the macros and the variant used above.
        std::function<void()> change;
        std::function<bool()> atStart;
        // What atStart must return after the reset: true for a setting that is restored, false for
        // one that keeps its changed value.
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
    // All settings are changed before a single reset, so the check also shows that the reset
    // handles them together, not just one at a time as in the test of all settings.
    for (const Row& row : rows)
        row.change();
    restore_demonstration_defaults();
    for (const Row& row : rows)
        EXPECT_EQ(row.atStart(), row.restored) << row.name;
}

TEST_F(SettingsTest, DemonstrationResetLeavesTheTablesAlone)
{
    // The first entry of one table and entry 4095 of the other get values unlike the 1 and 1024
    // that the start-up test finds there, so a reset that refilled the tables would show.
    seq_table_seg[0] = 5;
    segment_table_size[4095] = 64;
    restore_demonstration_defaults();
    EXPECT_EQ(seq_table_seg[0], 5);
    EXPECT_EQ(segment_table_size[4095], 64);
}

}  // namespace
