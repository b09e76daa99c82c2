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

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string query_of(const Command& command) { return std::string(command.header) + '?'; }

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
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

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

std::string shown(std::string_view text)
{
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) return quoted(text);
    std::string cut = quoted(text.substr(0, longest));
    cut.insert(cut.size() - 1, "...");
    return cut;
}

// ---------------------------------------------------------------------------

ViStatus Link::fail(ViStatus status, std::string text)
{
    Sessions::record_failure(vi_, status, std::move(text));
    return status;
}

ViStatus Link::invalid_response(std::string_view asked, std::string_view why)
{
    std::string text = "Invalid response to ";
    text += asked;
    text += ": ";
    text += why;
    return fail(KX7468K_ERROR_INV_RESPONSE, std::move(text));
}

namespace {

std::string visa_failure(ViStatus status, std::string_view doing)
{
    std::string text(status_text(status).value_or("VISA error"));
    text += " (";
    text += doing;
    text += ')';
    return text;
}

}  // namespace

ViStatus Link::write_whole(std::string_view text, const std::function<std::string()>& what)
{
    ViUInt32 written = 0;
    const ViStatus status = viWrite(vi_, reinterpret_cast<ViConstBuf>(text.data()),
                                    static_cast<ViUInt32>(text.size()), &written);
    if (status < VI_SUCCESS) return fail(status, visa_failure(status, what()));
    if (written != text.size()) return fail(VI_ERROR_IO, visa_failure(VI_ERROR_IO, what()));
    return VI_SUCCESS;
}

ViStatus Link::write(std::string_view message)
{
    std::string buffer(message);
    buffer += '\n';
    return write_whole(buffer, [&] { return "sending " + shown(message); });
}

ViStatus Link::read_reply(std::string_view asked, std::string& reply)
{
    reply.clear();
    std::array<ViByte, 256> chunk{};
    for (;;) {
        ViUInt32 count = 0;
        const ViStatus status =
            viRead(vi_, chunk.data(), static_cast<ViUInt32>(chunk.size()), &count);
        if (status < VI_SUCCESS)
            return fail(status, visa_failure(status, "reply to " + std::string(asked)));
        const auto* begin = reinterpret_cast<const char*>(chunk.data());
        const std::string_view got(begin, std::min<std::size_t>(count, chunk.size()));
        const auto line_feed = got.find('\n');
        // Anything after the line feed belongs to no query: dropped.
        reply.append(got.substr(0, line_feed));
        if (line_feed != std::string_view::npos) break;
        if (reply.size() > max_reply_length)
            return invalid_response(asked, "no line feed within " +
                                               format_integer(max_reply_length) + " bytes");
        if (status != VI_SUCCESS_MAX_CNT)
            return invalid_response(asked, "reply " + shown(reply) + " not ended by a line feed");
    }
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return VI_SUCCESS;
}

ViStatus Link::query(std::string_view message, std::string& reply)
{
    const ViStatus status = write(message);
    if (status < VI_SUCCESS) return status;
    return read_reply(message, reply);
}

ViStatus Link::check_error_queue()
{
    const std::string asked = query_of(cmd::next_error);
    std::string first;
    int more = 0;
    for (int i = 0; i < max_error_reads; ++i) {
        std::string reply;
        const ViStatus status = query(asked, reply);
        if (status < VI_SUCCESS) return status;
        const std::string_view entry = trim(reply);
        const auto comma = entry.find(',');
        const auto code = parse_integer(entry.substr(0, comma));
        if (!code || (comma != std::string_view::npos && trim(entry.substr(comma + 1)).empty()))
            return invalid_response(asked, "not an error entry: " + shown(entry));
        if (*code == 0) break;
        if (first.empty())
            first = entry;
        else
            ++more;
    }
    if (first.empty()) return VI_SUCCESS;
    std::string text = "Instrument error " + first;
    if (more > 0) text += " (and " + format_integer(more) + " more)";
    return fail(KX7468K_ERROR_INSTRUMENT, std::move(text));
}

ViStatus Link::command(std::string_view message)
{
    const ViStatus status = write(message);
    if (status < VI_SUCCESS) return status;
    return check_error_queue();
}

