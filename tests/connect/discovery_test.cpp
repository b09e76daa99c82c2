/*
 * Runs the program against simulated generators and checks how it finds one, connects to it, lets
 * the operator choose among several, or falls back to the demonstration. A test that runs it first
 * sets up the bus and the driver failures, then queues the operator's steps with op(), and only
 * then calls run_program(), which works through that queue. Checks on a panel that is open during
 * the run therefore sit in queued calls, while popups, driver calls and the program's global
 * variables are examined after it returns. The supported-device tests call is_746X directly, and
 * the text helpers at the end are tested without any fixture.
 */
#include "connection.h"
#include "discovery.h"
#include "front_panel_fixture.h"
#include "kx7468fp.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::testing::ElementsAre;
using userint::script::PopupRecord;

// Popups are compared as whole records, so kind, title and text must match to the character, blank
// line included.
const PopupRecord DEMO_QUESTION{PopupRecord::Kind::Confirm, "No 7468's Found",
                                "No 7468's have been found in this system.\n\nDo you want to run "
                                "the demonstration?"};

// quit_when_shown only queues the press. It has to come after the other operator steps and before
// run_program(), or the quit would be due too early or not at all.
class DiscoveryTest : public fp_test::FrontPanelTest {
protected:
    // Quits from the main panel once it is shown.
    void quit_when_shown() { op().press(MAIN, "MAIN_QUIT"); }
};

TEST_F(DiscoveryTest, NothingFoundAndDemonstrationAccepted)
{
    start_demo();
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);

    EXPECT_THAT(popups(), ElementsAre(DEMO_QUESTION));
    // The demonstration presents itself as a one-channel 7468K. The session stays 0 because
    // nothing was opened, which the empty list of driver calls confirms.
    EXPECT_EQ(demo_mode, 1);
    EXPECT_STREQ(instrument_model, "7468K");
    EXPECT_STREQ(model_caption, "7468K");
    EXPECT_EQ(channel_count, 1);
    EXPECT_EQ(instrument_session, 0u);
    EXPECT_TRUE(panel_exists(MAIN));
    EXPECT_TRUE(driver().calls().empty());
}

TEST_F(DiscoveryTest, NothingFoundAndDemonstrationDeclinedEndsWithoutAnyPanel)
{
    // Declining is an ordinary end: the exit code is still 0, and the program stops before it
    // creates a panel.
    op().answer(false);
    EXPECT_EQ(run_program(), 0);

    EXPECT_THAT(popups(), ElementsAre(DEMO_QUESTION));
    EXPECT_EQ(demo_mode, 0);
    EXPECT_TRUE(userint::Toolkit::instance().panels().empty());
    EXPECT_TRUE(driver().calls().empty());
}

// A device that is not a supported generator is not offered.
TEST_F(DiscoveryTest, OnlySupportedGeneratorsCount)
{
    struct Row {
        int manufacturer, modelCode;
        int expected;
    };
    // Manufacturer and model code must both fit. 7399 and 7469 lie just outside the accepted
    // codes, and 7468 is refused when it comes with manufacturer 3413 or 0.
    const Row rows[] = {
        {3412, 7400, 1}, {3412, 7401, 1}, {3412, 7402, 1}, {3412, 7466, 1}, {3412, 7467, 1},
        {3412, 7468, 1}, {3412, 7469, 0}, {3412, 7399, 0}, {3413, 7468, 0}, {0, 7468, 0},
    };
    for (const Row& row : rows) {
        visa::sim::Bus::instance().clear();
        // is_746X is given only a descriptor, so the resource manager has to be open in the global
        // variable first. These tests do not go through run_program(), so they open it themselves.
        ASSERT_GE(viOpenDefaultRM(&resource_manager), VI_SUCCESS);
        simgen::Config config = numbered_config();
        config.manufacturer_id = row.manufacturer;
        config.model_code = row.modelCode;
        add_generator(config);
        EXPECT_EQ(is_746X(config.resource.c_str()), row.expected)
            << row.manufacturer << "/" << row.modelCode;
    }
}

