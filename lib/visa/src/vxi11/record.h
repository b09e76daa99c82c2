// ONC RPC for the core channel, on a connection of its own: calls with
// AUTH_NONE, record marking, each reply matched to its call by xid.  The
// bytes of a message go from the caller's buffer to the socket in one
// scatter/gather write, and the data of a reply from the socket straight
// into the caller's buffer: a block is never copied on its way.
#pragma once

#include "visa.h"

#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace visa::vxi11 {

// Why a call failed: the status for the caller and a text that names the
// call.  in_sync: the connection is still at a record boundary (the reply
// was whole, only not a success), so later calls may use it.
struct RpcFailure {
    ViStatus status = VI_SUCCESS;
    std::string text;
    bool in_sync = false;
};

// Bytes to and from the peer, within a deadline set per call.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Sends all the parts (the array may be changed), or fails saying why.
    virtual bool send(iovec* parts, int count, RpcFailure& failure) = 0;
    // At least one byte and at most size into data, or fails saying why.
    virtual bool receive(char* data, std::size_t size, std::size_t& got, RpcFailure& failure) = 0;
};

// A connected TCP socket (not owned).  No deadline: wait for ever.
class SocketStream final : public ByteStream {
public:
    explicit SocketStream(int fd) : fd_(fd) {}
    void set_deadline(std::chrono::steady_clock::time_point deadline, bool forever)
    {
        deadline_ = deadline;
        forever_ = forever;
    }
    bool send(iovec* parts, int count, RpcFailure& failure) override;
    bool receive(char* data, std::size_t size, std::size_t& got, RpcFailure& failure) override;

private:
    // Until the socket is ready for events; false (failure set) when time runs out.
    bool wait_for(short events, RpcFailure& failure);
    int fd_;
    std::chrono::steady_clock::time_point deadline_{};
    bool forever_ = true;
};

// Bytes already in memory: what receive gives, in pieces of at most
// `piece` bytes; what send is given, kept in sent.
class MemoryStream final : public ByteStream {
public:
    MemoryStream(const char* data, std::size_t size, std::size_t piece = 1u << 20)
        : data_(data), left_(size), piece_(piece ? piece : 1)
    {
    }
    bool send(iovec* parts, int count, RpcFailure& failure) override;
    bool receive(char* data, std::size_t size, std::size_t& got, RpcFailure& failure) override;
    std::string sent;

private:
    const char* data_;
    std::size_t left_;
    std::size_t piece_;
};

// The name of a core channel procedure, for failure texts ("device_read").
const char* procedure_name(std::uint32_t procedure);

// Sends one call as one record: the call header for xid, then the
// arguments (XDR already), then the tail bytes as they are (the caller's
// data) padded to four.  Records longer than a fragment may carry go in
// several fragments of at most fragment bytes.
bool send_call(ByteStream& stream, std::uint32_t xid, std::uint32_t program, std::uint32_t version,
               std::uint32_t procedure, const char* args, std::size_t args_size, const char* tail,
               std::size_t tail_size, RpcFailure& failure, std::size_t fragment = 0x7FFFFFFF);

// One record read as its parts are asked for: begin_reply() checks a
// reply's header (the xid, accepted and successful), then the results come
// out in order, and finish() reads to the end of the record.  Every failure
// names the call; the reader never reads past the record's end.
class RecordReader {
public:
    RecordReader(ByteStream& stream, std::uint32_t xid, std::uint32_t procedure);
    // The record's first fragment mark (what follows is the caller's to read).
    bool begin_record();
    bool begin_reply();
    bool u32(std::uint32_t& value);
    bool bytes(char* data, std::size_t size);
    bool skip(std::size_t size);
    // The results left in the record, at most limit bytes of them.
    bool rest(std::string& out, std::size_t limit);
    bool finish();
    // Results that cannot be what the call returns: false, the failure set.
    bool malformed(const std::string& text) { return fail(VI_ERROR_CONN_LOST, text); }
    const RpcFailure& failure() const { return failure_; }
    // How many bytes of the record were read.
    std::size_t position() const { return position_; }

private:
    bool next_fragment();
    bool fail(ViStatus status, const std::string& text, bool in_sync = false);
    bool refused(const std::string& text);

    ByteStream& stream_;
    std::uint32_t xid_;
    std::uint32_t procedure_;
    RpcFailure failure_;
    std::size_t fragment_left_ = 0;  // bytes of this fragment not yet given out
    bool last_fragment_ = false;
    bool started_ = false;
    std::size_t position_ = 0;
    // Small reads come through here; it holds bytes of the current fragment only.
    static constexpr std::size_t stage_size = 4096;
    char stage_[stage_size];
    std::size_t stage_at_ = 0, stage_end_ = 0;
};

// The longest verifier a reply may carry (RFC 5531).
inline constexpr std::uint32_t max_verifier = 400;
// The longest fragment the record mark can say (31 bits).
inline constexpr std::size_t max_fragment = 0x7FFFFFFF;

}  // namespace visa::vxi11
