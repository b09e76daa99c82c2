// The sweep panel on the whole stack: the opener's nine queries and its
// wait for the generator under a raised I/O timeout, the apply's eleven calls
// with their pauses (recorded by the scripted operator, never waited out),
// the wait notice, the stores per model and list, failures and the
// demonstration.
#include "connection.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "observer.h"
#include "settings.h"
#include "sweep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr ViUInt32 INIT_TIMEOUT_MS = 2000;  // what kx7468k_init leaves

const std::vector<std::string> OPEN_QUERIES = {
    "kx7468k_sweep_func_query",        "kx7468k_query_sweep_time",
    "kx7468k_query_sweep_step",        "kx7468k_query_sweep_direction",
    "kx7468k_query_sweep_spacing",     "kx7468k_query_sweep_freq_start",
    "kx7468k_query_sweep_freq_stop",   "kx7468k_query_sweep_freq_raster",
    "kx7468k_query_sweep_freq_marker",
};

const std::vector<std::string> APPLY_CALLS = {
    "kx7468k_select_waveform_mode",  "kx7468k_sweep_function",
    "kx7468k_set_sweep_direction",   "kx7468k_set_sweep_spacing",
    "kx7468k_set_sweep_time",        "kx7468k_set_sweep_step",
    "kx7468k_set_sweep_freq_start",  "kx7468k_set_sweep_freq_stop",
    "kx7468k_set_sweep_freq_raster", "kx7468k_set_sweep_freq_marker",
    "kx7468k_select_waveform_mode",
};

// The pause after each call but the marker's, in order: 42 s in all.
const std::vector<double> APPLY_PAUSES = {10, 1, 1, 1, 10, 1, 1, 1, 1, 15};

// One control: the generator's value before opening, what the operator
// enters, the setting behind it and where the generator holds it.
struct Field {
    std::string control;
    double shown, entered;
    std::function<double()> setting;
    std::function<void(double)> set_setting;
    std::function<double(const simgen::ChannelState&)> held;
    std::function<void(simgen::ChannelState&, double)> preset;
};

template <class S, class G>
Field field(const std::string& control, S& setting, G simgen::ChannelState::*member, double shown,
            double entered)
{
    return {control,
            shown,
            entered,
            [&setting] { return static_cast<double>(setting); },
            [&setting](double v) { setting = static_cast<S>(v); },
            [member](const simgen::ChannelState& s) { return static_cast<double>(s.*member); },
            [member](simgen::ChannelState& s, double v) { s.*member = static_cast<G>(v); }};
}

const std::vector<Field>& fields()
{
    using C = simgen::ChannelState;
    static const std::vector<Field> all = {
        field("SWEEP_FUNCTION", current_sweep_function, &C::sweep_function, 2, 3),
        field("SWEEP_TIME", current_sweep_time, &C::sweep_time, 0.5, 2.25),
        field("SWEEP_STEP", current_sweep_step, &C::sweep_step, 100, 640),
        field("SWEEP_DIRECTION", current_sweep_direction, &C::sweep_direction, 1, 0),
        field("SWEEP_SPACING", current_sweep_spac, &C::sweep_spacing, 1, 0),
        field("SWEEP_START_FREQ", current_sweep_start_freq, &C::sweep_start, 2500, 4e6),
        field("SWEEP_STOP_FREQ", current_sweep_stop_freq, &C::sweep_stop, 3e6, 1e3),
        field("SWEEP_SCLK", current_sweep_sclock, &C::sweep_raster, 2e6, 8e6),
        field("SWEEP_MARKER", current_sweep_marker, &C::sweep_marker, 1e5, 2e5),
    };
    return all;
}

// Runs a step as a driver call starts, and notes the session's I/O timeout
// as each register read returns (also when a fault was injected into it).
class CallHooks : public kx7468k::Observer {
public:
    std::map<std::string, std::function<void()>> at;
    std::vector<long> timeoutAtRead;  // -1: the timeout could not be read

