// The hopping panels' hop tables: the two extensions each takes, the browse
// popup's two types, the demonstration's start values, and what the
// generator holds after a good or a bad table file.  The calls, texts and
// stores the hopping and 3D panels share with the other modulation panels
// are rows of modulation_panels_test.cpp.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using fp_test::FrontPanelTest;
using ::testing::Contains;
using ::testing::Not;
using S = simgen::ChannelState;

// One row of data per hopping panel, so each test body can serve both. Tests copy these rows into
// their lambdas; a copy still points at the same name buffer and selects the same table, so a
// check made late in the run sees live state.
struct HopPanel {
    // Prefix from which control names, the driver's load call and the popup titles are built; its
    // spelling and case must match all of them.
    const char* kind;  // FHOP, AHOP
    int resource;
    // The value chosen in MAIN_WAVEFORM to open the panel, and also the modulation_type expected
    // on the channel after an apply.
    int code;
    // Points into the program's own setting, not a copy: tests write through it to plant a name
    // and read it to see what an apply stored. Writes are bounded by SETTING_TEXT_LEN.
    char* remembered;
    // Pointer to member, so that `channel.*p.table` picks the frequency or the amplitude table
    // without a branch.
    simgen::HopTable S::*table;
    // Compared with the popup's whole text, so the double space and the quotes count.
    const char* message;
    const char* types;
};

const HopPanel FHOP_PANEL{
    "FHOP",
    FHOP,
    7,
    current_fhop_filename,
    &S::fhop_table,
    "The file name does not include a \".HOP or HPF\" extension.  The file name is not recognized.",
    "FHOP Variable Data Files (*.hop); FHOP Fix Data Files(*.hpf)"};
const HopPanel AHOP_PANEL{
    "AHOP",
    AHOP,
    8,
    current_ahop_filename,
    &S::ahop_table,
    "The file name does not include a \".AHPV or AHPF\" extension.  The file name is not "
    "recognized.",
    "AHOP Variable Data Files (*.ahpv); AHOP Fix Data Files(*.ahpf)"};

// The helpers queue steps on op(), and the steps are played when run_program() is called. Anything
// a queued lambda uses must therefore live until then, or be captured by value.
class HoppingTest : public FrontPanelTest {
protected:
    void open(const HopPanel& p)
    {
        // The function mode has to come first, because the same waveform control opens other
        // panels in other modes.
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 4).choose(MAIN, "MAIN_WAVEFORM", p.code);
    }
    // Builds a control name from the panel's prefix: FHOP_PANEL with "_APPLY" gives "FHOP_APPLY".
    // Inside this class it hides any control lookup of the same name that the fixture offers.
    static std::string control(const HopPanel& p, const char* name)
    {
        return std::string(p.kind) + name;
    }
    // Opens the panel, names the table `path` and applies; `check` runs
    // after the apply, before the panel closes.
    void apply_table(
        const HopPanel& p, const std::filesystem::path& path, std::function<void()> check = [] {})
    {
        // No dismiss is queued, so this suits tables expected to load; the test of bad tables
        // scripts its own steps to answer the error popup.
        open(p);
        op().set_text(p.resource, control(p, "_FILE_NAME"), path.string())
            .press(p.resource, control(p, "_APPLY"))
            .call(std::move(check))
            .press(p.resource, control(p, "_EXIT"));
    }
    // Writes the file at once, while the steps that load it are only queued. Tables used in one
    // run therefore need different names, or a later row would overwrite an earlier one before it
    // is loaded.
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const auto path = std::filesystem::path(::testing::TempDir()) / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path) << text;
        return path;
    }
};