TEST_F(DiscoveryTest, UnreadableOrUnopenableResourceIsNotAGenerator)
{
    // Each of the three generators fails at a different step: opening, reading the model code,
    // reading the manufacturer. All of them count as "not a generator" rather than as an error of
    // their own.
    auto refusing = add_generator();
    refusing->set_refuse_open(true);
    auto noModelCode = add_generator();
    noModelCode->set_attribute_failure(VI_ATTR_MODEL_CODE, true);
    auto noManufacturer = add_generator();
    noManufacturer->set_attribute_failure(VI_ATTR_MANF_ID, true);
    ASSERT_GE(viOpenDefaultRM(&resource_manager), VI_SUCCESS);
    EXPECT_EQ(is_746X(refusing->config().resource.c_str()), 0);
    EXPECT_EQ(is_746X(noModelCode->config().resource.c_str()), 0);
    EXPECT_EQ(is_746X(noManufacturer->config().resource.c_str()), 0);
    // No device was added under this descriptor, so this covers a resource that is simply absent.
    EXPECT_EQ(is_746X("VXI0::99::INSTR"), 0);
}

TEST_F(DiscoveryTest, UnsupportedDevicesOnlyLeadToTheDemonstrationQuestion)
{
    simgen::Config other = numbered_config();
    // One above the highest accepted code. The device is on the bus but is filtered out, so the
    // program behaves as if the bus were empty.
    other.model_code = 7469;
    add_generator(other);
    op().answer(false);
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), ElementsAre(DEMO_QUESTION));
}

// One generator: connected at once, no selection panel and no question.
TEST_F(DiscoveryTest, OneFoundConnectsWithoutSelection)
{
    auto gen = add_generator("7468K");
    // Switches the output on as the driver is initialised. Without it, the later check for output
    // 0 would also pass if the connection never switched anything off.
    driver().when("kx7468k_init",
                  [gen] { gen->modify([](simgen::State& s) { s.channels[0].output = 1; }); });
    // Runs inside the program, ahead of the quit, because after run_program() returns a missing
    // panel would prove nothing.
    op().call([this] { EXPECT_FALSE(panel_exists(SELECT)); });
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);

    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(demo_mode, 0);
    EXPECT_NE(instrument_session, 0u);
    EXPECT_STREQ(found_descriptors[0], "VXI0::1::INSTR");
    const auto names = driver().names();
    // Stops the test here if calls are missing, since the lines below index the list directly.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "kx7468k_init");
    EXPECT_THAT(driver().calls()[0].args[0], ::testing::HasSubstr("VXI0::1::INSTR"));
    EXPECT_EQ(names[1], "kx7468k_output");
    // The argument at index 1 is the requested output state, so "0" asks for off. The order
    // matters: the output is switched off straight after initialisation, before the model is asked
    // for.
    EXPECT_EQ(driver().calls()[1].args.at(1), "0");
    EXPECT_EQ(names[2], "kx7468k_query_instrument_data");
    EXPECT_EQ(gen->channel(1).output, 0);  // switched off by the connection
    EXPECT_STREQ(instrument_model, "7468K");
    EXPECT_STREQ(model_caption, "7468K");
}

// The model as reported is shown; the model tests use the normalised name.
struct ModelRow {
    const char* reported;
    const char* caption;
    const char* model;
    int channels;
};

// Takes the discovery fixture as it is and adds one row of reported text and expected results per
// test.
class ModelTextTest : public DiscoveryTest, public ::testing::WithParamInterface<ModelRow> {};

TEST_P(ModelTextTest, ModelTextOfTheIdentityReply)
{
    const ModelRow& row = GetParam();
    add_generator(row.reported);
    op().set_auto_dismiss(true);  // a model outside the family may refuse some queries
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);
    EXPECT_STREQ(model_caption, row.caption);
    EXPECT_STREQ(instrument_model, row.model);
    EXPECT_EQ(channel_count, row.channels);
    EXPECT_EQ(text(MAIN, "MAIN_MODEL"), row.caption);
}

