// The amplitude and offset check: the 8 V output limit everywhere, the 80 mV
// and 800 mV range rule for old firmware of the 7468H and 7467H.
#include "connection.h"
#include "kx7468fp.h"
#include "settings.h"
#include "standard_panels.h"
#include "standard_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using standard_test::StandardTest;

enum class Verdict { Accepted, Limit, Range80, Range800 };

struct Pair {
    double amplitude;
    double offset;
    Verdict oldFirmware;  // what old firmware gets; newer firmware only keeps Limit
};

const Pair PAIRS[] = {
    {10.0, 3.0, Verdict::Accepted},  // excursion exactly 8
    {10.0, 3.01, Verdict::Limit},
    {2.0, -7.5, Verdict::Limit},  // the offset counts by its magnitude
    {2.0, 7.5, Verdict::Limit},
    {0.16, 0.0, Verdict::Accepted},  // peak and excursion exactly 0.08
    {0.16, 0.001, Verdict::Range80},
    {0.16, -0.001, Verdict::Range80},
    {0.2, 0.7, Verdict::Accepted},  // excursion 0.8
    {0.2, 0.71, Verdict::Range800},
    {0.2, -0.71, Verdict::Range800},
    {1.7, 5.0, Verdict::Accepted},  // peak above the 800 mV range
};

struct Expected {
    int result;
    const char* title;
    const char* text;
};

Expected expected_for(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted: return {0, nullptr, nullptr};
    case Verdict::Limit:
        return {-1, "Amplitude/Offset Out of Range", " Amplitude/2 + |Offset| > 8.00  "};
    case Verdict::Range80:
        return {-1, "Amplitude/Offset 80 mV Range Error", "Amplitude/2 + |Offset| > 0.080 "};
    case Verdict::Range800:
        return {-1, "Amplitude/Offset 800 mV Range Error", "Amplitude/2 + |Offset| > 0.800 "};
    }
    return {};
}

class ValidateParamsTest : public StandardTest {
protected:
    // Runs every pair through validate_params and checks the result, the
    // popup and whether the firmware revision was asked for.
    void check_pairs(bool rangeRule, bool queriesRevision)
    {
        for (const Pair& pair : PAIRS) {
            SCOPED_TRACE(::testing::Message()
                         << "amplitude " << pair.amplitude << ", offset " << pair.offset);
            const Verdict verdict = rangeRule || pair.oldFirmware == Verdict::Limit
                                        ? pair.oldFirmware
                                        : Verdict::Accepted;
            const Expected expected = expected_for(verdict);
            const std::size_t popupsBefore = popups().size();
            mark();

            EXPECT_EQ(validate_params(pair.amplitude, pair.offset), expected.result);

            if (expected.title) {
                ASSERT_EQ(popups().size(), popupsBefore + 1);
                EXPECT_EQ(popups().back().title, expected.title);
                EXPECT_EQ(popups().back().text, expected.text);
            } else {
                EXPECT_EQ(popups().size(), popupsBefore);
            }
            // The revision is asked for on every call past the 8 V limit.
            const bool asks = queriesRevision && pair.oldFirmware != Verdict::Limit;
            EXPECT_EQ(names_since_mark(), asks ? std::vector<std::string>{"kx7468k_revision_query"}
                                               : std::vector<std::string>{});
        }
    }

    void run_with(const std::function<void()>& before, bool rangeRule, bool queriesRevision)
    {
        op().set_auto_dismiss(true);
        op().call([&] {
                before();
                check_pairs(rangeRule, queriesRevision);
                EXPECT_FALSE(op().cursor_on());
            })
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
};

// The firmware revision a 7468H reports, and whether the range rule follows.
struct FirmwareRow {
    const char* name;
    const char* firmware;
    bool untouched;  // the query answers with a warning and leaves the buffer as preset
    bool rangeRule;
};

void PrintTo(const FirmwareRow& row, std::ostream* os) { *os << row.name; }

class FirmwareTest : public ValidateParamsTest,
                     public ::testing::WithParamInterface<FirmwareRow> {};

TEST_P(FirmwareTest, RangeRuleFollowsTheRevision)
{
    const FirmwareRow& row = GetParam();
    simgen::Config config = numbered_config("7468H");
    config.firmware = row.firmware;
    add_generator(config);
    run_with(
        [&] {
            if (row.untouched) driver().fail("kx7468k_revision_query", KX7468K_WARN_NSUP_ID_QUERY);
        },
        row.rangeRule, true);
}

INSTANTIATE_TEST_SUITE_P(Revisions, FirmwareTest,
                         ::testing::Values(FirmwareRow{"old", "1.5", false, true},
                                           FirmwareRow{"older", "1.0", false, true},
                                           FirmwareRow{"just_newer", "1.51", false, false},
                                           FirmwareRow{"new", "2.0", false, false},
                                           FirmwareRow{"untouched_buffer", "1.0", true, false},
                                           FirmwareRow{"not_a_number", "rev B", false, true},
                                           FirmwareRow{"number_then_text", "1.5b", false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Which models have the range rule, all with old firmware.
struct ModelRow {
    const char* model;
    bool rangeRule;
};

void PrintTo(const ModelRow& row, std::ostream* os) { *os << row.model; }

class ModelTest : public ValidateParamsTest, public ::testing::WithParamInterface<ModelRow> {};

TEST_P(ModelTest, OnlyTheOlderHModelsAskForTheRevision)
{
    const ModelRow& row = GetParam();
    simgen::Config config = numbered_config(row.model);
    config.firmware = "1.5";
    add_generator(config);
    run_with([] {}, row.rangeRule, row.rangeRule);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelTest,
                         ::testing::Values(ModelRow{"7467H", true}, ModelRow{"7468", false},
                                           ModelRow{"7468K", false}, ModelRow{"7400", false},
                                           ModelRow{"74681H", false}, ModelRow{"7467K", false}),
                         [](const auto& row) { return std::string(row.param.model); });

// Model names compare exactly: one outside the list gets the range rule.
TEST_F(ValidateParamsTest, UnknownModelNameGetsTheRangeRule)
{
    simgen::Config config = numbered_config("7468K");
    config.firmware = "1.5";
    add_generator(config);
    run_with([] { std::strcpy(instrument_model, "7468k"); }, true, true);
}

// The demonstration keeps the 8 V limit and never asks the generator.
TEST_F(ValidateParamsTest, DemonstrationChecksOnlyTheLimit)
{
    start_demo();
    run_with([] { std::strcpy(instrument_model, "7468H"); }, false, false);
}

// A failed revision query is reported and the values pass without the range rule.
TEST_F(ValidateParamsTest, FailedRevisionQueryIsReportedAndAccepts)
{
    simgen::Config config = numbered_config("7468H");
    config.firmware = "1.5";
    add_generator(config);
    op().call([&] {
            driver().fail("kx7468k_revision_query", VI_ERROR_TMO);
            EXPECT_EQ(validate_params(0.16, 0.001), 0);
            EXPECT_FALSE(op().cursor_on());
        })
        .dismiss()
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    ASSERT_EQ(popups().size(), 1u);
    expect_error_popup(0, "Revision Query Error", "reading the firmware revision");
}

}  // namespace
