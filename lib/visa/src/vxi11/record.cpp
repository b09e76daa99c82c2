/*
 * Frames ONC RPC calls as marked fragments and takes replies apart again, over a socket or over
 * memory. send_call gathers header, arguments, tail and padding into one scatter list and hands it
 * to a ByteStream. A RecordReader pulls the answer from a stream and steps over the fragment
 * marks, so its callers see one run of bytes. begin_reply comes first; once it returns true the
 * reader stands at the results, and finish reads what is left so that the next reply starts at a
 * mark. Failures land in an RpcFailure, whose in_sync is set when a refused reply was still read
 * to its end.
 */
#include "record.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace visa::vxi11 {
namespace {

// Top bit of a fragment's mark; the lower 31 bits hold its length, so 0x8000002C marks a last
// fragment of 44 bytes.
constexpr std::uint32_t last_fragment_bit = 0x80000000u;

// Message types, reply states and their refusals (RFC 5531).
enum : std::uint32_t { call_message = 0, reply_message = 1 };
enum : std::uint32_t { msg_accepted = 0, msg_denied = 1 };
// These share their values with the reply states above; a word's place in the reply decides which
// set applies.
enum : std::uint32_t { rpc_mismatch = 0, auth_error = 1 };
enum : std::uint32_t {
    accepted_success = 0,
    prog_unavail = 1,
    prog_mismatch = 2,
    proc_unavail = 3,
    garbage_args = 4,
    system_err = 5,
};

// Big-endian through memcpy, since at points into char buffers that need not be aligned for a
// 32-bit store.
void put(char* at, std::uint32_t value)
{
    const std::uint32_t big = htonl(value);
    std::memcpy(at, &big, 4);
}

std::uint32_t get(const char* at)
{
    std::uint32_t big = 0;
    std::memcpy(&big, at, 4);
    return ntohl(big);
}

std::string number(std::size_t n) { return std::to_string(n); }

}  // namespace

// Names the call in failure texts. The numbers repeat Procedure in protocol.h; one added there
// without a case here is reported as "call".
const char* procedure_name(std::uint32_t procedure)
{
    switch (procedure) {
    case 10: return "create_link";
    case 11: return "device_write";
    case 12: return "device_read";
    case 13: return "device_readstb";
    case 14: return "device_trigger";
    case 15: return "device_clear";
    case 18: return "device_lock";
    case 19: return "device_unlock";
    case 23: return "destroy_link";
    default: return "call";
    }
}

// Waits until the socket is ready or deadline_ passes. The time left is worked out anew on every
// round, so signals and early wakeups cannot stretch the timeout.
bool SocketStream::wait_for(short events, RpcFailure& failure)
{
    for (;;) {
        int ms = -1;
        if (!forever_) {
            // Rounded up, so 0.3 ms left still polls for 1 ms; rounding down would give 0 and
            // report a timeout before the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                failure.status = VI_ERROR_TMO;
                failure.text = "no answer within the timeout";
                return false;
            }
            ms = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        }
        pollfd p{fd_, events, 0};
        // A result of 0 is no failure yet: the loop goes round and the check above decides, which
        // also covers waits cut down to INT_MAX.
        const int n = ::poll(&p, 1, ms);
        if (n > 0) return true;  // ready, or an error the next call reports
        if (n < 0 && errno != EINTR) {
            failure.status = VI_ERROR_CONN_LOST;
            failure.text = std::string("cannot wait for the connection: ") + std::strerror(errno);
            return false;
        }
    }
}

