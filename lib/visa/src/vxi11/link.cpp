/*
 * Talks to a VXI-11 device over ONC RPC on TCP. Opening resolves the host, asks the port mapper if
 * no port was given, connects and creates a link, all against one deadline. After that each
 * operation packs its arguments in XDR and goes through Link::call, which sends one record, reads
 * the reply and turns failures into VISA statuses. The calls share the socket, the stream and the
 * running call number, so they must follow one another on a link. Once a reply has been broken off
 * midway the link is marked lost, and later calls fail at once.
 */
#include "link.h"

#include "protocol.h"

#include <rpc/pmap_prot.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

namespace visa::vxi11 {
namespace {

// Time for an answer to travel on top of the device's own timeout.
constexpr ViUInt32 grace_ms = 1000;
// The most a reply other than device_read's may hold.
constexpr std::size_t small_results = 1024;

// A write on a connection the peer closed must come back as an error, not
// end the program: the RPC library (the port mapper's client) writes with
// plain write().
void ignore_broken_pipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only the default action, which would end the program, is replaced; a handler that the
        // program has set for itself stays.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

// The arguments of a call in XDR.
template <class T>
std::string encoded(bool_t (*routine)(XDR*, T*), T& value, std::size_t room = 64)
{
    // The encoder writes into this fixed room, and the string is then cut to the bytes used. A
    // value with a text of free length needs more than the default 64, as Link::open allows for
    // with the device name.
    std::string out(room, '\0');
    XDR xdrs;
    xdrmem_create(&xdrs, out.data(), static_cast<u_int>(room), XDR_ENCODE);
    const bool ok = routine(&xdrs, &value);
    out.resize(ok ? xdr_getpos(&xdrs) : 0);
    xdr_destroy(&xdrs);
    return out;
}

// Results read whole (they are small) and decoded.
template <class T>
std::function<bool(RecordReader&)> decoded(bool_t (*routine)(XDR*, T*), T& result)
{
    // result is held by reference, so it must live until the call has returned; the callers keep
    // it as a local next to the call.
    return [routine, &result](RecordReader& reader) {
        std::string bytes;
        if (!reader.rest(bytes, small_results)) return false;
        XDR xdrs;
        xdrmem_create(&xdrs, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
        const bool ok = routine(&xdrs, &result);
        xdr_destroy(&xdrs);
        return ok || reader.malformed("results of " + std::to_string(bytes.size()) +
                                      " bytes, too few for what the call returns");
    };
}

void put_word(std::string& out, std::uint32_t value)
{
    // XDR words are big-endian: the value 1 goes out as the bytes 0, 0, 0, 1.
    const std::uint32_t big = htonl(value);
    out.append(reinterpret_cast<const char*>(&big), 4);
}

bool resolve(const std::string& host, sockaddr_in& address)
{
    addrinfo hints{};
    // Restricted to IPv4, because the address is copied into a sockaddr_in below; of several
    // addresses the first is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

// A connected blocking socket, or -1 when the host did not answer within
// the time left.
int connect_within(sockaddr_in address, unsigned port,
                   std::chrono::steady_clock::time_point deadline)
{
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking for the connect only, so that poll can limit the wait; a blocking connect would
    // follow the system's own, much longer timeout.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc < 0 && errno == EINPROGRESS) {
        for (;;) {
            // Worked out anew on each round, so a signal that interrupts poll does not lengthen
            // the wait as a whole.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Leaves rc at -1, so running out of time takes the same way out as a refused
            // connection and the socket is closed.
            if (left.count() <= 0) break;
            pollfd p{fd, POLLOUT, 0};
            const int n =
                ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (n < 0 && errno == EINTR) continue;
            if (n == 1) {
                // A socket also becomes writable when its connect has failed, so SO_ERROR has to
                // be asked whether the connection stands.
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                rc = error == 0 ? 0 : -1;
            }
            break;
        }
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    // The rest of the code expects a blocking socket, so the flag is taken off again.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const int one = 1;
    // Requests are small and each waits for its answer; without this the system could hold one
    // back to join it with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

ViUInt32 ms_left(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Never less than 1: with the deadline 5 ms past, left is -5, which as an unsigned number
    // would become a wait of weeks.
    return static_cast<ViUInt32>(std::max<long long>(left.count(), 1));
}

// The core channel's port from the host's port mapper; 0 when not known.
unsigned ask_port_mapper(const sockaddr_in& address, std::chrono::steady_clock::time_point deadline)
{
    int fd = connect_within(address, PMAPPORT, deadline);
    if (fd < 0) return 0;
    sockaddr_in target = address;
    target.sin_port = htons(PMAPPORT);
    // Given a socket that is already connected, the library does not connect by itself, so the
    // deadline kept by connect_within holds here as well.
    CLIENT* client = clnttcp_create(&target, PMAPPROG, PMAPVERS, &fd, 0, 0);
    unsigned port = 0;
    if (client) {
        pmap query{core_program, core_version, IPPROTO_TCP, 0};
        u_long answer = 0;
        const ViUInt32 left = ms_left(deadline);
        // Splits the milliseconds into seconds and microseconds: 2500 gives 2 and 500000.
        const timeval tv{static_cast<time_t>(left / 1000),
                         static_cast<suseconds_t>(left % 1000 * 1000)};
        // The port mapper answers 0 when the program is not registered; that and anything beyond
        // 65535 leave port at 0, which Link::open reports as not found.
        if (clnt_call(client, PMAPPROC_GETPORT, as_xdrproc(xdr_pmap),
                      reinterpret_cast<char*>(&query), as_xdrproc(xdr_u_long),
                      reinterpret_cast<char*>(&answer), tv) == RPC_SUCCESS &&
            answer > 0 && answer < 65536)
            port = static_cast<unsigned>(answer);
        // This does not close a socket that the caller supplied, hence the separate close after
        // it.
        clnt_destroy(client);
    }
    ::close(fd);
    return port;
}

}  // namespace

// Turns the error number in a device's reply into a VISA status. A number without a case of its
// own becomes VI_ERROR_IO, so an unexpected one is never taken for success.
ViStatus status_of_device_error(long error)
{
    switch (error) {
    case no_error: return VI_SUCCESS;
    case io_timeout: return VI_ERROR_TMO;
    case device_locked: return VI_ERROR_RSRC_LOCKED;
    case aborted: return VI_ERROR_ABORT;
    case operation_not_supported: return VI_ERROR_NSUP_OPER;
    case invalid_link:
    case channel_not_established: return VI_ERROR_CONN_LOST;
    case out_of_resources: return VI_ERROR_ALLOC;
    default: return VI_ERROR_IO;
    }
}

ViStatus Link::open(const std::string& host, unsigned port, const std::string& device,
                    ViUInt32 timeout_ms, std::unique_ptr<Link>& out)
{
    out.reset();
    ignore_broken_pipes();
    // One deadline covers the port mapper, the connection and the link creation, so they do not
    // each get the full time. An infinite timeout is held to 60 seconds here.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(timeout_ms == VI_TMO_INFINITE ? 60000 : timeout_ms);
    sockaddr_in address{};
    if (!resolve(host, address)) return VI_ERROR_RSRC_NFOUND;
    if (port == 0) port = ask_port_mapper(address, deadline);
    if (port == 0) return VI_ERROR_RSRC_NFOUND;

    const int fd = connect_within(address, port, deadline);
    if (fd < 0) return VI_ERROR_RSRC_NFOUND;
    // From here on the link owns the socket, and each early return closes it through the
    // destructor. linked_ is not set yet, so no destroy_link is sent for a link that was not made.
    std::unique_ptr<Link> link(new Link(fd));

    CreateLinkParms parms;
    parms.client_id = static_cast<long>(::getpid());
    parms.device = device;
    CreateLinkResp response;
    const ViStatus status =
        link->call(create_link, encoded(xdr_create_link_parms, parms, 64 + device.size()), nullptr,
                   0, ms_left(deadline), decoded(xdr_create_link_resp, response));
    // A timeout is passed on as it is; other failures mean that nothing usable answered at this
    // address and count as not found.
    if (status < VI_SUCCESS) return status == VI_ERROR_TMO ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    if (response.error != no_error) return VI_ERROR_RSRC_NFOUND;
    link->lid_ = response.lid;
    link->linked_ = true;
    // A device that states no limit gets pieces of 1024 bytes. With 0 as the limit, write() would
    // cut empty pieces and never get to the end.
    link->max_recv_size_ = response.max_recv_size ? response.max_recv_size : 1024;
    out = std::move(link);
    return VI_SUCCESS;
}

Link::Link(int socket) : socket_(socket), stream_(socket)
{
    // Calls of different links and runs do not share numbers.
    xid_ = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint32_t>(::getpid()) << 16);
}

Link::~Link()
{
    if (linked_ && !lost_) {
        // A short courtesy: the host frees the link; a silent one is not waited for.
        long lid = lid_;
        DeviceError result;
        // Waits 200 ms plus the grace of call(), about 1.2 seconds at the most for the reply. The
        // result is ignored, since the socket is closed either way.
        call(destroy_link, encoded(xdr_link_id, lid), nullptr, 0, 200,
             decoded(xdr_device_error, result));
    }
    if (socket_ >= 0) ::close(socket_);
}

// The one way to the device: args is the packed head, and tail is bulk data passed by pointer, so
// that write() need not copy it. results decodes the reply and returns false to give up on it.
// VI_SUCCESS means only that the exchange worked; the device's own error is in the decoded result,
// and the caller has to check it.
ViStatus Link::call(std::uint32_t procedure, const std::string& args, const char* tail,
                    std::size_t tail_size, ViUInt32 timeout_ms,
                    const std::function<bool(RecordReader&)>& results)
{
    if (lost_) return VI_ERROR_CONN_LOST;
    const bool forever = timeout_ms == VI_TMO_INFINITE;
    // Added up in 64 bits, as a timeout near the 32-bit limit plus the grace would wrap to a very
    // short wait. The device gets the plain timeout, so it has time to report its own timeout
    // before this side gives up.
    stream_.set_deadline(std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(std::uint64_t{timeout_ms} + grace_ms),
                         forever);
    // A new number for each call; the reader is given the same one, so the reply can be matched to
    // its call.
    const std::uint32_t xid = ++xid_;
    RpcFailure failure;
    if (send_call(stream_, xid, core_program, core_version, procedure, args.data(), args.size(),
                  tail, tail_size, failure)) {
        RecordReader reader(stream_, xid, procedure);
        // The order counts: the header is read first, then the results, then the end of the
        // record, and the first step that fails stops the rest.
        if (reader.begin_reply() && results(reader) && reader.finish()) return VI_SUCCESS;
        failure = reader.failure();
    }
    problem_ = failure.text;
    // A call given up in mid-record leaves the stream out of step (a late
    // answer may still come): the link is no longer usable.
    if (!failure.in_sync) lost_ = true;
    return failure.status;
}

ViStatus Link::write(const char* data, std::size_t size, ViUInt32 timeout_ms, std::size_t& written)
{
    written = 0;
    // The body runs at least once, so a write of 0 bytes still sends one empty message with the
    // end flag.
    do {
        // With 2500 bytes and a limit of 1024 the pieces are 1024, 1024 and 452.
        const std::size_t piece = std::min<std::size_t>(size - written, max_recv_size_);
        std::string args;
        put_word(args, static_cast<std::uint32_t>(lid_));
        put_word(args, timeout_ms);
        put_word(args, 0);  // lock timeout
        // Only the piece that reaches the end of the data carries the end flag; on an earlier one
        // the device would take the message for complete.
        put_word(args, written + piece == size ? flag_end : 0);
        put_word(args, static_cast<std::uint32_t>(piece));
        WriteResp response;
        const ViStatus status = call(device_write, args, data + written, piece, timeout_ms,
                                     decoded(xdr_write_resp, response));
        if (status < VI_SUCCESS) return status;
        if (response.error != no_error) return status_of_device_error(response.error);
        // A device that accepts nothing without naming an error would keep this loop going
        // forever.
        if (response.size == 0 && piece > 0) return VI_ERROR_IO;
        // The next piece starts after what the device says it took, which may be less than was
        // sent. The cap keeps a larger claim from moving written past size.
        written += std::min<std::size_t>(response.size, piece);
    } while (written < size);
    return VI_SUCCESS;
}

ViStatus Link::read(char* data, std::size_t max, ViUInt32 timeout_ms, bool term_enabled,
                    char term_char, std::size_t& got, long& reason)
{
    got = 0;
    reason = 0;
    ReadParms parms;
    parms.lid = lid_;
    parms.request_size = max;
    parms.io_timeout = timeout_ms;
    parms.flags = term_enabled ? flag_termchrset : 0;
    parms.term_char = term_enabled ? term_char : 0;
    std::uint32_t error = 0, why = 0, length = 0;
    // Decoded by hand and not through decoded(), so that the data goes straight into the caller's
    // buffer and is not bound by small_results.
    const ViStatus status = call(
        device_read, encoded(xdr_read_parms, parms), nullptr, 0, timeout_ms,
        [&](RecordReader& reader) {
            if (!reader.u32(error) || !reader.u32(why) || !reader.u32(length)) return false;
            // Refused before a byte of it is read: the caller's buffer holds max.
            if (length > max)
                return reader.malformed("the reply claims " + std::to_string(length) +
                                        " bytes where " + std::to_string(max) + " were asked for");
            // XDR pads data to a multiple of 4 bytes, and the padding must be read too to reach
            // the end of the record: 5 bytes are followed by 3, 8 by none.
            return reader.bytes(data, length) && reader.skip((4 - length % 4) % 4);
        });
    if (status < VI_SUCCESS) return status;
    const auto device_error = static_cast<std::int32_t>(error);
    if (device_error != no_error) return status_of_device_error(device_error);
    // Set only after both checks, so got stays 0 on any failure, even if some bytes have already
    // reached the buffer.
    got = length;
    reason = static_cast<std::int32_t>(why);
    return VI_SUCCESS;
}

// device_clear and device_trigger: the generic parameters in, an error out.
ViStatus Link::generic(std::uint32_t procedure, ViUInt32 timeout_ms)
{
    GenericParms parms;
    parms.lid = lid_;
    parms.io_timeout = timeout_ms;
    DeviceError response;
    const ViStatus status = call(procedure, encoded(xdr_generic_parms, parms), nullptr, 0,
                                 timeout_ms, decoded(xdr_device_error, response));
    if (status < VI_SUCCESS) return status;
    return status_of_device_error(response.error);
}

ViStatus Link::clear(ViUInt32 timeout_ms) { return generic(device_clear, timeout_ms); }

// The exchange and the device's error are checked in turn, and stb is written only when both are
// good.
ViStatus Link::read_stb(ViUInt32 timeout_ms, ViUInt16& stb)
{
    GenericParms parms;
    parms.lid = lid_;
    parms.io_timeout = timeout_ms;
    ReadStbResp response;
    const ViStatus status = call(device_readstb, encoded(xdr_generic_parms, parms), nullptr, 0,
                                 timeout_ms, decoded(xdr_read_stb_resp, response));
    if (status < VI_SUCCESS) return status;
    if (response.error != no_error) return status_of_device_error(response.error);
    stb = response.stb;
    return VI_SUCCESS;
}

ViStatus Link::trigger(ViUInt32 timeout_ms) { return generic(device_trigger, timeout_ms); }

ViStatus Link::lock(ViUInt32 lock_timeout_ms)
{
    LockParms parms;
    parms.lid = lid_;
    // With a timeout of 0 the wait flag is left out, which asks the device to answer at once
    // instead of queueing for the lock.
    parms.flags = lock_timeout_ms > 0 ? flag_waitlock : 0;
    parms.lock_timeout = lock_timeout_ms;
    DeviceError response;
    // The lock's own timeout also sets how long the reply is awaited, so this side does not give
    // up before the device has finished waiting.
    const ViStatus status = call(device_lock, encoded(xdr_lock_parms, parms), nullptr, 0,
                                 lock_timeout_ms, decoded(xdr_device_error, response));
    if (status < VI_SUCCESS) return status;
    // Another link keeps the lock past the wait: the lock was not had in time.
    if (response.error == device_locked) return VI_ERROR_TMO;
    return status_of_device_error(response.error);
}

ViStatus Link::unlock(ViUInt32 timeout_ms)
{
    long lid = lid_;
    DeviceError response;
    const ViStatus status = call(device_unlock, encoded(xdr_link_id, lid), nullptr, 0, timeout_ms,
                                 decoded(xdr_device_error, response));
    if (status < VI_SUCCESS) return status;
    // Handled before the general mapping, which has no case for it and would report a plain I/O
    // error.
    if (response.error == no_lock_held) return VI_ERROR_SESN_NLOCKED;
    return status_of_device_error(response.error);
}

}  // namespace visa::vxi11
