// The arbitrary-mode panel with its send and delete-segments panel, and the
// Lumetra panel: whole-program scenarios against the simulated generator
// (the samples are read back from it) and in the demonstration.
#include "arbitrary_panels.h"
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Driver functions by the names under which the fixture records them. The tests compare whole
// sequences of these names, so the order of the calls is checked as well as their presence.
const char* const DEFINE = "kx7468k_define_arb_segment";
const char* const RESOLUTION = "kx7468k_set_wave_resolution";
const char* const SHARED = "kx7468k_set_shared_flag_on_off";
const char* const LOAD_ASCII = "kx7468k_load_ascii_file";
const char* const LOAD_WAV = "kx7468k_load_lumetra_wave_file";
const char* const OUTPUT = "kx7468k_output_arb_waveform";
const char* const MODE = "kx7468k_select_waveform_mode";
const char* const DELETE = "kx7468k_delete_segments";

// The 14-bit code expected in the generator's memory for a value within -1..1. -1 gives 0, 0 gives
// 8192 and 0.5 gives 12288; 1 would give 16384, one more than 14 bits hold, and is capped at
// 16383.
std::uint16_t code_of(double v)
{
    return static_cast<std::uint16_t>(std::min(16383.0, std::floor((v + 1) * 8192)));
}

// A 16-bit PCM RIFF WAVE file of `channels` interleaved channels.
std::string wav_bytes(const std::vector<std::int16_t>& samples, int channels = 1)
{
    // Puts the lowest byte first, as RIFF requires, whatever the byte order of the machine running
    // the test.
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // The size in bytes, at two per sample, with the samples of all channels counted together.
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    // The RIFF size covers what follows its own first 8 bytes: the rest of the 44-byte header,
    // which is 36, plus the samples. Five mono samples give 10 data bytes, a RIFF size of 46 and a
    // file of 54 bytes.
    std::string s = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) +
                    u16(static_cast<std::uint16_t>(channels)) + u32(48000) +
                    u32(static_cast<std::uint32_t>(48000 * 2 * channels)) +
                    u16(static_cast<std::uint16_t>(2 * channels)) + u16(16) + "data" + u32(data);
    // The cast to unsigned keeps the two's complement bits, so -32768 is written as 0x8000.
    for (std::int16_t v : samples)
        s += u16(static_cast<std::uint16_t>(v));
    return s;
}

// Adds a scratch folder of real files to the front-panel fixture, with short forms for the panel
// steps used here. The steps on op() are queued as a script and take place when run_program()
// plays them, so a check that depends on them belongs inside a .call() step.
class ArbitraryTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        // Capital letters in the folder: names are kept as chosen.
        dir = fs::temp_directory_path() / ("Arb_Waves_" + std::to_string(::getpid()));
        // The process id in the folder name keeps test processes running at the same time out of
        // each other's files.
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a failure there and does not throw, so the base
        // class is still torn down.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        FrontPanelTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const auto path = (dir / name).string();
        // Binary mode keeps the bytes as given. The stream is a temporary, so the file is flushed
        // and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Opens the arbitrary-mode panel from the function-mode list.
    userint::script::Operator& open_arb() { return op().choose(MAIN, "MAIN_FUNCTION_MODE", 1); }
    userint::script::Operator& open_lumetra() { return op().press(MAIN, "MAIN_LUMETRA"); }
    // The arbitrary-mode panel has to be closed before the main panel's quit button is pressed.
    userint::script::Operator& quit_from_arb()
    {
        return op().press(ARB, "ARB_EXIT").press(MAIN, "MAIN_QUIT");
    }
    // Names of the driver calls recorded from index first onwards. A test stores the number of
    // calls in a .call() step just before the button press, so that only what the press caused is
    // compared.
    std::vector<std::string> calls_from(std::size_t first) const
    {
        std::vector<std::string> names;
        const auto& all = driver().calls();
        // The amplitude check of the older models reads the firmware revision.
        for (std::size_t i = first; i < all.size(); ++i)
            if (all[i].name != "kx7468k_revision_query") names.push_back(all[i].name);
        return names;
    }
    fs::path dir;
};

