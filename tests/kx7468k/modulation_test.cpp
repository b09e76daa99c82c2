// Modulation calls against the simulated generator: each setting reaches
// the generator and reads back, the older models refuse all but AM, data
// files arrive byte for byte or not at all, and arbitrary AM fills its
// segment.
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
using S = simgen::ChannelState;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A real setting: its setter, query and where the generator holds it.
struct RealSetting {
    const char* name;
    ViStatus (*set)(ViSession, ViReal64);
    ViStatus (*query)(ViSession, ViReal64*);
    // A pointer to member, so the test can look into the simulated generator directly and not only
    // through the driver's query.
    double S::*held;
    double value;
};
// A 16-bit setting likewise.
struct WholeSetting {
    const char* name;
    ViStatus (*set)(ViSession, ViInt16);
    ViStatus (*query)(ViSession, ViInt16*);
    // The generator holds these as int, wider than the driver's 16-bit argument; the comparison
    // widens the expected value.
    int S::*held;
    ViInt16 value;
};

// No two rows share a value, so a setter that reached a neighbour's field, such as start for
// shift, couldn't pass by chance. Keep new rows distinct too.
const RealSetting REAL_SETTINGS[] = {
    {"carrier frequency", kx7468k_set_carrier_frequency, kx7468k_query_carrier_frequency,
     &S::carrier_frequency, 2.5e6},
    {"FM deviation", kx7468k_set_FM_frequency_deviation, kx7468k_query_FM_frequency_deviation,
     &S::fm_deviation, 12345.5},
    {"FM frequency", kx7468k_set_FM_modulation_frequency, kx7468k_query_FM_modulation_frequency,
     &S::fm_frequency, 250.25},
    {"FM sample clock", kx7468k_set_FM_modulation_SCLK, kx7468k_query_FM_modulation_SCLK,
     &S::fm_sample_clock, 5e5},
    {"FM marker", kx7468k_set_FM_marker, kx7468k_query_FM_marker, &S::fm_marker, 3e6},
    {"FSK shift", kx7468k_set_FSK_shifted_frequency, kx7468k_query_FSK_shifted_frequency,
     &S::fsk_shift, 2e5},
    {"FSK baud", kx7468k_set_FSK_baud, kx7468k_query_FSK_baud, &S::fsk_baud, 9600},
    {"ASK start", kx7468k_set_ASK_start_amplitude, kx7468k_query_ASK_start_amplitude, &S::ask_start,
     4.5},
    {"ASK shift", kx7468k_set_ASK_shifted_amplitude, kx7468k_query_ASK_shifted_amplitude,
     &S::ask_shift, 0.5},
    {"ASK baud", kx7468k_set_ASK_baud, kx7468k_query_ASK_baud, &S::ask_baud, 300},
    {"PSK start", kx7468k_set_PSK_start_phase, kx7468k_query_PSK_start_phase, &S::psk_start, -45.5},
    {"PSK shift", kx7468k_set_PSK_shifted_phase, kx7468k_query_PSK_shifted_phase, &S::psk_shift,
     90},
    {"PSK rate", kx7468k_set_PSK_rate, kx7468k_query_PSK_rate, &S::psk_rate, 1200},
};
// Distinct values again. Baseline 1 and FM waveform 4 are the highest codes the driver takes; the
// next ones up, 2 and 5, are refused in the range test below.
const WholeSetting WHOLE_SETTINGS[] = {
    {"baseline", kx7468k_set_carrier_baseline, kx7468k_query_carrier_baseline, &S::carrier_baseline,
     1},
    {"AM waveform", kx7468k_set_AM_modulation_waveform, kx7468k_query_AM_modulation_waveform,
     &S::am_waveform, 3},
    {"FM waveform", kx7468k_set_FM_modulation_waveform, kx7468k_query_FM_modulation_waveform,
     &S::fm_waveform, 4},
    {"FSK marker", kx7468k_set_FSK_marker, kx7468k_query_FSK_marker, &S::fsk_marker, 17},
    {"ASK marker", kx7468k_set_ASK_marker, kx7468k_query_ASK_marker, &S::ask_marker, 4096},
    {"PSK marker", kx7468k_set_PSK_marker, kx7468k_query_PSK_marker, &S::psk_marker, 2},
};

