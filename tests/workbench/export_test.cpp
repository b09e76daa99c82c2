// Export as C and as commands.  The exported C program is compiled by the
// system's C compiler, loaded into this process (its driver calls reach the
// driver linked here) and run against a fresh simulated generator at the
// same resource; the generator must end as the traced session left the
// first one.
#include "export.h"
#include "front_panel_fixture.h"
#include "trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using fp::workbench::TraceModel;
using fp::workbench::TraceRow;
using ::testing::HasSubstr;

// Reads in binary, so the block files can be compared byte for byte. A file that cannot be opened
// gives an empty string, which then shows up as a mismatch in the caller.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The directory is fixed and shared by the tests here, so a later run overwrites the files of an
// earlier one.
fs::path scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / "kx7468fp-export-test";
    fs::create_directories(dir);
    return dir / name;
}

// The settings a session below touches, and then some, as text per field.
std::string state_text(const simgen::Generator& gen)
{
    // A local copy of the state, which the references c and seq below point into. It has to
    // outlive them.
    const simgen::State s = gen.state();
    const simgen::ChannelState& c = s.channels.at(0);
    std::ostringstream out;
    // Numbers are printed with the stream's default six significant digits, so two states compare
    // equal to that precision.
    out << "output " << c.output << " mode " << c.function_mode << " shape " << c.shape << " freq "
        << c.frequency << " ampl " << c.amplitude << " offs " << c.offset << " phase "
        << c.sine_phase << " power " << c.sine_power << " filter " << c.filter << " run "
        << c.run_mode << " burst " << c.burst_count << " mod " << c.modulation_type << "\n";
    for (const auto& [number, points] : s.memory.at(0).segments) {
        out << "segment " << number << ":";
        for (const auto p : points)
            out << ' ' << p;
        out << "\n";
    }
    const auto& seq = s.sequences.at(0);
    for (std::size_t i = 0; i < seq.sequences.size(); ++i)
        for (const auto& step : seq.sequences[i])
            out << "sequence " << i + 1 << " step " << step.segment << "x" << step.repeat << "\n";
    // The error queue enters as a count, so two generators with different error texts but the same
    // number of errors would still match here.
    out << "channel " << s.active_channel << " errors " << gen.error_queue().size() << "\n";
    return out.str();
}

