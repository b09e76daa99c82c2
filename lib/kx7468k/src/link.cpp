// The link to one generator: whole writes, replies, the error queue after
// each exchange, and the typed settings and queries on top of them.
#include "protocol.h"

#include "kx7468k.h"
#include "observe.h"
#include "sessions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace kx7468k::detail {

// Keeps a failure's text in two places and hands the status back, so callers can write "return
// fail(...)". The observer's copy is taken first because the text is then moved into the session
// record and is gone from here.
ViStatus Link::fail(ViStatus status, std::string text)
{
    if (CallDetails* details = call_details()) {
        try {
            details->failure = text;
        } catch (...) {
            // The observer's copy only; the call's own result stands.
        }
    }
    Sessions::record_failure(vi_, status, std::move(text));
    return status;
}

// Builds one sentence from the query and the reason, for example: Invalid response to FREQ?: not a
// number: "abc". The reply is faulted here although the VISA read itself succeeded.
ViStatus Link::invalid_response(std::string_view asked, std::string_view why)
{
    std::string text = "Invalid response to ";
    text += asked;
    text += ": ";
    text += why;
    return fail(KX7468K_ERROR_INV_RESPONSE, std::move(text));
}

// A status without a known text still gives a usable message: "VISA error (sending ...)".
std::string visa_failure(ViStatus status, std::string_view doing)
{
    std::string text(status_text(status).value_or("VISA error"));
    text += " (";
    text += doing;
    text += ')';
    return text;
}

// Sends the text in a single viWrite, so the caller must already have put the line feed in it.
// "what" is a callable because its text is needed on failure alone; a successful write doesn't pay
// for building it.
ViStatus Link::write_whole(std::string_view text, const std::function<std::string()>& what)
{
    if (CallDetails* details = call_details()) {
        std::string_view message = text;
        // Observers see the message without its terminator. One line feed is removed, and the view
        // leaves the text that is sent unchanged.
        if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
        try {
            details->messages.emplace_back(message);
        } catch (...) {
            // The observer's copy only: the message is sent all the same.
        }
    }
    ViUInt32 written = 0;
    const ViStatus status = viWrite(vi_, reinterpret_cast<ViConstBuf>(text.data()),
                                    static_cast<ViUInt32>(text.size()), &written);
    if (status < VI_SUCCESS) return fail(status, visa_failure(status, what()));
    // viWrite can report success after taking fewer bytes than asked. The instrument then holds a
    // truncated message, so this counts as an I/O error.
    if (written != text.size()) return fail(VI_ERROR_IO, visa_failure(VI_ERROR_IO, what()));
    return VI_SUCCESS;
}

ViStatus Link::write(std::string_view message)
{
    std::string buffer(message);
    buffer += '\n';
    return write_whole(buffer, [&] { return "sending " + shown(message); });
}

// Collects a reply in pieces of up to 256 bytes until one of them holds a line feed. On failure
// "reply" may be left with the part read so far, so callers must look at the status first.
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
        // The count is held to the chunk's size, so the view cannot reach past the buffer.
        const std::string_view got(begin, std::min<std::size_t>(count, chunk.size()));
        const auto line_feed = got.find('\n');
        // Anything after the line feed belongs to no query: dropped.
        reply.append(got.substr(0, line_feed));
        if (line_feed != std::string_view::npos) break;
        // Tested after a chunk without a line feed, so the limit is not exact to the byte: 256
        // full chunks make 65536 bytes and reading goes on, while a 257th without a line feed
        // brings 65792 and fails.
        if (reply.size() > max_reply_length)
            return invalid_response(asked, "no line feed within " +
                                               format_integer(max_reply_length) + " bytes");
        // VI_SUCCESS_MAX_CNT says the read stopped because the chunk was full, so more may follow.
        // With another success status the message has ended, and a further read would wait for
        // bytes that are not coming.
        if (status != VI_SUCCESS_MAX_CNT)
            return invalid_response(asked, "reply " + shown(reply) + " not ended by a line feed");
    }
    // A reply ended by CR LF loses its CR too. This waits until the whole reply is joined, as the
    // two characters can fall into different chunks.
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return VI_SUCCESS;
}

ViStatus Link::read_any(std::string_view asked, std::string& reply)
{
    reply.clear();
    // One byte first: whether a block or a text follows decides how to read on.
    ViByte first = 0;
    ViUInt32 count = 0;
    const ViStatus status = viRead(vi_, &first, 1, &count);
    if (status < VI_SUCCESS)
        return fail(status, visa_failure(status, "reply to " + std::string(asked)));
    // An empty reply, or a bare line feed, is a success with empty text.
    if (count == 0 || first == '\n') return VI_SUCCESS;
    // The '#' is already consumed, so it is passed on as the first byte of the block. The header
    // put in front of the result is rebuilt from the number of bytes received.
    if (first == '#') {
        std::string bytes;
        const ViStatus block = read_block_after(asked, "#", bytes);
        if (block < VI_SUCCESS) return block;
        reply = block_header(bytes.size());
        reply += bytes;
        return VI_SUCCESS;
    }
    reply = static_cast<char>(first);
    // One byte was asked for, so a reply that goes on reports VI_SUCCESS_MAX_CNT. Another success
    // status means the message ended on this byte without a line feed.
    if (status != VI_SUCCESS_MAX_CNT)
        return invalid_response(asked, "reply " + shown(reply) + " not ended by a line feed");
    std::string rest;
    const ViStatus text = read_reply(asked, rest);
    if (text < VI_SUCCESS) return text;
    reply += rest;
    // For a reply of just CR LF the CR is in the first byte, where read_reply could not strip it.
    if (reply == "\r") reply.clear();
    return VI_SUCCESS;
}

// Reads only after a successful write; otherwise no reply would be due and the read would wait for
// nothing.
ViStatus Link::query(std::string_view message, std::string& reply)
{
    const ViStatus status = write(message);
    if (status < VI_SUCCESS) return status;
    return read_reply(message, reply);
}

// Drains the queue and reports its oldest entry with a count of the others. Replies 5,"a" then
// 7,"b" then 0,"c" give: Instrument error 5,"a" (and 1 more). Reading stops after max_error_reads
// entries even if no 0 came, so an instrument that keeps reporting errors cannot hold the call
// forever.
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
        // A code with no comma is accepted, but a comma must be followed by some text: "0" passes,
        // "0," does not.
        if (!code || (comma != std::string_view::npos && trim(entry.substr(comma + 1)).empty()))
            return invalid_response(asked, "not an error entry: " + shown(entry));
        if (*code == 0) break;
        // "entry" points into this round's reply, so the oldest one is copied to outlive the loop.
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

// The check reads whatever the queue holds, so an older entry still waiting there fails this
// command too.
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

// "value" is written only on success; a failed query leaves the caller's variable as it was.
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

// Shared body of the two get_integer overloads. The bounds must lie within Integer's range,
// because the cast at the end relies on them: with a maximum of 32767, a reply of 40000 is refused
// instead of wrapping in a ViInt16. A reply such as "1e1" is accepted as 10.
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

// Turns the reply into a code by its position in the choices: with e.first at 1, a match on the
// third choice gives 3. The order of the choices is therefore part of their meaning.
ViStatus Link::get_name(const Enumeration& e, ViInt16& value, bool allow_none)
{
    const std::string asked = query_of(e.command);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const std::string_view name = trim(reply);
    // Tested before the table, so with allow_none a NONE reply gives -1 whatever the choices hold.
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

}  // namespace kx7468k::detail
