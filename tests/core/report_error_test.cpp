/*
 * Checks the error message in two stages: first the text that compose_error_text builds in a
 * buffer of the caller's, then the popup that ReportError shows with it. The popup test uses the
 * same compose helper for its expected text, so the exact layout is pinned down in the first test
 * alone.
 */
#include "connection.h"
#include "front_panel_fixture.h"
#include "report_error.h"
#include "settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string compose(const char* phrase, ViStatus status, const char* driverText)
{
    char buffer[512];
    compose_error_text(buffer, sizeof buffer, phrase, status, driverText);
    return buffer;
}

TEST(ComposeErrorText, FormatOfTheThreeLines)
{
    struct Row {
        const char* phrase;
        ViStatus status;
        const char* driverText;
        const char* expected;
    };
    // The driver text is limited to 80 characters: of these 83, the final "CUT" must not appear,
    // while the closing quote and line end still do.
    const std::string eighty(80, 'x');
    const std::string longText = eighty + "CUT";
    const std::string cutExpected =
        "Error while reading\nError code = -5 (FFFFFFFB)\nError Message = '" + eighty + "'\n";
    // The status appears as a signed decimal and as the same 32 bits in hexadecimal, so -5 reads
    // FFFFFFFB. A positive status, as in the third row, has the same layout.
    const Row rows[] = {
        {"resetting the 7468K", -1, "Timeout",
         "Error while resetting the 7468K\nError code = -1 (FFFFFFFF)\nError Message = "
         "'Timeout'\n"},
        {"closing the 7468k", VI_ERROR_TMO, "",
         "Error while closing the 7468k\nError code = -1073807339 (BFFF0015)\nError Message = "
         "''\n"},
        {"initializing 7468 descriptor 'VXI0::1::INSTR'", 0x3FFC0101, "warn",
         "Error while initializing 7468 descriptor 'VXI0::1::INSTR'\nError code = 1073479937 "
         "(3FFC0101)\nError Message = 'warn'\n"},
        {"reading", -5, longText.c_str(), cutExpected.c_str()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(compose(row.phrase, row.status, row.driverText), row.expected) << row.phrase;
}

// A phrase that alone overflows the message is cut; nothing is written past
// the buffer.
TEST(ComposeErrorText, VeryLongPhraseIsCutInsideTheBuffer)
{
    const std::string phrase(2000, 'p');
    const std::string driverText(511, 'd');
    // The function is told of 512 bytes only; the 64 bytes behind them keep their '#' unless it
    // writes too far.
    char guarded[512 + 64];
    std::memset(guarded, '#', sizeof guarded);
    compose_error_text(guarded, 512, phrase.c_str(), -1, driverText.c_str());
    const std::string text(guarded);
    // 511 characters plus the terminator fill the 512 bytes exactly, so the cut text is still a
    // proper C string.
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text.rfind("Error while ppp", 0), 0u);
    for (std::size_t i = 512; i < sizeof guarded; ++i)
        ASSERT_EQ(guarded[i], '#') << "written past the buffer at " << i;
}

using ReportErrorTest = fp_test::FrontPanelTest;

TEST_F(ReportErrorTest, ShowsTheDriverTextForTheStatusAndReturnsMinusOne)
{
    // The expected text is fetched from the driver itself, and the call log is then cleared so
    // that the count below covers only what ReportError asks.
    char driverText[KX7468K_ERROR_MESSAGE_LEN] = "";
    kx7468k_error_message(0, VI_ERROR_TMO, driverText);
    driver().clear();

    SetWaitCursor(1);  // the caller's busy cursor
    // Clearing after the cursor is set drops that change from the record; the two changes expected
    // below are then ReportError's own.
    op().clear();
    op().dismiss();
    EXPECT_EQ(ReportError("Reset Error", "resetting the 7468K", VI_ERROR_TMO), -1);

    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0].kind, userint::script::PopupRecord::Kind::Message);
    EXPECT_EQ(popups()[0].title, "Reset Error");
    EXPECT_EQ(popups()[0].text, compose("resetting the 7468K", VI_ERROR_TMO, driverText));
    // Guards the comparison above: with an empty driver text it would pass without showing that
    // the text was passed on.
    EXPECT_NE(std::string(driverText), "");
    // Asked before any session exists: session 0.
    ASSERT_EQ(driver().count("kx7468k_error_message"), 1);
    EXPECT_EQ(driver().last("kx7468k_error_message").args.at(0), "0");
    // Busy cursor on while asking, off for the popup and after.
    EXPECT_THAT(op().cursor_changes(), ::testing::ElementsAre(true, false));
    EXPECT_FALSE(op().cursor_on());
}

}  // namespace