// Sends all the parts, using up the caller's array: entries are advanced and shortened in place,
// so it cannot be sent a second time.
bool SocketStream::send(iovec* parts, int count, RpcFailure& failure)
{
    while (count > 0) {
        msghdr message{};
        message.msg_iov = parts;
        // The kernel refuses more than IOV_MAX entries at once; a call cut into small fragments
        // can exceed that and goes out in several rounds.
        message.msg_iovlen = static_cast<std::size_t>(std::min(count, IOV_MAX));
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a signal that would
        // end the process.
        const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | (forever_ ? 0 : MSG_DONTWAIT));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!wait_for(POLLOUT, failure)) return false;
                continue;
            }
            failure.status = VI_ERROR_CONN_LOST;
            failure.text = std::string("cannot send the call: ") + std::strerror(errno);
            return false;
        }
        auto sent = static_cast<std::size_t>(n);
        // Drops the parts that went out whole, then trims the one cut short. With parts of 4, 40
        // and 12 bytes and 50 sent, two are dropped and the third keeps its last 6. Empty parts
        // fall away here too.
        while (count > 0 && sent >= parts->iov_len) {
            sent -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + sent;
            parts->iov_len -= sent;
        }
    }
    return true;
}

// Delivers whatever has arrived, at least one byte and possibly fewer than size, so callers loop.
// size must not be 0: recv would then return 0, which is taken for a closed connection.
bool SocketStream::receive(char* data, std::size_t size, std::size_t& got, RpcFailure& failure)
{
    for (;;) {
        // Without a deadline the socket's own blocking wait does.
        const ssize_t n = ::recv(fd_, data, size, forever_ ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            failure.status = VI_ERROR_CONN_LOST;
            failure.text = "the connection closed";
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_for(POLLIN, failure)) return false;
            continue;
        }
        failure.status = VI_ERROR_CONN_LOST;
        failure.text = std::string("cannot receive the reply: ") + std::strerror(errno);
        return false;
    }
}

bool MemoryStream::send(iovec* parts, int count, RpcFailure&)
{
    for (int i = 0; i < count; ++i)
        sent.append(static_cast<const char*>(parts[i].iov_base), parts[i].iov_len);
    return true;
}

bool MemoryStream::receive(char* data, std::size_t size, std::size_t& got, RpcFailure& failure)
{
    if (left_ == 0) {
        failure.status = VI_ERROR_CONN_LOST;
        failure.text = "the connection closed";
        return false;
    }
    // Hands out at most piece_ bytes a time, like a socket with short reads. piece_ must be at
    // least 1, as callers loop until their bytes have come.
    got = std::min({size, left_, piece_});
    std::memcpy(data, data_, got);
    data_ += got;
    left_ -= got;
    return true;
}

// Only the tail is padded here, so args must already be a multiple of four bytes long. Nothing is
// copied: the buffers have to stay valid until send returns.
bool send_call(ByteStream& stream, std::uint32_t xid, std::uint32_t program, std::uint32_t version,
               std::uint32_t procedure, const char* args, std::size_t args_size, const char* tail,
               std::size_t tail_size, RpcFailure& failure, std::size_t fragment)
{
    // xid, CALL, RPC version 2, program, version, procedure, AUTH_NONE
    // credentials and verifier.
    char header[40];
    static const char zeros[4] = {};
    const std::uint32_t words[] = {xid, call_message, 2, program, version, procedure, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 10; ++i)
        put(header + 4 * i, words[i]);
    // XDR padding rounds the tail up to four: 5 bytes get 3 zeros, 8 get none thanks to the outer
    // remainder.
    const iovec pieces[] = {{header, sizeof header},
                            {const_cast<char*>(args), args_size},
                            {const_cast<char*>(tail), tail_size},
                            {const_cast<char*>(zeros), (4 - tail_size % 4) % 4}};
    // A fragment of 0 would divide by zero below.
    fragment = std::clamp<std::size_t>(fragment, 1, max_fragment);
    std::size_t left = sizeof header + args_size + tail_size + pieces[3].iov_len;

    // Each fragment: its mark, then the pieces' bytes it covers.
    std::vector<char> marks(4 * (left / fragment + 1));
    // The entries point into marks, which is therefore sized in full beforehand and never grows.
    std::vector<iovec> parts;
    parts.reserve(5 * (left / fragment + 1) + 4);
    std::size_t piece = 0, offset = 0, mark = 0;
    // 44 bytes in fragments of 20 give lengths 20, 20 and 4, with marks 0x00000014, 0x00000014 and
    // 0x80000004.
    do {
        const std::size_t length = std::min(left, fragment);
        left -= length;
        put(marks.data() + 4 * mark,
            static_cast<std::uint32_t>(length) | (left == 0 ? last_fragment_bit : 0));
        parts.push_back({marks.data() + 4 * mark++, 4});
        // A fragment may end inside a piece, so piece and offset carry over to the next one. An
        // empty piece yields a take of 0 and is just stepped over.
        for (std::size_t need = length; need > 0;) {
            const std::size_t take = std::min(need, pieces[piece].iov_len - offset);
            if (take > 0)
                parts.push_back({static_cast<char*>(pieces[piece].iov_base) + offset, take});
            need -= take;
            offset += take;
            if (offset == pieces[piece].iov_len) {
                ++piece;
                offset = 0;
            }
        }
    } while (left > 0);
    if (stream.send(parts.data(), static_cast<int>(parts.size()), failure)) return true;
    failure.text = std::string(procedure_name(procedure)) + ": " + failure.text;
    return false;
}

