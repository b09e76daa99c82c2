// Hopping and 3D calls against the simulated generator: the hop tables
// arrive as their blocks (kind by extension) or not at all, the ranges are
// the generator's and the model's, and the older models have none of it.
#include "driver_fixture.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kx7468k_test::DriverTest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Joins the driver tests' session and simulated generator to a scratch folder, so the loaders read
// real files by path.
class HopFileTest : public DriverTest, protected kx7468k_test::ScratchFolder {
protected:
    HopFileTest() : ScratchFolder("kx_hops") {}
};

// The extension, in any case, picks the kind; the numbers arrive exactly.
TEST_F(HopFileTest, TablesArriveAsTheKindTheirExtensionNames)
{
    struct Row {
        // Picks both the loader to call and the generator table to look at: FHOP when true, AHOP
        // when false.
        bool frequency;
        const char* name;
        const char* text;
        // True for a table that carries a dwell time with each hop; a fixed one lists values alone
        // and must leave the dwell times empty.
        bool variable;
        // In a variable table the numbers alternate between value and dwell time, and spaces,
        // commas and line ends all separate them: "1e6 2e-7\n0.0001,10" gives the values 1e6 and
        // 1e-4 with the dwell times 2e-7 and 10.
        std::vector<double> values, dwellTimes;
    };
    const Row rows[] = {
        {true, "a.hop", "1e6 2e-7\n0.0001,10", true, {1e6, 1e-4}, {2e-7, 10}},
        {true, "B.HOP", "5e7 1e-7", true, {5e7}, {1e-7}},
        {true, "c.Hpf", "1e6 2e6 3e6", false, {1e6, 2e6, 3e6}, {}},
        {false, "d.AHPV", "0.01 1e-6\n16 2e-6", true, {0.01, 16}, {1e-6, 2e-6}},
        {false, "e.ahpf", "2.5", false, {2.5}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write(row.name, row.text);
        const ViStatus status = row.frequency ? kx7468k_load_FHOP_data_file(vi, path.c_str())
                                              : kx7468k_load_AHOP_data_file(vi, path.c_str());
        // Stops here on a refused file, because the table would then still be the one from the row
        // before.
        ASSERT_EQ(status, VI_SUCCESS) << message(status);
        const simgen::HopTable table = row.frequency ? channel().fhop_table : channel().ahop_table;
        EXPECT_EQ(table.variable, row.variable);
        // Doubles are compared without a tolerance, so a conversion that rounds a number on its
        // way through the block fails the row.
        EXPECT_EQ(table.values, row.values);
        EXPECT_EQ(table.dwell_times, row.dwellTimes);
    }
}

// A bad file or a name of neither kind sends nothing: the table stays.
TEST_F(HopFileTest, BadTablesSendNothing)
{
    // Both tables are filled first. Against empty tables, a bad file that cleared them would go
    // unnoticed.
    ASSERT_EQ(kx7468k_load_FHOP_data_file(vi, write("good.hpf", "1e6").c_str()), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_AHOP_data_file(vi, write("good.ahpf", "1").c_str()), VI_SUCCESS);
    // Copies of the values, taken before any bad file is tried, to compare with after each case.
    const auto fhop = channel().fhop_table.values;
    const auto ahop = channel().ahop_table.values;
    std::string many_variable;
    // 4097 pairs are one hop more than a table may hold.
    for (int i = 0; i < 4097; ++i)
        many_variable += "1e6 1e-6\n";
    const struct {
        bool frequency;
        std::string name, text;
        ViStatus status;
        // Only the start of the message is compared, so a row can leave out the end. In odd.hop
        // the third number opens hop 2, which is why the message names hop 2 and not hop 1.
        std::string starts;
    } cases[] = {
        {true, "wrong.ahpv", "1 1e-6", KX7468K_ERROR_FILE_FORMAT,
         "Not a hop table file (.hop or .hpf)"},
        {true, "noext", "1e6", KX7468K_ERROR_FILE_FORMAT, "Not a hop table file"},
        {false, "wrong.hop", "1 1e-6", KX7468K_ERROR_FILE_FORMAT,
         "Not a hop table file (.ahpv or .ahpf)"},
        {true, "odd.hop", "1e6 1e-6 2e6", KX7468K_ERROR_FILE_FORMAT,
         "Hop 2 has no dwell time on line 1 of odd.hop"},
        {true, "low.hpf", "1e6\n5e-5", KX7468K_ERROR_FILE_FORMAT,
         "Frequency 5e-05 out of range 1e-04..5e+07 on line 2 of low.hpf"},
        {true, "many.hop", many_variable, KX7468K_ERROR_FILE_FORMAT,
         "More than 4096 hops (1 to 4096) in many.hop"},
        {false, "quiet.ahpf", "0", KX7468K_ERROR_FILE_FORMAT,
         "Amplitude 0 out of range 0.01..16 on line 1"},
        {false, "long.ahpv", "1 20", KX7468K_ERROR_FILE_FORMAT,
         "Dwell time 20 out of range 1e-07..10 on line 1"},
        {false, "inf.ahpf", "1 inf", KX7468K_ERROR_FILE_FORMAT, "NaN or infinity \"inf\""},
        {false, "none.ahpf", "", KX7468K_ERROR_FILE_FORMAT, "Empty file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        // Counted anew for each case, just before the load.
        const auto sent = generator->received().size();
        const ViStatus status = c.frequency ? kx7468k_load_FHOP_data_file(vi, path.c_str())
                                            : kx7468k_load_AHOP_data_file(vi, path.c_str());
        EXPECT_EQ(status, c.status);
        EXPECT_THAT(message(status), StartsWith(c.starts));
        // An equal count means that the file was judged before any message went out, an error
        // query included.
        EXPECT_EQ(generator->received().size(), sent);
        // Both tables are checked whichever loader ran, so a block sent to the wrong one would
        // show too.
        EXPECT_EQ(channel().fhop_table.values, fhop);
        EXPECT_EQ(channel().ahop_table.values, ahop);
    }
    // A name with the right extension but no file behind it gives the open error, which keeps it
    // apart from the format errors above.
    const ViStatus missing = kx7468k_load_AHOP_data_file(vi, (dir / "gone.ahpf").c_str());
    EXPECT_EQ(missing, KX7468K_ERROR_FILE_OPEN);
    // The session is parameter 1, so a null path is reported as parameter 2.
    EXPECT_EQ(kx7468k_load_FHOP_data_file(vi, nullptr), KX7468K_ERROR_PARAMETER2);
}

TEST_F(DriverTest, HoppingAndThreeDRanges)
{
    const struct {
        const char* model;
        // Each row wraps one setter with its value, so setters taking different types fit in the
        // same table.
        std::function<ViStatus(ViSession)> call;
        ViStatus status;
    } cases[] = {
        // The driver's own checks: the rings' codes and finite numbers
        {"7468K", [](ViSession s) { return kx7468k_set_FHOP_dwell_mode(s, 2); },
         KX7468K_ERROR_PARAMETER2},
        {"7468K", [](ViSession s) { return kx7468k_set_AHOP_marker(s, 3); },
         KX7468K_ERROR_PARAMETER2},
        {"7468K", [](ViSession s) { return kx7468k_set_FHOP_dwell_time(s, std::nan("")); },
         KX7468K_ERROR_PARAMETER2},
        // The generator's: dwell times, the sample rate and the marker point
        {"7468K", [](ViSession s) { return kx7468k_set_FHOP_dwell_time(s, 5e-8); },
         KX7468K_ERROR_INSTRUMENT},
        {"7468K", [](ViSession s) { return kx7468k_set_AHOP_dwell_time(s, 10.5); },
         KX7468K_ERROR_INSTRUMENT},
        {"7468K", [](ViSession s) { return kx7468k_set_3D_sample_rate(s, 100e6); }, VI_SUCCESS},
        {"7468K", [](ViSession s) { return kx7468k_set_3D_sample_rate(s, 101e6); },
         KX7468K_ERROR_INSTRUMENT},
        {"7468K", [](ViSession s) { return kx7468k_set_3D_marker(s, 0); },
         KX7468K_ERROR_INSTRUMENT},
        // The marker is a point of the model's waveform memory.
        {"74681H", [](ViSession s) { return kx7468k_set_3D_marker(s, 524288); }, VI_SUCCESS},
        {"74681H", [](ViSession s) { return kx7468k_set_3D_marker(s, 524289); },
         KX7468K_ERROR_INSTRUMENT},
        {"7400", [](ViSession s) { return kx7468k_set_3D_marker(s, 2097152); }, VI_SUCCESS},
    };
    for (const auto& c : cases) {
        // The limit depends on the model, so each row connects to its own. Marker point 524288 is
        // the last one of the 74681H and 524289 is refused, while the 7400 takes 2097152.
        connect(c.model);
        const ViStatus status = c.call(vi);
        EXPECT_EQ(status, c.status) << c.model << ": " << message(status);
        // -222 is the SCPI error for data out of range. It is looked for only where the generator
        // refused the value; a value stopped by the driver gives a parameter error instead.
        if (status == KX7468K_ERROR_INSTRUMENT) {
            EXPECT_THAT(message(status), HasSubstr("-222"));
        }
    }
}

TEST_F(DriverTest, OlderModelsHaveNoHoppingOr3D)
{
    for (const char* model : {"7468", "7468H", "7467H"}) {
        SCOPED_TRACE(model);
        connect(model);
        // Taken after connect, so that whatever connecting sends stays out of the comparison
        // below.
        const auto sent = generator->received().size();
        // Real variables for the queries to point at, so that a refusal can't come from a null
        // pointer.
        ViInt16 code = 0;
        ViReal64 real = 0;
        ViInt32 marker = 0;
        EXPECT_EQ(kx7468k_set_FHOP_dwell_mode(vi, 1), KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(kx7468k_query_AHOP_marker(vi, &code), KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(kx7468k_query_3D_sample_rate(vi, &real), KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(kx7468k_query_3D_marker(vi, &marker), KX7468K_ERROR_NOT_SUPPORTED);
        // The path doesn't exist on purpose: the model has to be checked before the file is
        // opened, or the status would be the open error.
        const ViStatus load = kx7468k_load_AHOP_data_file(vi, "/no/such.ahpf");
        EXPECT_EQ(load, KX7468K_ERROR_NOT_SUPPORTED);
        // The text names the connected model, so it has to change with each pass of the loop.
        EXPECT_THAT(message(load), HasSubstr("the " + std::string(model) + " has no"));
        EXPECT_EQ(generator->received().size(), sent) << "refused without sending";
    }
}

}  // namespace
