// Quoted strings and IEEE 488.2 blocks: written in one message, read across
// any number of reads, refused when malformed.
#include "protocol.h"

#include "kx7468k.h"
#include "sessions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace kx7468k::detail {

// Quoted strings and blocks

std::string string_argument(std::string_view text)
{
    // An embedded quote is doubled, so the text a"b goes out as "a""b" and the instrument does not
    // take the inner quote for the end of the string. Empty text gives "", still a complete
    // argument.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Builds '#', the number of length digits, then the length: 250 gives "#3250" and 0 gives "#10".
// The digit count must itself be one digit, so the form holds only for lengths below
// 1,000,000,000.
std::string block_header(std::size_t length)
{
    const std::string digits = format_integer(static_cast<long long>(length));
    return '#' + format_integer(static_cast<long long>(digits.size())) + digits;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only the state and the problem text are set; the size and length of an invalid header mean
// nothing.
BlockHeader invalid_header(std::string problem)
{
    BlockHeader h;
    h.state = BlockHeader::State::invalid;
    h.problem = std::move(problem);
    return h;
}

}  // namespace

// Has three outcomes. A default BlockHeader means the bytes are a sound beginning but more are
// needed, an invalid one carries the problem text, and a complete one gives the header's own size
// and the data length. "#3250" yields size 5 and length 250, while "#32" is still unfinished.
// Bytes after the header are ignored.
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
    // substr stops at the end of what has arrived, so this may hold fewer than n digits. Those
    // present are checked at once, which refuses "#3x" without waiting for the rest.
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
    // The length may be judged only when every digit is in: "#325" would otherwise pass for 25
    // bytes.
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

// Lays out the whole message in one buffer: command and block header, room for the data, line
// feed. With a head of 15 bytes and 4 data bytes the size is 20 and the line feed sits at index
// 19. The data area is left uninitialised, so the caller must fill all of it through bytes()
// before send_block.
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
    // Checked before the buffer is allocated, so an oversized block costs no memory and nothing is
    // written.
    if (bytes.size() > max_block_length)
        return fail(VI_ERROR_USER_BUF,
                    "Block of " + format_integer(static_cast<long long>(bytes.size())) +
                        " bytes for " + std::string(c.header) + " is longer than the limit of " +
                        format_integer(static_cast<long long>(max_block_length)));
    BlockMessage message(c, bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(message.bytes(), bytes.data(), bytes.size());
    return send_block(message);
}

ViStatus Link::send_block(const BlockMessage& message)
{
    const std::string_view text = message.text();
    // The description names the command by the text before the first space, which keeps the
    // block's data out of the message.
    const ViStatus status = write_whole(text, [&] {
        return "sending a " + std::string(text.substr(0, text.find(' '))) + " block of " +
               format_integer(static_cast<long long>(message.length())) + " bytes";
    });
    // VISA errors are negative; warnings are positive and go on to the error queue check, whose
    // status is then the result.
    if (status < VI_SUCCESS) return status;
    return check_error_queue();
}

// Writes the query, then collects the reply; the query text is handed on so that failure messages
// can name it.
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
    return read_block_after(asked, {}, bytes);
}

// `already` holds reply bytes the caller has read before; they are consumed first, and if they
// complete the block no viRead is made. The output is cleared at the start and grows as data
// arrives, so after a failure it may hold part of a block.
ViStatus Link::read_block_after(std::string_view asked, std::string_view already,
                                std::string& bytes)
{
    bytes.clear();
    std::string head;
    BlockHeader parsed;
    // Moves only forward, from header to data to line feed, and persists across reads, so a cut
    // may fall anywhere, even inside the header.
    enum class Part { header, data, line_feed } part = Part::header;
    const auto progress = [&] {
        return format_integer(static_cast<long long>(bytes.size())) + " of " +
               format_integer(static_cast<long long>(parsed.length)) + " bytes";
    };
    // Takes in what a read gave; a status once the block is whole or broken.
    const auto take = [&](std::string_view got) -> std::optional<ViStatus> {
        while (!got.empty()) {
            if (part == Part::header) {
                // The header is taken byte by byte and parsed again each time, so no data byte
                // slips into it. It is at most 11 bytes long: '#', the count and nine digits.
                head += got.front();
                got.remove_prefix(1);
                parsed = parse_block_header(head);
                if (parsed.state == BlockHeader::State::invalid)
                    return invalid_response(asked, parsed.problem);
                if (parsed.state == BlockHeader::State::complete) {
                    bytes.reserve(parsed.length);
                    // An empty block ("#10") has no data to wait for and goes straight to the line
                    // feed.
                    part = parsed.length > 0 ? Part::data : Part::line_feed;
                }
            } else if (part == Part::data) {
                // Takes no more than the block still lacks: with 200 of 250 bytes in and 51
                // received, 50 are appended and the last is left for the line feed check.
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
        return std::nullopt;
    };
    if (const auto done = take(already)) return *done;
    std::string chunk(read_chunk_, '\0');
    for (;;) {
        ViUInt32 count = 0;
        const ViStatus status = viRead(vi_, reinterpret_cast<ViBuf>(chunk.data()),
                                       static_cast<ViUInt32>(chunk.size()), &count);
        if (status < VI_SUCCESS) {
            std::string doing = "block reply to " + std::string(asked);
            if (part != Part::header) doing += ", after " + progress();
            return fail(status, visa_failure(status, doing));
        }
        // Data is consumed before the status is looked at, because the read that ends the reply
        // usually carries the last bytes too.
        if (const auto done =
                take(std::string_view(chunk.data(), std::min<std::size_t>(count, chunk.size()))))
            return *done;
        if (status != VI_SUCCESS_MAX_CNT) {
            if (part == Part::header)
                return invalid_response(asked,
                                        "reply " + shown(head) + " ended inside the block header");
            if (part == Part::data)
                return invalid_response(asked, "reply ended after " + progress());
            // Here all the data has arrived, yet the block is refused because its terminator is
            // missing.
            return invalid_response(asked, "no line feed after the block");
        }
    }
}

}  // namespace kx7468k::detail
