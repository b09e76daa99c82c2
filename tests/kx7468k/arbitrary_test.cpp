// Arbitrary waveforms through the driver: files into segments of the
// simulated generator, read back; bad files leave the generator untouched.
#include "driver_fixture.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kx7468k_test;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Writes text and WAV files into a scratch folder, passes their paths to the driver's load
// functions and compares the codes that arrive in the simulated generator's segments. Expected
// codes come from code(), which works them out apart from the driver. For refused files the tests
// look at the status, the message text, the segment data and the number of messages received. That
// number tells a refusal by the driver, which sends nothing, from one by the generator, which has
// to be asked first.
class ArbitraryDriver : public DriverTest, protected ScratchFolder {
protected:
    ArbitraryDriver() : ScratchFolder("kx_arb") {}
    std::string write_wav(const std::string& name, int format, const std::vector<double>& frames,
                          int channels = 1)
    {
        const auto path = (dir / name).string();
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // Clipping holds a full-scale value such as 1 at the largest integer sample; without it
        // the conversion could wrap to a negative one.
        sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // The vector holds interleaved samples while the call counts frames: 140002 values in two
        // channels are 70001 frames.
        sf_writef_double(f, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
        // Closing completes the header and flushes the samples, so it has to come before the
        // driver opens the path.
        sf_close(f);
        return path;
    }
    // Every message that reached the generator, joined.
    bool generator_received(const std::string& text) const
    {
        for (const auto& m : generator->received())
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
};

// 16-bit mono PCM whose data chunk, after 70 chunks of other kinds,
// declares 2^31 - 1 bytes and holds 600.
std::string many_chunks_then_short_data()
{
    // RIFF numbers are little-endian, so the low byte goes first: u32(16) gives the bytes 16, 0,
    // 0, 0.
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    std::string body = "WAVE";
    // The 16 format bytes say PCM, one channel, 8000 frames and 16000 bytes a second, 2 bytes a
    // frame and 16 bits a sample.
    body += "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    // The declared length 3 leaves out the pad byte, so each chunk takes 8 + 3 + 1 = 12 bytes and
    // the data chunk lies 840 bytes further on. A reader that forgot the padding would lose its
    // place at the second chunk.
    for (int i = 0; i < 70; ++i)
        body += "note" + u32(3) + "abc" + std::string(1, '\0');  // odd: one pad byte
    // The declared 2147483647 bytes less the 600 present leave 2147483047 missing, the number
    // BadWavFilesSendNothing expects in the message.
    body += "data" + u32(0x7FFFFFFF) + std::string(600, '\x10');
    // The outer size is the true one, so the data chunk's length is the only false number in the
    // file.
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

// Maps -1..1 to the codes 0..16383 in steps of 1/8192, rounding down: -0.5 gives 4096, 0 gives
// 8192 and -0.000001 gives 8191. The value 1 would give 16384, one too many, so it is capped at
// 16383.
std::uint16_t code(double v)
{
    return static_cast<std::uint16_t>(std::min(16383.0, std::floor((v + 1) * 8192)));
}

// The file holds ten numbers between mixed separators and seven are asked for. The last three, 7 8
// 9, lie outside -1..1, so the load succeeds only if it stops at the seventh.
TEST_F(ArbitraryDriver, AsciiLoadPutsExactlyTheAskedPointsIntoTheSegment)
{
    const auto path = write("Mixed.ASC", "-1, -0.5,0\n\t+0.5 1e0\r\n0.999999 -0.000001\n7 8 9");
    ASSERT_EQ(kx7468k_define_arb_segment(vi, 4, 7), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_ascii_file(vi, 4, path.c_str(), 7), VI_SUCCESS) << message(-1);
    EXPECT_EQ(generator->segment(1, 4),
              (std::vector<std::uint16_t>{0, 4096, 8192, 12288, 16383, code(0.999999), 8191}));
    // No call selects segment 4 here; the load itself has to leave it active.
    ViInt16 active = 0;
    ASSERT_EQ(kx7468k_query_active_segment(vi, &active), VI_SUCCESS);
    EXPECT_EQ(active, 4);

    // The arguments after the segment are sample clock, amplitude, offset and clock source. The
    // values differ, so two of them swapped on the way would show.
    ASSERT_EQ(kx7468k_output_arb_waveform(vi, 4, 2.5e6, 3, -1, 1), VI_SUCCESS);
    const auto c = channel();
    EXPECT_EQ(c.sample_clock, 2.5e6);
    EXPECT_EQ(c.amplitude, 3);
    EXPECT_EQ(c.offset, -1);
    EXPECT_EQ(c.sample_clock_source, 1);
    // The clock and its source are read back through the driver too, which checks its queries
    // against the state just seen in the generator.
    ViReal64 clock = 0;
    ViInt16 source = 0;
    EXPECT_EQ(kx7468k_query_sampling_freq(vi, &clock), VI_SUCCESS);
    EXPECT_EQ(kx7468k_sclk_source_query(vi, &source), VI_SUCCESS);
    EXPECT_EQ(clock, 2.5e6);
    EXPECT_EQ(source, 1);
}

// The count is what the load would read, whatever the values; it needs no
// session and sends nothing.
TEST_F(ArbitraryDriver, CountingAsciiPointsReadsTheFileOnly)
{
    struct Row {
        const char* name;
        std::string text;
        ViStatus status;
        ViInt32 points;
    };
    // Numbers outside -1..1 count as well, so Mixed.asc gives 10. An empty file is a format error,
    // while one with nothing but separators holds 0 points. Where a row fails, points keeps the -1
    // set before the call: a failed count leaves the output alone.
    const Row rows[] = {
        {"Mixed.asc", "-1, -0.5,0\n\t+0.5 1e0\r\n0.999999 -0.000001\n7 8 9", VI_SUCCESS, 10},
        {"Empty.asc", "", KX7468K_ERROR_FILE_FORMAT, -1},
        {"Blank.asc", " \n\n, ", VI_SUCCESS, 0},
        {"Word.asc", "0 0.5 half 1", KX7468K_ERROR_FILE_FORMAT, -1},
        {"Nan.asc", "0 nan", KX7468K_ERROR_FILE_FORMAT, -1},
    };
    const auto sent = generator->received().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = write(row.name, row.text);
        ViInt32 points = -1;
        EXPECT_EQ(kx7468k_count_ascii_points(VI_NULL, path.c_str(), &points), row.status);
        EXPECT_EQ(points, row.points);
        // Set again so that the first call's result cannot pass for the second's.
        points = -1;
        EXPECT_EQ(kx7468k_count_ascii_points(vi, path.c_str(), &points), row.status);
        EXPECT_EQ(points, row.points);
    }
    ViInt32 points = -1;
    EXPECT_EQ(kx7468k_count_ascii_points(vi, (dir / "none.asc").c_str(), &points),
              KX7468K_ERROR_FILE_OPEN);
    // Parameter errors count the session as the first argument, so the path is number 2 and the
    // output pointer number 3.
    EXPECT_EQ(kx7468k_count_ascii_points(vi, nullptr, &points), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_count_ascii_points(vi, write("x.asc", "1").c_str(), nullptr),
              KX7468K_ERROR_PARAMETER3);
    EXPECT_EQ(generator->received().size(), sent);
}

// Segment 2 is loaded with good data first, so that a bad file that overwrote even part of it
// would be noticed.
TEST_F(ArbitraryDriver, BadFilesSendNothingAndSayWhatAndWhereFirst)
{
    const auto good = write("good.asc", "0.5 0.5 0.5 0.5");
    ASSERT_EQ(kx7468k_define_arb_segment(vi, 2, 4), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_ascii_file(vi, 2, good.c_str(), 4), VI_SUCCESS);
    const auto before = generator->segment(1, 2);
    const struct {
        const char* label;
        std::string path;
        ViInt32 points;
        ViStatus status;
        std::string text;
    } rows[] = {
        {"missing", (dir / "no.asc").string(), 4, KX7468K_ERROR_FILE_OPEN, "File not found: "},
        {"folder", dir.string(), 4, KX7468K_ERROR_FILE_OPEN, "A folder, not a file: "},
        {"bad token", write("t.asc", "0\n0\n0,x"), 4, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"x\" on line 3 of t.asc"},
        {"out of range", write("r.asc", "0 0 -1.01 0"), 4, KX7468K_ERROR_FILE_FORMAT,
         "Value -1.01 out of range -1..1 on line 1 of r.asc"},
        {"too few", write("f.asc", "0 0"), 4, KX7468K_ERROR_FILE_FORMAT,
         "Only 2 of 4 values found in f.asc"},
        {"zero byte", write("z.asc", std::string("0\r0\0 0 0", 8)), 4, KX7468K_ERROR_FILE_FORMAT,
         "Not a number \"0\\x00\" on line 2 of z.asc"},
        {"too long a path", "/" + std::string(520, 'x'), 4, KX7468K_ERROR_FILE_OPEN,
         "File name too long (521 characters, at most 511)"},
    };
    for (const auto& row : rows) {
        const std::size_t received = generator->received().size();
        EXPECT_EQ(kx7468k_load_ascii_file(vi, 2, row.path.c_str(), row.points), row.status)
            << row.label;
        // StartsWith rather than HasSubstr: the fault has to open the message, ahead of anything
        // else it may carry.
        EXPECT_THAT(message(row.status), StartsWith(row.text)) << row.label;
        EXPECT_EQ(generator->received().size(), received) << row.label << ": something was sent";
        EXPECT_EQ(generator->segment(1, 2), before) << row.label;
    }
    // The generator's own refusals: more points than the segment holds.
    const auto five = write("five.asc", "0 0 0 0 0");
    // The file is good and holds the five points asked for, so the driver has no reason to refuse
    // it; segment 2 has room for only four.
    EXPECT_EQ(kx7468k_load_ascii_file(vi, 2, five.c_str(), 5), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("-222"));
    // Segment 9 was never defined, and the message has to name it.
    EXPECT_EQ(kx7468k_load_ascii_file(vi, 9, five.c_str(), 5), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("segment 9 not defined"));
    EXPECT_EQ(generator->segment(1, 2), before);
    // In this call the path is argument 3 and the point count argument 4; a count of 0 is refused
    // as a bad argument.
    EXPECT_EQ(kx7468k_load_ascii_file(vi, 2, nullptr, 4), KX7468K_ERROR_PARAMETER3);
    EXPECT_EQ(kx7468k_load_ascii_file(vi, 2, good.c_str(), 0), KX7468K_ERROR_PARAMETER4);
}

// A load the generator or the model refuses leaves the selected segment and
// every segment's data as they were.
TEST_F(ArbitraryDriver, RefusedAsciiLoadKeepsTheSelectedSegment)
{
    connect("7468H");  // 1024 segments of 262144 points in all
    const auto good = write("good.asc", "0.5 0.5 0.5 0.5");
    ASSERT_EQ(kx7468k_define_arb_segment(vi, 2, 4), VI_SUCCESS);
    ASSERT_EQ(kx7468k_define_arb_segment(vi, 3, 4), VI_SUCCESS);
    ASSERT_EQ(kx7468k_load_ascii_file(vi, 2, good.c_str(), 4), VI_SUCCESS);
    // Loaded last, segment 3 is the selected one when the rows run. The rows all ask for other
    // segments, so a refused load that had already moved the selection would show up as something
    // other than 3.
    ASSERT_EQ(kx7468k_load_ascii_file(vi, 3, good.c_str(), 4), VI_SUCCESS);
    const auto two = generator->segment(1, 2);
    // The two rows the driver refuses itself lie one above the model's limits, 262145 points and
    // segment 1025. The file in the first of them holds only 4 numbers, yet the expected fault is
    // the point count, not too few values.
    const struct {
        const char* label;
        ViInt16 segment;
        std::string path;
        ViInt32 points;
        ViStatus status;
        std::string text;
        bool sends;  // the generator is asked, and refuses
    } rows[] = {
        {"undefined segment", 9, good, 4, KX7468K_ERROR_INSTRUMENT, "segment 9 not defined", true},
        {"longer than the segment", 2, write("five.asc", "0 0 0 0 0"), 5, KX7468K_ERROR_INSTRUMENT,
         "-222", true},
        {"more points than the memory", 2, good, 262145, KX7468K_ERROR_PARAMETER4,
         "262145 points, more than the memory holds (262144 points)", false},
        {"segment beyond the model's", 1025, good, 4, KX7468K_ERROR_PARAMETER2,
         "Segment 1025 out of range 1..1024", false},
    };
    for (const auto& row : rows) {
        const std::size_t received = generator->received().size();
        EXPECT_EQ(kx7468k_load_ascii_file(vi, row.segment, row.path.c_str(), row.points),
                  row.status)
            << row.label;
        EXPECT_THAT(message(row.status), HasSubstr(row.text)) << row.label;
        // A refusal by the generator needs a message to it, so the count must stay the same only
        // in the other rows.
        if (!row.sends) {
            EXPECT_EQ(generator->received().size(), received)
                << row.label << ": something was sent";
        }
        // Asked after the count is compared, because the query may itself add to the received
        // messages.
        ViInt16 active = 0;
        EXPECT_EQ(kx7468k_query_active_segment(vi, &active), VI_SUCCESS);
        EXPECT_EQ(active, 3) << row.label;
        EXPECT_EQ(generator->segment(1, 2), two) << row.label;
    }
}

// Every common encoding gives the same codes.
TEST_F(ArbitraryDriver, WavEncodingsLoadTheSameCodes)
{
    // The expected codes are 0, 4096, 8192, 12288 and 16302; for the last, 1.99 * 8192 = 16302.08
    // is rounded down.
    const std::vector<double> frames = {-1, -0.5, 0, 0.5, 0.99};
    std::vector<std::uint16_t> expected;
    for (double v : frames)
        expected.push_back(code(v));
    const struct {
        const char* label;
        int format;
        // The 256 levels of an 8-bit sample share 16384 codes, so one level spans 64 of them, the
        // tolerance of that row.
        int tolerance;  // codes an 8-bit or companded encoding may be off
    } rows[] = {
        {"16-bit PCM", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
        {"24-bit PCM", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
        {"32-bit float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
        {"64-bit float", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1},
        {"8-bit PCM", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 64},
        {"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 0},
    };
    for (const auto& row : rows) {
        const auto path = write_wav("enc.wav", row.format, frames);
        // No define call comes first, unlike for an ASCII load: the load makes segment 6 as long
        // as the file. Each row then loads over the segment the row before it left.
        ASSERT_EQ(kx7468k_load_lumetra_wave_file(vi, 6, path.c_str()), VI_SUCCESS)
            << row.label << ": " << message(-1);
        const auto got = generator->segment(1, 6);
        // ASSERT, because the loop below indexes expected by the size of got and would run past
        // its end if the segment were longer.
        ASSERT_EQ(got.size(), expected.size()) << row.label;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], row.tolerance) << row.label << " point " << i;
    }
}

// The left channel of a stereo file longer than one read, every point in
// its place across the reads, on the 16-bit and the float path.
TEST_F(ArbitraryDriver, StereoWavGivesItsLeftChannelAcrossReads)
{
    // An odd count leaves the last read partly filled for whatever even number of frames the
    // driver reads at a time.
    const std::size_t count = 70001;
    std::vector<double> stereo;
    std::vector<std::uint16_t> expected;
    // The multiplier 37 is odd, so k runs through all 16384 codes before it repeats: the codes
    // start 0, 37, 74. Neighbouring points differ, so a point lost or doubled between two reads
    // shifts the rest and shows.
    for (std::size_t i = 0; i < count; ++i) {
        // k / 8192 is exact in both encodings, so its code is k + 8192.
        const int k = static_cast<int>(i * 37 % 16384) - 8192;
        stereo.push_back(k / 8192.0);
        // The right channel is a constant with the code 10240, so taking it, or mixing it in,
        // would spoil the pattern of the left one.
        stereo.push_back(0.25);
        expected.push_back(static_cast<std::uint16_t>(k + 8192));
    }
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24}) {
        const auto path = write_wav("stereo.wav", format, stereo, 2);
        ASSERT_EQ(kx7468k_load_lumetra_wave_file(vi, 7, path.c_str()), VI_SUCCESS) << message(-1);
        EXPECT_EQ(generator->segment(1, 7), expected) << std::hex << format;
    }
}

// The rows run against the smaller memory of this model, so that a file one frame too long for it
// stays small.
TEST_F(ArbitraryDriver, BadWavFilesSendNothing)
{
    connect("7468H");  // 262144 points
    // An AIFF file under a .wav name: the refusal has to come from the contents, not from the
    // extension.
    const auto aiff = [&] {
        const auto p = write_wav("a.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {0, 0.5});
        return p;
    }();
    // Four 16-bit frames make 8 bytes of samples at the end of the file. The row that cuts 3 bytes
    // off leaves 5, so the message must report 3 missing.
    const auto whole = write_wav("w.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {0, 0.5, 1, 0.5});
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct {
        const char* label;
        std::string path;
        std::string text;
    } rows[] = {
        {"text", write("t.wav", "RIFF but not really"), "Not a readable WAV file ("},
        {"aiff", aiff, "Not a RIFF WAVE file: "},
        {"cut short", write("c.wav", bytes.substr(0, bytes.size() - 3)),
         "Truncated WAV file (3 bytes of samples missing): "},
        {"longer than the memory",
         write_wav("l.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, std::vector<double>(262145, 0.0)),
         "262145 frames, more than the memory holds (262144 points): "},
        {"empty", write("e.wav", ""), "Empty file: "},
        {"cut short after many chunks", write("m.wav", many_chunks_then_short_data()),
         "Truncated WAV file (2147483047 bytes of samples missing): "},
    };
    for (const auto& row : rows) {
        const std::size_t received = generator->received().size();
        EXPECT_EQ(kx7468k_load_lumetra_wave_file(vi, 1, row.path.c_str()),
                  KX7468K_ERROR_FILE_FORMAT)
            << row.label;
        EXPECT_THAT(message(KX7468K_ERROR_FILE_FORMAT), StartsWith(row.text)) << row.label;
        EXPECT_EQ(generator->received().size(), received) << row.label;
        // Not even an empty segment may be left behind, so the file has to be judged before the
        // segment is defined.
        EXPECT_TRUE(generator->state().memory.at(0).segments.empty()) << row.label;
    }
    // Out of memory beside another segment: the generator refuses the definition.
    generator->write_message("TRAC:DEF 2,262144");
    // Two points would fit an empty memory, but segment 2 already takes all 262144, so it is the
    // generator that answers with -225.
    const auto big = write_wav("b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {0, 0});
    EXPECT_EQ(kx7468k_load_lumetra_wave_file(vi, 1, big.c_str()), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("-225"));
    // After the refused definition no samples may follow. The search covers all messages received,
    // which works because no earlier load in this test gets as far as sending data.
    EXPECT_FALSE(generator_received("TRAC:DATA"));
}

TEST_F(ArbitraryDriver, ResolutionSharedFlagAndDeletion)
{
    ASSERT_EQ(kx7468k_set_wave_resolution(vi, 2), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_shared_flag_on_off(vi, 1), VI_SUCCESS);
    ViInt16 resolution = 0, shared = 0;
    EXPECT_EQ(kx7468k_query_wave_resolution(vi, &resolution), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_shared_flag(vi, &shared), VI_SUCCESS);
    EXPECT_EQ(resolution, 2);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(kx7468k_set_wave_resolution(vi, 4), KX7468K_ERROR_PARAMETER2);

    // Three segments, so that deleting the middle one can be seen to leave a neighbour as it was.
    for (ViInt16 s : {ViInt16{1}, ViInt16{2}, ViInt16{3}})
        ASSERT_EQ(kx7468k_define_arb_segment(vi, s, 100), VI_SUCCESS);
    // With 0 as the last argument only the numbered segment goes; with 1, as below, they all do.
    EXPECT_EQ(kx7468k_delete_segments(vi, 2, 0), VI_SUCCESS);
    EXPECT_TRUE(generator->segment(1, 2).empty());
    EXPECT_EQ(generator->segment(1, 3).size(), 100u);
    EXPECT_EQ(kx7468k_delete_segments(vi, 0, 1), VI_SUCCESS);  // the number is not looked at
    EXPECT_TRUE(generator->state().memory.at(0).segments.empty());
    EXPECT_EQ(kx7468k_define_arb_segment(vi, 1, 1048577), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("-222"));

    // The same kinds of call that worked above are refused on this model as not supported.
    connect("7468H");
    EXPECT_EQ(kx7468k_set_wave_resolution(vi, 1), KX7468K_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(kx7468k_query_shared_flag(vi, &shared), KX7468K_ERROR_NOT_SUPPORTED);
}

}  // namespace
