// The model table as agreed with the generator, the decisions taken from it,
// and the helpers every driver function is made of.
#include "driver.h"
#include "driver_fixture.h"
#include "model_limits.h"
#include "models.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace kx7468k_test;
using namespace kx7468k::detail;
using ::testing::ElementsAre;

namespace {

TEST(ModelTable, EveryModelHasTheAgreedValuesAndCapabilities)
{
    // The expected values are written out here a second time, so a change to the driver's table
    // has to be made in both places to pass.
    struct Row {
        const char* model;
        int channels;
        double max_frequency;
        // Kept apart from lacks_extended because the 7467H has the format mode but none of the
        // other extended capabilities.
        bool format_mode;
        // One flag stands for all the capabilities listed in extended below: a model has the whole
        // group or none of it.
        bool lacks_extended;
        int segments;
        long long points;
        int sequences;
    };
    const std::vector<Row> rows = {
        {"7468K", 1, 50e6, true, false, 4096, 1048576, 1},
        {"7467K", 1, 50e6, true, false, 4096, 1048576, 1},
        {"74681H", 1, 50e6, true, false, 4096, 524288, 1},
        {"7400", 1, 50e6, true, false, 4096, 2097152, 10},
        {"7468H", 1, 16e6, false, true, 1024, 262144, 1},
        {"7468", 1, 16e6, false, true, 1024, 262144, 1},
        {"7467H", 1, 16e6, true, true, 1024, 262144, 1},
    };
    // What the older models lack besides the format mode.
    const std::vector<Capability> extended = {
        Capability::dc_level,          Capability::extended_function_modes,
        Capability::wave_resolution,   Capability::shared_flag,
        Capability::gate_mode,         Capability::retrigger,
        Capability::sequence_sync_type};
    // The loop only looks up names listed here, so a model added to the driver's table alone is
    // caught by this count.
    EXPECT_EQ(model_table().size(), rows.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        const ModelRow* row = find_model(r.model);
        // Ends the test on a missing model, since the checks below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->channels, r.channels);
        // The lowest frequency and the 4096 sequence steps are the same for all models, so they
        // are constants here and not columns.
        EXPECT_EQ(row->min_frequency, 100e-6);
        EXPECT_EQ(row->max_frequency, r.max_frequency);
        EXPECT_EQ(row->segments, r.segments);
        EXPECT_EQ(row->memory_points, r.points);
        EXPECT_EQ(row->sequence_steps, 4096);
        EXPECT_EQ(row->sequences, r.sequences);
        EXPECT_EQ(has_capability(r.model, Capability::format_mode), r.format_mode);
        for (const Capability c : extended)
            EXPECT_EQ(has_capability(r.model, c), !r.lacks_extended) << capability_text(c);
        // Follows from the number of sequences: the 7400 with its 10 has the capability, the
        // models with 1 don't.
        EXPECT_EQ(has_capability(r.model, Capability::multiple_sequences), r.sequences > 1);
    }
}

TEST(ModelTable, NamesOutsideTheTableHaveEveryCapability)
{
    // Lookup is by exact name: "7468k" differs from a listed model only in the case of its last
    // letter and is still not found.
    for (const char* model : {"7468k", "7468X", "7467"}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(find_model(model), nullptr);
        // Counts through the enumeration by number, so a capability added before capability_count
        // is covered without a change here. For an unlisted model the driver refuses nothing on
        // its own account.
        for (unsigned c = 0; c < capability_count; ++c)
            EXPECT_TRUE(has_capability(model, static_cast<Capability>(c)));
    }
}

// What a program is told for its entry fields is the table's row; the sample
// clock runs to twice the highest frequency, as the generator takes it.
TEST(ModelTable, ProgramsReadEachModelsLimitsFromTheTable)
{
    for (const ModelRow& row : model_table()) {
        SCOPED_TRACE(std::string(row.name));
        const auto limits = kx7468k::model_limits(row.name);
        // An unknown name gives an empty optional, so this has to hold before the limits are read.
        ASSERT_TRUE(limits.has_value());
        EXPECT_EQ(limits->min_frequency, row.min_frequency);
        EXPECT_EQ(limits->max_frequency, row.max_frequency);
        // A 50 MHz model gives 100 MHz, a 16 MHz model 32 MHz.
        EXPECT_EQ(limits->max_sample_clock, 2 * row.max_frequency);
        EXPECT_EQ(limits->segments, row.segments);
        EXPECT_EQ(limits->memory_points, row.memory_points);
        EXPECT_EQ(limits->sequence_steps, row.sequence_steps);
        EXPECT_EQ(limits->sequences, row.sequences);
    }
    // The name is taken as it stands: "7400-2-2" has no limits until normalized_model has cut it
    // down to "7400".
    for (const char* model : {"7468k", "", "7400-2-2"})
        EXPECT_FALSE(kx7468k::model_limits(model).has_value()) << model;
}

TEST(ModelTable, IdentityTextsAreReadThroughTheTable)
{
    // Three functions read the same raw text, so each row gives the answer expected from each of
    // them.
    struct Row {
        const char* idn_model;
        // Wider than the table: "7467" and "7468k" count as family though find_model doesn't know
        // them, while "7469K" and the shorter "746" don't.
        bool family;
        // Spaces around the name go, and a 7400 loses its suffix, so "7400X-1-1" becomes "7400".
        // Other names keep theirs: "7468K-1-1" stays whole.
        const char* normalized;
        // Two channels need a 7400 with two suffix parts: "7400-2-2" has 2 and "7400-2" has 1. The
        // suffix of "7468K-1-1" adds none.
        int channels;
    };
    const std::vector<Row> rows = {
        {"7468K", true, "7468K", 1},
        {" 74681H ", true, "74681H", 1},
        {"7468k", true, "7468k", 1},
        {"7400", true, "7400", 1},
        {"7400-2", true, "7400", 1},
        {"7400-2-2", true, "7400", 2},
        {"7400X-1-1", true, "7400", 2},
        {"7467", true, "7467", 1},
        {"746", false, "746", 1},
        {"8468K", false, "8468K", 1},
        {"7469K", false, "7469K", 1},
        {"", false, "", 1},
        {"7468K-1-1", true, "7468K-1-1", 1},
    };
    for (const Row& r : rows) {
        // The quotes make the padded and the empty names readable in a failure.
        SCOPED_TRACE(std::string("\"") + r.idn_model + "\"");
        EXPECT_EQ(is_family_model(r.idn_model), r.family);
        EXPECT_EQ(normalized_model(r.idn_model), r.normalized);
        EXPECT_EQ(channel_count(r.idn_model), r.channels);
    }
}

TEST_F(DriverTest, MissingCapabilityIsRefusedWithItsOwnText)
{
    struct Row {
        const char* model;
        std::function<ViStatus(ViSession)> call;
        const char* text;
    };
    // Targets of the query lambdas, which capture them by reference; they have to outlive the
    // rows.
    ViInt16 i16 = 0;
    double r = 0;
    const std::vector<Row> rows = {
        {"7468", [](ViSession s) { return kx7468k_format_instrument(s, 1); },
         "Not supported: the 7468 has no format mode"},
        {"7468H", [&](ViSession s) { return kx7468k_query_format_instrument(s, &i16); },
         "Not supported: the 7468H has no format mode"},
        {"7467H", [](ViSession s) { return kx7468k_set_dc_level(s, 1); },
         "Not supported: the 7467H has no DC level"},
        {"7468", [&](ViSession s) { return kx7468k_query_dc_level(s, &r); },
         "Not supported: the 7468 has no DC level"},
        {"7467H", [](ViSession s) { return kx7468k_select_waveform_mode(s, 4); },
         "Not supported: the 7467H has no function mode MOD"},
        {"7468H", [](ViSession s) { return kx7468k_select_waveform_mode(s, 5); },
         "Not supported: the 7468H has no function mode DPUL"},
        {"7468", [](ViSession s) { return kx7468k_select_waveform_mode(s, 6); },
         "Not supported: the 7468 has no function mode HALF"},
        {"7467H", [](ViSession s) { return kx7468k_select_waveform_mode(s, 7); },
         "Not supported: the 7467H has no function mode COUN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        connect(row.model);
        const ViStatus status = row.call(vi);
        EXPECT_EQ(status, KX7468K_ERROR_NOT_SUPPORTED);
        // The whole text is compared, so the model and the missing feature must both be named
        // exactly.
        EXPECT_EQ(message(status), row.text);
    }
}

// The helpers on a scripted device, with combinations no present function
// has: inputs and outputs in one call, joined values, a fixed choice.
class HelperTest : public ::testing::Test {
protected:
    // The bus is shared by the whole process, so it is emptied before the scripted device goes on
    // it. The observer is added last, so recorder.args starts empty and the init call isn't in it.
    void SetUp() override
    {
        visa::sim::Bus::instance().clear();
        visa::sim::Bus::instance().add("VXI0::6::INSTR", device);
        ASSERT_EQ(kx7468k_init("VXI0::6::INSTR", VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
        // In milliseconds: a query the script has no answer for should fail soon and not hold up
        // the run.
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
        kx7468k::add_observer(&recorder);
    }
    void TearDown() override
    {
        // Taken off before the close, so that call isn't recorded, and while the recorder still
        // exists, since the driver was given its plain address.
        kx7468k::remove_observer(&recorder);
        kx7468k_close(vi);
        visa::sim::Bus::instance().clear();
    }
    // Keeps the arguments of the latest call only; each finished call overwrites them.
    struct Recorder : kx7468k::Observer {
        std::vector<std::string> args;
        void after(const kx7468k::CallRecord& record) override { args = record.args; }
    } recorder;
    // Shared with the bus, so a test can still script answers and read what was received after
    // SetUp has registered the device.
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    ViSession vi = VI_NULL;
};

TEST_F(HelperTest, PositionsCountTracedInputsThenOutputs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double level = 0;
    // A fixed choice is no argument: the real after it is parameter 2.
    EXPECT_EQ(call("t", vi, {fixed_choice(shapes, 1), real_in(cmd::frequency, nan)}, {}),
              KX7468K_ERROR_PARAMETER2);
    // The session is 1 and the two inputs are 2 and 3, so the null output is parameter 4.
    EXPECT_EQ(call("t", vi, {integer_in(cmd::output, 1, 0, 1), real_in(cmd::frequency, 1)},
                   {real_out("level", nullptr, cmd::amplitude)}),
              KX7468K_ERROR_PARAMETER4);
    // 8 is no code of function_modes, and the valid output after it doesn't change the position
    // reported.
    EXPECT_EQ(call("t", vi, {choice_in(function_modes, 8)}, {real_out("x", &level, cmd::offset)}),
              KX7468K_ERROR_PARAMETER2);
    // A row used with the wrong kind of value is the driver's own fault.
    EXPECT_EQ(call("t", vi, {real_in(cmd::output, 1)}, {}), VI_ERROR_SYSTEM_ERROR);
    // Holds for the null output too, whose inputs were both good: inputs and outputs are all
    // checked before the first message goes out.
    EXPECT_TRUE(device->received.empty());
}

TEST_F(HelperTest, InputsAreSentInOrderThenOutputsReadAndTraced)
{
    // Answers are keyed by the exact query text and handed back as text for the helpers to
    // convert.
    device->answers["VOLT?"] = "2.5";
    device->answers["OUTP:FILT?"] = "3";
    double amplitude = 0;
    ViInt16 filter = 0;
    const ViStatus status =
        call("t", vi,
             {real_in(cmd::pulse_delay, 10), joined(real_in(cmd::pulse_rise, 20)),
              integer_in(cmd::filter, 1), fixed_choice(shapes, 4)},
             {real_out("amplitude", &amplitude, cmd::amplitude),
              integer_out("filter", &filter, cmd::filter, 0, 3)});
    ASSERT_EQ(status, VI_SUCCESS);
    // A joined value shares the message of the one before it, with a semicolon between, and so
    // shares its error check. Each setting message is followed by SYST:ERR?, the two reads are
    // not.
    EXPECT_THAT(device->received,
                ElementsAre("PULS:DEL 10;PULS:RISE 20", "SYST:ERR?", "OUTP:FILT 1", "SYST:ERR?",
                            "FUNC:SHAP PULS", "SYST:ERR?", "VOLT?", "OUTP:FILT?"));
    EXPECT_EQ(amplitude, 2.5);
    EXPECT_EQ(filter, 3);
    // The session comes first and outputs are marked with a star. The fixed choice sent FUNC:SHAP
    // PULS but leaves no argument in the trace.
    EXPECT_THAT(recorder.args,
                ElementsAre(std::to_string(vi), "10", "20", "1", "*amplitude=2.5", "*filter=3"));
}

TEST_F(HelperTest, OutputsStayUntouchedWhenALaterReadFails)
{
    // The good answer belongs to the first output, so a value is already at hand when the second
    // read fails.
    device->answers["VOLT?"] = "2.5";
    device->answers["OUTP:FILT?"] = "7";  // outside 0 to 3
    // -1 is neither of the scripted answers, so any write to the variables shows.
    double amplitude = -1;
    ViInt16 filter = -1;
    EXPECT_EQ(query_values("t", vi,
                           {real_out("amplitude", &amplitude, cmd::amplitude),
                            integer_out("filter", &filter, cmd::filter, 0, 3)}),
              KX7468K_ERROR_INV_RESPONSE);
    // The 2.5 had been read and was valid, yet is held back: outputs are stored together once the
    // last one has passed its check.
    EXPECT_EQ(amplitude, -1);
    EXPECT_EQ(filter, -1);
    // The one argument left is the session.
    EXPECT_EQ(recorder.args.size(), 1u);  // no outputs traced
}

}  // namespace