ViStatus Link::set_integer(const Command& c, long long value)
{
    return command(setting(c, format_integer(value)));
}

ViStatus Link::set_real(const Command& c, double value)
{
    return command(setting(c, format_real(value)));
}

ViStatus Link::set_name(const Enumeration& e, int code)
{
    return command(setting(e.command, name_of(e, code)));
}

ViStatus Link::get_real(const Command& c, double& value)
{
    const std::string asked = query_of(c);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const auto number = parse_real(reply);
    if (!number) return invalid_response(asked, "not a number: " + shown(reply));
    value = *number;
    return VI_SUCCESS;
}

template <class Integer>
ViStatus Link::get_integer_into(const Command& c, Integer& value, long long min, long long max)
{
    const std::string asked = query_of(c);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const auto number = parse_integer(reply);
    if (!number) return invalid_response(asked, "not an integer: " + shown(reply));
    if (*number < min || *number > max)
        return invalid_response(asked, format_integer(*number) + " outside " + format_integer(min) +
                                           " to " + format_integer(max));
    value = static_cast<Integer>(*number);
    return VI_SUCCESS;
}

ViStatus Link::get_integer(const Command& c, ViInt16& value, long long min, long long max)
{
    return get_integer_into(c, value, min, max);
}

ViStatus Link::get_integer(const Command& c, ViInt32& value, long long min, long long max)
{
    return get_integer_into(c, value, min, max);
}

ViStatus Link::get_name(const Enumeration& e, ViInt16& value, bool allow_none)
{
    const std::string asked = query_of(e.command);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const std::string_view name = trim(reply);
    if (allow_none && equal_ignoring_case(name, "NONE")) {
        value = -1;
        return VI_SUCCESS;
    }
    for (std::size_t i = 0; i < e.choices.size(); ++i) {
        if (equal_ignoring_case(name, e.choices[i].name)) {
            value = static_cast<ViInt16>(e.first + static_cast<int>(i));
            return VI_SUCCESS;
        }
    }
    return invalid_response(asked, "unknown name " + shown(name));
}

// ---------------------------------------------------------------------------
// Quoted strings and blocks

std::string string_argument(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string block_header(std::size_t length)
{
    const std::string digits = format_integer(static_cast<long long>(length));
    return '#' + format_integer(static_cast<long long>(digits.size())) + digits;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

BlockHeader invalid_header(std::string problem)
{
    BlockHeader h;
    h.state = BlockHeader::State::invalid;
    h.problem = std::move(problem);
    return h;
}

}  // namespace

BlockHeader parse_block_header(std::string_view bytes, std::size_t limit)
{
    if (bytes.empty()) return {};
    if (bytes[0] != '#')
        return invalid_header("no block: the reply starts with " + shown(bytes.substr(0, 1)) +
                              ", not '#'");
    if (bytes.size() < 2) return {};
    if (bytes[1] == '0') return invalid_header("indefinite-length block (#0) not accepted");
    if (!is_digit(bytes[1]))
        return invalid_header("block header " + shown(bytes.substr(0, 2)) +
                              ": no digit count 1-9 after '#'");
    const std::size_t n = static_cast<std::size_t>(bytes[1] - '0');
    const std::string_view digits = bytes.substr(2, n);
    std::size_t length = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (!is_digit(c))
            return invalid_header("block header " + shown(bytes.substr(0, 3 + i)) +
                                  ": length is not " + format_integer(static_cast<long long>(n)) +
                                  " decimal digits");
        length = length * 10 + static_cast<std::size_t>(c - '0');  // 9 digits fit
    }
    if (digits.size() < n) return {};
    if (length > limit)
        return invalid_header("block of " + format_integer(static_cast<long long>(length)) +
                              " bytes is longer than the limit of " +
                              format_integer(static_cast<long long>(limit)));
    BlockHeader h;
    h.state = BlockHeader::State::complete;
    h.size = 2 + n;
    h.length = length;
    return h;
}

