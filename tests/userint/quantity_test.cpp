// Numbers as typed and shown by the numeric fields.
#include "quantity.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

namespace {

struct ParseCase {
    const char* text;
    const char* unit;
    // An empty value means that the text must be refused.
    std::optional<double> value;
};

TEST(Quantity, ParsesWhatAnOperatorTypesAndRefusesTheRest)
{
    // The case of a letter matters where two prefixes differ by it: "2M" is 2e6 but "2 mHz" is
    // 0.002. Elsewhere it does not: "1.5K" is 1500 and "2MHZ" is 2e6. Units such as deg, or none
    // at all, take no prefix. "1e306 T" is refused although 1e306 fits a double, because 1e306
    // times 1e12 does not.
    const ParseCase cases[] = {
        {"1000", "Hz", 1000},
        {"  2.5 ", "Vpp", 2.5},
        {"-0.25", "V", -0.25},
        {"+3", "V", 3},
        {".5", "V", 0.5},
        {"2e6", "Hz", 2e6},
        {"2E+6", "Hz", 2e6},
        {"1.5e-3", "s", 1.5e-3},
        {"2M", "Hz", 2e6},
        {"2 MHz", "Hz", 2e6},
        {"2MHZ", "Hz", 2e6},
        {"2 mHz", "Hz", 0.002},
        {"1.5k", "Hz", 1500},
        {"1.5K", "Hz", 1500},
        {"1.5 kHz", "Hz", 1500},
        {"500m", "V", 0.5},
        {"500 mV", "Vpp", 0.5},
        {"500 mVpp", "Vpp", 0.5},
        {"10u", "s", 10e-6},
        {"10 \xC2\xB5s", "s", 10e-6},
        {"10 \xCE\xBCs", "s", 10e-6},
        {"100 ns", "s", 100e-9},
        {"4 s", "s", 4},
        {"20 MSa/s", "Sa/s", 20e6},
        {"20 MS/s", "Sa/s", 20e6},
        {"90 deg", "deg", 90},
        {"50 %", "%", 50},
        {"1000 points", "points", 1000},
        // Refused rather than read as a part of what was typed.
        {"", "Hz", std::nullopt},
        {"abc", "Hz", std::nullopt},
        {"2x", "Hz", std::nullopt},
        {"2 MHz z", "Hz", std::nullopt},
        {"2 MV", "Hz", std::nullopt},
        {"1,5", "V", std::nullopt},
        {"1.5.2", "V", std::nullopt},
        {"2k", "deg", std::nullopt},
        {"2k", "", std::nullopt},
        {"inf", "Hz", std::nullopt},
        {"nan", "Hz", std::nullopt},
        {"1e400", "Hz", std::nullopt},
        {"1e306 T", "Hz", std::nullopt},
        {"--1", "V", std::nullopt},
        {"e6", "Hz", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        const auto got = userint::parse_quantity(c.text, c.unit);
        SCOPED_TRACE(std::string("\"") + c.text + "\" in " + c.unit);
        // Has to hold before the values are compared, since `got` may be empty.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            // Allows for the last bits, as multiplying by a prefix can round.
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
    }
}

struct FormatCase {
    double value;
    const char* unit;
    // Decimals of the plain unit, before a prefix is applied.
    int precision;
    const char* shown;
};

TEST(Quantity, ShowsValuesWithPrefixesKeepingTheFieldsResolution)
{
    // Rounding comes before the prefix. With 0 decimals 1234567.891 becomes 1234568 and then
    // 1.234568 MHz. With 4 decimals 999.99999 becomes 1000 and so shows as 1 kHz, and 0.00001
    // becomes 0.
    const FormatCase cases[] = {
        {1000000, "Hz", 4, "1 MHz"},
        {1234567.891, "Hz", 6, "1.234567891 MHz"},
        {1234567.891, "Hz", 0, "1.234568 MHz"},
        {0.0000001, "s", 7, "100 ns"},
        {0.0000015, "s", 7, "1.5 \xC2\xB5s"},
        {999.99999, "Hz", 4, "1 kHz"},
        {2.5, "Vpp", 4, "2.5 Vpp"},
        {-0.5, "V", 3, "-500 mV"},
        {0, "Hz", 4, "0 Hz"},
        {0.00001, "Hz", 4, "0 Hz"},
        {90, "deg", 2, "90 deg"},
        {12.5, "%", 1, "12.5 %"},
        {1000, "points", 0, "1000 points"},
        {3.25, "", 2, "3.25"},
        {250e6, "Sa/s", 0, "250 MSa/s"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + c.unit);
        EXPECT_EQ(userint::format_quantity(c.value, c.unit, c.precision), c.shown);
    }
    // Each end of the range gets its own prefix.
    EXPECT_EQ(userint::format_range(0.001, 20e6, "Hz", 4), "1 mHz \xE2\x80\xA6 20 MHz");
}

// What is shown reads back as the same value, in any process locale.
TEST(Quantity, ShownValuesReadBackUnderADecimalCommaLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale call may overwrite the string behind the pointer.
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    for (double v : {1e-9, 0.0025, 1.5, 999.5, 1234.5, 2e6, 49.999999e6}) {
        // Nine decimals are just enough for the smallest value, 1e-9 Hz.
        const std::string shown = userint::format_quantity(v, "Hz", 9);
        const auto back = userint::parse_quantity(shown, "Hz");
        ASSERT_TRUE(back.has_value()) << shown;
        // The tolerance grows with the value, so small and large ones are held to the same
        // relative accuracy.
        EXPECT_NEAR(*back, v, std::abs(v) * 1e-12) << shown;
    }
    // The locale belongs to the whole process, so later tests would otherwise run with a decimal
    // comma.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
