// The modulation panels, each described by one row: its controls with the
// generator value behind each, the queries of opening and the calls of
// applying in order with their failure texts, and the type it programs.
// Every scenario runs the whole program against the simulated generator or
// in the demonstration.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "modulation_panels.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using fp_test::FrontPanelTest;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using S = simgen::ChannelState;

// Every forced failure passes this one status to driver().fail, so the reports are told apart by
// title and phrase, not by status.
constexpr ViStatus FAILED = KX7468K_ERROR_INSTRUMENT;

// A value control: what the operator enters and where the generator then
// holds it (nothing for the arbitrary AM's own values).
struct Field {
    // Full control name including the panel prefix. enter() reads the ending of this name to
    // decide how the control is operated, so a renamed or new control may need a new ending there.
    std::string control;
    // Kept as a double even for controls operated by choice. Those are cast to int in enter(), so
    // their values must be whole numbers.
    double entered;
    // Reads the matching value out of a channel snapshot. An empty function is a legal value and
    // is tested before it is called. The arbitrary AM rows pass nullptr to get one.
    std::function<double(const S&)> held;
};
// T is deduced from the member pointer, so int and double members of ChannelState go through the
// same helper. Widening to double loses nothing for the int values used here, for instance the 3D
// marker of 100000, which lets the tests compare with plain equality.
template <class T>
Field field(const std::string& control, double entered, T S::*member)
{
    return {control, entered, [member](const S& s) { return static_cast<double>(s.*member); }};
}

// A driver call with the texts of its failure.
struct Call {
    // The driver function's name, used both to match the recorded calls and to tell driver().fail
    // which call is to fail, so it must be spelled exactly.
    std::string name;
    std::string title;
    // The words between "Error while " and the first line break of the popup text. expect_report
    // matches the break as well, so the trailing blank in the query phrases counts: "reading FM
    // marker " matches and "reading FM marker" would not.
    std::string phrase;
};

struct PanelRow {
    std::string name;
    int resource;
    // Item code chosen after function mode 4. The table uses 0 to 10 without 3. Where the panel
    // programs a type, that type equals this code.
    int code;  // item of MAIN_WAVEFORM
    // Start of the control names, which can differ from the row name: the "3D" row uses MOD3D and
    // "ARB.AM" uses ARB_AM.
    std::string prefix;
    std::vector<Field> fields;
    // Checked as the leading part of the calls made on opening, so further calls may follow them.
    // The applying list below is compared whole.
    std::vector<Call> opening;
    std::vector<Call> applying;  // with no data file named
    int type;                    // type the generator then holds; -1: left alone
    // Expected in current_function_mode after an apply. It is 4 for the rows that program a type
    // and 1 for the arbitrary AM, which leaves the type alone.
    int mode;                    // function mode recorded
};

// These calls recur in many rows and are held once so that their texts agree. The two query
// phrases end in a blank and the three setting phrases do not, and both forms are matched
// literally.
const Call CARRIER_FREQUENCY_QUERY{"kx7468k_query_carrier_frequency",
                                   "Carrier Frequency Query Error", "reading carrier frequency "};
const Call CARRIER_BASELINE_QUERY{"kx7468k_query_carrier_baseline", "Carrier Baseline Query Error",
                                  "reading carrier baseline "};
const Call SELECT_MODE{"kx7468k_select_waveform_mode", "Select Function Mode  Modulation Error",
                       "selecting the modulation mode"};
const Call SET_CARRIER{"kx7468k_set_carrier_frequency", "Set Carrier Frequency Error",
                       "setting carrier frequency"};
const Call SET_BASELINE{"kx7468k_set_carrier_baseline", "Set Carrier Baseline Error",
                        "setting carrier baseline"};

Call select_type(const std::string& type)
{
    // One driver function selects every type, so the call name is constant and only the texts
    // vary: "AM" gives the title "Select Modulation AM Error" and the phrase "selecting modulation
    // AM".
    return {"kx7468k_set_modulation_type", "Select Modulation " + type + " Error",
            "selecting modulation " + type};
}

std::vector<Field> carrier(const std::string& prefix)
{
    // Whatever the prefix, both controls map to the same two channel members, because the carrier
    // belongs to the channel and not to one modulation type.
    return {field(prefix + "_CARRIER_FREQ", 2.5e6, &S::carrier_frequency),
            field(prefix + "_BASELINE", 1, &S::carrier_baseline)};
}

