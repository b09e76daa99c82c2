// DAC codes of samples and their little-endian place in a block.

#include "files/dac_codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace files = kx7468k::detail::files;

TEST(DacCodes, ValuesAndSamplesFollowOneRule)
{
    const struct {
        double value;
        std::uint16_t code;
    } values[] = {
        {-1.0, 0},
        {-1.0 + 1.0 / 8192, 1},
        {-0.5, 4096},
        {0.0, 8192},
        {1.0 - 1e-9, 16383},
        {1.0, 16383},
        {1.5, 16383},
        {-7.0, 0},
        {std::nan(""), 0},
        {0.99999, 16383},
        {1.0 / 8192 - 1e-12, 8192},
    };
    for (const auto& v : values)
        EXPECT_EQ(files::code_of(v.value), v.code) << v.value;

    // A 16-bit sample s gives the code of s / 32768.
    for (int s : {-32768, -32767, -1, 0, 1, 3, 4, 32764, 32767})
        EXPECT_EQ(files::code_of(static_cast<std::int16_t>(s)), files::code_of(s / 32768.0)) << s;
}

TEST(DacCodes, BlockPointsAreLittleEndianFromTheirIndex)
{
    const std::vector<std::int16_t> samples = {-32768, 0, 32767};
    const std::vector<float> floats = {-1.0F, 0.5F};
    std::string block(12, '\x7F');
    files::put_codes(block.data(), 1, std::span<const std::int16_t>(samples));
    files::put_codes(block.data(), 4, std::span<const float>(floats));
    // Point 0 untouched; then 0, 8192, 16383, 0 and 12288.
    EXPECT_EQ(block, std::string("\x7F\x7F\x00\x00\x00\x20\xFF\x3F\x00\x00\x00\x30", 12));

    // A long run (taken several points at a time), at an odd place, gives
    // the same codes as one point at a time.
    std::vector<std::int16_t> many;
    for (int v = -32768; v <= 32767; v += 1311)
        many.push_back(static_cast<std::int16_t>(v));
    many.push_back(32767);
    std::string wide(2 * (many.size() + 1), '\0'), narrow = wide;
    files::put_codes(wide.data(), 1, std::span<const std::int16_t>(many));
    for (std::size_t i = 0; i < many.size(); ++i)
        files::put_code(narrow.data(), i + 1, files::code_of(many[i]));
    EXPECT_EQ(wide, narrow);
}

}  // namespace