// The caption is the reply without its outer spaces. The model also loses the suffixes of a 7400:
// "  7400-A-B  " gives the caption "7400-A-B", the model "7400" and two channels. Letter case is
// left alone, so "7468k" stays distinct from "7468K".
INSTANTIATE_TEST_SUITE_P(Replies, ModelTextTest,
                         ::testing::Values(ModelRow{"  7400-A-B  ", "7400-A-B", "7400", 2},
                                           ModelRow{" 7400-A ", "7400-A", "7400", 1},
                                           ModelRow{"7400", "7400", "7400", 1},
                                           ModelRow{"7468K", "7468K", "7468K", 1},
                                           ModelRow{" 7467H", "7467H", "7467H", 1},
                                           ModelRow{"7468k", "7468k", "7468k", 1}));

// A failed identity query leaves the reply empty, and so the model.
TEST_F(DiscoveryTest, FailedIdentityQueryGivesAnEmptyModel)
{
    add_generator("7468K");
    // No count is given, unlike in the next test, where the failure is limited to a single call.
    driver().fail("kx7468k_query_instrument_data", VI_ERROR_TMO);
    op().set_auto_dismiss(true);
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);
    EXPECT_STREQ(instrument_model, "");
    EXPECT_STREQ(model_caption, "");
    // An empty model counts as one channel, the same result as the empty row of the channel count
    // test below.
    EXPECT_EQ(channel_count, 1);
    EXPECT_EQ(popup_count("Initialization Error"), 0);  // the connection stands
}

// Without its model a 7468H is asked what only newer models answer, and the
// refusals follow on every refresh: the failed identity query that causes
// them is reported first, once, before the main panel, and the program runs
// on connected.
TEST_F(DiscoveryTest, FailedIdentityQueryIsReportedOnceAndTheConnectionGoesOn)
{
    add_generator("7468H");
    driver().fail("kx7468k_query_instrument_data", VI_ERROR_TMO, 1);
    op().set_auto_dismiss(true);
    // By the time this step runs the main panel is up, so a popup already on record must have come
    // before it. An ASSERT that fails in here leaves only the lambda; the program and the steps
    // after it go on.
    op().call([this] {
            ASSERT_FALSE(popups().empty());
            EXPECT_EQ(popups()[0].title, "Identify Instrument Error");
            // Compares just the beginning, up to the opening bracket after the decimal code, and
            // leaves the rest of the message open.
            EXPECT_EQ(popups()[0].text.rfind("Error while reading the instrument's model\n"
                                             "Error code = " +
                                                 std::to_string(VI_ERROR_TMO) + " (",
                                             0),
                      0u);
            EXPECT_TRUE(panel(MAIN)->displayed);
        })
        .toggle(MAIN, "MAIN_OUTPUT");  // the generator still answers
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);

    EXPECT_EQ(popup_count("Identify Instrument Error"), 1);
    const auto names = driver().names(true);
    // Initialisation and output off take places 0 and 1, so the failing identity query is at 2 and
    // the lookup of its message directly behind it at 3.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[2], "kx7468k_query_instrument_data");
    EXPECT_EQ(names[3], "kx7468k_error_message");  // reported before any refresh
    EXPECT_EQ(demo_mode, 0);
    EXPECT_STREQ(instrument_model, "");
    EXPECT_STREQ(model_caption, "");
    EXPECT_EQ(text(MAIN, "MAIN_MODEL"), "");
    // Status 0 for the toggle and for the close shows that the session stayed usable after the
    // failed query, right to the end.
    EXPECT_EQ(driver().last("kx7468k_output").status, 0);
    EXPECT_EQ(driver().last("kx7468k_close").status, 0);
    EXPECT_FALSE(op().cursor_on());
}

