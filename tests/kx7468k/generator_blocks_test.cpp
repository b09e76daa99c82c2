// Blocks end to end: driver link -> simulated bus -> simulated generator and
// back, with payloads a text protocol would break on.
#include "commands.h"
#include "driver_fixture.h"
#include "protocol.h"

#include <gmock/gmock.h>

using namespace kx7468k_test;
using namespace kx7468k::detail;

namespace {

// Two bytes make one point, low byte first: "abcd" gives 0x6261 and 0x6463. The casts to unsigned
// char keep a byte of 0x80 or more from filling the high half with sign bits.
std::vector<std::uint16_t> points_of(const std::string& bytes)
{
    std::vector<std::uint16_t> points;
    // Testing i + 1 rather than size() - 1 keeps the loop from wrapping on an empty string; an odd
    // last byte is left out.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        points.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
    return points;
}

class GeneratorBlocks : public DriverTest {};

TEST_F(GeneratorBlocks, PayloadsPassWholeBothWays)
{
    std::string mebibyte(1u << 20, '\0');
    for (std::size_t i = 0; i < mebibyte.size(); ++i)  // every byte value, in every position
        mebibyte[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"separators and terminators", std::string("\n;,#\"'\0\r", 8)},
        {"a block header inside the data", "#15abcde##"},
        {"a line feed last", std::string("ab\n\n")},
        {"1 MiB of every byte value", mebibyte},
    };
    for (const auto& row : rows) {
        // Every payload has an even length, so half its size is the exact number of points to
        // define.
        Link link(vi);
        // Data goes only into a segment defined with room for it.
        ASSERT_EQ(link.command("TRAC:DEF 1," + std::to_string(row.bytes.size() / 2)), VI_SUCCESS);
        ASSERT_EQ(link.set_block(cmd::trace_data, row.bytes), VI_SUCCESS)
            << row.name << ": " << message(KX7468K_ERROR_INSTRUMENT);
        EXPECT_EQ(generator->segment(1, 1), points_of(row.bytes)) << row.name;
        std::string back;
        ASSERT_EQ(link.get_block(cmd::trace_data, back), VI_SUCCESS) << row.name;
        // Compared as a bool, so a mismatch reports the length instead of printing a mebibyte.
        EXPECT_TRUE(back == row.bytes) << row.name << ": " << back.size() << " bytes back";
    }
}

TEST_F(GeneratorBlocks, AWrongLengthIsRefusedAndChangesNothing)
{
    Link link(vi);
    ASSERT_EQ(link.command("TRAC:DEF 1,2"), VI_SUCCESS);
    ASSERT_EQ(link.set_block(cmd::trace_data, "abcd"), VI_SUCCESS);
    // Declares five bytes, carries three.
    EXPECT_EQ(link.command("TRAC:DATA #15abc"), KX7468K_ERROR_INSTRUMENT);
    // -161 is the SCPI error for invalid block data.
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), ::testing::HasSubstr("-161"));
    EXPECT_EQ(generator->segment(1, 1), points_of("abcd"));
}

}  // namespace