TEST_F(DriverTest, ModulationSettingsReachTheGeneratorAndReadBack)
{
    for (const RealSetting& s : REAL_SETTINGS) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.set(vi, s.value), VI_SUCCESS) << message(VI_SUCCESS);
        // Looks at the generator before the query is used. A setter and a query that both named
        // the wrong command would agree with each other and pass the read-back alone.
        EXPECT_EQ(channel().*s.held, s.value);
        // No row expects 0, so a query that succeeds without storing anything is caught.
        ViReal64 read = 0;
        ASSERT_EQ(s.query(vi, &read), VI_SUCCESS);
        EXPECT_EQ(read, s.value);
    }
    for (const WholeSetting& s : WHOLE_SETTINGS) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.set(vi, s.value), VI_SUCCESS);
        EXPECT_EQ(channel().*s.held, s.value);
        ViInt16 read = -1;
        ASSERT_EQ(s.query(vi, &read), VI_SUCCESS);
        EXPECT_EQ(read, s.value);
    }
    // The codes have gaps: 3 and 7 to 9 are not among those tried.
    for (const int code : {0, 1, 2, 4, 5, 6, 10}) {
        const auto type = static_cast<ViInt16>(code);
        ASSERT_EQ(kx7468k_set_modulation_type(vi, type), VI_SUCCESS);
        // Starts at -1 because 0 is itself one of the codes.
        ViInt16 read = -1;
        ASSERT_EQ(kx7468k_query_modulation_type(vi, &read), VI_SUCCESS);
        EXPECT_EQ(read, type);
    }
}

TEST_F(DriverTest, AmDepthAndWholeFrequencyTravelTogether)
{
    // Cut to 16 bits, 65537 would arrive as 1, so the check below tells a narrowed frequency from
    // a whole one.
    ASSERT_EQ(kx7468k_amplitude_modulation(vi, 80, 65537), VI_SUCCESS);
    EXPECT_EQ(channel().am_depth, 80);
    EXPECT_EQ(channel().am_frequency, 65537);  // past 16 bits
    ViInt16 depth = 0;
    ViInt32 frequency = 0;
    ASSERT_EQ(kx7468k_amplitude_modulation_query(vi, &depth, &frequency), VI_SUCCESS);
    EXPECT_EQ(depth, 80);
    EXPECT_EQ(frequency, 65537);
    // Each output pointer is checked for itself: depth is parameter 2 and valid, frequency is
    // parameter 3 and null.
    EXPECT_EQ(kx7468k_amplitude_modulation_query(vi, &depth, nullptr), KX7468K_ERROR_PARAMETER3);
}

TEST_F(DriverTest, GeneratorRangesComeBackAsInstrumentErrors)
{
    const struct {
        std::function<ViStatus(ViSession)> call;
        // The SCPI error number expected inside the message; -222 is data out of range.
        const char* entry;
    } cases[] = {
        {[](ViSession s) { return kx7468k_set_carrier_frequency(s, 60e6); }, "-222"},
        {[](ViSession s) { return kx7468k_amplitude_modulation(s, 101, 100); }, "-222"},
        {[](ViSession s) { return kx7468k_set_FSK_marker(s, 0); }, "-222"},
        {[](ViSession s) { return kx7468k_set_PSK_start_phase(s, 400); }, "-222"},
    };
    for (const auto& c : cases) {
        const ViStatus status = c.call(vi);
        // These values are finite and fit their types, so the driver passes them on and the
        // refusal comes from the generator's error queue.
        EXPECT_EQ(status, KX7468K_ERROR_INSTRUMENT);
        EXPECT_THAT(message(status), HasSubstr(c.entry));
    }
    // The driver's own checks: enumerations and finite numbers.
    EXPECT_EQ(kx7468k_set_carrier_baseline(vi, 2), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_set_FM_modulation_waveform(vi, 5), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_set_modulation_type(vi, 11), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_set_FSK_baud(vi, std::nan("")), KX7468K_ERROR_PARAMETER2);
}

