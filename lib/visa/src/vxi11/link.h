// One VXI-11 link: a TCP connection to the core channel of a host and a link
// to one device behind it.  Every call ends within its timeout (plus a short
// grace for the answer to travel), never hangs on a silent or vanished host.
#pragma once

#include "visa.h"

#include <rpc/rpc.h>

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
    // One device_read of up to max bytes (stopping at term_char when
    // term_enabled); reason: the reply's reason bits (reason_end, …).
    ViStatus read(std::string& out, std::size_t max, ViUInt32 timeout_ms, bool term_enabled,
                  char term_char, long& reason);
    ViStatus clear(ViUInt32 timeout_ms);
    ViStatus read_stb(ViUInt32 timeout_ms, ViUInt16& stb);
    ViStatus trigger(ViUInt32 timeout_ms);
    // device_lock, waiting up to lock_timeout_ms: VI_ERROR_TMO when another
    // link keeps it.
    ViStatus lock(ViUInt32 lock_timeout_ms);
    ViStatus unlock(ViUInt32 timeout_ms);

private:
    ViStatus generic(rpcproc_t procedure, ViUInt32 timeout_ms);
    Link() = default;
    ViStatus call(rpcproc_t procedure, xdrproc_t in, void* args, xdrproc_t out, void* result,
                  ViUInt32 timeout_ms);

    int socket_ = -1;
    CLIENT* client_ = nullptr;
    long lid_ = 0;
    unsigned long max_recv_size_ = 0;
    bool lost_ = false;  // the connection broke: every later call says so at once
};

// VI_ERROR_… for a device error code of a reply.
ViStatus status_of_device_error(long error);

}  // namespace visa::vxi11