    std::optional<ViStatus> before(const std::string& name,
                                   const std::vector<std::string>&) override
    {
        if (auto it = at.find(name); it != at.end()) it->second();
        return std::nullopt;
    }
    void after(const kx7468k::CallRecord& record) override
    {
        if (record.name != "kx7468k_read_SRE") return;
        ViUInt32 t = 0;
        const bool read = viGetAttribute(instrument_session, VI_ATTR_TMO_VALUE, &t) >= 0;
        timeoutAtRead.push_back(read ? static_cast<long>(t) : -1);
    }
};

bool is_ring(const std::string& control)
{
    return control == "SWEEP_FUNCTION" || control == "SWEEP_DIRECTION" ||
           control == "SWEEP_SPACING";
}

class SweepPanelTest : public fp_test::FrontPanelTest {
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        kx7468k::add_observer(&hooks);
    }
    void TearDown() override
    {
        kx7468k::remove_observer(&hooks);
        FrontPanelTest::TearDown();
    }

    void open_from_function_list() { op().choose(MAIN, "MAIN_FUNCTION_MODE", 2); }
    void open_from_modulation_list()
    {
        op().choose(MAIN, "MAIN_FUNCTION_MODE", 4).choose(MAIN, "MAIN_WAVEFORM", 3);
    }
    void preset(simgen::Generator& gen)
    {
        gen.modify([](simgen::State& s) {
            for (const Field& f : fields())
                f.preset(s.channels[0], f.shown);
        });
    }
    void enter_values()
    {
        for (const Field& f : fields()) {
            if (is_ring(f.control))
                op().choose(SWEEP, f.control, static_cast<int>(f.entered));
            else
                op().set(SWEEP, f.control, f.entered);
        }
    }
    ViUInt32 session_timeout() const
    {
        ViUInt32 t = 0;
        EXPECT_GE(viGetAttribute(instrument_session, VI_ATTR_TMO_VALUE, &t), 0);
        return t;
    }
    void expect_error_popup(std::size_t index, const std::string& title,
                            const std::string& phrase) const
    {
        ASSERT_LT(index, popups().size()) << "no popup for " << title;
        EXPECT_EQ(popups()[index].title, title);
        EXPECT_EQ(popups()[index].text.rfind("Error while " + phrase + "\n", 0), 0u)
            << popups()[index].text;
    }

    CallHooks hooks;
};