std::vector<Field> with_carrier(const std::string& prefix, std::vector<Field> own)
{
    // The carrier fields come first, then the panel's own. The order affects the sequence of entry
    // and of checking, but not the expected driver calls, which are listed separately in each row.
    std::vector<Field> all = carrier(prefix);
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

std::vector<Call> then(std::vector<Call> first, const std::vector<Call>& more)
{
    // The first list is taken by value, so the caller's list stays as it was. ASK and PSK use this
    // to put the two carrier queries after their own four, where the FM and FSK rows have them
    // first.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The two hopping panels differ only in their kind's name.
PanelRow hop_row(const std::string& kind, int resource, int code, int S::*dwellMode,
                 double S::*dwellTime, int S::*marker)
{
    // The kind is spliced into control names, driver names and texts alike: "FHOP" yields
    // FHOP_DWELL_TIME, kx7468k_query_FHOP_dwell_time and "reading FHOP Dwell Time ". The code is
    // used twice, as the menu item and as the expected type, so FHOP gives 7 for both and AHOP
    // gives 8.
    return {kind,
            resource,
            code,
            kind,
            with_carrier(kind, {field(kind + "_DWELL_MODE", 1, dwellMode),
                                field(kind + "_DWELL_TIME", 5e-6, dwellTime),
                                field(kind + "_MARKER", 2, marker)}),
            {{"kx7468k_query_" + kind + "_dwell_mode", kind + " Dwell Mode Query Error",
              "reading " + kind + " Dwell Mode "},
             {"kx7468k_query_" + kind + "_dwell_time", kind + " Dwell Time Query Error",
              "reading " + kind + " Dwell Time "},
             {"kx7468k_query_" + kind + "_marker", kind + " Marker Query Error",
              "reading " + kind + " Marker "},
             CARRIER_FREQUENCY_QUERY,
             CARRIER_BASELINE_QUERY},
            {{"kx7468k_set_" + kind + "_dwell_mode", "Setting " + kind + " Dwell Mode Error",
              "setting " + kind + " Dwell Mode"},
             {"kx7468k_set_" + kind + "_dwell_time", "Setting " + kind + " Dwell Time Error",
              "setting " + kind + " Dwell Time"},
             {"kx7468k_set_" + kind + "_marker", "Setting " + kind + " Marker Error",
              "setting " + kind + " marker"},
             SELECT_MODE,
             select_type(kind),
             SET_CARRIER,
             SET_BASELINE},
            code,
            4};
}

const std::vector<PanelRow>& rows()
{
    // Built once on the first call and kept until the program ends. The scripted steps capture
    // rows by reference and run later, so the table must not be rebuilt or returned by value. A
    // new row is picked up by the three tests that loop over it: normal run, failures and
    // demonstration.
    static const std::vector<PanelRow> all = {
        {"OFF",
         OFF,
         0,
         "OFF",
         carrier("OFF"),
         {CARRIER_FREQUENCY_QUERY, CARRIER_BASELINE_QUERY},
         {SELECT_MODE,
          select_type("OFF"),
          SET_CARRIER,
          {SET_BASELINE.name, "Carrier Baseline Erorr", SET_BASELINE.phrase}},
         0,
         4},
        {"AM",
         AM,
         1,
         "AM",
         with_carrier("AM", {field("AM_PERCENT", 80, &S::am_depth),
                             field("AM_FREQUENCY", 70000, &S::am_frequency),
                             field("AM_WAVEFORM", 2, &S::am_waveform)}),
         {{"kx7468k_amplitude_modulation_query", "Amplitude Modulation Query Error",
           "reading AM percent and AM frequency "},
          {"kx7468k_query_AM_modulation_waveform", "AM Modulation Waveform Query Error",
           "reading AM waveform "},
          CARRIER_FREQUENCY_QUERY,
          CARRIER_BASELINE_QUERY},
         {SELECT_MODE,
          select_type("AM"),
          {"kx7468k_set_AM_modulation_waveform", "Set AM Waveform Error", "setting AM waveform"},
          SET_CARRIER,
          SET_BASELINE,
          {"kx7468k_amplitude_modulation", "Amplitude Modulation Erorr", "setting AM"}},
         1,
         4},
        {"FM",
         FM,
         2,
         "FM",
         with_carrier("FM", {field("FM_DEVIATION", 2e5, &S::fm_deviation),
                             field("FM_WAVEFORM", 3, &S::fm_waveform),
                             field("FM_FREQUENCY", 500.5, &S::fm_frequency),
                             field("FM_SCLK", 2e5, &S::fm_sample_clock),
                             field("FM_MARKER", 3e6, &S::fm_marker)}),
         {CARRIER_FREQUENCY_QUERY,
          CARRIER_BASELINE_QUERY,
          {"kx7468k_query_FM_frequency_deviation", "FM Deviation Query Error",
           "reading FM deviation "},
          {"kx7468k_query_FM_modulation_frequency", "FM Modulation Frequency Query Error",
           "reading FM modulation frequency "},
          {"kx7468k_query_FM_marker", "FM Marker Query Error", "reading FM marker "},
          {"kx7468k_query_FM_modulation_SCLK", "FM SCLK Query Error", "reading FM sclock "},
          {"kx7468k_query_FM_modulation_waveform", "FM Waveform Query Error",
           "reading FM waveform "}},
         {{"kx7468k_set_FM_frequency_deviation", "Setting FM Deviation Error",
           "setting FM deviation"},
          {"kx7468k_set_FM_modulation_waveform", "Setting FM Modulation Waveform Error",
           "setting FM modulation waveform"},
          {"kx7468k_set_FM_modulation_frequency", "Setting FM Modulation Frequency Error",
           "setting FM modulation frequency"},
          {"kx7468k_set_FM_modulation_SCLK", "Setting FM Modulation SCLK Error",
           "setting FM modulation SCLK"},
          {"kx7468k_set_FM_marker", "Setting FM Marker Error", "setting FM marker"},
          SELECT_MODE,
          select_type("FM"),
          SET_CARRIER,
          SET_BASELINE},
         2,
         4},
        {"FSK",
         FSK,
         4,
         "FSK",
         with_carrier("FSK", {field("FSK_SHIFT_FREQ", 3e5, &S::fsk_shift),
                              field("FSK_BAUD", 9600, &S::fsk_baud),
                              field("FSK_MARKER", 12, &S::fsk_marker)}),
         {CARRIER_FREQUENCY_QUERY,
          CARRIER_BASELINE_QUERY,
          {"kx7468k_query_FSK_shifted_frequency", "Shift Frequency Query Error",
           "reading shift frequency "},
          {"kx7468k_query_FSK_baud", "FSK Baud Query Error", "reading FSK Baud "},
          {"kx7468k_query_FSK_marker", "FSK Marker Query Error", "reading FSK Marker "}},
         {{"kx7468k_set_FSK_shifted_frequency", "Set FSK Shifted Frequency Error",
           "setting FSK shifted frequency"},
          {"kx7468k_set_FSK_baud", "Set FSK Baud Error", "setting FSK baud"},
          {"kx7468k_set_FSK_marker", "Set FSK Marker Error", "setting FSK marker"},
          SELECT_MODE,
          select_type("FSK"),
          SET_CARRIER,
          SET_BASELINE},
         4,
         4},
        {"ASK",
         ASK,
         5,
         "ASK",
         with_carrier("ASK", {field("ASK_START_AMPL", 4.5, &S::ask_start),
                              field("ASK_SHIFT_AMPL", 0.5, &S::ask_shift),
                              field("ASK_BAUD", 300, &S::ask_baud),
                              field("ASK_MARKER", 3, &S::ask_marker)}),
         then({{"kx7468k_query_ASK_start_amplitude", "ASK Start Ampl Query Error",
                "reading ASK start amplitude "},
               {"kx7468k_query_ASK_shifted_amplitude", "ASK Shift Ampl Query Error",
                "reading ASK shift amplitude "},
               {"kx7468k_query_ASK_baud", "ASK Baud Query Error", "reading ASK baud "},
               {"kx7468k_query_ASK_marker", "ASK Marker Query Error", "reading ASK marker "}},
              {CARRIER_FREQUENCY_QUERY, CARRIER_BASELINE_QUERY}),
         {{"kx7468k_set_ASK_start_amplitude", "Setting ASK Start Amplitude Error",
           "setting ASK start amplitude"},
          {"kx7468k_set_ASK_shifted_amplitude", "Setting ASK Shift Amplitude Error",
           "setting ASK shift amplitude"},
          {"kx7468k_set_ASK_baud", "Setting ASK BAUD Error", "setting ASK baud"},
          {"kx7468k_set_ASK_marker", "Setting ASK Marker Error", "setting ASK marker"},
          SELECT_MODE,
          select_type("ASK"),
          SET_CARRIER,
          SET_BASELINE},
         5,
         4},
        {"PSK",
         PSK,
         6,
         "PSK",
         with_carrier("PSK", {field("PSK_START_PHASE", -45, &S::psk_start),
                              field("PSK_SHIFT_PHASE", 90, &S::psk_shift),
                              field("PSK_RATE", 1200, &S::psk_rate),
                              field("PSK_MARKER", 7, &S::psk_marker)}),
         then({{"kx7468k_query_PSK_start_phase", "PSK Start Phase Query Error",
                "reading PSK start phase "},
               {"kx7468k_query_PSK_shifted_phase", "PSK Shift Phase Query Error",
                "reading PSK shift phase "},
               {"kx7468k_query_PSK_rate", "PSK Rate Query Error", "reading PSK rate "},
               {"kx7468k_query_PSK_marker", "PSK Marker Query Error", "reading PSK marker "}},
              {CARRIER_FREQUENCY_QUERY, CARRIER_BASELINE_QUERY}),
         {{"kx7468k_set_PSK_start_phase", "Setting PSK Start Phase Error",
           "setting PSK start phase"},
          {"kx7468k_set_PSK_shifted_phase", "Setting PSK Shift Phase Error",
           "setting PSK shift phase"},
          {"kx7468k_set_PSK_rate", "Setting PSK Rate Error", "setting PSK rate"},
          {"kx7468k_set_PSK_marker", "Setting PSK Marker Error", "setting PSK marker"},
          SELECT_MODE,
          select_type("PSK"),
          SET_CARRIER,
          SET_BASELINE},
         6,
         4},
        hop_row("FHOP", FHOP, 7, &S::fhop_dwell_mode, &S::fhop_dwell_time, &S::fhop_marker),
        hop_row("AHOP", AHOP, 8, &S::ahop_dwell_mode, &S::ahop_dwell_time, &S::ahop_marker),
        {"3D",
         MOD3D,
         9,
         "MOD3D",
         // The marker goes beyond 16 bits and arrives whole.
         with_carrier("MOD3D", {field("MOD3D_RASTER", 2.5e6, &S::mod3d_sample_rate),
                                field("MOD3D_MARKER", 100000, &S::mod3d_marker)}),
         {{"kx7468k_query_3D_sample_rate", "3D Sample Rate Query Error", "reading 3D Sample Rate "},
          {"kx7468k_query_3D_marker", "3D Marker Query Error", "reading 3D Marker "},
          CARRIER_FREQUENCY_QUERY,
          CARRIER_BASELINE_QUERY},
         {{"kx7468k_set_3D_marker", "Setting 3D Marker Error", "setting 3D marker"},
          {"kx7468k_set_3D_sample_rate", "Setting 3D Raster Error", "setting 3D raster"},
          SELECT_MODE,
          select_type("3D"),
          SET_CARRIER,
          SET_BASELINE},
         9,
         4},
        {"ARB.AM",
         ARB_AM,
         10,
         "ARB_AM",
         {{"ARB_AM_PERCENT", 40, nullptr},
          {"ARB_AM_FREQUENCY", 2000, nullptr},
          {"ARB_AM_CARRIER_FREQ", 1e5, nullptr},
          {"ARB_AM_SEGMENT", 3, nullptr},
          {"ARB_AM_WAVEFORM", 1, nullptr}},
         {{"kx7468k_query_active_segment", "Active Segment Query Error", "reading active segment"}},
         {{"kx7468k_ArbAmplitudeModulation", "Arbitrary Amplitude Modulation Error",
           "arbitrary amplitude modulation"}},
         -1,
         1},
    };
    return all;
}

std::vector<std::string> names_of(const std::vector<Call>& calls)
{
    // Keeps the order and drops the texts, since the recorded calls carry names alone and the
    // tests compare sequence as well as content.
    std::vector<std::string> names;
    for (const Call& c : calls)
        names.push_back(c.name);
    return names;
}

// The helpers add steps to the operator's script, which plays when run_program is called. A check
// on the state at some point must therefore sit inside a call() step. Written straight in the test
// body it would run before the program has started.
class ModulationTest : public FrontPanelTest {
protected:
    void open(const PanelRow& row)
    {
        // The mode comes first because row.code is an item of the waveform list that belongs to
        // mode 4. Choosing that item opens the panel, so tests repeat both choices after each
        // exit.
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 4).choose(MAIN, "MAIN_WAVEFORM", row.code);
    }
    void enter(const PanelRow& row)
    {
        for (const Field& f : row.fields) {
            // Suffix test. The length comparison comes first so that the subtraction cannot wrap
            // below zero for a control name shorter than the tail.
            const auto ends = [&f](const std::string& tail) {
                return f.control.size() > tail.size() &&
                       f.control.compare(f.control.size() - tail.size(), tail.size(), tail) == 0;
            };
            // These controls are picked from a list, the others take a typed number. The last
            // ending is "HOP_MARKER" rather than "_MARKER" because FHOP_MARKER and AHOP_MARKER are
            // lists while FSK_MARKER, with its 12, is a number. For FHOP_MARKER the comparison
            // starts at character 1 and matches.
            if (ends("_BASELINE") || ends("_WAVEFORM") || ends("_DWELL_MODE") || ends("HOP_MARKER"))
                op().choose(row.resource, f.control, static_cast<int>(f.entered));
            else
                op().set(row.resource, f.control, f.entered);
        }
    }
    // Callers pass popups().size() - 1 to look at the newest report. With no popup at all that
    // wraps to the largest size_t, the bound check fails, and the assertion returns from here
    // before the list is indexed.
    void expect_report(std::size_t index, const Call& call) const
    {
        ASSERT_LT(index, popups().size()) << "no popup for " << call.title;
        EXPECT_EQ(popups()[index].title, call.title);
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // prefix test. The line break pins the end of the phrase, and whatever follows it is left
        // unchecked.
        EXPECT_EQ(popups()[index].text.rfind("Error while " + call.phrase + "\n", 0), 0u)
            << popups()[index].text;
    }
};

TEST_F(ModulationTest, OpeningQueriesInOrderAndApplyProgramsInOrder)
{
    for (const PanelRow& row : rows()) {
        SCOPED_TRACE(row.name);
        fresh();
        auto gen = add_generator("7468K");
        // Marked as a scripted step, just before the panel opens, so that calls made while the
        // program starts up are not counted among the opening queries.
        op().call([this] { mark(); });
        open(row);
        op().call([this, &row] {
            const auto names = names_since_mark();
            // Guards the iterator range below, which would run past the end if fewer calls were
            // recorded. A failed assertion leaves this step alone, and the script goes on to its
            // next one.
            ASSERT_GE(names.size(), row.opening.size());
            EXPECT_THAT(std::vector<std::string>(
                            names.begin(), names.begin() + static_cast<long>(row.opening.size())),
                        ElementsAreArray(names_of(row.opening)));
        });
        enter(row);
        // A second mark separates the calls of applying from those of opening and entering. From
        // here the list is compared whole, so an extra, missing or reordered call fails the test.
        op().call([this] { mark(); }).press(row.resource, row.prefix + "_APPLY").call([&, this] {
            EXPECT_THAT(names_since_mark(), ElementsAreArray(names_of(row.applying)));
            // One snapshot of channel 1 serves all the checks below, so they see the same state.
            const S held = gen->channel(1);
            for (const Field& f : row.fields) {
                if (f.held) {
                    // Equality is exact on purpose: 5e-6 entered on the panel has to reach the
                    // generator as the same double, with no rounding on the way.
                    EXPECT_EQ(f.held(held), f.entered) << f.control;
                }
            }
            // The arbitrary AM row has type -1, so neither the generator's type nor its function
            // mode is checked for it. The mode the program itself records is checked for every
            // row.
            if (row.type >= 0) {
                EXPECT_EQ(held.modulation_type, row.type);
                EXPECT_EQ(held.function_mode, 4);
            }
            EXPECT_EQ(current_function_mode, row.mode);
            EXPECT_THAT(popups(), IsEmpty());
        });
        op().press(row.resource, row.prefix + "_EXIT").press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

// Each failing call gives its own report and the calls after it still run.
TEST_F(ModulationTest, EveryFailureIsReportedAndTheNextCallRuns)
{
    for (const PanelRow& row : rows()) {
        SCOPED_TRACE(row.name);
        fresh();
        add_generator("7468K");
        // All the opening failures share one program run. Each query in turn is made to fail, the
        // panel is opened, its popup dismissed and the panel closed, so the next round starts from
        // the main panel.
        for (const Call& query : row.opening) {
            op().call([this, query] {
                mark();
                driver().fail(query.name, FAILED, 1);
            });
            open(row);
            // The popup must be dismissed before anything else is operated. The check comes after
            // it and reads the popup from the record, which keeps dismissed ones.
            op().dismiss().call([this, &row, query] {
                expect_report(popups().size() - 1, query);
                const auto names = names_since_mark();
                // Exactly one of each shows that the failing query was not retried and did not
                // stop the later ones. Order is not checked here, as the previous test covers it.
                for (const Call& c : row.opening)
                    EXPECT_EQ(std::count(names.begin(), names.end(), c.name), 1) << c.name;
            });
            op().press(row.resource, row.prefix + "_EXIT");
        }
        // The panel is opened once and stays open. Every pass of the loop below presses apply
        // again with a different call failing, so a failed apply must leave the panel usable.
        open(row);
        for (const Call& call : row.applying) {
            op().call([this, call] {
                    mark();
                    driver().fail(call.name, FAILED, 1);
                })
                .press(row.resource, row.prefix + "_APPLY")
                .dismiss()
                .call([this, &row, call] {
                    expect_report(popups().size() - 1, call);
                    // The complete list is still expected, the failing call included. For FM that
                    // is nine calls on each of nine presses.
                    EXPECT_THAT(names_since_mark(), ElementsAreArray(names_of(row.applying)));
                });
        }
        op().press(row.resource, row.prefix + "_EXIT").press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

// The demonstration: no driver call; apply stores the values, the mode and
// the type, and reopening shows them.
TEST_F(ModulationTest, DemonstrationStoresAndReopeningShowsTheValues)
{
    for (const PanelRow& row : rows()) {
        SCOPED_TRACE(row.name);
        fresh();
        start_demo();
        // Read while the script is being built, before the program runs, so these are the values
        // from before any apply. The lambda holds them by reference, which works because
        // run_program is called within the same pass of the loop.
        const ViInt16 typeBefore = current_modulation_type;
        // The FM panel has a sample clock of its own, entered as 2e5. Applying it must not spill
        // into the separate current_sclock.
        const double sclockBefore = current_sclock;
        // Marked once and not again, so the empty list expected below covers both openings and the
        // apply.
        op().call([this] { mark(); });
        open(row);
        enter(row);
        op().press(row.resource, row.prefix + "_APPLY").press(row.resource, row.prefix + "_EXIT");
        open(row);
        op().call([&, this] {
            EXPECT_THAT(names_since_mark(), IsEmpty());
            // This reads the controls and not a generator, so the arbitrary AM's fields, which
            // have no held function, are checked here too.
            for (const Field& f : row.fields)
                EXPECT_EQ(number(row.resource, f.control), f.entered) << f.control;
            EXPECT_EQ(current_function_mode, row.mode);
            // A row with type -1 must leave the recorded type as it was, so the earlier value is
            // expected for it.
            EXPECT_EQ(current_modulation_type, row.type >= 0 ? row.type : typeBefore);
            EXPECT_EQ(current_sclock, sclockBefore);
        });
        op().press(row.resource, row.prefix + "_EXIT").press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

// The carrier pair is shared: applied on FM, shown by off and FSK.
TEST_F(ModulationTest, CarrierAppliedOnOnePanelIsShownByTheOthers)
{
    start_demo();
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 2)
        .set(FM, "FM_CARRIER_FREQ", 1234.5)
        .choose(FM, "FM_BASELINE", 1)
        .press(FM, "FM_APPLY")
        .press(FM, "FM_EXIT")
        .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 0)
        .call([this] {
            // 1234.5 was typed on the FM panel alone. Seeing it here, and again on FSK, shows that
            // the panels fill their carrier controls from common values and keep no copies of
            // their own.
            EXPECT_EQ(number(OFF, "OFF_CARRIER_FREQ"), 1234.5);
            EXPECT_EQ(number(OFF, "OFF_BASELINE"), 1);
        })
        .press(OFF, "OFF_EXIT")
        .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 4)
        .call([this] { EXPECT_EQ(number(FSK, "FSK_CARRIER_FREQ"), 1234.5); })
        .press(FSK, "FSK_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// One row for each panel that can load a data file. The code serves as menu item and as expected
// modulation type, and it also selects which data of the channel is compared.
struct FilePanel {
    const char* name;
    int resource;
    int code;
    std::string prefix;
    const char* extension;  // without the dot
    // The program's own buffer for the last applied name, not owned here. Tests write it directly,
    // within SETTING_TEXT_LEN, to set a known starting value.
    char* remembered;
    const char* load;
};

const FilePanel FILE_PANELS[] = {
    {"FM", FM, 2, "FM", "wvf", current_fm_filename, "kx7468k_load_FM_Arb_waveform_from_file"},
    {"FSK", FSK, 4, "FSK", "fsk", current_fsk_filename, "kx7468k_load_FSK_data_file"},
    {"ASK", ASK, 5, "ASK", "ask", current_ask_filename, "kx7468k_load_ASK_data_file"},
    {"PSK", PSK, 6, "PSK", "psk", current_psk_filename, "kx7468k_load_PSK_data_file"},
};

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The extension check on every data-file panel: the name is remembered as
// typed when the text from its last '.' is the extension in any case.
TEST_F(ModulationTest, ExtensionCheckOverEveryDataFilePanel)
{
    struct Name {
        // A plain function pointer, so the lambdas in the table may not capture anything. The
        // extension comes in as an argument, and one table serves all four panels.
        std::string (*make)(const std::string& ext);
        bool accepted;
    };
    // With "wvf", the third entry gives "/a.b/c.wVF", whose last dot starts ".wVF" and is accepted
    // despite the earlier dot. The refused ones end, from their last dot, in ".txt", ".wvf/noext",
    // ".wvf " with a blank, or a bare ".", while "noextwvf" has no dot at all.
    const Name names[] = {
        {[](const std::string& e) { return "/data/Waves/Mixed." + upper(e); }, true},
        {[](const std::string& e) { return "plain." + e; }, true},
        {[](const std::string& e) { return "/a.b/c." + e.substr(0, 1) + upper(e.substr(1)); },
         true},
        {[](const std::string& e) { return "twice." + e + ".txt"; }, false},
        {[](const std::string& e) { return "/dir." + e + "/noext"; }, false},
        {[](const std::string& e) { return "noext" + e; }, false},
        {[](const std::string& e) { return "blank." + e + " "; }, false},
        {[](const std::string& e) { return "dot." + e + "."; }, false},
        {[](const std::string&) { return std::string("other.hop"); }, false},
    };
    for (const FilePanel& p : FILE_PANELS) {
        SCOPED_TRACE(p.name);
        fresh();
        start_demo();
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 4).choose(MAIN, "MAIN_WAVEFORM", p.code);
        for (const Name& n : names) {
            const std::string name = n.make(p.extension);
            // The buffer is reset for every name. Otherwise a refused name could not be told from
            // one that left an earlier accepted name in place.
            op().call([p] { std::snprintf(p.remembered, SETTING_TEXT_LEN, "%s", "before"); })
                .set_text(p.resource, p.prefix + "_FILE_NAME", name)
                .press(p.resource, p.prefix + "_APPLY");
            // The script must match what appears: a refusal raises a popup that needs dismissing,
            // an accepted name raises none.
            if (!n.accepted) op().dismiss();
            // The name is a local of this loop pass and is gone when the step runs, so it must be
            // copied. The table entry n refers to an element of names, which outlives the run, so
            // holding it by reference is enough.
            op().call([&, this, name, p] {
                SCOPED_TRACE(name);
                if (n.accepted) {
                    EXPECT_STREQ(p.remembered, name.c_str());
                    return;
                }
                ASSERT_FALSE(popups().empty());
                EXPECT_EQ(popups().back().title, "Unrecognized File Extension Error");
                EXPECT_EQ(popups().back().text, "The file name does not include a \"." +
                                                    upper(p.extension) +
                                                    "\" extension.  The file name is not "
                                                    "recognized.");
                EXPECT_STREQ(p.remembered, "before");
            });
        }
        // An empty box loads nothing and forgets the name.
        op().set_text(p.resource, p.prefix + "_FILE_NAME", "")
            .press(p.resource, p.prefix + "_APPLY")
            .call([p] { EXPECT_STREQ(p.remembered, ""); })
            .press(p.resource, p.prefix + "_EXIT")
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
    }
}

TEST_F(ModulationTest, NameLongerThanTheBuffersIsRefusedNotCut)
{
    start_demo();
    // The length is 1 + 520 + 6 = 527 characters, above the limit of 511. The extension is a valid
    // one, so the refusal can come from the length alone.
    const std::string name = "/" + std::string(520, 'd') + "/x.fsk";
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 4)
        .set_text(FSK, "FSK_FILE_NAME", name)
        .set(FSK, "FSK_BAUD", 50)
        .press(FSK, "FSK_APPLY")
        .dismiss()
        .call([this] {
            EXPECT_EQ(popups().back().title, "File Name Too Long Error");
            // The arbitrary panels' words for the same refusal.
            EXPECT_EQ(popups().back().text,
                      "The file name is longer than 511 characters.  The file is not loaded.");
            // 50 was typed into the baud control before applying. The stored value still being
            // 10000 shows that the name is checked before any value of the panel is stored.
            EXPECT_EQ(current_FSK_baud, 10000) << "nothing stored";
        })
        .press(FSK, "FSK_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

std::filesystem::path examples()
{
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return std::filesystem::path(dir) / "modulation files";
}

std::vector<double> numbers_in(const std::filesystem::path& path)
{
    // Line breaks count as ordinary white space, and reading stops at the first token that is not
    // a number. A file that cannot be opened gives an empty list, which is why the caller asserts
    // that it exists.
    std::ifstream in(path);
    return {std::istream_iterator<double>(in), std::istream_iterator<double>()};
}

// The example files beside the program load through the browse popup, and
// the generator then holds exactly their data.
TEST_F(ModulationTest, ExampleFilesLoadExactlyTheirData)
{
    // A single generator and a single program run take all four files, so each panel must also
    // work after the ones before it have been applied.
    auto gen = add_generator("7468K");
    for (const FilePanel& p : FILE_PANELS) {
        const std::string file = p.code == 2 ? "sine.wvf" : std::string("pattern.") + p.extension;
        const auto path = examples() / file;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
            .choose(MAIN, "MAIN_WAVEFORM", p.code)
            .press(p.resource, p.prefix + "_BROWSE")
            .choose_file(path.string())
            .press(p.resource, p.prefix + "_APPLY")
            .call([&, this, p, path] {
                EXPECT_EQ(text(p.resource, p.prefix + "_FILE_NAME"), path.string());
                // The recorded arguments are text as the call received them, so the path is
                // expected inside quotation marks.
                EXPECT_EQ(driver().last(p.load).args.at(1), "\"" + path.string() + "\"");
                const auto values = numbers_in(path);
                const S held = gen->channel(1);
                if (p.code == 2) {
                    ASSERT_EQ(held.fm_data.size(), values.size());
                    // Samples from -1 to 1 become whole steps from 0 to 16383: -1 gives 0, 0 gives
                    // 8192 and 0.5 gives 12288. A sample of 1 would give 16384, so it is capped at
                    // 16383.
                    for (std::size_t i = 0; i < values.size(); ++i)
                        EXPECT_EQ(held.fm_data[i],
                                  std::min(16383.0, std::floor((values[i] + 1) * 8192)));
                } else {
                    // The key files hold symbols that are stored unscaled. They are converted to
                    // double merely so that they can be compared with the numbers read from the
                    // file.
                    const auto& symbols = p.code == 4   ? held.fsk_data
                                          : p.code == 5 ? held.ask_data
                                                        : held.psk_data;
                    EXPECT_EQ(std::vector<double>(symbols.begin(), symbols.end()), values);
                }
                EXPECT_EQ(held.modulation_type, p.code);
            })
            .press(p.resource, p.prefix + "_EXIT");
    }
    op().press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    // The browse dialogs are recorded as popups as well, so the list is not empty. Anything of
    // another kind would be an error report.
    for (const auto& popup : popups())
        EXPECT_EQ(popup.kind, userint::script::PopupRecord::Kind::FileSelect) << popup.title;
    // Read after the run, when all the dialogs have been answered. The requests follow the order
    // of FILE_PANELS, so index 0 is FM and index 3 is PSK.
    const auto& requests = op().file_requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].directory, examples().string());
    EXPECT_EQ(requests[0].typeList, "FM Data Files (*.wvf)");
    EXPECT_EQ(requests[0].title, "Browse for FM Data File");
    EXPECT_EQ(requests[3].typeList, "PSK Data Files (*.psk)");
}

// A bad file is reported; mode, type and carrier are still programmed and
// the name is remembered.
TEST_F(ModulationTest, FailedLoadIsReportedAndTheRestOfTheApplyRuns)
{
    auto gen = add_generator("7468K");
    const auto bad = std::filesystem::path(::testing::TempDir()) / "Bad Keys.ASK";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program reads it. The upper-case extension passes the name check, so the
    // failure comes from the content: the third symbol is 2.
    std::ofstream(bad) << "0 1 2\n";
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 5)
        .set_text(ASK, "ASK_FILE_NAME", bad.string())
        .set(ASK, "ASK_CARRIER_FREQ", 7e5)
        .call([this] { mark(); })
        .press(ASK, "ASK_APPLY")
        .dismiss()
        .call([&, this] {
            EXPECT_EQ(popups().back().title, "Load ASK Data File Error");
            EXPECT_NE(popups().back().text.find("Symbol 2 out of range 0..1 on line 1"),
                      std::string::npos)
                << popups().back().text;
            const auto names = names_since_mark();
            // The eight calls of the ASK row plus the load. The load stands at index 4, after the
            // four ASK settings and before the mode is selected, so the four calls behind it show
            // that the apply carried on.
            ASSERT_EQ(names.size(), 9u);
            EXPECT_EQ(names[4], "kx7468k_load_ASK_data_file");
            // The two symbols before the bad one are valid, yet none of the file reaches the
            // generator.
            EXPECT_TRUE(gen->channel(1).ask_data.empty());
            EXPECT_EQ(gen->channel(1).modulation_type, 5);
            EXPECT_EQ(gen->channel(1).carrier_frequency, 7e5);
            EXPECT_EQ(current_ask_filename, bad.string());
        })
        .press(ASK, "ASK_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

TEST_F(ModulationTest, BrowseOffersItsOwnRememberedFileAndCancelKeepsTheBox)
{
    // PSK is applied first so that a remembered name shared between the panels would show up as
    // "keys.psk" in the FSK dialog. "typed.fsk" is never applied, so the dialog offers the last
    // applied name, while cancelling leaves the typed one in the box.
    start_demo();
    op().choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 6)
        .set_text(PSK, "PSK_FILE_NAME", "keys.psk")
        .press(PSK, "PSK_APPLY")
        .press(PSK, "PSK_EXIT")
        .choose(MAIN, "MAIN_FUNCTION_MODE", 4)
        .choose(MAIN, "MAIN_WAVEFORM", 4)
        .set_text(FSK, "FSK_FILE_NAME", "Keys.FSK")
        .press(FSK, "FSK_APPLY")
        .set_text(FSK, "FSK_FILE_NAME", "typed.fsk")
        .press(FSK, "FSK_BROWSE")
        .cancel_file()
        .call([this] {
            EXPECT_EQ(text(FSK, "FSK_FILE_NAME"), "typed.fsk");
            ASSERT_EQ(op().file_requests().size(), 1u);
            EXPECT_EQ(op().file_requests()[0].defaultSpec, "Keys.FSK");
        })
        .press(FSK, "FSK_EXIT")
        .press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// The older models list AM alone, and the AM panel keeps to depth and
// frequency there.
TEST_F(ModulationTest, OlderModelsListOnlyAmAndProgramDepthAndFrequency)
{
    for (const char* model : {"7468", "7468H", "7467H"}) {
        SCOPED_TRACE(model);
        fresh();
        auto gen = add_generator(model);
        // Set as a scripted step so that the zeros are in place once the program is running. The
        // checks after applying compare against them.
        op().call([&, this] {
                current_function_mode = 0;
                current_modulation_type = 0;
                current_AM_wave = 0;
                mark();
            })
            .call([this] {
                // Their function-mode list stops before MODULATION; the
                // modulation list they would show holds AM alone.
                insert_modulation_waveforms();
                EXPECT_EQ(item_labels(MAIN, "MAIN_WAVEFORM"), std::vector<std::string>{"AM"});
                // Marked again so that anything recorded while the list was filled is not counted
                // with the opening of the panel.
                mark();
            })
            .press(MAIN, "MAIN_AM")
            .call([this] {
                // One query in place of the four that the AM row expects on the 7468K. The
                // controls for waveform and carrier, which would have nothing to show, are
                // expected to be dimmed.
                EXPECT_THAT(names_since_mark(),
                            ElementsAreArray({"kx7468k_amplitude_modulation_query"}));
                for (const char* c : {"AM_WAVEFORM", "AM_CARRIER_FREQ", "AM_BASELINE"})
                    EXPECT_TRUE(dimmed(AM, c)) << c;
                EXPECT_FALSE(dimmed(AM, "AM_PERCENT"));
                mark();
            })
            .set(AM, "AM_PERCENT", 35)
            .set(AM, "AM_FREQUENCY", 2500)
            .press(AM, "AM_APPLY")
            .call([&, this] {
                // Applying comes down to one call as well, with no selection of mode or type and
                // no carrier.
                EXPECT_THAT(names_since_mark(), ElementsAreArray({"kx7468k_amplitude_modulation"}));
                EXPECT_EQ(gen->channel(1).am_depth, 35);
                EXPECT_EQ(gen->channel(1).am_frequency, 2500);
                EXPECT_EQ(current_AM_percent, 35);
                // Both stay at the zeros set above, where the same panel on the 7468K records mode
                // 4 and type 1.
                EXPECT_EQ(current_function_mode, 0);
                EXPECT_EQ(current_modulation_type, 0);
            })
            .press(AM, "AM_EXIT")
            .press(MAIN, "MAIN_QUIT");
        EXPECT_EQ(run_program(), 0);
        EXPECT_THAT(popups(), IsEmpty());
    }
}

}  // namespace
