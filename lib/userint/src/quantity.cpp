#include "quantity.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace userint {

namespace {

struct Prefix {
    std::string_view symbol;
    int exponent;
};

// The prefixes a bench operator types; "K" and "u" are the usual stand-ins
// for kilo and micro, both micro signs (U+00B5, U+03BC) are taken.
constexpr std::array<Prefix, 11> typed_prefixes{{{"p", -12},
                                                 {"n", -9},
                                                 {"u", -6},
                                                 {"\xC2\xB5", -6},
                                                 {"\xCE\xBC", -6},
                                                 {"m", -3},
                                                 {"k", 3},
                                                 {"K", 3},
                                                 {"M", 6},
                                                 {"G", 9},
                                                 {"T", 12}}};

// What is shown: one symbol per power of a thousand.
std::string_view shown_prefix(int exponent)
{
    switch (exponent) {
    case -12: return "p";
    case -9: return "n";
    case -6: return "\xC2\xB5";
    case -3: return "m";
    case 3: return "k";
    case 6: return "M";
    case 9: return "G";
    default: return "";
    }
}

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The unit as typed: its own spelling in any case, and the short forms an
// operator uses for it ("V" in a Vpp field, "S/s" for "Sa/s").
bool names_unit(std::string_view typed, std::string_view unit)
{
    if (same_letters(typed, unit)) return true;
    if (same_letters(unit, "Vpp")) return same_letters(typed, "V");
    if (same_letters(unit, "Sa/s") || same_letters(unit, "S/s"))
        return same_letters(typed, "Sa/s") || same_letters(typed, "S/s");
    return false;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Scales by a power of ten without the rounding of a multiplication by a
// fraction such as 1e-3 (2 * 1e-3 is 0.002 exactly as typed this way).
double scaled(double value, int exponent)
{
    if (exponent == 0) return value;
    const double factor = std::pow(10.0, std::abs(exponent));
    return exponent > 0 ? value * factor : value / factor;
}

std::string fixed(double value, int decimals)
{
    std::array<char, 400> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return "?";
    std::string out(buffer.data(), end);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}

}  // namespace

bool unit_takes_prefixes(std::string_view unit)
{
    for (std::string_view u : {"Hz", "V", "Vpp", "s", "S/s", "Sa/s", "baud"})
        if (unit == u) return true;
    return false;
}

std::optional<double> parse_quantity(std::string_view text, std::string_view unit)
{
    text = trim(text);
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits, a point and an exponent make the number: from_chars
    // would also read "inf" and "nan".
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [rest, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    std::string_view suffix = trim(text.substr(static_cast<size_t>(rest - text.data())));

    int exponent = 0;
    if (!suffix.empty() && !names_unit(suffix, unit)) {
        if (!unit_takes_prefixes(unit)) return std::nullopt;
        bool found = false;
        for (const Prefix& p : typed_prefixes) {
            if (suffix.substr(0, p.symbol.size()) != p.symbol) continue;
            std::string_view after = suffix.substr(p.symbol.size());
            if (after.empty() || names_unit(after, unit)) {
                exponent = p.exponent;
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    }
    value = scaled(value, exponent);
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string format_quantity(double value, std::string_view unit, int precision)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    precision = precision < 0 ? 0 : (precision > 15 ? 15 : precision);
    // Rounded to the control's own resolution first, so the prefix is
    // chosen for the value the field really holds.
    const double step = std::pow(10.0, -precision);
    double held = std::round(value / step) * step;
    if (std::abs(held) > 1e15) held = value;
    std::string number;
    std::string_view prefix;
    int exponent = 0;
    if (unit_takes_prefixes(unit) && held != 0) {
        exponent = static_cast<int>(std::floor(std::log10(std::abs(held)) / 3.0)) * 3;
        if (exponent < -12) exponent = -12;
        if (exponent > 9) exponent = 9;
        // log10 can land a hair under a power of a thousand.
        if (std::abs(scaled(held, -exponent)) >= 999.9999999999 && exponent < 9) {
            const int up = exponent + 3;
            if (std::abs(std::round(scaled(held, -up) * 1e12) / 1e12) >= 1) exponent = up;
        }
        prefix = shown_prefix(exponent);
    }
    const int decimals = precision + exponent < 0 ? 0 : precision + exponent;
    number = fixed(scaled(held, -exponent), decimals > 17 ? 17 : decimals);
    if (unit.empty()) return number;
    std::string out = number;
    out += ' ';
    out += prefix;
    out += unit;
    return out;
}

std::string format_range(double lo, double hi, std::string_view unit, int precision)
{
    // Limits are shown whole, whatever the field's own resolution.
    const int shown = precision > 12 ? precision : 12;
    return format_quantity(lo, unit, shown) + " \xE2\x80\xA6 " + format_quantity(hi, unit, shown);
}

}  // namespace userint
