// kx7468k_raw_command: raw I/O for the console, texts and blocks alike,
// cut to the caller's buffer with the whole length told, and its trace.
#include "driver_fixture.h"
#include "observer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kx7468k_test;

namespace {

// Sends commands through the raw call and compares status, copied bytes, reported length and the
// byte behind the copy with a table of cases. A second test covers refused arguments and what an
// observer is shown of a reply that was cut.
class RawCommandTest : public DriverTest {};

TEST_F(RawCommandTest, RepliesWholeTextsAndBlocksCutToTheBuffer)
{
    generator->modify([](simgen::State& s) {
        // In the block the low byte comes first: 0x0A0D gives \r\n and 0x2300 a zero and '#', 6
        // bytes after the header #16.
        s.memory[0].segments[1] = {0x0A0D, 0x0000, 0x2300};  // line feed, zeros, '#'
    });
    struct Case {
        const char* message;
        ViInt32 size;
        ViStatus status;
        std::string reply;  // the bytes written (a zero follows when there is room)
        ViInt32 count;
    };
    // The order of the rows matters: FREQ? reads what the row before it set.
    const std::vector<Case> cases = {
        {"*IDN?", 64, VI_SUCCESS, "KXI,7468K,0,2.0", 15},
        {"*IDN?", 4, VI_SUCCESS_MAX_CNT, "KXI,", 15},
        {"TRAC:DATA?", 64, VI_SUCCESS, std::string("#16\r\n\0\0\0#", 9), 9},
        {"TRAC:DATA?", 5, VI_SUCCESS_MAX_CNT, "#16\r\n", 9},
        {"FREQ 2e6", 64, VI_SUCCESS, "", 0},
        {"FREQ?\n", 64, VI_SUCCESS, "2e+06", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // One byte more than the call is told of, so a write past the size overwrites an 'x'.
        std::vector<ViChar> buffer(static_cast<std::size_t>(c.size) + 1, 'x');
        ViInt32 count = -1;
        EXPECT_EQ(kx7468k_raw_command(vi, c.message, buffer.data(), c.size, &count), c.status);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::string(buffer.data(), c.reply.size()), c.reply);
        // With size 4 the byte looked at is buffer[4], the guard; with size 64 and 15 bytes it is
        // the closing zero at buffer[15].
        EXPECT_EQ(buffer[c.reply.size()],
                  c.reply.size() < static_cast<std::size_t>(c.size) ? '\0' : 'x');
    }
    // No error-queue check of its own: a refused command leaves its entry.
    ViChar reply[8];
    ViInt32 count = 0;
    EXPECT_EQ(kx7468k_raw_command(vi, "FREQ 9e9", reply, sizeof reply, &count), VI_SUCCESS);
    EXPECT_EQ(generator->error_queue().size(), 1u);
}

TEST_F(RawCommandTest, RefusesMissingArgumentsAndTracesTheReplysStart)
{
    ViChar reply[8];
    ViInt32 count = 0;
    EXPECT_EQ(kx7468k_raw_command(vi, "\r\n", reply, 8, &count), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_raw_command(vi, "*IDN?", nullptr, 8, &count), KX7468K_ERROR_PARAMETER3);
    EXPECT_EQ(kx7468k_raw_command(vi, "*IDN?", reply, 0, &count), KX7468K_ERROR_PARAMETER4);
    EXPECT_EQ(kx7468k_raw_command(vi, "*IDN?", reply, 8, nullptr), KX7468K_ERROR_PARAMETER5);

    struct Last : kx7468k::Observer {
        kx7468k::CallRecord record;
        void after(const kx7468k::CallRecord& r) override { record = r; }
    } last;
    kx7468k::add_observer(&last);
    // Only 8 of 15 bytes fit, so no zero follows; the record marks the cut with dots and the count
    // stays 15.
    EXPECT_EQ(kx7468k_raw_command(vi, "*IDN?", reply, 8, &count), VI_SUCCESS_MAX_CNT);
    kx7468k::remove_observer(&last);
    EXPECT_THAT(last.record.args, ::testing::ElementsAre(std::to_string(vi), "\"*IDN?\"", "8",
                                                         "*reply=\"KXI,7468\"...", "*count=15"));
}

}  // namespace