TEST_F(ArbitraryTest, SendPutsExactlyTheFilesSamplesIntoTheSegmentAndPlaysIt)
{
    auto gen = add_generator("7468K");
    // Twelve values, including both ends of the range. Each is exact in the six decimals that
    // std::to_string writes, so the file holds the very numbers from which the expected codes are
    // worked out.
    const std::vector<double> values = {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5, 0.25, -0.25, 0.75, 0};
    std::string text;
    for (double v : values)
        text += std::to_string(v) + "\n";
    const auto path = write("Sine.ASC", text + "0.9\n");  // one more than asked: not read
    // Filled in while the script runs; at this point the program has not started and the number of
    // calls is not yet known.
    std::size_t first = 0;
    open_arb()
        .set_text(ARB, "ARB_FILE_NAME", path)
        .set(ARB, "ARB_POINTS", 12)
        .set(ARB, "ARB_SEGMENT", 3)
        .set(ARB, "ARB_SCLK", 2e6)
        .set(ARB, "ARB_AMPL", 2)
        .choose(ARB, "ARB_RESOLUTION", 1)
        .call([&] { first = driver().calls().size(); })
        .press(ARB, "ARB_SEND")
        .call([&] {
            // The order matters: the segment is defined before the file is loaded into it, and the
            // waveform is output before the mode is switched.
            EXPECT_THAT(calls_from(first),
                        ElementsAre(DEFINE, RESOLUTION, SHARED, LOAD_ASCII, OUTPUT, MODE));
            std::vector<std::uint16_t> expected;
            for (double v : values)
                expected.push_back(code_of(v));
            // The generator's own memory is compared, code by code. The vector comparison includes
            // the length, so a thirteenth sample from the trailing 0.9 would fail it.
            EXPECT_EQ(gen->segment(1, 3), expected);
            EXPECT_EQ(gen->state().memory.at(0).selected, 3);
            EXPECT_EQ(gen->channel(1).function_mode, 1);
            EXPECT_EQ(gen->channel(1).sample_clock, 2e6);
            EXPECT_EQ(gen->channel(1).amplitude, 2);
            EXPECT_EQ(gen->channel(1).wave_resolution, 1);
            EXPECT_EQ(std::string(current_ascii_filename), path);  // case kept
            // The program remembers what was sent in these globals, so they must match the panel's
            // values after a successful send.
            EXPECT_EQ(current_ascii_num_points, 12);
            EXPECT_EQ(current_segment_number, 3);
            EXPECT_EQ(current_function_mode, 1);
            EXPECT_TRUE(popups().empty());
        });
    // Queued last, after the checks: without these steps the script would leave the program
    // without an order to quit.
    quit_from_arb();
    EXPECT_EQ(run_program(), 0);
}