TEST_F(DiscoveryTest, FailedOutputOffIsReportedAndTheConnectionGoesOn)
{
    add_generator("7468K");
    // Fails one call only, the one that switches the output off while connecting.
    driver().fail("kx7468k_output", VI_ERROR_TMO, 1);
    // The popup appears before the main panel, so its dismissal has to be queued ahead of the
    // quit.
    op().dismiss();
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);
    ASSERT_FALSE(popups().empty());
    EXPECT_EQ(popups()[0].title, "Output On/Off Error");
    EXPECT_EQ(popups()[0].text.rfind("Error while turning output off\n", 0), 0u);
    EXPECT_EQ(demo_mode, 0);
    // The model is still read, so the failure did not cut the rest of the connection short.
    EXPECT_STREQ(instrument_model, "7468K");
}

TEST_F(DiscoveryTest, InitialisationFailureOffersTheDemonstration)
{
    add_generator("7468K");
    driver().fail("kx7468k_init", VI_ERROR_RSRC_NFOUND);
    // Two popups are expected, and the answers are queued in the same order: the error is
    // dismissed, then the question is declined.
    op().dismiss().answer(false);
    EXPECT_EQ(run_program(), 0);

    ASSERT_EQ(popups().size(), 2u);
    EXPECT_EQ(popups()[0].title, "Initialization Error");
    // The same status is printed twice, as a signed decimal and as its 32 bits in hexadecimal:
    // -1073807343 is BFFF0011.
    EXPECT_EQ(popups()[0].text.rfind("Error while initializing 7468 descriptor 'VXI0::1::INSTR'\n"
                                     "Error code = -1073807343 (BFFF0011)\n",
                                     0),
              0u);
    EXPECT_EQ(popups()[1], DEMO_QUESTION);
    EXPECT_TRUE(userint::Toolkit::instance().panels().empty());
}

// The phrase is composed in 256 characters: a long descriptor is cut.
TEST_F(DiscoveryTest, LongDescriptorIsCutInTheInitialisationPhrase)
{
    // 6 + 230 + 7 characters make a descriptor of 243. With the 30 characters before it and the
    // closing quote the phrase would need 274, more than the buffer holds.
    const std::string descriptor = "VXI0::" + std::string(230, '7') + "::INSTR";
    simgen::Config config = numbered_config();
    config.resource = descriptor;
    add_generator(config);
    driver().fail("kx7468k_init", VI_ERROR_TMO);
    op().dismiss().answer(false);
    EXPECT_EQ(run_program(), 0);

    ASSERT_FALSE(popups().empty());
    const std::string& text = popups()[0].text;
    // 255 characters remain beside the terminating null, so the closing quote and the last 18
    // characters of the descriptor are lost. "Error while " is put in front afterwards and does
    // not count towards the limit.
    const std::string phrase = ("initializing 7468 descriptor '" + descriptor + "'").substr(0, 255);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Error while " + phrase);
}

// Rows are numbered from 1 as in the control names, while found_descriptors counts from 0: row 8
// shows found_descriptors[7].
class SelectionTest : public DiscoveryTest {
protected:
    // Expects the rows of the selection panel: descriptor, slot, logical address.
    void expect_row(int row, const std::string& descriptor, const std::string& slot,
                    const std::string& la)
    {
        const std::string n = std::to_string(row);
        EXPECT_EQ(text(SELECT, "SELECT_DESCRIPTOR_" + n), descriptor) << "row " << n;
        EXPECT_EQ(text(SELECT, "SELECT_SLOT_" + n), slot) << "row " << n;
        EXPECT_EQ(text(SELECT, "SELECT_LA_" + n), la) << "row " << n;
    }
};

TEST_F(SelectionTest, SeveralFoundTheOperatorPicksOne)
{
    add_generator("7468K");
    add_generator("7467K");
    auto third = add_generator("74681H");
    // Looks at the selection panel while it is open. The main panel must not exist yet, and the
    // fourth row is blank because only three generators were added.
    op().call([this] {
            EXPECT_FALSE(panel_exists(MAIN));
            expect_row(1, "VXI0::1::INSTR", "1", "8");
            expect_row(2, "VXI0::2::INSTR", "2", "16");
            expect_row(3, "VXI0::3::INSTR", "3", "24");
            expect_row(4, "", "", "");
        })
        .toggle(SELECT, "SELECT_BUTTON_3");
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);

    EXPECT_TRUE(popups().empty());
    EXPECT_FALSE(panel_exists(SELECT));
    EXPECT_STREQ(instrument_model, "74681H");
    // The first driver call already carries the descriptor of row 3. Together with the count of
    // one below, this shows that the generators not chosen were never initialised.
    EXPECT_THAT(driver().calls().at(0).args.at(0), ::testing::HasSubstr("VXI0::3::INSTR"));
    EXPECT_EQ(driver().count("kx7468k_init"), 1);
    (void)third;
}