class ExportTest : public fp_test::FrontPanelTest {
protected:
    // A session touching several subsystems, with a file name that needs
    // escaping, a refused setting, a raw query and arrays.
    std::vector<TraceRow> traced_session(const std::string& resource, fs::path& waveform)
    {
        // The name mixes quotes, a backslash, a would-be trigraph and a two-byte UTF-8 character.
        // The second question mark is escaped so that this source does not form the trigraph
        // itself.
        waveform = scratch("wave \"one\" \\ ?\?= \xC3\xA9.asc");
        {
            // The inner block closes the stream, so the 32 values are on disk before the driver
            // reads the file. They climb from -0.5 to 0.375 in steps of 0.125, four times over,
            // and their number must match the 32 passed to the two segment calls below.
            std::ofstream out(waveform);
            for (int i = 0; i < 32; ++i)
                out << (i % 8) / 8.0 - 0.5 << "\n";
        }
        TraceModel pane;
        // Attached before the init and detached after the close, so the rows hold the whole
        // session, including the opening that the exported program has to repeat.
        pane.attach();
        ViSession vi = 0;
        EXPECT_EQ(kx7468k_init(resource.c_str(), VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
        EXPECT_EQ(kx7468k_select_waveform_mode(vi, 0), VI_SUCCESS);
        EXPECT_EQ(kx7468k_sine_wave(vi, 2.5e5, 3.25, 0.5, 90, 2), VI_SUCCESS);
        // Must fail: the refused call belongs to the session, and the export has to cope with it.
        EXPECT_LT(kx7468k_set_frequency(vi, 9e9), 0);
        EXPECT_EQ(kx7468k_set_burst_count(vi, 7), VI_SUCCESS);
        EXPECT_EQ(kx7468k_define_arb_segment(vi, 2, 32), VI_SUCCESS);
        EXPECT_EQ(kx7468k_load_ascii_file(vi, 2, waveform.string().c_str(), 32), VI_SUCCESS);
        const ViInt16 segments[] = {2, 2, 2};
        // 70000 does not fit in 16 bits, so a repeat count narrowed on its way through the trace
        // or the export would change the sequence.
        const ViInt32 repeats[] = {1, 5, 70000};
        EXPECT_EQ(kx7468k_define_sequence(vi, 3, segments, repeats), VI_SUCCESS);
        char reply[64];
        ViInt32 count = 0;
        EXPECT_EQ(kx7468k_raw_command(vi, "*IDN?", reply, sizeof reply, &count), VI_SUCCESS);
        EXPECT_EQ(kx7468k_output(vi, 1), VI_SUCCESS);
        ViInt16 state = 0;
        EXPECT_EQ(kx7468k_query_output(vi, &state), VI_SUCCESS);
        EXPECT_EQ(kx7468k_close(vi), VI_SUCCESS);
        pane.detach();
        return pane.rows();
    }
};

TEST_F(ExportTest, TheExportedCProgramCompilesRunsAndLeavesTheSameState)
{
#ifndef FP_C_COMPILER
    GTEST_SKIP() << "no C compiler was found at build time";
#else
    auto first = add_generator("7468K");
    const std::string resource = first->config().resource;
    fs::path waveform;
    const std::vector<TraceRow> rows = traced_session(resource, waveform);
    // Taken before the first generator is removed from the bus; this text is what the second one
    // has to match.
    const std::string expected = state_text(*first);

    std::string error;
    // The rows carry the resource that was traced at the init, and the program has to open that
    // one. Were "unused" opened instead, the second generator would receive nothing.
    const std::string program = fp::workbench::export_c(rows, "unused", error);
    ASSERT_FALSE(program.empty()) << error;
    // The text of the arguments travels as C string literals only.
    EXPECT_THAT(program, HasSubstr("/wave \\\"one\\\" \\\\ \\?\\?= \\303\\251.asc\""));
    EXPECT_THAT(program, HasSubstr("(const ViInt32[]){1, 5, 70000}"));
    const fs::path source = scratch("session.c");
    const fs::path library = scratch("session.so");
    // The temporary stream is destroyed at the end of this statement, so the source is written and
    // closed before the compiler reads it.
    std::ofstream(source) << program;
    // Compiled as a module whose main the test calls: the driver it needs is
    // the one in this process, talking to this process's simulated bus.
    const std::string command = std::string(FP_C_COMPILER) +
                                " -std=c99 -Wall -Wextra -pedantic -Werror -fPIC -shared"
                                " -Dmain=exported_main -o '" +
                                library.string() + "' '" + source.string() + "' -lm 2>&1";
    // Warnings count as errors in the command, so the exported text has to be clean C99 and not
    // merely compile. The program is printed on failure, since the compiler's message alone would
    // not show it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << program;

    // A fresh generator in the first one's place.
    ASSERT_TRUE(visa::sim::Bus::instance().remove(resource));
    auto second = add_generator(first->config());
    // Guards the test itself: if a fresh generator already matched, the comparison after the run
    // would prove nothing.
    ASSERT_NE(state_text(*second), expected);
    // RTLD_NOW resolves the module's driver calls at load time, so a missing function fails here
    // with a message from dlerror() and not in the middle of the run.
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Main = int (*)();
    auto exported_main = reinterpret_cast<Main>(dlsym(module, "exported_main"));
    ASSERT_NE(exported_main, nullptr);
    // The program has to return 0 even though the session it repeats contains a refused setting.
    EXPECT_EQ(exported_main(), 0);
    dlclose(module);
    EXPECT_EQ(state_text(*second), expected);
    // Stricter than the state check: the same messages must arrive in the same order, while an
    // equal state could also be reached by another route.
    EXPECT_EQ(second->received(), first->received());
#endif
}

TEST_F(ExportTest, CommandsOnePerLineWithBlocksInFilesBeside)
{
    auto gen = add_generator("7468K");
    fs::path waveform;
    const std::vector<TraceRow> rows = traced_session(gen->config().resource, waveform);
    const fs::path list = scratch("session.cmd");
    std::string error;
    ASSERT_TRUE(fp::workbench::export_commands(rows, list.string(), error)) << error;

    std::vector<std::string> lines;
    std::istringstream in(read_file(list));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The generator got exactly these messages, blocks replaced by files.
    const std::vector<std::string> received = gen->received();
    // Has to stop on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), received.size());
    int blocks = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line that carries a block ends in @ and the name of a file beside the list. The other
        // lines must equal the received message as it stands.
        const auto at = lines[i].find("@session.cmd.");
        if (at == std::string::npos) {
            EXPECT_EQ(lines[i], received[i]);
            continue;
        }
        ++blocks;
        const std::string file = lines[i].substr(at + 1);
        const std::string bytes = read_file(list.parent_path() / file);
        const std::string header = lines[i].substr(0, at);
        // Rebuilds the message from header, block prefix and file bytes. The prefix #2 announces
        // two length digits, so this holds for blocks of 10 to 99 bytes: 64 bytes would give #264.
        // The 4 counts the #, the 2 and both digits, and the cut drops whatever the message has
        // after the block.
        EXPECT_EQ(header + "#2" + std::to_string(bytes.size()) + bytes,
                  std::string(received[i]).substr(0, header.size() + 4 + bytes.size()));
    }
    EXPECT_EQ(blocks, 1);  // the waveform's points (the sequence travels as a list)
}

TEST(ExportRefusals, RowsThatCannotBeRepeatedAreNamed)
{
    struct Case {
        TraceRow row;
        std::string error;
    };
    // Builds a row as the trace would hold it, with each argument as text. The fixed number 4 is
    // what the messages below quote.
    const auto row = [](std::string name, std::vector<std::string> args) {
        TraceRow r;
        r.number = 4;
        r.name = std::move(name);
        r.args = std::move(args);
        return r;
    };
    // An argument must be a complete value of its parameter's kind before it enters the C text.
    // The nine-step sequence was traced with eight entries and dots, so the ninth is lost. Text
    // trailing a number would become code in the program, and two quoted texts side by side are
    // not one traced text. The session counts as an input, hence 1 of 2 for a frequency call
    // without its value.
    const std::vector<Case> cases = {
        {row("kx7468k_define_sequence",
             {"1", "9", "[1,2,3,4,5,6,7,8,...]", "[1,1,1,1,1,1,1,1,...]"}),
         "row 4 (kx7468k_define_sequence): segments [1,2,3,4,5,6,7,8,...] was cut short in the "
         "trace; the call cannot be repeated"},
        {row("kx7468k_no_such_call", {"1"}),
         "row 4 (kx7468k_no_such_call): not a function of the driver's header"},
        {row("kx7468k_set_frequency", {"1"}),
         "row 4 (kx7468k_set_frequency): 1 traced inputs, the driver's header has 2"},
        {row("kx7468k_set_frequency", {"1", "1); system(\"rm -rf /\""}),
         "row 4 (kx7468k_set_frequency): frequency is not a number"},
        {row("kx7468k_load_ascii_file", {"1", "1", "\"a\" \"b\"", "16"}),
         "row 4 (kx7468k_load_ascii_file): fileName is not a traced text"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal gives an empty program together with the reason, so callers can test for
        // either.
        EXPECT_EQ(fp::workbench::export_c({c.row}, "VXI0::1::INSTR", error), "");
        EXPECT_EQ(error, c.error);
    }
}

TEST(ExportText, TracedTextsBackToTheirBytesAndOnToCLiterals)
{
    struct Case {
        std::string traced;
        bool ok;
        std::string bytes;
        std::string literal;
    };
    // A traced \x takes exactly two digits: \x01F is the byte 01 followed by the letter F, and \x4
    // is refused. C would read the F as a further hex digit, so the literal uses three-digit
    // octal, \001F. Missing end quotes, unknown escapes and bare quotes inside the text are
    // refused too.
    const std::vector<Case> cases = {
        {"\"plain\"", true, "plain", "\"plain\""},
        {"\"a\\\"b\\\\c\"", true, "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\"\\x01F\\n\"", true,
         "\x01"
         "F\n",
         "\"\\001F\\n\""},  // no hex escape to run on
        {"\"?\?=\"", true, "?\?=", "\"\\?\\?=\""},
        {"\"*/ \xC3\xA9\"", true, "*/ \xC3\xA9", "\"*/ \\303\\251\""},
        {"\"open", false, "", ""},
        {"\"bad \\q\"", false, "", ""},
        {"\"\\x4\"", false, "", ""},
        {"\"a\"b\"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        std::string bytes;
        EXPECT_EQ(fp::workbench::unquote_traced(c.traced, bytes), c.ok);
        // After a refusal the contents of bytes are not checked; callers should go by the return
        // value.
        if (!c.ok) continue;
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(fp::workbench::c_string_literal(bytes), c.literal);
    }
}

TEST(DriverHeader, EveryFunctionIsReadWithItsParameters)
{
    const auto& functions = fp::workbench::driver_functions();
    // A lower bound, so functions can be added to the header without touching this test.
    EXPECT_GE(functions.size(), 240u);
    const auto& seq = functions.at("kx7468k_define_sequence");
    ASSERT_EQ(seq.parameters.size(), 4u);
    EXPECT_EQ(seq.parameters[2].declaration(), "const ViInt16 segments[]");
    // Direction follows from the declaration: the const array is an input, while the plain pointer
    // of the status query is an output. The export relies on this to tell which arguments the
    // trace has to supply.
    EXPECT_FALSE(seq.parameters[2].output());
    const auto& status = functions.at("kx7468k_status_query");
    EXPECT_EQ(status.parameters[1].declaration(), "ViReal64* amplitude");
    EXPECT_TRUE(status.parameters[1].output());
    EXPECT_TRUE(functions.at("kx7468k_raw_command").parameters[2].output());
}

}  // namespace