// Each hopping panel takes both its extensions in any case and nothing
// else: not the other kind's, not one that only begins like its own.
TEST_F(HoppingTest, ExtensionCheckTakesBothOwnKindsOnly)
{
    struct Row {
        const HopPanel* panel;
        const char* name;
        bool accepted;
    };
    // Only the last extension of the file name counts: "table.hop.txt" is refused for its .txt,
    // and "/dir.hop/table" because the dot belongs to a directory. The test writes none of these
    // files; the demonstration makes no driver call, so the name alone decides.
    const Row rows[] = {
        {&FHOP_PANEL, "/tables/Var.HOP", true},  {&FHOP_PANEL, "fixed.hpf", true},
        {&FHOP_PANEL, "Mixed.Hpf", true},        {&FHOP_PANEL, "levels.ahpv", false},
        {&FHOP_PANEL, "levels.AHPF", false},     {&FHOP_PANEL, "table.hopx", false},
        {&FHOP_PANEL, "table.hop.txt", false},   {&FHOP_PANEL, "/dir.hop/table", false},
        {&AHOP_PANEL, "/tables/Var.AHPV", true}, {&AHOP_PANEL, "fixed.ahpf", true},
        {&AHOP_PANEL, "hops.hop", false},        {&AHOP_PANEL, "hops.HPF", false},
        {&AHOP_PANEL, "levels.ahp", false},      {&AHOP_PANEL, "levels.ahpvx", false},
    };
    start_demo();
    for (const Row& row : rows) {
        const HopPanel& p = *row.panel;
        open(p);
        // Planted anew for each row, so a stored name can be told from an untouched one whatever
        // the row before left.
        op().call([p] { std::snprintf(p.remembered, SETTING_TEXT_LEN, "%s", "before"); })
            .set_text(p.resource, control(p, "_FILE_NAME"), row.name)
            .press(p.resource, control(p, "_APPLY"));
        // Only a refused name raises a popup, and it has to be answered before the panel can be
        // used further.
        if (!row.accepted) op().dismiss();
        // The row and panel are captured by value because the loop has ended by the time this
        // runs. The popup is already dismissed, but popups() still lists it.
        op().call([this, row, p] {
                SCOPED_TRACE(row.name);
                if (row.accepted) {
                    EXPECT_STREQ(p.remembered, row.name);
                    return;
                }
                EXPECT_EQ(popups().back().title, "Unrecognized File Extension Error");
                EXPECT_EQ(popups().back().text, p.message);
                // A refusal must come before the name is stored.
                EXPECT_STREQ(p.remembered, "before");
            })
            .press(p.resource, control(p, "_EXIT"));
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// Connected, an empty box makes the seven calls without a load and forgets
// the name the last apply left.
TEST_F(HoppingTest, EmptyBoxMakesSevenCallsAndForgetsTheName)
{
    for (const HopPanel* p : {&FHOP_PANEL, &AHOP_PANEL}) {
        SCOPED_TRACE(p->kind);
        fresh();
        add_generator("7468K");
        // Planted before the panel opens, since opening is what fills the box from the remembered
        // name.
        op().call([p] { std::snprintf(p->remembered, SETTING_TEXT_LEN, "%s", "old.hop"); });
        open(*p);
        op().call([this, p] { EXPECT_EQ(text(p->resource, control(*p, "_FILE_NAME")), "old.hop"); })
            .set_text(p->resource, control(*p, "_FILE_NAME"), "")
            .call([this] { mark(); })
            .press(p->resource, control(*p, "_APPLY"))
            .call([this, p] {
                // The mark was set after the panel opened and the box was emptied, so these are
                // the calls of the apply alone.
                const auto names = names_since_mark();
                // One fewer than the eight calls expected when a file is named; the load is the
                // one left out.
                EXPECT_EQ(names.size(), 7u);
                EXPECT_THAT(names,
                            Not(Contains("kx7468k_load_" + std::string(p->kind) + "_data_file")));
                EXPECT_STREQ(p->remembered, "");
                EXPECT_TRUE(popups().empty());
            })
            .press(p->resource, control(*p, "_EXIT"))
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

// The browse popup names both types and offers the kind's remembered name.
TEST_F(HoppingTest, BrowseOffersBothTypesAndTheRememberedName)
{
    start_demo();
    for (const HopPanel* p : {&FHOP_PANEL, &AHOP_PANEL}) {
        open(*p);
        // The apply comes before the browse because it is what makes the typed name the remembered
        // one. The capitals in "Mine.HPF" also show that the name is kept as typed.
        op().set_text(p->resource, control(*p, "_FILE_NAME"),
                      p == &FHOP_PANEL ? "Mine.HPF" : "mine.ahpv")
            .press(p->resource, control(*p, "_APPLY"))
            .press(p->resource, control(*p, "_BROWSE"))
            .cancel_file()
            .press(p->resource, control(*p, "_EXIT"));
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // A cancelled browse is still recorded. The requests follow the loop's order, FHOP then AHOP,
    // and the size is asserted first because both are indexed below.
    const auto& requests = op().file_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].typeList, FHOP_PANEL.types);
    EXPECT_EQ(requests[0].title, "Browse for FHOP Data File");
    EXPECT_EQ(requests[0].defaultSpec, "Mine.HPF");
    EXPECT_EQ(requests[1].typeList, AHOP_PANEL.types);
    EXPECT_EQ(requests[1].title, "Browse for AHOP Data File");
    EXPECT_EQ(requests[1].defaultSpec, "mine.ahpv");
}

// The demonstration opens on its start values; apply makes no driver call.
TEST_F(HoppingTest, DemonstrationOpensOnTheStartValues)
{
    start_demo();
    // Set once, before any panel opens, so the single check at the end covers the applies of both
    // hopping panels and of MOD3D.
    op().call([this] { mark(); });
    for (const HopPanel* p : {&FHOP_PANEL, &AHOP_PANEL}) {
        open(*p);
        op().call([this, p] {
                EXPECT_EQ(number(p->resource, control(*p, "_DWELL_TIME")), 2e-07);
                EXPECT_EQ(number(p->resource, control(*p, "_MARKER")), 1);
                EXPECT_EQ(number(p->resource, control(*p, "_DWELL_MODE")), 0);
                EXPECT_EQ(text(p->resource, control(*p, "_FILE_NAME")), "");
            })
            .press(p->resource, control(*p, "_APPLY"))
            .press(p->resource, control(*p, "_EXIT"));
    }
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 9)
        .call([this] {
            EXPECT_EQ(number(MOD3D, "MOD3D_RASTER"), 1000000.0);
            EXPECT_EQ(number(MOD3D, "MOD3D_MARKER"), 1);
        })
        .press(MOD3D, "MOD3D_APPLY")
        .call([this] {
            EXPECT_TRUE(names_since_mark().empty());
            // Even without driver calls, the apply records the chosen modulation and mode in the
            // program's settings.
            EXPECT_EQ(current_modulation_type, 9);
            EXPECT_EQ(current_function_mode, 4);
        })
        .press(MOD3D, "MOD3D_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// A table of either kind reaches the generator whole: values, and dwell
// times for the variable kind.
TEST_F(HoppingTest, TablesOfBothKindsLoadIntoTheGenerator)
{
    struct Row {
        const HopPanel* panel;
        const char* file;
        const char* text;
        bool variable;
        std::vector<double> values, dwellTimes;
    };
    // In the variable kind numbers pair up as value and dwell time, whatever the line breaks: "0.5
    // 1e-6 16 10" is two hops, 0.5 for 1e-6 and 16 for 10. A comma may separate them, and the last
    // line may lack its newline. The 16 and the 10 are the upper limits themselves, which are
    // accepted.
    const Row rows[] = {
        {&FHOP_PANEL, "hops.HOP", "1e6 2e-7\n2.5e6, 1e-3\n", true, {1e6, 2.5e6}, {2e-7, 1e-3}},
        {&FHOP_PANEL, "hops.hpf", "1e6\n2e6\n3e6\n", false, {1e6, 2e6, 3e6}, {}},
        {&AHOP_PANEL, "levels.ahpv", "0.5 1e-6 16 10\n", true, {0.5, 16}, {1e-6, 10}},
        {&AHOP_PANEL, "levels.AHPF", "0.01 2.5", false, {0.01, 2.5}, {}},
    };
    auto gen = add_generator("7468K");
    for (const Row& row : rows) {
        const HopPanel& p = *row.panel;
        apply_table(p, write(row.file, row.text), [&, this, row, p] {
            SCOPED_TRACE(row.file);
            EXPECT_TRUE(popups().empty());
            // Member access binds tighter than `.*`, so this reads the member that p.table names
            // from channel 1.
            const simgen::HopTable held = gen->channel(1).*p.table;
            EXPECT_EQ(held.variable, row.variable);
            EXPECT_EQ(held.values, row.values);
            EXPECT_EQ(held.dwell_times, row.dwellTimes);
            EXPECT_EQ(gen->channel(1).modulation_type, p.code);
            EXPECT_EQ(gen->channel(1).function_mode, 4);
        });
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// A bad table is reported under the load's title with what is wrong first;
// the generator keeps the table it held and the rest of the apply runs.
TEST_F(HoppingTest, BadTableIsReportedAndTheGeneratorKeepsItsTable)
{
    // One hop more than the 4096 a table may hold.
    std::string many;
    for (int i = 0; i < 4097; ++i)
        many += "1e6\n";
    struct Row {
        const HopPanel* panel;
        const char* file;
        std::string text;
        const char* message;  // how the driver's text begins
    };
    // Each table breaks one rule. In odd.hop the second hop, 2e6, has no partner. 5.1e7 lies above
    // the 5e7 limit, while 11 and 5e-8 fall on either side of the dwell range. A file of blanks
    // counts as 0 hops, but one without a byte is reported as empty.
    const Row rows[] = {
        {&FHOP_PANEL, "odd.hop", "1e6 1e-6\n2e6\n", "Hop 2 has no dwell time on line 2 of odd.hop"},
        {&FHOP_PANEL, "high.hpf", "1e6 5.1e7\n",
         "Frequency 5.1e+07 out of range 1e-04..5e+07 on line 1 of high.hpf"},
        {&FHOP_PANEL, "slow.hop", "1e6 11\n",
         "Dwell time 11 out of range 1e-07..10 on line 1 of slow.hop"},
        {&FHOP_PANEL, "fast.hop", "1e6 5e-8\n",
         "Dwell time 5e-08 out of range 1e-07..10 on line 1 of fast.hop"},
        {&FHOP_PANEL, "many.hpf", many, "More than 4096 hops (1 to 4096) in many.hpf"},
        {&AHOP_PANEL, "loud.ahpf", "1\n17\n", "Amplitude 17 out of range 0.01..16 on line 2"},
        {&AHOP_PANEL, "blank.ahpv", " \n\n", "Only 0 hops (1 to 4096) in blank.ahpv"},
        {&AHOP_PANEL, "word.ahpv", "1 1e-6 x", "Not a number \"x\" on line 1 of word.ahpv"},
        {&AHOP_PANEL, "none.ahpf", "", "Empty file: "},
    };
    auto gen = add_generator("7468K");
    // Both starting tables are of the fix kind, with values that appear in no bad table, so any
    // trace of a partial load would show in the checks below.
    apply_table(FHOP_PANEL, write("good.hpf", "4e6 5e6\n"));
    apply_table(AHOP_PANEL, write("good.ahpf", "3 4\n"));
    for (const Row& row : rows) {
        const HopPanel& p = *row.panel;
        const auto path = write(row.file, row.text);
        open(p);
        op().set_text(p.resource, control(p, "_FILE_NAME"), path.string())
            .set(p.resource, control(p, "_CARRIER_FREQ"), 3e6)
            .call([this] { mark(); })
            .press(p.resource, control(p, "_APPLY"))
            .dismiss()
            .call([&, this, row, p, path] {
                // The path is local to the loop body, so it must be captured by value; gen
                // outlives the run and may be held by reference.
                SCOPED_TRACE(row.file);
                EXPECT_EQ(popups().back().title,
                          "Load " + std::string(p.kind) + " Data File Error");
                const std::string shown = popups().back().text;
                const std::string lead = "Error while load " + std::string(p.kind) + " data file\n";
                // A result of 0 from rfind(lead, 0) means the text begins with the lead.
                EXPECT_EQ(shown.rfind(lead, 0), 0u) << shown;
                EXPECT_NE(shown.find(row.message), std::string::npos) << shown;
                // The seven calls of an apply without a file plus the load: a failed load does not
                // cut the sequence short.
                EXPECT_EQ(names_since_mark().size(), 8u);
                const simgen::HopTable held = gen->channel(1).*p.table;
                EXPECT_FALSE(held.variable);
                EXPECT_EQ(held.values, (p.code == 7 ? std::vector<double>{4e6, 5e6}
                                                    : std::vector<double>{3, 4}));
                EXPECT_EQ(gen->channel(1).carrier_frequency, 3e6);
                EXPECT_EQ(gen->channel(1).modulation_type, p.code);
                // Unlike a name refused for its extension, the name of a file that failed to load
                // is remembered.
                EXPECT_EQ(std::string(p.remembered), path.string());
            })
            .press(p.resource, control(p, "_EXIT"));
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// Finds the examples from the project directory, not the working directory. The buffer starts as
// an empty string, so it is a valid path even if nothing is written to it.
std::filesystem::path examples()
{
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return std::filesystem::path(dir) / "modulation files";
}

// The example tables beside the program load without a complaint.
TEST_F(HoppingTest, ExampleTablesLoad)
{
    struct Row {
        const HopPanel* panel;
        const char* file;
        bool variable;
        double first;
    };
    const Row rows[] = {{&FHOP_PANEL, "hops.hop", true, 1e6},
                        {&FHOP_PANEL, "hops.hpf", false, 1e6},
                        {&AHOP_PANEL, "levels.ahpv", true, 1},
                        {&AHOP_PANEL, "levels.ahpf", false, 1}};
    auto gen = add_generator("7468K");
    for (const Row& row : rows) {
        const HopPanel& p = *row.panel;
        const auto path = examples() / row.file;
        // Leaves the test before anything is played, so a missing example is reported by its path
        // and not as a load error.
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        apply_table(p, path, [&, this, row, p] {
            SCOPED_TRACE(row.file);
            EXPECT_TRUE(popups().empty());
            const simgen::HopTable held = gen->channel(1).*p.table;
            EXPECT_EQ(held.variable, row.variable);
            // Within the lambda this assertion returns from the lambda only, which is enough to
            // keep front() from being called on an empty vector; the script goes on.
            ASSERT_EQ(held.values.size(), 8u);
            EXPECT_EQ(held.values.front(), row.first);
        });
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

}  // namespace
