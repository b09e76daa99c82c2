// One VXI-11 link: a TCP connection to the core channel of a host and a link
// to one device behind it.  Every call ends within its timeout (plus a short
// grace for the answer to travel), never hangs on a silent or vanished host.
#pragma once

#include "record.h"
#include "visa.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace visa::vxi11 {

class Link {
public:
    // port 0: ask the host's port mapper.  VI_ERROR_RSRC_NFOUND when the host
    // cannot be reached or has no such device, within timeout_ms.
    static ViStatus open(const std::string& host, unsigned port, const std::string& device,
                         ViUInt32 timeout_ms, std::unique_ptr<Link>& out);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends the bytes as one message (END with the last piece).
    ViStatus write(const char* data, std::size_t size, ViUInt32 timeout_ms, std::size_t& written);
    // One device_read of up to max bytes into data (stopping at term_char
    // when term_enabled); got: how many came; reason: the reply's reason
    // bits (reason_end, …).
    ViStatus read(char* data, std::size_t max, ViUInt32 timeout_ms, bool term_enabled,
                  char term_char, std::size_t& got, long& reason);
    ViStatus clear(ViUInt32 timeout_ms);
    ViStatus read_stb(ViUInt32 timeout_ms, ViUInt16& stb);
    ViStatus trigger(ViUInt32 timeout_ms);
    // device_lock, waiting up to lock_timeout_ms: VI_ERROR_TMO when another
    // link keeps it.
    ViStatus lock(ViUInt32 lock_timeout_ms);
    ViStatus unlock(ViUInt32 timeout_ms);
    // What went wrong in the last call that failed, naming it ("" when none did).
    const std::string& problem() const { return problem_; }

private:
    ViStatus generic(std::uint32_t procedure, ViUInt32 timeout_ms);
    explicit Link(int socket);
    // One call: the arguments (XDR), then tail as opaque data's bytes; the
    // results read from the reply by results, which fails through the reader.
    ViStatus call(std::uint32_t procedure, const std::string& args, const char* tail,
                  std::size_t tail_size, ViUInt32 timeout_ms,
                  const std::function<bool(RecordReader&)>& results);

    int socket_ = -1;
    SocketStream stream_;
    std::uint32_t xid_ = 0;
    std::string problem_;
    long lid_ = 0;
    bool linked_ = false;  // create_link succeeded: destroy_link is owed
    unsigned long max_recv_size_ = 0;
    bool lost_ = false;  // the connection broke: every later call says so at once
};

// VI_ERROR_… for a device error code of a reply.
ViStatus status_of_device_error(long error);

}  // namespace visa::vxi11