BlockMessage::BlockMessage(const Command& c, std::size_t length)
{
    const std::string head = setting(c, block_header(length));
    header_ = head.size();
    size_ = header_ + length + 1;
    buffer_ = std::make_unique_for_overwrite<char[]>(size_);
    std::memcpy(buffer_.get(), head.data(), header_);
    buffer_[size_ - 1] = '\n';
}

ViStatus Link::set_block(const Command& c, std::string_view bytes)
{
    if (bytes.size() > max_block_length)
        return fail(VI_ERROR_USER_BUF,
                    "Block of " + format_integer(static_cast<long long>(bytes.size())) +
                        " bytes for " + std::string(c.header) + " is longer than the limit of " +
                        format_integer(static_cast<long long>(max_block_length)));
    BlockMessage message(c, bytes.size());
    if (!bytes.empty()) std::memcpy(message.bytes(), bytes.data(), bytes.size());
    return send_block(message);
}

ViStatus Link::send_block(const BlockMessage& message)
{
    const std::string_view text = message.text();
    const ViStatus status = write_whole(text, [&] {
        return "sending a " + std::string(text.substr(0, text.find(' '))) + " block of " +
               format_integer(static_cast<long long>(message.length())) + " bytes";
    });
    if (status < VI_SUCCESS) return status;
    return check_error_queue();
}

ViStatus Link::get_block(const Command& c, std::string& bytes)
{
    const std::string asked = query_of(c);
    const ViStatus status = write(asked);
    if (status < VI_SUCCESS) return status;
    return read_block(asked, bytes);
}

// Reads on until the header, `length` bytes and the line feed are in,
// however the reads cut them.  A read that ends the reply (VI_SUCCESS
// rather than VI_SUCCESS_MAX_CNT) before that is a broken block.
ViStatus Link::read_block(std::string_view asked, std::string& bytes)
{
    bytes.clear();
    std::string head;
    BlockHeader parsed;
    enum class Part { header, data, line_feed } part = Part::header;
    std::string chunk(read_chunk_, '\0');
    const auto progress = [&] {
        return format_integer(static_cast<long long>(bytes.size())) + " of " +
               format_integer(static_cast<long long>(parsed.length)) + " bytes";
    };
    for (;;) {
        ViUInt32 count = 0;
        const ViStatus status = viRead(vi_, reinterpret_cast<ViBuf>(chunk.data()),
                                       static_cast<ViUInt32>(chunk.size()), &count);
        if (status < VI_SUCCESS) {
            std::string doing = "block reply to " + std::string(asked);
            if (part != Part::header) doing += ", after " + progress();
            return fail(status, visa_failure(status, doing));
        }
        std::string_view got(chunk.data(), std::min<std::size_t>(count, chunk.size()));
        while (!got.empty()) {
            if (part == Part::header) {
                head += got.front();
                got.remove_prefix(1);
                parsed = parse_block_header(head);
                if (parsed.state == BlockHeader::State::invalid)
                    return invalid_response(asked, parsed.problem);
                if (parsed.state == BlockHeader::State::complete) {
                    bytes.reserve(parsed.length);
                    part = parsed.length > 0 ? Part::data : Part::line_feed;
                }
            } else if (part == Part::data) {
                const std::size_t n = std::min(parsed.length - bytes.size(), got.size());
                bytes.append(got.substr(0, n));
                got.remove_prefix(n);
                if (bytes.size() == parsed.length) part = Part::line_feed;
            } else {
                // What follows the line feed belongs to no query: dropped.
                if (got.front() == '\n') return VI_SUCCESS;
                return invalid_response(
                    asked, "no line feed after the " +
                               format_integer(static_cast<long long>(parsed.length)) +
                               "-byte block: " + shown(got.substr(0, 1)) + " follows it");
            }
        }
        if (status != VI_SUCCESS_MAX_CNT) {
            if (part == Part::header)
                return invalid_response(asked,
                                        "reply " + shown(head) + " ended inside the block header");
            if (part == Part::data)
                return invalid_response(asked, "reply ended after " + progress());
            return invalid_response(asked, "no line feed after the block");
        }
    }
}

}  // namespace kx7468k::detail
