// A waveform panel's apply run from the settings, without its panel: the
// calls, checks and records of the panel's own apply, for a recalled setup.
#include "connection.h"
#include "dialog.h"
#include "kx7468fp.h"
#include "settings.h"
#include "standard_panels.h"
#include "standard_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using standard_test::StandardTest;
using Names = std::vector<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* SELECT_MODE = "kx7468k_select_waveform_mode";

// The tests apply the dialog of code 1 while the settings start at waveform code 3: afterwards a 1
// proves that the apply recorded its own code, and a 3 that it left the settings alone.
void set_sine_settings()
{
    current_waveform = 3;
    current_freq = 2.5e6;
    current_ampl = 2;
    current_offset = 0.5;
    current_sine_phase = 90;
    current_sine_power = 3;
}

TEST_F(StandardTest, ApplyFromSettingsMakesThePanelsCallsAndRecords)
{
    auto gen = add_generator("7468K");
    Names calls;
    // Begins with an outcome the test does not expect, so an apply that never ran cannot pass. The
    // other tests pick their starting value the same way.
    SettingsApply result = SettingsApply::Refused;
    // The steps are only queued here and run inside run_program(), which is why the locals are
    // captured by reference and checked after it returns.
    op().call([&] {
            set_sine_settings();
            start_watch();
            result = apply_settings(*standard_waveform_dialog(1));
        })
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(result, SettingsApply::Done);
    EXPECT_THAT(calls, ElementsAre(SELECT_MODE, "kx7468k_sine_wave"));
    EXPECT_THAT(cursor().calls_without_cursor(), IsEmpty());
    const simgen::ChannelState held = gen->channel(1);
    EXPECT_EQ(held.shape, 1);
    EXPECT_DOUBLE_EQ(held.frequency, 2.5e6);
    EXPECT_DOUBLE_EQ(held.amplitude, 2);
    EXPECT_DOUBLE_EQ(held.offset, 0.5);
    EXPECT_EQ(held.sine_phase, 90);
    EXPECT_EQ(held.sine_power, 3);
    EXPECT_EQ(current_waveform, 1);  // recorded as the apply records it
    EXPECT_TRUE(popups().empty());
}

TEST_F(StandardTest, ApplyFromSettingsRefusedByThePanelsCheckSendsNothing)
{
    add_generator("7468K");
    Names calls;
    SettingsApply result = SettingsApply::Done;
    op().call([&] {
            set_sine_settings();
            // Amplitude/2 + |offset| becomes 9/2 + 4 = 8.5, above the limit of 8. With the sine
            // settings either value alone would pass: 9/2 + 0.5 = 5 and 2/2 + 4 = 5.
            current_ampl = 9;
            current_offset = 4;  // over the output's range together
            start_watch();
            result = apply_settings(*standard_waveform_dialog(1));
        })
        .dismiss()
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(result, SettingsApply::Refused);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(current_waveform, 3);
    ASSERT_EQ(popups().size(), 1u);
}

TEST_F(StandardTest, ApplyFromSettingsTellsAFailedCall)
{
    auto gen = add_generator("7468K");
    Names calls;
    SettingsApply result = SettingsApply::Done;
    op().call([&] {
            set_sine_settings();
            // Only the waveform call is made to fail; the mode selection before it goes through,
            // so both names are still expected below.
            driver().fail("kx7468k_sine_wave", VI_ERROR_TMO, 1);
            start_watch();
            result = apply_settings(*standard_waveform_dialog(1));
        })
        .dismiss()
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(result, SettingsApply::CallFailed);
    EXPECT_THAT(calls, ElementsAre(SELECT_MODE, "kx7468k_sine_wave"));
    EXPECT_DOUBLE_EQ(gen->channel(1).frequency, 1e6);
    expect_error_popup(0, "Sine Wave Error", "programming sine wave");
}

TEST_F(StandardTest, ApplyFromSettingsInTheDemonstrationOnlyRecords)
{
    start_demo();
    Names calls;
    SettingsApply result = SettingsApply::Refused;
    op().call([&] {
            set_sine_settings();
            start_watch();
            result = apply_settings(*standard_waveform_dialog(1));
        })
        .call([&] { calls = names_since_mark(); })
        .press(MAIN, "MAIN_QUIT");
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(result, SettingsApply::Done);
    // No driver call is made, yet the code goes from 3 to 1 and the result is Done, as with a
    // generator.
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(current_waveform, 1);
    EXPECT_DOUBLE_EQ(current_freq, 2.5e6);
}

TEST(StandardWaveformDialog, EveryCodeHasItsPanelAndNoOtherCodeHasOne)
{
    // Codes run from 1 to 9; the neighbours on both sides give null rather than the nearest panel.
    EXPECT_EQ(standard_waveform_dialog(0), nullptr);
    EXPECT_EQ(standard_waveform_dialog(10), nullptr);
    for (int code = 1; code <= 9; ++code) {
        // Ends the test on a null entry, because the inner loop dereferences it. That loop looks
        // at lower codes only, so code 3 is compared with 1 and 2 and no pair is compared twice.
        ASSERT_NE(standard_waveform_dialog(code), nullptr) << code;
        for (int other = 1; other < code; ++other)
            EXPECT_NE(standard_waveform_dialog(code)->resource,
                      standard_waveform_dialog(other)->resource);
    }
}

}  // namespace