RecordReader::RecordReader(ByteStream& stream, std::uint32_t xid, std::uint32_t procedure)
    : stream_(stream), xid_(xid), procedure_(procedure)
{
}

bool RecordReader::fail(ViStatus status, const std::string& text, bool in_sync)
{
    failure_.status = status;
    // text may be failure_.text itself; the joined string is complete before it is assigned.
    failure_.text = std::string(procedure_name(procedure_)) + ": " + text;
    failure_.in_sync = in_sync;
    return false;
}

// A whole reply that is no success: the rest of the record is read so
// that the connection stays usable.
bool RecordReader::refused(const std::string& text)
{
    // If the rest cannot be read, that failure stands instead of the refusal, and in_sync is not
    // set.
    if (!finish()) return false;
    return fail(VI_ERROR_IO, text, true);
}

// Reads the mark directly from the stream. That works because the stage never holds bytes beyond
// the current fragment, so it is empty by now.
bool RecordReader::next_fragment()
{
    if (started_ && last_fragment_)
        return malformed("the reply ends after " + number(position_) +
                         " bytes, inside what it must hold");
    char mark[4];
    for (std::size_t have = 0; have < 4;) {
        std::size_t got = 0;
        if (!stream_.receive(mark + have, 4 - have, got, failure_))
            return fail(failure_.status, failure_.text);
        have += got;
    }
    started_ = true;
    const std::uint32_t word = get(mark);
    last_fragment_ = (word & last_fragment_bit) != 0;
    fragment_left_ = word & ~last_fragment_bit;
    return true;
}

// Delivers exactly size bytes across fragment borders, or discards them when data is null.
// fragment_left_ counts bytes not yet delivered, including those waiting in the stage.
bool RecordReader::bytes(char* data, std::size_t size)
{
    while (size > 0) {
        if (fragment_left_ == 0) {
            if (!next_fragment()) return false;
            continue;
        }
        std::size_t take = std::min(size, fragment_left_);
        if (stage_at_ < stage_end_) {
            take = std::min(take, stage_end_ - stage_at_);
            if (data) std::memcpy(data, stage_ + stage_at_, take);
            stage_at_ += take;
        } else if (take >= stage_size && data) {
            // Large parts come straight from the socket.
            std::size_t got = 0;
            if (!stream_.receive(data, take, got, failure_))
                return fail(failure_.status, failure_.text);
            take = got;
        } else {
            std::size_t got = 0;
            // Capped at the fragment's end, which keeps the next mark out of the stage. The loop
            // then copies from the stage.
            if (!stream_.receive(stage_, std::min(fragment_left_, stage_size), got, failure_))
                return fail(failure_.status, failure_.text);
            stage_at_ = 0;
            stage_end_ = got;
            continue;
        }
        if (data) data += take;
        size -= take;
        fragment_left_ -= take;
        position_ += take;
    }
    return true;
}