// A row whose generator cannot be opened or read stays empty and cannot be
// chosen; the others can.
TEST_F(SelectionTest, RowThatCannotBeReadStaysEmpty)
{
    add_generator("7468K");
    // Losing either the logical address or the slot is enough to blank the whole row, including
    // the descriptor, which was already known from the search.
    add_generator("7467K")->set_attribute_failure(VI_ATTR_VXI_LA, true);
    add_generator("7468H")->set_attribute_failure(VI_ATTR_SLOT, true);
    add_generator("74681H");
    op().call([this] {
            expect_row(1, "VXI0::1::INSTR", "1", "8");
            expect_row(2, "", "", "");
            expect_row(3, "", "", "");
            // Rows do not move up to fill gaps: the fourth generator stays in row 4 although rows
            // 2 and 3 are empty.
            expect_row(4, "VXI0::4::INSTR", "4", "32");
            EXPECT_TRUE(dimmed(SELECT, "SELECT_BUTTON_2"));
            EXPECT_TRUE(dimmed(SELECT, "SELECT_BUTTON_3"));
            EXPECT_FALSE(dimmed(SELECT, "SELECT_BUTTON_4"));
            // Rows past the generators found are not shown at all.
            EXPECT_TRUE(visible(SELECT, "SELECT_DESCRIPTOR_4"));
            // Four generators were found, so rows 5 to 8 are hidden, whereas the unreadable rows 2
            // and 3 keep their place with a dimmed button.
            EXPECT_FALSE(visible(SELECT, "SELECT_DESCRIPTOR_5"));
            EXPECT_FALSE(visible(SELECT, "SELECT_BUTTON_8"));
            // Even pressed, an empty row is never chosen.
            SetCtrlVal(panel(SELECT)->handle, SELECT_BUTTON_2, 1);
        })
        .toggle(SELECT, "SELECT_BUTTON_4");
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);
    // The model of the fourth generator shows that the press on row 2 had no effect.
    EXPECT_STREQ(instrument_model, "74681H");
}

TEST_F(SelectionTest, NoRowCanBeFilled)
{
    // Both generators are found but each lacks one of the values a row needs, so there is nothing
    // to choose from. The program reports this and goes on to the question, without showing the
    // panel or calling the driver.
    add_generator("7468K")->set_attribute_failure(VI_ATTR_SLOT, true);
    add_generator("7467K")->set_attribute_failure(VI_ATTR_VXI_LA, true);
    op().dismiss().answer(false);
    EXPECT_EQ(run_program(), 0);
    EXPECT_THAT(popups(), ElementsAre(PopupRecord{PopupRecord::Kind::Message, "Autoconnect Error",
                                                  "VISA errors prevent selection of 7468"},
                                      DEMO_QUESTION));
    EXPECT_FALSE(panel_exists(SELECT));
    EXPECT_TRUE(driver().calls().empty());
}