// Opening from the function-mode list reads the nine settings in order and
// shows them, then waits for the generator under a 25 s timeout and puts the
// session's timeout back; applying sends the eleven calls with their pauses
// in order, the notice telling what is under way and how long is left.
TEST_F(SweepPanelTest, OpenWaitsForTheGeneratorAndApplyPausesAfterEachCall)
{
    auto gen = add_generator("7468K");
    op().call([&] {
        preset(*gen);
        mark();
    });
    open_from_function_list();
    op().call([&] {
        std::vector<std::string> expected = OPEN_QUERIES;
        expected.push_back("kx7468k_read_SRE");
        EXPECT_EQ(names_since_mark(), expected);
        EXPECT_THAT(hooks.timeoutAtRead, ElementsAre(long{SWEEP_ANSWER_TIMEOUT_MS}));
        EXPECT_EQ(session_timeout(), INIT_TIMEOUT_MS);
        for (const Field& f : fields()) {
            EXPECT_DOUBLE_EQ(number(SWEEP, f.control), f.shown) << f.control;
            EXPECT_DOUBLE_EQ(f.setting(), f.shown) << f.control;
        }
        EXPECT_FALSE(panel_exists(SWEEP_WAIT));
        EXPECT_FALSE(panel_dimmed(SWEEP));
        EXPECT_TRUE(panel_dimmed(MAIN));
        EXPECT_FALSE(op().cursor_on());
        EXPECT_THAT(op().delays(), IsEmpty());
    });
    enter_values();
    op().call([&] {
        mark();
        // 13 s of pauses lie behind the sweep time's call, 29 s ahead of it.
        hooks.at["kx7468k_set_sweep_time"] = [&] {
            EXPECT_TRUE(panel_exists(SWEEP_WAIT));
            EXPECT_FALSE(panel_dimmed(SWEEP_WAIT));
            EXPECT_TRUE(panel_dimmed(SWEEP));
            EXPECT_EQ(text(SWEEP_WAIT, "SWEEP_WAIT_STEP"), "Setting the sweep time");
            EXPECT_EQ(text(SWEEP_WAIT, "SWEEP_WAIT_LEFT"), "29 s");
            EXPECT_NEAR(number(SWEEP_WAIT, "SWEEP_WAIT_PROGRESS"), 100.0 * 13 / 42, 0.1);
        };
    });
    op().press(SWEEP, "SWEEP_APPLY").call([&] {
        hooks.at.clear();
        EXPECT_EQ(names_since_mark(), APPLY_CALLS);
        EXPECT_EQ(driver().last("kx7468k_select_waveform_mode").args.at(1), "2");
        EXPECT_THAT(op().delays(), ElementsAreArray(APPLY_PAUSES));
        const simgen::ChannelState held = gen->channel(1);
        for (const Field& f : fields()) {
            EXPECT_DOUBLE_EQ(f.held(held), f.entered) << f.control;
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
        }
        EXPECT_EQ(held.function_mode, 2);
        EXPECT_EQ(current_function_mode, 2);
        EXPECT_EQ(current_modulation_type, 3);
        EXPECT_FALSE(panel_exists(SWEEP_WAIT));
        EXPECT_FALSE(panel_dimmed(SWEEP));
        EXPECT_FALSE(op().cursor_on());
    });
    op().press(SWEEP, "SWEEP_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

// The register read happens only when the recorded function mode is not the
// sweep; the timeout is put back whether the read answered or timed out, and
// is not touched at all when it could not be read.
struct WaitCase {
    const char* name;
    ViInt16 recordedMode;
    bool silent;  // the generator does not answer the read
    bool timeoutUnreadable;
    std::vector<long> timeoutAtRead;  // empty: no register read
};

class SweepWaitTest : public SweepPanelTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SweepWaitTest, TimeoutRaisedForTheReadAndPutBack)
{
    const WaitCase& c = GetParam();
    auto gen = add_generator("7468K");
    op().call([&] {
        current_function_mode = c.recordedMode;
        ASSERT_EQ(viSetAttribute(instrument_session, VI_ATTR_TMO_VALUE, 1234), VI_SUCCESS);
        if (c.timeoutUnreadable) gen->set_attribute_failure(VI_ATTR_TMO_VALUE, true);
        // A silent generator would hold the read for the whole 25 s: fail it
        // with the timeout's status instead.
        if (c.silent) driver().fail("kx7468k_read_SRE", VI_ERROR_TMO, 1);
        mark();
    });
    open_from_function_list();
    op().call([&] {
        gen->set_attribute_failure(VI_ATTR_TMO_VALUE, false);
        std::vector<std::string> expected = OPEN_QUERIES;
        if (!c.timeoutAtRead.empty()) expected.push_back("kx7468k_read_SRE");
        EXPECT_EQ(names_since_mark(), expected);
        EXPECT_EQ(hooks.timeoutAtRead, c.timeoutAtRead);
        EXPECT_EQ(session_timeout(), 1234u);
        EXPECT_FALSE(panel_exists(SWEEP_WAIT));
    });
    op().press(SWEEP, "SWEEP_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty()) << "the wait reports nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SweepWaitTest,
    ::testing::Values(WaitCase{"Standard", 0, false, false, {long{SWEEP_ANSWER_TIMEOUT_MS}}},
                      WaitCase{"Modulation", 4, false, false, {long{SWEEP_ANSWER_TIMEOUT_MS}}},
                      WaitCase{"AlreadySweep", 2, false, false, {}},
                      WaitCase{"ReadTimesOut", 0, true, false, {long{SWEEP_ANSWER_TIMEOUT_MS}}},
                      WaitCase{"TimeoutUnreadable", 0, false, true, {-1}}),
    [](const auto& wait) { return std::string(wait.param.name); });

// What the apply stores: function mode 2 always, modulation type 3 only on
// the newer models, from either list.
struct StoreCase {
    const char* model;
    bool fromModulationList;
    ViInt16 modulationType;  // after the apply; 1 = left as preset
};

class SweepStoreTest : public SweepPanelTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(SweepStoreTest, FunctionModeAlwaysModulationTypeOnNewerModels)
{
    const StoreCase& c = GetParam();
    add_generator(c.model);
    if (c.fromModulationList)
        open_from_modulation_list();
    else
        open_from_function_list();
    enter_values();
    op().call([&] {
        current_function_mode = 0;
        current_modulation_type = 1;
        mark();
    });
    op().press(SWEEP, "SWEEP_APPLY").call([&] {
        EXPECT_EQ(names_since_mark(), APPLY_CALLS);
        EXPECT_EQ(current_function_mode, 2);
        EXPECT_EQ(current_modulation_type, c.modulationType);
        for (const Field& f : fields())
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
    });
    op().press(SWEEP, "SWEEP_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Models, SweepStoreTest,
    ::testing::Values(StoreCase{"7468", false, 1}, StoreCase{"7468H", false, 1},
                      StoreCase{"7467H", false, 1}, StoreCase{"7468K", false, 3},
                      StoreCase{"7468K", true, 3}, StoreCase{"74681H", true, 3}),
    [](const auto& store) {
        return std::string(store.param.model) +
               (store.param.fromModulationList ? "_ModulationList" : "_FunctionModeList");
    });

// Each failed query is reported and its setting keeps its value; each failed
// call is reported, the calls and pauses after it all still run, and the
// entered values are stored.
struct Failure {
    std::string call;
    int skip;
    std::string title;
    std::string phrase;
    std::string keeps;  // the control whose setting keeps its value; "" for calls
};

TEST_F(SweepPanelTest, EveryFailureIsReportedAndTheSequenceGoesOn)
{
    const std::vector<Failure> queries = {
        {OPEN_QUERIES[0], 0, "Sweep Function Query Error", "reading sweep function",
         "SWEEP_FUNCTION"},
        {OPEN_QUERIES[1], 0, "Sweep Time Query Error", "reading sweep time", "SWEEP_TIME"},
        {OPEN_QUERIES[2], 0, "Sweep Step Query Error", "reading sweep step", "SWEEP_STEP"},
        {OPEN_QUERIES[3], 0, "Sweep Direction Query Error", "reading sweep direction",
         "SWEEP_DIRECTION"},
        {OPEN_QUERIES[4], 0, "Sweep Spacing Query Error", "reading sweep spacing", "SWEEP_SPACING"},
        {OPEN_QUERIES[5], 0, "Sweep Frequency Start Query Error", "reading sweep start frequency",
         "SWEEP_START_FREQ"},
        {OPEN_QUERIES[6], 0, "Sweep Frequency Stop Query Error", "reading sweep stop frequency",
         "SWEEP_STOP_FREQ"},
        {OPEN_QUERIES[7], 0, "Sweep Frequency Raster Query Error", "reading sweep sclock",
         "SWEEP_SCLK"},
        {OPEN_QUERIES[8], 0, "Sweep Frequency Marker Query Error", "reading sweep marker",
         "SWEEP_MARKER"},
    };
    const std::vector<Failure> calls = {
        {APPLY_CALLS[0], 0, "Select Waveform Error", "selecting the waveform mode", ""},
        {APPLY_CALLS[1], 0, "Set Sweep Function Error", "setting Sweep Function", ""},
        {APPLY_CALLS[2], 0, "Set Sweep Direction Error", "setting Sweep Direction", ""},
        {APPLY_CALLS[3], 0, "Set Sweep Spacing Error", "setting Sweep Spacing", ""},
        {APPLY_CALLS[4], 0, "Set Sweep Time Error", "setting Sweep Time", ""},
        {APPLY_CALLS[5], 0, "Set Sweep Step Error", "setting Sweep Step", ""},
        {APPLY_CALLS[6], 0, "Set Sweep Start Frequency Error", "setting Sweep Start Frequency", ""},
        {APPLY_CALLS[7], 0, "Set Sweep Stop Frequency Error", "setting Sweep Stop Frequency", ""},
        {APPLY_CALLS[8], 0, "Set Sweep Frequency Raster Error", "setting Sweep Frequency Raster",
         ""},
        {APPLY_CALLS[9], 0, "Set Sweep Marker Error", "setting Sweep Marker", ""},
        {APPLY_CALLS[10], 1, "Select Waveform Error", "selecting the waveform mode", ""},
    };

    auto gen = add_generator("7468K");
    std::size_t popupIndex = 0;
    std::ptrdiff_t delaysBefore = 0;
    for (const Failure& f : queries) {
        op().call([&, f] {
            preset(*gen);
            for (const Field& fd : fields())
                fd.set_setting(fd.entered);
            current_function_mode = 2;  // no register read
            driver().fail(f.call, VI_ERROR_TMO, 1, f.skip);
            popupIndex = popups().size();
            mark();
        });
        open_from_function_list();
        op().dismiss().call([&, f] {
            SCOPED_TRACE(f.call);
            EXPECT_EQ(names_since_mark(), OPEN_QUERIES);
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, f.title, f.phrase);
            for (const Field& fd : fields()) {
                const double expected = fd.control == f.keeps ? fd.entered : fd.shown;
                EXPECT_DOUBLE_EQ(fd.setting(), expected) << fd.control;
                EXPECT_DOUBLE_EQ(number(SWEEP, fd.control), expected) << fd.control;
            }
        });
        op().press(SWEEP, "SWEEP_EXIT");
    }

    op().call([] { current_function_mode = 2; });
    open_from_function_list();
    enter_values();
    for (const Failure& f : calls) {
        op().call([&, f] {
            for (const Field& fd : fields())
                fd.set_setting(fd.shown);
            driver().fail(f.call, VI_ERROR_TMO, 1, f.skip);
            popupIndex = popups().size();
            delaysBefore = static_cast<std::ptrdiff_t>(op().delays().size());
            mark();
        });
        op().press(SWEEP, "SWEEP_APPLY").dismiss().call([&, f] {
            SCOPED_TRACE(f.call + " #" + std::to_string(f.skip + 1));
            EXPECT_EQ(names_since_mark(), APPLY_CALLS);
            const std::vector<double> pauses(op().delays().begin() + delaysBefore,
                                             op().delays().end());
            EXPECT_THAT(pauses, ElementsAreArray(APPLY_PAUSES));
            EXPECT_EQ(popups().size(), popupIndex + 1);
            expect_error_popup(popupIndex, f.title, f.phrase);
            for (const Field& fd : fields())
                EXPECT_DOUBLE_EQ(fd.setting(), fd.entered) << fd.control;
            EXPECT_EQ(current_function_mode, 2);
            EXPECT_FALSE(panel_exists(SWEEP_WAIT));
            EXPECT_FALSE(op().cursor_on());
        });
    }
    op().press(SWEEP, "SWEEP_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
}

// In the demonstration the opener and the apply make no driver call and no
// pause; the notice comes and goes; the start values are shown and the
// entered ones stored with function mode 2 and modulation type 3.
TEST_F(SweepPanelTest, DemonstrationShowsStartValuesAndStoresWithoutPauses)
{
    start_demo();
    op().call([&] { mark(); });
    open_from_function_list();
    op().call([&] {
        EXPECT_THAT(names_since_mark(), IsEmpty());
        EXPECT_FALSE(panel_exists(SWEEP_WAIT));
        const std::vector<std::pair<std::string, double>> start = {
            {"SWEEP_FUNCTION", 1},        {"SWEEP_TIME", 0.001},   {"SWEEP_STEP", 20},
            {"SWEEP_DIRECTION", 0},       {"SWEEP_SPACING", 0},    {"SWEEP_START_FREQ", 10000},
            {"SWEEP_STOP_FREQ", 1000000}, {"SWEEP_SCLK", 1000000}, {"SWEEP_MARKER", 505000}};
        for (const auto& [control, value] : start)
            EXPECT_DOUBLE_EQ(number(SWEEP, control), value) << control;
    });
    enter_values();
    op().press(SWEEP, "SWEEP_APPLY").call([&] {
        EXPECT_THAT(names_since_mark(), IsEmpty());
        EXPECT_THAT(op().delays(), IsEmpty());
        EXPECT_FALSE(panel_exists(SWEEP_WAIT));
        for (const Field& f : fields())
            EXPECT_DOUBLE_EQ(f.setting(), f.entered) << f.control;
        EXPECT_EQ(current_function_mode, 2);
        EXPECT_EQ(current_modulation_type, 3);
    });
    op().press(SWEEP, "SWEEP_EXIT").press(MAIN, "MAIN_QUIT");
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(popups().size(), 1u) << "the demonstration question alone";
}

}  // namespace