// Choosing a file shows how many points it holds; a number of points that
// differs is said in the status line, never in a popup, and the send keeps
// its calls.
TEST_F(ArbitraryTest, ChosenFileShowsItsPointsAndADifferentNumberIsWarnedOf)
{
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demonstration" : "connected");
        // Has to come before the files are written, because the scratch folder is replaced along
        // with the rest.
        fresh();  // a fresh scratch folder too
        const auto path = write("Twelve.asc", "0 0.5 1 0.5 0 -0.5 -1 -0.5 0.25 -0.25 0.75 0");
        const auto bad = write("Bad.asc", "0 0.5 half");
        start_demo_or_connected(demo);
        auto line = [this] { return status_line(ARB); };
        std::size_t first = 0;
        open_arb()
            .set(ARB, "ARB_POINTS", 10)
            .call([&] { EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), ""); })
            .press(ARB, "ARB_BROWSE")
            .choose_file(path)
            .call([&] {
                EXPECT_EQ(text(ARB, "ARB_FILE_NAME"), path);
                EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), "12");
                // The text is compared in full because it names both numbers: the 10 that was
                // asked for and the 12 that the file holds.
                EXPECT_EQ(line(), "Number of points 10 is less than the file holds (12): only "
                                  "the first 10 will be loaded");
                EXPECT_EQ(number(ARB, "ARB_POINTS"), 10);  // never changed for the operator
            })
            .set(ARB, "ARB_POINTS", 20)
            .call([&] {
                EXPECT_EQ(line(),
                          "Number of points 20 is more than the file holds (12): the send will "
                          "fail");
            })
            .set(ARB, "ARB_POINTS", 12)
            .call([&] {
                // As soon as the two numbers agree, the warning goes away by itself.
                EXPECT_EQ(line(), "");
                first = driver().calls().size();
            })
            .press(ARB, "ARB_SEND")
            .call([&] {
                // The sequence of driver calls is compared only with a generator connected; in the
                // demonstration the same press is made without this check.
                if (!demo) {
                    EXPECT_THAT(calls_from(first),
                                ElementsAre(DEFINE, RESOLUTION, SHARED, LOAD_ASCII, OUTPUT, MODE));
                }
            })
            // A file that is no list of numbers: said, not counted, no popup.
            .press(ARB, "ARB_BROWSE")
            .choose_file(bad)
            .call([&] {
                EXPECT_EQ(text(ARB, "ARB_FILE_POINTS"), "not counted");
                EXPECT_EQ(line(), "The values of Bad.asc could not be counted");
            })
            .set(ARB, "ARB_POINTS", 30)
            .call([&] { EXPECT_EQ(line(), "The values of Bad.asc could not be counted"); })
            // Cancelled: nothing counted again.
            .call([&] { first = driver().calls().size(); })
            .press(ARB, "ARB_BROWSE")
            .cancel_file()
            .call([&] { EXPECT_EQ(driver().calls().size(), first); });
        quit_from_arb();
        // The list of popups is not assumed to be empty here, so the run is judged by how many it
        // adds. The three presses of the browse button count as popups, the cancelled one
        // included.
        const std::size_t popupsBefore = popups().size();
        EXPECT_EQ(run_program(), 0);
        EXPECT_EQ(popups().size() - popupsBefore, demo ? 4u : 3u);  // the file selections
        // Connected, the two chosen files give two counts. The later changes to the number of
        // points compare against the count already made, and the cancelled selection adds none.
        EXPECT_EQ(driver().count("kx7468k_count_ascii_points"), demo ? 4 : 2);
    }
}

// Each bad file: the message the operator sees, the segment as defined (no
// sample written), and the output and mode switch still run.
TEST_F(ArbitraryTest, BadAsciiFilesAreReportedAndWriteNoSample)
{
    struct Bad {
        const char* label;
        std::string name;
        std::string bytes;  // empty with write=false: not created
        bool create;
        std::string message;
    };
    const std::string missing = (dir / "None.asc").string();
    const Bad rows[] = {
        {"missing", "None.asc", "", false, "File not found: " + missing},
        {"empty", "Empty.asc", "", true, "Empty file: "},
        {"word", "Word.asc", "0\n0.5\nhalf\n0 0 0 0 0 0 0 0 0", true,
         "Not a number \"half\" on line 3 of Word.asc"},
        {"nan", "Nan.asc", "0 nan 0 0 0 0 0 0 0 0 0 0", true, "NaN or infinity \"nan\" on line 1"},
        {"range", "Range.asc", "0\n0\n1.5 0 0 0 0 0 0 0 0 0", true,
         "Value 1.5 out of range -1..1 on line 3 of Range.asc"},
        {"too few", "Few.asc", "0, 0.5, 1", true, "Only 3 of 12 values found in Few.asc"},
        {"huge", "Huge.asc", std::string(12 * 64 + 4097, ' '), true, "File too large (4865 bytes"},
    };
    auto gen = add_generator("7468K");
    // Set once and kept for all rows, so each send defines the same segment 2 with 12 points
    // again.
    open_arb().set(ARB, "ARB_POINTS", 12).set(ARB, "ARB_SEGMENT", 2);
    for (const Bad& row : rows) {
        // The missing file is deliberately not written, and its row uses the path that its
        // expected message was built from.
        const std::string path = row.create ? write(row.name, row.bytes) : missing;
        // The mark is set anew for each row, so the calls of earlier rows do not enter the
        // comparison. The check takes its row by copy, because the script plays after this loop
        // has ended.
        op().set_text(ARB, "ARB_FILE_NAME", path)
            .call([this] { mark(); })
            .press(ARB, "ARB_SEND")
            .dismiss()
            .call([&, row] {
                SCOPED_TRACE(row.label);
                // The failed load does not end the sequence: output and mode still follow it.
                EXPECT_THAT(names_since_mark(),
                            ElementsAre(DEFINE, RESOLUTION, SHARED, LOAD_ASCII, OUTPUT, MODE));
                ASSERT_FALSE(popups().empty());
                EXPECT_EQ(popups().back().title, "ASCII Load Error");
                EXPECT_THAT(popups().back().text, HasSubstr(row.message));
                // Code 0 in every place means untouched. Several of these files start with valid
                // zeros, and a loaded 0 would appear as code 8192, so even a partial load before
                // the error was found would be seen.
                EXPECT_EQ(gen->segment(1, 2), std::vector<std::uint16_t>(12, 0));
                EXPECT_EQ(gen->channel(1).function_mode, 1);
            });
    }
    quit_from_arb();
    EXPECT_EQ(run_program(), 0);
}

