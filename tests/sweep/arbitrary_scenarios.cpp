// The arbitrary-mode panel (send, delete segments) and the Lumetra panel,
// each with an example file in a segment, and the titles of their calls.
#include "sweep.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fault_sweep {

namespace {

// A small file of the given name in the temporary folder, written once.
std::string example_file(const char* name, const std::string& bytes)
{
    // Each run plays its scenario in its own forked process, so the process id here is that run's
    // own. Runs going at the same time therefore never share a file, even when they play the same
    // scenario.
    const auto path = std::filesystem::temp_directory_path() /
                      ("fault_sweep_" + std::to_string(::getpid()) + "_" + name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

std::string wav_of_four_points()
{
    // 16-bit PCM mono, 4 frames.
    const unsigned char header[] = {
        'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f',  'm',  't', ' ', 16, 0,
        0,   0,   1,   0,   1,  0, 0x40, 0x1F, 0,   0,   0x80, 0x3E, 0,    0,    2,   0,   16, 0,
        'd', 'a', 't', 'a', 8,  0, 0,    0,    0,   0,   0,    0x40, 0xFF, 0x7F, 0,   0xC0};
    // The length has to be given: the array holds zero bytes, and a string built from the pointer
    // alone would end at the first one, after five characters.
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// A scenario only sets up the bus and queues operator actions; they are played once
// front_panel_main runs. It is played anew for the clean run and for every faulty one, so it must
// lead to the same driver calls in the same order each time: a call is failed by its number, and a
// name differing from the clean run's at that number counts as a problem.
const RegisterScenarios arbitrary_scenarios{
    {"arbitrary panel opened, file sent, closed",
     [](Stage& s) {
         // Going through the stage also enters the generator in the list that a timeout run
         // silences.
         s.add_generator("7468K");
         // Ten values, matching the 10 entered in ARB_POINTS below.
         const std::string file = example_file("Sweep.asc", "0 0.5 1 0.5 0 -0.5 -1 -0.5 0 0.1");
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .set_text(ARB, "ARB_FILE_NAME", file)
             .set(ARB, "ARB_POINTS", 10)
             .press(ARB, "ARB_SEND")
             .press(ARB, "ARB_EXIT");
         // Quitting comes last, after the panel is closed. Actions still queued when the program
         // returns are a problem, unless a confirmation was declined.
         s.quit();
     }},
    {"arbitrary panel, file chosen (its points counted), sent",
     [](Stage& s) {
         s.add_generator("7468K");
         // Twelve values, while ARB_POINTS is set to 10 after the choice, so the count and the
         // entry differ.
         const std::string file =
             example_file("Counted.asc", "0 0.5 1 0.5 0 -0.5 -1 -0.5 0 0.1 0.2 0.3");
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .press(ARB, "ARB_BROWSE")
             .choose_file(file)
             .set(ARB, "ARB_POINTS", 10)
             .press(ARB, "ARB_SEND")
             .press(ARB, "ARB_EXIT");
         s.quit();
     }},
    {"arbitrary panel opened again with the file it remembers (counted on opening)",
     [](Stage& s) {
         s.add_generator("7468K");
         // The name is typed only before the first send; the second opening has to find it by
         // itself.
         const std::string file = example_file("Again.asc", "0 0.5 1 0.5 0 -0.5 -1 -0.5 0 0.1");
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .set_text(ARB, "ARB_FILE_NAME", file)
             .press(ARB, "ARB_SEND")
             .press(ARB, "ARB_EXIT")
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .set(ARB, "ARB_POINTS", 10)
             .press(ARB, "ARB_SEND")
             .press(ARB, "ARB_EXIT");
         s.quit();
     }},
    {"arbitrary panel, older model, file sent",
     [](Stage& s) {
         s.add_generator("7468H");
         const std::string file = example_file("Older.asc", "0 0 0 0 0 0 0 0 0 0");
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .set_text(ARB, "ARB_FILE_NAME", file)
             .press(ARB, "ARB_SEND")
             .press(ARB, "ARB_EXIT");
         s.quit();
     }},
    {"delete segments: one, with the all-flag, and delete all confirmed",
     [](Stage& s) {
         s.add_generator("7468K");
         // The same delete button is pressed on both sides of the toggle, so both states of the
         // flag are run. The "yes" belongs to the delete-all press just before it.
         s.op()
             .choose(MAIN, "MAIN_FUNCTION_MODE", 1)
             .press(ARB, "ARB_DELETE")
             .press(DELSEG, "DELSEG_DELETE")
             .toggle(DELSEG, "DELSEG_ALL")
             .press(DELSEG, "DELSEG_DELETE")
             .press(DELSEG, "DELSEG_DELETE_ALL")
             .answer(true)
             .press(DELSEG, "DELSEG_EXIT")
             .press(ARB, "ARB_EXIT");
         s.quit();
     }},
    // The main panel offers the Lumetra button to the older models.
    {"Lumetra panel opened, file applied, closed",
     [](Stage& s) {
         s.add_generator("7468H");
         const std::string file = example_file("Sweep.wav", wav_of_four_points());
         s.op()
             .press(MAIN, "MAIN_LUMETRA")
             .set_text(LUMETRA, "LUMETRA_FILE_NAME", file)
             .press(LUMETRA, "LUMETRA_APPLY")
             .press(LUMETRA, "LUMETRA_EXIT");
         s.quit();
     }},
};

// After a failed call returns, the next popup must be a message with one of its titles here and
// the error code in its text. Titles are compared whole, so the double space in "Mode  Error"
// counts. Where two are listed, either is accepted. A failed call with neither a title nor an
// unchecked entry is a fault, even if a popup appeared.
const RegisterTitles arbitrary_titles{
    {"kx7468k_query_amplitude", {"Amplitude Query Error"}},
    {"kx7468k_query_offset", {"Offset Query Error"}},
    {"kx7468k_query_sampling_freq", {"Sampling Frequency Query Error"}},
    {"kx7468k_sclk_source_query", {"SCLK Source Query Error"}},
    {"kx7468k_query_active_segment", {"Active Segment Query Error"}},
    {"kx7468k_query_wave_resolution", {"Wave Resolution Query Error"}},
    {"kx7468k_query_shared_flag", {"Shared Flag Query Error"}},
    {"kx7468k_set_wave_resolution", {"Wave Resolution Error"}},
    {"kx7468k_set_shared_flag_on_off", {"Set Shared Flag Error"}},
    {"kx7468k_define_arb_segment", {"Define Segment Error"}},
    {"kx7468k_load_ascii_file", {"ASCII Load Error"}},
    {"kx7468k_load_lumetra_wave_file", {"Lumetra File Load Error"}},
    {"kx7468k_output_arb_waveform", {"Output Arbitrary Waveform Error"}},
    {"kx7468k_select_waveform_mode",
     {"Select Arbitrary Function Mode  Error", "Select Waveform Mode Error"}},
    {"kx7468k_delete_segments", {"Delete Segment Error", "Delete Segments Error"}},
};

// Counting reads the chosen file, not the generator: a failed count is said
// in the panel's status line.
const RegisterUnchecked arbitrary_unchecked{
    {"kx7468k_count_ascii_points", "a failed count is said in the status line, not a popup"},
};

}  // namespace

}  // namespace fault_sweep
