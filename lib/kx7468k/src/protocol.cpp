// Text helpers of the wire: headers, locale-free numbers, trimming and
// comparing replies, quoting.
#include "protocol.h"

#include "kx7468k.h"
#include "sessions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace kx7468k::detail {
namespace {

// ASCII letters only, whatever the locale: 'A' is 65 and 'a' is 97, hence the 32.
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string query_of(const Command& command) { return std::string(command.header) + '?'; }

// An empty value gives the bare header without a trailing blank.
std::string setting(const Command& command, std::string_view value)
{
    std::string text(command.header);
    if (!value.empty()) {
        text += ' ';
        text += value;
    }
    return text;
}

std::string format_integer(long long value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code needs no check.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string format_real(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec != std::errc{}) return "?";
    return std::string(buffer.data(), result.ptr);
}

std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parse_real(std::string_view text)
{
    text = trim(text);
    // from_chars accepts no leading '+', so one is dropped. The look at the next character keeps
    // "+-5" from turning into a valid -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "1.5V" stops at the V and is refused.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars reads "inf" and "nan" as numbers, so they are turned away here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Tries the exact integer form first, because a double cannot hold every long long:
// 9007199254740993 would come back as 9007199254740992. The detour through parse_real is for
// replies written as reals.
std::optional<long long> parse_integer(std::string_view text)
{
    std::string_view digits = trim(text);
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (!digits.empty() && result.ec == std::errc{} && result.ptr == digits.data() + digits.size())
        return value;
    // "1e1" or "10.0": a real with an integral value.
    const auto real = parse_real(text);
    if (!real || std::trunc(*real) != *real) return std::nullopt;
    // Converting a double beyond the range of long long is undefined, and the range ends near
    // 9.223e18. An integer too long for the first attempt, such as 9300000000000000000, also
    // arrives here and is refused.
    constexpr double limit = 9.2e18;  // inside the range of long long
    if (*real < -limit || *real > limit) return std::nullopt;
    return static_cast<long long>(*real);
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Without the unsigned type, bytes from 0x80 up could be negative and pass as control
        // characters. They are copied unchanged, while 0x1B becomes \x1B.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Cuts to 40 characters before quoting, so an escape such as \x1B is not split; the result can be
// longer than 40. The dots go inside the closing quote.
std::string shown(std::string_view text)
{
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) return quoted(text);
    std::string cut = quoted(text.substr(0, longest));
    cut.insert(cut.size() - 1, "...");
    return cut;
}

}  // namespace kx7468k::detail