TEST_F(ArbitraryTest, LumetraApplyLoadsTheWavFileFirstChannelAndPlaysIt)
{
    auto gen = add_generator("7468H");
    // The full 16-bit range, its two ends included, so that both the scaling and the limits are
    // checked.
    const std::vector<std::int16_t> left = {-32768, -16384, 0, 16384, 32767};
    std::vector<std::int16_t> stereo;
    for (std::int16_t v : left) {
        // The samples of the two channels alternate, as in any stereo WAV file. 123 would come out
        // as a code near 8192 and spoil the sequence if the channels were mixed up.
        stereo.push_back(v);
        stereo.push_back(123);  // the second channel is not loaded
    }
    const auto path = write("Burst.WAV", wav_bytes(stereo, 2));
    std::size_t first = 0;
    op().press(MAIN, "MAIN_LUMETRA")  // offered on this model
        .set_text(LUMETRA, "LUMETRA_FILE_NAME", path)
        .set(LUMETRA, "LUMETRA_SEGMENT", 5)
        .call([&] { first = driver().calls().size(); })
        .press(LUMETRA, "LUMETRA_APPLY")
        .call([&] {
            // Unlike the ASCII send there is no separate define call: after the load alone the
            // segment exists with its five samples. The resolution and shared-flag calls are
            // absent as well, as this model has neither.
            EXPECT_THAT(calls_from(first), ElementsAre(LOAD_WAV, OUTPUT, MODE));
            // 16 bits become 14: add 32768 and divide by 4. -16384 gives 16384 / 4 = 4096, and
            // 32767 gives 65535 / 4, cut down to 16383.
            EXPECT_EQ(gen->segment(1, 5),
                      (std::vector<std::uint16_t>{0, 4096, 8192, 12288, 16383}));
            EXPECT_EQ(gen->channel(1).function_mode, 1);
            EXPECT_EQ(std::string(current_lumetra_filename), path);
            EXPECT_EQ(current_segment_number, 5);
            EXPECT_TRUE(popups().empty());
        })
        // A WAV file cut short: reported, the segment keeps its samples.
        .call([&] {
            // Three of the ten data bytes are cut off while the header still announces ten, which
            // is the shortfall that the message reports.
            auto bytes = wav_bytes(left);
            write("Cut.wav", bytes.substr(0, bytes.size() - 3));
        })
        .set_text(LUMETRA, "LUMETRA_FILE_NAME", (dir / "Cut.wav").string())
        .press(LUMETRA, "LUMETRA_APPLY")
        .dismiss()
        .call([&] {
            EXPECT_EQ(popups().back().title, "Lumetra File Load Error");
            EXPECT_THAT(popups().back().text, HasSubstr("Truncated WAV file (3 bytes"));
            // Still the five codes of the first load, so the short file was rejected before
            // anything in the segment was changed.
            EXPECT_EQ(gen->segment(1, 5),
                      (std::vector<std::uint16_t>{0, 4096, 8192, 12288, 16383}));
        })
        // Text with a .wav name: libsndfile refuses it.
        .call([&] { write("Text.wav", "not a wave file at all"); })
        .set_text(LUMETRA, "LUMETRA_FILE_NAME", (dir / "Text.wav").string())
        .press(LUMETRA, "LUMETRA_APPLY")
        .dismiss()
        .call([&] { EXPECT_THAT(popups().back().text, HasSubstr("Not a readable WAV file")); })
        .press(LUMETRA, "LUMETRA_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The extension check, in both panels, in the demonstration (it runs before
// the demonstration test).
TEST_F(ArbitraryTest, ExtensionCheckEdgeCases)
{
    // A file name written with the placeholder .ext, which is replaced by the extension of the
    // panel under test, and whether that panel should accept it.
    struct Row {
        std::string name;
        bool accepted;
    };
    // The extension must close the name, so one followed by .bak or lying in a folder name does
    // not count. Capitals do count, and so does a name that is nothing but the extension.
    const Row rows[] = {
        {"/HOME/USER/WAVES/SINE.EXT", true},  // the panel's own extension, in capitals
        {"/tmp/sine.ext.bak", false},
        {"/tmp/noextension", false},
        {"/tmp/dir.ext/sine", false},  // the only full stop lies in a folder name
        {".ext", true},
        {"sine.ex", false},
    };
    // What differs between the two panels: the prefix of the control names, the extension in small
    // letters and the full text of the refusal.
    struct PanelCase {
        int panel;
        const char* prefix;
        const char* ext;
        const char* text;
    };
    const PanelCase panels[] = {
        {ARB, "ARB", "asc",
         "The file name does not include a \".ASC\" extension.  The file name is not recognized."},
        {LUMETRA, "LUMETRA", "wav",
         "The file name does not include a \".WAV\" extension.  The file name is not recognized."},
    };
    // In the demonstration the accepted names need not exist as files, which leaves the extension
    // check as the one thing that decides.
    start_demo();
    for (const PanelCase& p : panels) {
        const std::string prefix = p.prefix;
        if (p.panel == ARB)
            open_arb();
        else
            open_lumetra();
        for (const Row& row : rows) {
            std::string name = row.name;
            // Both spellings are replaced, each in its own case: on the ASCII panel .ext becomes
            // .asc and .EXT becomes .ASC. "sine.ex" contains neither and goes through unchanged.
            for (std::string from : {".ext", ".EXT"}) {
                std::string to = from == ".ext" ? std::string(".") + p.ext : ".";
                // Builds the capitals letter by letter, which relies on the extension being plain
                // small ASCII letters.
                if (from == ".EXT")
                    for (const char* c = p.ext; *c; ++c)
                        to += static_cast<char>(*c - 'a' + 'A');
                // Ends because the replacement never contains the text searched for; an extension
                // that did would keep this loop running.
                for (auto at = name.find(from); at != std::string::npos; at = name.find(from))
                    name.replace(at, from.size(), to);
            }
            // Reset before each row, so that the mode tells the outcome: 1 means the name was
            // accepted and the mode switched, 0 means the press was refused. Without the reset an
            // earlier accepted row would hide a refusal.
            op().call([] { current_function_mode = 0; })
                .set_text(p.panel, prefix + "_FILE_NAME", name)
                .press(p.panel, prefix + (p.panel == ARB ? "_SEND" : "_APPLY"));
            // Only a refused name raises a popup, so only then does the script have one to
            // dismiss.
            if (!row.accepted) op().dismiss();
            // name and row are copied because they change with each pass of the loop, long before
            // the script plays. p may stay a reference, as the panels array lives until the end of
            // the test.
            op().call([&, name, row] {
                SCOPED_TRACE(name);
                if (row.accepted) {
                    EXPECT_EQ(current_function_mode, 1);
                    EXPECT_EQ(std::string(p.panel == ARB ? current_ascii_filename
                                                         : current_lumetra_filename),
                              name);
                } else {
                    EXPECT_EQ(popups().back().title, "Unrecognized File Extension Error");
                    EXPECT_EQ(popups().back().text, p.text);
                    EXPECT_EQ(current_function_mode, 0);
                }
            });
        }
        // Closes this panel before the next pass opens the other one from the main panel.
        op().press(p.panel, prefix + "_EXIT");
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

TEST_F(ArbitraryTest, EmptyNameOnlySwitchesTheModeAndTooLongNamesAreRefused)
{
    auto gen = add_generator("7468K");
    // An empty name is not an error: the send skips defining and loading and goes straight to the
    // mode switch. The segment number typed on the panel is not remembered either, as nothing was
    // sent to it.
    open_arb()
        .set_text(ARB, "ARB_FILE_NAME", "")
        .set(ARB, "ARB_SEGMENT", 9)
        .call([this] { mark(); })
        .press(ARB, "ARB_SEND")
        .call([&] {
            EXPECT_THAT(names_since_mark(), ElementsAre(MODE));
            EXPECT_EQ(current_function_mode, 1);
            EXPECT_NE(current_segment_number, 9);
        })
        .set_text(ARB, "ARB_FILE_NAME", "/" + std::string(507, 'a') + ".asc")  // 512 characters
        .call([this] { mark(); })
        .press(ARB, "ARB_SEND")
        .dismiss()
        .call([&] {
            // The length is checked before any driver call. The name has 1 + 507 + 4 = 512
            // characters, one over the limit, and unlike the empty name it does not even switch
            // the mode.
            EXPECT_TRUE(names_since_mark().empty());
            EXPECT_EQ(popups().back().title, "File Name Too Long Error");
            EXPECT_EQ(popups().back().text,
                      "The file name is longer than 511 characters.  The file is not loaded.");
        });
    quit_from_arb();
    EXPECT_EQ(run_program(), 0);
}

// Models without resolution control: neither queried nor sent; the
// arbitrary-mode panel hides the shared flag, the Lumetra panel dims it.
struct ModelRow {
    const char* model;
    bool older;
};
// GoogleTest finds this by its name and argument type, and failures then show the model and not
// the raw bytes of the struct.
void PrintTo(const ModelRow& row, std::ostream* os) { *os << row.model; }

// Takes the scratch folder and panel steps from ArbitraryTest and adds the model as the test's
// parameter.
class ResolutionControl : public ArbitraryTest, public ::testing::WithParamInterface<ModelRow> {};

TEST_P(ResolutionControl, FollowsTheModel)
{
    const ModelRow row = GetParam();
    add_generator(row.model);
    open_arb()
        .call([&] {
            // The two panels differ on the older models: here the shared flag disappears, while
            // the Lumetra panel further down keeps it visible but dimmed.
            EXPECT_EQ(dimmed(ARB, "ARB_RESOLUTION"), row.older);
            EXPECT_EQ(visible(ARB, "ARB_SHARED_FLAG"), !row.older);
            // Opening the panel reads both settings once on a model that has them. On the others
            // the queries must not be made at all.
            EXPECT_EQ(driver().count("kx7468k_query_wave_resolution"), row.older ? 0 : 1);
            EXPECT_EQ(driver().count("kx7468k_query_shared_flag"), row.older ? 0 : 1);
            if (row.older) {
                // With nothing to query, the remembered resolution has to be a defined value, and
                // that is 0.
                EXPECT_EQ(current_ascii_resolution, 0);
            }
        })
        .press(ARB, "ARB_EXIT");
    open_lumetra()
        .call([&] {
            EXPECT_EQ(dimmed(LUMETRA, "LUMETRA_RESOLUTION"), row.older);
            EXPECT_EQ(dimmed(LUMETRA, "LUMETRA_SHARED_FLAG"), row.older);
            EXPECT_TRUE(visible(LUMETRA, "LUMETRA_SHARED_FLAG"));
        })
        .press(LUMETRA, "LUMETRA_APPLY")  // empty name: the mode switch alone
        .press(LUMETRA, "LUMETRA_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // Holds for the newer model too: with an empty file name the apply button goes no further than
    // the mode switch. That is also the single MODE call, since the arbitrary-mode panel was left
    // without a send.
    EXPECT_EQ(driver().count(RESOLUTION), 0);
    EXPECT_EQ(driver().count(MODE), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, ResolutionControl,
                         ::testing::Values(ModelRow{"7468H", true}, ModelRow{"7467H", true},
                                           ModelRow{"7467K", false}),
                         [](const ::testing::TestParamInfo<ModelRow>& row) {
                             // Gives test names that end in the model, such as
                             // FollowsTheModel/M7468H, in place of a bare index.
                             return std::string("M") + row.param.model;
                         });

TEST_F(ArbitraryTest, MinimumPointsFollowTheFormatMode)
{
    start_demo();
    // Format mode 1 raises an entry of 1 to 16, and format mode 0 raises it to 10. Going from 1 to
    // 0 also shows that the higher minimum does not stick.
    for (int format : {1, 0}) {
        // Set before the panel is opened, as a queued step, so that each opening meets its own
        // format mode.
        op().call([format] { current_format_mode = static_cast<ViInt16>(format); });
        open_arb()
            .set(ARB, "ARB_POINTS", 1)
            .call([&, format] { EXPECT_EQ(number(ARB, "ARB_POINTS"), format ? 16 : 10); })
            .press(ARB, "ARB_EXIT");
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

TEST_F(ArbitraryTest, DeleteOneAllAndTheConfirmedDeleteAll)
{
    auto gen = add_generator("7468K");
    // Writes to the generator directly, past the driver, so these definitions do not appear among
    // the recorded driver calls. It also sets the remembered segment to 3, so that a later change
    // of it can be seen.
    auto define = [&] {
        gen->write_message("TRAC:DEF 1,10;TRAC:DEF 2,10;TRAC:DEF 3,10");
        current_segment_number = 3;
    };
    // The state is kept in a local because looping over a member of the temporary would outlive
    // it.
    auto defined = [&] {
        std::vector<int> numbers;
        const simgen::State state = gen->state();
        for (const auto& [n, points] : state.memory.at(0).segments)
            numbers.push_back(n);
        return numbers;
    };
    open_arb()
        .call(define)
        .press(ARB, "ARB_DELETE")
        .set(DELSEG, "DELSEG_SEGMENT", 2)
        .press(DELSEG, "DELSEG_DELETE")
        .call([&] {
            // Deleting segment 2 leaves its neighbours and the remembered segment 3 alone. The
            // panel underneath stays dimmed while the delete panel is open.
            EXPECT_EQ(defined(), (std::vector<int>{1, 3}));
            EXPECT_EQ(current_segment_number, 3);
            EXPECT_TRUE(panel_dimmed(ARB));
        })
        // Declined: nothing sent, the switch back at 0.
        .toggle(DELSEG, "DELSEG_ALL")
        .call([this] { mark(); })
        .press(DELSEG, "DELSEG_DELETE_ALL")
        .answer(false)
        .call([&] {
            // Declining counts as a full retreat: no driver call is made, and the all-switch that
            // had been turned on is cleared.
            EXPECT_TRUE(names_since_mark().empty());
            EXPECT_EQ(number(DELSEG, "DELSEG_ALL"), 0);
        })
        // Confirmed: all gone, the remembered segment stays.
        .press(DELSEG, "DELSEG_DELETE_ALL")
        .answer(true)
        .call([&] {
            // The remembered number stays at 3 although that segment no longer exists, which sets
            // this button apart from the all-flag below.
            EXPECT_TRUE(defined().empty());
            EXPECT_EQ(current_segment_number, 3);
        })
        // The all-flag on the delete button: all gone and segment 1 remembered,
        // shown as soon as the panel closes.
        .call(define)
        .toggle(DELSEG, "DELSEG_ALL")
        .press(DELSEG, "DELSEG_DELETE")
        .call([&] {
            // No answer is queued for this press, so deleting through the all-flag asks no
            // question. Unlike the confirmed button it also resets the remembered segment to 1.
            EXPECT_TRUE(defined().empty());
            EXPECT_EQ(current_segment_number, 1);
        })
        .press(DELSEG, "DELSEG_EXIT")
        .call([&] {
            // Closing the delete panel makes the one underneath usable again and refreshes its
            // segment number, from 3 to the remembered 1.
            EXPECT_FALSE(panel_dimmed(ARB));
            EXPECT_EQ(number(ARB, "ARB_SEGMENT"), 1);
        });
    quit_from_arb();
    EXPECT_EQ(run_program(), 0);
    // One call each for the single segment, the confirmed deletion and the all-flag. The declined
    // one adds none, and deleting everything takes one call, not one per segment.
    EXPECT_EQ(driver().count(DELETE), 3);
    EXPECT_EQ(popup_count("Delete Segment Error"), 0);
}

}  // namespace