bool RecordReader::u32(std::uint32_t& value)
{
    char word[4];
    if (!bytes(word, 4)) return false;
    value = get(word);
    return true;
}

bool RecordReader::skip(std::size_t size) { return bytes(nullptr, size); }

// Collects everything up to the record's end. The limit is checked against the announced length
// before the string grows: with 600 bytes held and a limit of 1000, a fragment of 500 is refused
// unread.
bool RecordReader::rest(std::string& out, std::size_t limit)
{
    out.clear();
    for (;;) {
        if (fragment_left_ == 0) {
            if (last_fragment_) return true;
            if (!next_fragment()) return false;
            continue;
        }
        if (out.size() + fragment_left_ > limit)
            return malformed("the reply's results exceed " + number(limit) + " bytes");
        const std::size_t at = out.size();
        out.resize(at + fragment_left_);
        if (!bytes(out.data() + at, fragment_left_)) return false;
    }
}

bool RecordReader::finish()
{
    // Having no bytes left is not enough: an empty last fragment may still follow, and its mark
    // would otherwise be taken for the start of the next record.
    while (fragment_left_ > 0 || !last_fragment_) {
        if (fragment_left_ == 0) {
            if (!next_fragment()) return false;
            continue;
        }
        if (!skip(fragment_left_)) return false;
    }
    return true;
}

// Checks no header, so the record may be something other than a reply.
bool RecordReader::begin_record() { return next_fragment(); }

bool RecordReader::begin_reply()
{
    if (!next_fragment()) return false;
    std::uint32_t xid = 0, direction = 0, state = 0;
    if (!u32(xid) || !u32(direction)) return false;
    if (direction != reply_message)
        return malformed("message type " + number(direction) + " where a reply was expected");
    // A reply to another call is reported, not skipped in the hope that the right one follows.
    if (xid != xid_)
        return malformed("the reply is to call " + number(xid) + ", not to call " + number(xid_));
    if (!u32(state)) return false;
    if (state == msg_denied) {
        std::uint32_t why = 0, low = 0, high = 0;
        if (!u32(why)) return false;
        if (why == rpc_mismatch) {
            if (!u32(low) || !u32(high)) return false;
            return refused("the call was denied: RPC versions " + number(low) + " to " +
                           number(high) + " only");
        }
        if (why == auth_error) {
            if (!u32(low)) return false;
            return refused("the call was denied: authentication error " + number(low));
        }
        return malformed("the call was denied for reason " + number(why) + ", which is none known");
    }
    if (state != msg_accepted)
        return malformed("reply state " + number(state) + " is neither accepted nor denied");
    std::uint32_t flavor = 0, length = 0, outcome = 0;
    if (!u32(flavor) || !u32(length)) return false;
    // Checked before the rounding below, where a length of 0xFFFFFFFF would wrap around to 0.
    if (length > max_verifier)
        return malformed("a verifier of " + number(length) + " bytes (at most " +
                         number(max_verifier) + ")");
    // The verifier's content is ignored, but its padding must go too: a length of 5 skips 8 bytes
    // to reach the accept state.
    if (!skip((length + 3) / 4 * 4) || !u32(outcome)) return false;
    switch (outcome) {
    case accepted_success: return true;
    case prog_unavail: return refused("the host does not serve the program");
    case prog_mismatch: {
        std::uint32_t low = 0, high = 0;
        if (!u32(low) || !u32(high)) return false;
        return refused("the host serves versions " + number(low) + " to " + number(high) +
                       " of the program only");
    }
    case proc_unavail: return refused("the host does not serve the procedure");
    case garbage_args: return refused("the host could not decode the arguments");
    case system_err: return refused("the host failed (system error)");
    default: return malformed("accept state " + number(outcome) + " is none known");
    }
}

}  // namespace visa::vxi11