// At most eight are offered, those of the VXI search first.
TEST_F(SelectionTest, NineFoundOnlyEightOffered)
{
    // The two gateway devices are added first, so that the order of adding cannot explain why they
    // are listed last. They also use up the first two numbers, and the seven generators after them
    // become VXI0::3 to VXI0::9.
    for (int i = 1; i <= 2; ++i) {
        simgen::Config config = numbered_config();
        config.resource = "GPIB-VXI0::" + std::to_string(i) + "::INSTR";
        add_generator(config);
    }
    for (int i = 0; i < 7; ++i)
        add_generator("7468K");
    op().call([this] {
            // Row 1 shows VXI0::3 and row 7 shows VXI0::9, hence row + 2. That leaves a single row
            // for the two gateway devices: GPIB-VXI0::1 gets it and GPIB-VXI0::2 is dropped.
            for (int row = 1; row <= 7; ++row)
                EXPECT_EQ(text(SELECT, "SELECT_DESCRIPTOR_" + std::to_string(row)),
                          "VXI0::" + std::to_string(row + 2) + "::INSTR");
            EXPECT_EQ(text(SELECT, "SELECT_DESCRIPTOR_8"), "GPIB-VXI0::1::INSTR");
        })
        .toggle(SELECT, "SELECT_BUTTON_8");
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);
    // Index 7 is the last of the eight entries offered.
    EXPECT_STREQ(found_descriptors[7], "GPIB-VXI0::1::INSTR");
    EXPECT_THAT(driver().calls().at(0).args.at(0), ::testing::HasSubstr("GPIB-VXI0::1::INSTR"));
}

// The selection panel goes after the error popup, before the question.
TEST_F(SelectionTest, InitialisationFailureAfterSelection)
{
    add_generator("7468K");
    add_generator("7467K");
    driver().fail("kx7468k_init", VI_ERROR_TMO);
    // The steps follow the program's order: choose row 2, dismiss the error, accept the
    // demonstration.
    op().toggle(SELECT, "SELECT_BUTTON_2").dismiss().answer(true);
    quit_when_shown();
    EXPECT_EQ(run_program(), 0);

    ASSERT_EQ(popups().size(), 2u);
    EXPECT_EQ(popups()[0].title, "Initialization Error");
    EXPECT_EQ(popups()[1], DEMO_QUESTION);
    EXPECT_FALSE(panel_exists(SELECT));
    // Removed once: no later attempt on the gone handle.
    EXPECT_THAT(userint::last_error(), ::testing::Not(::testing::HasSubstr("DiscardPanel")));
    EXPECT_EQ(demo_mode, 1);
    // This is the demonstration's model, not that of the chosen 7467K, whose identity is not read
    // once its initialisation has failed.
    EXPECT_STREQ(instrument_model, "7468K");
}

TEST(TrimSpaces, RemovesLeadingAndTrailingWhiteSpace)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // White space inside the text is kept, as in "7400-1 2", and a text of nothing but spaces
    // becomes empty.
    const Row rows[] = {
        {"  7468K  ", "7468K"},
        {"\t\n\v\f\r7400-1 2\r\n", "7400-1 2"},
        {"7468", "7468"},
        {"   ", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        // The text is trimmed in place, so each row is copied into a writable buffer; a string
        // literal must not be modified.
        char text[32];
        std::strcpy(text, row.in);
        trim_spaces(text);
        EXPECT_STREQ(text, row.out) << '"' << row.in << '"';
    }
    trim_spaces(nullptr);  // nothing to do
}

// get_channel_count does two things at once: it returns the count and shortens the model it is
// given, which is why both are checked.
TEST(ChannelCount, OnlyA7400WithTwoSuffixesHasTwoChannels)
{
    struct Row {
        const char* in;
        int count;
        const char* out;
    };
    // Whatever follows 7400 is cut off, with or without a dash, but only two dashed suffixes give
    // two channels. "7468-A-B" has two suffixes as well, yet keeps its text and counts as one.
    const Row rows[] = {
        {"7400-A-B", 2, "7400"}, {"7400-A", 1, "7400"}, {"7400", 1, "7400"},
        {"7400AB", 1, "7400"},   {"7468K", 1, "7468K"}, {"7468-A-B", 1, "7468-A-B"},
        {"740", 1, "740"},       {"", 1, ""},
    };
    for (const Row& row : rows) {
        char model[32];
        std::strcpy(model, row.in);
        EXPECT_EQ(get_channel_count(model), row.count) << row.in;
        EXPECT_STREQ(model, row.out) << row.in;
    }
}

}  // namespace
