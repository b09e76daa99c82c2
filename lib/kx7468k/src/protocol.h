// Wire work of the driver (docs/protocol.md): locale-free numbers, blocks,
// and the helpers that send a command, read a reply or a block and read the
// error queue.
#pragma once

#include "commands.h"
#include "visa.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx7468k::detail {

// "FREQ?"
std::string query_of(const Command& command);
// "FREQ 1e+06"
std::string setting(const Command& command, std::string_view value);

// Numbers in the "C" locale.
std::string format_integer(long long value);
std::string format_real(double value);  // shortest round-trip form
// The whole text (blanks around it allowed, a leading '+' too) must be the
// number; nullopt otherwise, and for nan and inf.
std::optional<double> parse_real(std::string_view text);
// An integer, or a real with an integral value that fits a long long.
std::optional<long long> parse_integer(std::string_view text);

std::string_view trim(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Text in double quotes with '"' and '\' escaped and control characters
// written as \n, \r, \t or \xHH, so it stays on one line.
std::string quoted(std::string_view text);
// A reply or command as shown in a message: quoted, long ones cut.
std::string shown(std::string_view text);

// Generic text of a driver or VISA status; nullopt for an unknown code.
std::optional<std::string_view> status_text(ViStatus status);

// A text as a quoted string argument: "text" with each '"' doubled.
std::string string_argument(std::string_view text);

// Definite-length blocks: #<n><length><bytes>.  Longer blocks are refused
// both ways (a header claiming more is a broken reply, not a reason to
// allocate it).
inline constexpr std::size_t max_block_length = 64u * 1024 * 1024;
// "#14" for 4 bytes.
std::string block_header(std::size_t length);

// A setting message carrying one block, "HDR #<n><length><bytes>\n", in
// one buffer made to size: the caller writes the block's bytes in place
// (they start uninitialised), so the data is never copied to be sent.
class BlockMessage {
public:
    BlockMessage(const Command& c, std::size_t length);
    char* bytes() { return buffer_.get() + header_; }
    std::size_t length() const { return size_ - header_ - 1; }
    // The whole message, line feed included.
    std::string_view text() const { return {buffer_.get(), size_}; }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t header_ = 0, size_ = 0;
};

struct BlockHeader {
    enum class State { complete, incomplete, invalid };
    State state = State::incomplete;
    std::size_t size = 0;    // bytes of the header itself, when complete
    std::size_t length = 0;  // bytes of data that follow it, when complete
    std::string problem;     // what is wrong, when invalid
};
// Reads the header at the start of `bytes` (what follows it is not looked
// at).  incomplete: `bytes` is a valid start of a header, more is needed.
BlockHeader parse_block_header(std::string_view bytes, std::size_t limit = max_block_length);

// Longest reply the driver reads before giving up on a line feed.
inline constexpr std::size_t max_reply_length = 65536;
// How many error-queue entries one check reads at most.
inline constexpr int max_error_reads = 32;

// The text of a failed VISA call: the status's text, then what was being done
// in brackets.
std::string visa_failure(ViStatus status, std::string_view doing);

// Message I/O on one session.  Every failure is recorded with a text that
// names what went wrong (kx7468k_error_message shows it).
class Link {
public:
    // read_chunk: most bytes one viRead of a block asks for.
    explicit Link(ViSession vi, std::size_t read_chunk = 65536)
        : vi_(vi), read_chunk_(read_chunk < 1 ? 1 : read_chunk)
    {
    }
    ViSession session() const { return vi_; }

    ViStatus write(std::string_view message);
    // One reply, without its line feed.  `asked` names the query in messages.
    ViStatus read_reply(std::string_view asked, std::string& reply);
    ViStatus query(std::string_view message, std::string& reply);

    // Reads SYST:ERR? until the queue is empty; the oldest entry makes the
    // result KX7468K_ERROR_INSTRUMENT.
    ViStatus check_error_queue();
    // A setting message followed by the error-queue check.
    ViStatus command(std::string_view message);
    ViStatus set_integer(const Command& c, long long value);
    ViStatus set_real(const Command& c, double value);
    ViStatus set_name(const Enumeration& e, int code);
    // "HDR #<n><length><bytes>" in one write, then the error-queue check.
    ViStatus set_block(const Command& c, std::string_view bytes);
    ViStatus send_block(const BlockMessage& message);

    ViStatus get_real(const Command& c, double& value);
    // Refuses a reply outside min to max (the caller's bounds, within its type's).
    ViStatus get_integer(const Command& c, ViInt16& value, long long min, long long max);
    ViStatus get_integer(const Command& c, ViInt32& value, long long min, long long max);
    // allow_none: the reply NONE gives -1.
    ViStatus get_name(const Enumeration& e, ViInt16& value, bool allow_none = false);
    // The block a query replies with: exactly its bytes, whatever they are.
    ViStatus get_block(const Command& c, std::string& bytes);
    ViStatus read_block(std::string_view asked, std::string& bytes);
    // The same, `already` being the reply's first bytes, read before.
    ViStatus read_block_after(std::string_view asked, std::string_view already, std::string& bytes);
    // A reply of either kind, as its bytes: a definite-length block (its
    // header kept) or a text (without its line feed).
    ViStatus read_any(std::string_view asked, std::string& reply);

    ViStatus fail(ViStatus status, std::string text);
    ViStatus invalid_response(std::string_view asked, std::string_view why);

private:
    template <class Integer>
    ViStatus get_integer_into(const Command& c, Integer& value, long long min, long long max);
    // Writes `text` whole; `what` names it in a failure's text.
    ViStatus write_whole(std::string_view text, const std::function<std::string()>& what);

    ViSession vi_;
    std::size_t read_chunk_;
};

}  // namespace kx7468k::detail