TEST_F(DriverTest, OlderModelsHaveAmDepthAndFrequencyAlone)
{
    for (const char* model : {"7468", "7468H", "7467H"}) {
        SCOPED_TRACE(model);
        connect(model);
        // The one modulation call these models accept. It goes before the count below, so its own
        // messages aren't taken for those of a refused call.
        EXPECT_EQ(kx7468k_amplitude_modulation(vi, 30, 200), VI_SUCCESS);
        EXPECT_EQ(channel().am_depth, 30);
        const auto sent = generator->received().size();
        ViReal64 r = 0;
        EXPECT_EQ(kx7468k_set_modulation_type(vi, 1), KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(kx7468k_set_AM_modulation_waveform(vi, 1), KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(kx7468k_query_carrier_frequency(vi, &r), KX7468K_ERROR_NOT_SUPPORTED);
        // No such file exists, and the status is still the model's refusal: the model is checked
        // before the path is tried.
        const ViStatus load = kx7468k_load_FSK_data_file(vi, "/no/such.fsk");
        EXPECT_EQ(load, KX7468K_ERROR_NOT_SUPPORTED);
        EXPECT_THAT(message(load), HasSubstr("the " + std::string(model) + " has no"));
        EXPECT_EQ(generator->received().size(), sent) << "refused without sending";
    }
}

// Gives the file loaders real files to read, in a scratch folder of their own, next to the usual
// session and generator.
class ModulationFileTest : public DriverTest, protected kx7468k_test::ScratchFolder {
protected:
    ModulationFileTest() : ScratchFolder("kx_modulation") {}
};

TEST_F(ModulationFileTest, FilesArriveAsTheirBlocks)
{
    ASSERT_EQ(kx7468k_load_FM_Arb_waveform_from_file(vi, write("Sine.WVF", "-1 0\n1, 0.5").c_str()),
              VI_SUCCESS);
    // The four codes fit 8192 * (x + 1), held at 16383: -1 gives 0, 0 gives 8192, 0.5 gives 12288,
    // and 1 would give 16384 but stops at the top code.
    EXPECT_EQ(channel().fm_data, (std::vector<std::uint16_t>{0, 8192, 16383, 12288}));

    const std::vector<std::uint8_t> symbols = {0, 1, 1, 0, 1};
    // Space, line feed, comma and tab all separate symbols. The same text goes through the three
    // loaders, which must agree on it.
    const std::string text = "0 1\n1,0\t1\n";
    ASSERT_EQ(kx7468k_load_FSK_data_file(vi, write("a.fsk", text).c_str()), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_ASK_data_file(vi, write("a.ask", text).c_str()), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_PSK_data_file(vi, write("a.psk", text).c_str()), VI_SUCCESS);
    // One byte for each symbol, holding the number 0 or 1 and not its character.
    EXPECT_EQ(channel().fsk_data, symbols);
    EXPECT_EQ(channel().ask_data, symbols);
    EXPECT_EQ(channel().psk_data, symbols);
}

// Each bad file: the status, the start of the message a user sees, and
// nothing sent (the data loaded before stays).
TEST_F(ModulationFileTest, BadFilesAreRefusedWithWhatAndWhereAndSendNothing)
{
    // Both kinds of data are loaded first, so that a bad file which cleared or replaced them would
    // show. The files also sit at the lower limits: two samples, one symbol.
    ASSERT_EQ(kx7468k_load_FM_Arb_waveform_from_file(vi, write("good.wvf", "0 1").c_str()),
              VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_PSK_data_file(vi, write("good.psk", "1").c_str()), VI_SUCCESS);
    const auto fm = channel().fm_data;
    const auto psk = channel().psk_data;

    std::string many_samples, many_symbols;
    // One more than the 16384 samples allowed.
    for (int i = 0; i < 16385; ++i)
        many_samples += "0\n";
    // One more than the 4096 symbols allowed.
    for (int i = 0; i < 4097; ++i)
        many_symbols += "1 ";
    const struct {
        // Chooses the FM loader or the PSK one, which stands in for the other symbol loaders here.
        bool fm;
        std::string name, text;
        ViStatus status;
        // A prefix of the message. Numbers are split at separators only, so "0110" is read as the
        // single symbol 110. A file of blanks counts as 0 symbols, while one of no bytes at all is
        // reported as empty.
        std::string starts;
    } cases[] = {
        {true, "word.wvf", "0\n0.5\nabc\n", KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"abc\" on line 3 of word.wvf"},
        {true, "high.wvf", "0 1.5", KX7468K_ERROR_FILE_FORMAT,
         "Sample 1.5 out of range -1..1 on line 1 of high.wvf"},
        {true, "one.wvf", "0.5", KX7468K_ERROR_FILE_FORMAT,
         "Only 1 samples (2 to 16384) in one.wvf"},
        {true, "many.wvf", many_samples, KX7468K_ERROR_FILE_FORMAT,
         "More than 16384 samples (2 to 16384) in many.wvf"},
        {true, "empty.wvf", "", KX7468K_ERROR_FILE_FORMAT, "Empty file"},
        {true, "nan.wvf", "0 nan", KX7468K_ERROR_FILE_FORMAT, "NaN or infinity \"nan\" on line 1"},
        {false, "two.psk", "0\n1\n2", KX7468K_ERROR_FILE_FORMAT,
         "Symbol 2 out of range 0..1 on line 3 of two.psk"},
        {false, "half.psk", "0.5", KX7468K_ERROR_FILE_FORMAT, "Symbol 0.5 not 0 or 1 on line 1"},
        {false, "glued.psk", "0110", KX7468K_ERROR_FILE_FORMAT, "Symbol 110 out of range 0..1"},
        {false, "blank.psk", " \n\n", KX7468K_ERROR_FILE_FORMAT, "Only 0 symbols (1 to 4096)"},
        {false, "many.psk", many_symbols, KX7468K_ERROR_FILE_FORMAT,
         "More than 4096 symbols (1 to 4096) in many.psk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file name of its own, because the messages quote it.
        const std::string path = write(c.name, c.text);
        const ViStatus status = c.fm ? kx7468k_load_FM_Arb_waveform_from_file(vi, path.c_str())
                                     : kx7468k_load_PSK_data_file(vi, path.c_str());
        EXPECT_EQ(status, c.status);
        EXPECT_THAT(message(status), StartsWith(c.starts));
        // Both sets are compared whichever loader ran, so data sent to the wrong place is noticed
        // as well.
        EXPECT_EQ(channel().fm_data, fm);
        EXPECT_EQ(channel().psk_data, psk);
    }
    // The extension is a valid one in capitals, so the missing file is the only thing to refuse.
    const std::string missing = (dir / "Missing.FSK").string();
    const ViStatus status = kx7468k_load_FSK_data_file(vi, missing.c_str());
    EXPECT_EQ(status, KX7468K_ERROR_FILE_OPEN);
    EXPECT_THAT(message(status), StartsWith("File not found: "));
    EXPECT_EQ(kx7468k_load_FSK_data_file(vi, nullptr), KX7468K_ERROR_PARAMETER2);
    // 600 characters are more than common file systems take for one name; the call has to end in
    // the ordinary open error.
    EXPECT_EQ(kx7468k_load_FSK_data_file(vi, std::string(600, 'a').c_str()),
              KX7468K_ERROR_FILE_OPEN);
    // No FSK load succeeded in this test, so the generator must still hold none.
    EXPECT_TRUE(channel().fsk_data.empty());
}

TEST_F(DriverTest, ArbitraryAmFillsItsSegmentWithOnePeriod)
{
    ViInt32 points = 0;
    // The clock goes both ways: the call reads the wanted rate from it and writes back the rate
    // used.
    ViReal64 clock = 1e6;
    ASSERT_EQ(kx7468k_ArbAmplitudeModulation(vi, 50, 1e5, 1e3, 3, &points, &clock, 0), VI_SUCCESS)
        << message(VI_SUCCESS);
    // One period of the 1 kHz modulation at a 1 MHz clock takes 1e6 / 1e3 = 1000 points.
    EXPECT_EQ(points, 1000);
    EXPECT_EQ(clock, 1e6);
    const auto segment = generator->segment(1, 3);
    ASSERT_EQ(segment.size(), 1000u);
    // The call was given a carrier of 1e5. That one is computed into the samples, so the separate
    // carrier setting keeps its 1e6.
    EXPECT_EQ(channel().carrier_frequency, 1e6) << "the carrier of the modulations is not touched";
    for (std::uint16_t code : segment)
        ASSERT_LE(code, 16383);

    // A clock that gives fewer than 16 points is moved up to give 16.
    clock = 100;
    // At 100 Hz a 1 kHz period would get a tenth of a point. Sixteen points need 16 * 1e3 = 16
    // kHz, which is what the clock comes back as.
    ASSERT_EQ(kx7468k_ArbAmplitudeModulation(vi, 100, 5e3, 1e3, 2, &points, &clock, 2), VI_SUCCESS);
    EXPECT_EQ(points, 16);
    EXPECT_EQ(clock, 16e3);
    EXPECT_EQ(generator->segment(1, 2).size(), 16u);

    // Refused arguments leave the clock as given.
    clock = 1e6;
    // Depth follows the session, so 150 is refused as parameter 2; the waveform code is the last
    // argument, parameter 8.
    EXPECT_EQ(kx7468k_ArbAmplitudeModulation(vi, 150, 1e5, 1e3, 1, &points, &clock, 0),
              KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_ArbAmplitudeModulation(vi, 50, 1e5, 1e3, 1, &points, &clock, 4),
              KX7468K_ERROR_PARAMETER8);
    EXPECT_EQ(clock, 1e6);
    ViInt16 active = 0;
    ASSERT_EQ(kx7468k_query_active_segment(vi, &active), VI_SUCCESS);
    // Segment 2 is from the last call that succeeded. The refused ones named segment 1 and must
    // not have selected it.
    EXPECT_EQ(active, 2);
}

}  // namespace
