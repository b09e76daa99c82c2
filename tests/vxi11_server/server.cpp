/*
 * Serves the VXI-11 core channel on a loopback address and, when asked, the port mapper's lookup.
 * One thread accepts connections and gives each a worker, which reads a call, carries it out on a
 * device and writes the reply before it reads the next. Links and their buffers belong to the
 * worker; devices, lock holders, call counts and the settings for misbehaving replies are shared
 * under mutex_. start() must come before serve_port_mapper(), which needs its address, and stop()
 * ends the acceptor before the workers.
 */
#include "server.h"

#include "vxi11/protocol.h"
#include "vxi11/record.h"

#include <rpc/pmap_prot.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace vxi11_test {
namespace {

using namespace visa::vxi11;

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has gone into a false return; a SIGPIPE would end the whole process.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The words of a call's header after its record mark (RFC 5531).
struct CallHeader {
    std::uint32_t xid = 0, prog = 0, vers = 0, proc = 0;
};

// Takes the header one word at a time and leaves the reader at the procedure's arguments. A
// direction of 0 marks a call. False, also at the end of the stream, makes serve() drop the
// connection.
bool read_call_header(RecordReader& in, CallHeader& call)
{
    std::uint32_t direction = 0, rpc_version = 0;
    if (!in.begin_record() || !in.u32(call.xid) || !in.u32(direction) || direction != 0 ||
        !in.u32(rpc_version) || !in.u32(call.prog) || !in.u32(call.vers) || !in.u32(call.proc))
        return false;
    for (int i = 0; i < 2; ++i) {  // credentials, verifier
        std::uint32_t flavor = 0, length = 0;
        // XDR pads opaque data to a multiple of 4, so a length of 5 skips (5 + 3) / 4 * 4 = 8
        // bytes. The length is checked against its bound before it is used.
        if (!in.u32(flavor) || !in.u32(length) || length > max_verifier ||
            !in.skip((length + 3) / 4 * 4))
            return false;
    }
    return true;
}

// The message being written: its room is kept from one to the next, and
// the bytes are never cleared first (a block is large).
struct Message {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0, room = 0;
    // Adds more bytes to the message and returns where they begin; the caller must fill them, as
    // they hold nothing yet. The pointer is good until the next grow(), which may move the buffer.
    // With size 10, room 16 and 10 more, the new room is max(20, 32) = 32.
    char* grow(std::size_t more)
    {
        if (size + more > room) {
            const std::size_t wanted = std::max(size + more, room * 2);
            auto larger = std::make_unique_for_overwrite<char[]>(wanted);
            // Before the first growth bytes is null and there is nothing to copy.
            if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
            bytes = std::move(larger);
            room = wanted;
        }
        char* at = bytes.get() + size;
        size += more;
        return at;
    }
    void clear() { size = 0; }
};

// Per link: the message being written and the reply being read.
struct LinkState {
    std::string name;  // of the device
    std::shared_ptr<visa::sim::Device> device;
    Message incoming;
    std::string reply;
    // How much of reply has been sent. When it equals the size of reply, nothing is waiting.
    std::size_t reply_pos = 0;
};

}  // namespace

// Does nothing more if the server was stopped by hand or not started, since stop() returns early
// then.
Server::~Server() { stop(); }

// A name given twice gets the newer device. Links already open keep the one they hold, through
// their own shared pointer.
void Server::add(const std::string& device_name, std::shared_ptr<visa::sim::Device> device)
{
    std::lock_guard lock(mutex_);
    devices_[device_name] = std::move(device);
}

// A procedure that has not been called has no entry in the map and counts as 0.
int Server::calls(unsigned long procedure) const
{
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(procedure);
    return it == calls_.end() ? 0 : it->second;
}

// Returns a listening socket on address_, or -1 with errno kept for the caller. Port 0 lets the
// kernel choose a free one.
int Server::listen_on(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    // Allows a port to be bound again while old connections to it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, address_.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        // close() may change errno, and serve_port_mapper() reports the reason from it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

unsigned short Server::start(const std::string& address)
{
    // Cleared so that a server can be started again after stop().
    stopping_ = false;
    address_ = address;
    listener_ = listen_on(0);
    // The socket was bound to port 0, so the port that was really given has to be asked for.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (listener_ < 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        // Back to -1, so that a later stop() finds nothing to do.
        listener_ = -1;
        throw std::runtime_error("vxi11 test server: cannot listen on loopback address " + address);
    }
    port_ = ntohs(bound.sin_port);
    // Started last, because the thread uses listener_ from its first turn and its workers use
    // port_.
    acceptor_ = std::thread([this] { accept_loop(); });
    return port_;
}

bool Server::serve_port_mapper(std::string& why)
{
    const int fd = listen_on(PMAPPORT);
    if (fd < 0) {
        // Copied before the strings are built, since their allocations may change errno.
        const int error = errno;
        why = "cannot listen on " + address_ + ":" + std::to_string(PMAPPORT) + ": " +
              std::strerror(error) +
              (error == EACCES       ? " (a port below 1024 needs root or CAP_NET_BIND_SERVICE)"
               : error == EADDRINUSE ? " (a port mapper such as rpcbind already has it)"
                                     : "");
        return false;
    }
    // The acceptor is already running and reads this under the same lock; it begins to poll the
    // new socket on its next turn, within about 20 ms.
    std::lock_guard lock(mutex_);
    mapper_listener_ = fd;
    return true;
}

// Sets the most bytes one device_read returns; 0 means no such limit.
void Server::fragment_replies(std::size_t piece)
{
    std::lock_guard lock(mutex_);
    fragment_ = piece;
}

// The value is offered to clients in create_link and enforced in device_write, each time as it
// stands then. Lowering it after a client has linked would make blocks of the size once offered
// end the connection.
void Server::set_max_recv_size(unsigned long bytes)
{
    std::lock_guard lock(mutex_);
    max_recv_size_ = bytes;
}

// Holds for one device_read. That read uses it up even when it ends in an error, in which case no
// length is changed.
void Server::declare_next_read_length(std::uint32_t length)
{
    std::lock_guard lock(mutex_);
    declared_length_ = length;
    declare_length_ = true;
}

// Holds for one reply, whichever call comes next on any connection. Only the truncated and
// closed_midway faults look at keep.
void Server::fault_next_reply(Fault fault, std::size_t keep)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
    fault_keep_ = keep;
}

// 0 sends each reply as a single fragment.
void Server::split_reply_records(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    record_fragment_ = bytes;
}

void Server::stop()
{
    // Makes a second call, or one before start(), return at once.
    if (listener_ < 0 && !acceptor_.joinable()) return;
    stopping_ = true;
    // The flag is set first, so the acceptor leaves its loop within one poll of 20 ms. Once it has
    // ended no new connection or worker can appear, and the lists below are final.
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    if (mapper_listener_ >= 0) ::close(mapper_listener_);
    mapper_listener_ = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // Wakes workers that are blocked in a read. The descriptors are only shut down here; each
        // worker closes its own, so a number cannot be reused under it.
        for (const int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);
        // The threads are moved out and joined without the lock. A worker needs mutex_ to take its
        // descriptor off the list, so joining under the lock would hang.
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        worker.join();
}

void Server::accept_loop()
{
    while (!stopping_) {
        // poll skips an entry whose descriptor is negative, so the second slot does nothing until
        // there is a port mapper socket.
        pollfd p[2] = {{listener_, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard lock(mutex_);
            p[1].fd = mapper_listener_;
        }
        // The 20 ms limit is what lets the loop notice stopping_ and a new mapper socket when no
        // client calls.
        if (::poll(p, 2, 20) <= 0) continue;
        for (const pollfd& one_fd : p) {
            if (one_fd.fd < 0 || !(one_fd.revents & POLLIN)) continue;
            const int fd = ::accept4(one_fd.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const int one = 1;
            // Replies are small and each is awaited by the client; Nagle's algorithm could hold
            // them back.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(mutex_);
            // The descriptor is listed before its worker starts, so the worker's own removal finds
            // it. Finished threads stay in workers_ until stop() joins them.
            connections_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

// Runs one connection from its first call to its end. Leaving the loop by any break ends the
// connection; that is the answer to calls that cannot be decoded, while errors the protocol has a
// code for are sent as replies.
void Server::serve(int fd)
{
    std::map<long, LinkState> links;
    std::vector<char> out;
    // Whether another link holds the device's lock; with wait, up to the
    // lock timeout for it to go.
    auto locked_out = [&](const LinkState& link, long lid, bool wait, unsigned long timeout_ms) {
        // Without wait the deadline is now, so there is one look at the lock and then a refusal.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(wait ? timeout_ms : 0);
        for (;;) {
            {
                // The lock is held only for the look, so that the worker of the link that holds
                // the device can take mutex_ to release it.
                std::lock_guard lock(mutex_);
                const auto it = lock_holders_.find(link.name);
                // A device held by this same link is not locked out.
                if (it == lock_holders_.end() || it->second == lid) return false;
            }
            if (stopping_ || std::chrono::steady_clock::now() >= deadline) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Removes the lock only when this link holds it, and returns whether it did, so one link
    // cannot free another's lock.
    auto drop_lock = [&](const LinkState& link, long lid) {
        std::lock_guard lock(mutex_);
        const auto it = lock_holders_.find(link.name);
        if (it == lock_holders_.end() || it->second != lid) return false;
        lock_holders_.erase(it);
        return true;
    };
    SocketStream stream(fd);
    std::string args;
    while (!stopping_) {
        RecordReader record(stream, 0, 0);
        CallHeader call;
        if (!read_call_header(record, call)) break;
        // A block is read straight into its link's message; everything
        // else is small and decoded from its bytes.
        const bool block =
            call.prog == core_program && call.vers == core_version && call.proc == device_write;
        WriteParms write_parms;
        // The words ahead of the data: link id, I/O timeout, lock timeout, flags and data length.
        std::uint32_t block_words[5] = {};
        bool whole = true;
        if (block) {
            for (std::uint32_t& word : block_words)
                whole = whole && record.u32(word);
        } else {
            // The other calls are limited to 64 KiB of arguments.
            whole = record.rest(args, 1u << 16);
        }
        if (!whole) break;
        XDR in;
        // args still holds the bytes of an earlier call when this is a block, so the decoder is
        // given a size of 0 then.
        xdrmem_create(&in, args.data(), static_cast<u_int>(block ? 0 : args.size()), XDR_DECODE);

        rpc_msg reply{};
        reply.rm_xid = call.xid;
        reply.rm_direction = REPLY;
        reply.rm_reply.rp_stat = MSG_ACCEPTED;
        reply.acpted_rply.ar_verf = _null_auth;
        // The reply starts out as accepted and successful. Each branch below adds its result or
        // changes the status.
        reply.acpted_rply.ar_stat = SUCCESS;

        const unsigned long procedure = call.proc;
        const bool mapper = call.prog == PMAPPROG;
        // Counts are kept by procedure number alone, so the port mapper's own procedures are left
        // out of them.
        if (!mapper) {
            std::lock_guard lock(mutex_);
            ++calls_[procedure];
        }
        CreateLinkResp created;
        WriteResp written;
        ReadResp read;
        ReadStbResp status_byte;
        DeviceError plain;
        u_long mapped_port = 0;
        bool declare = false;
        std::uint32_t declared = 0;
        // Only the address of the result is kept, and it is read when the reply is encoded further
        // down. That is why the result objects are declared outside the branches.
        auto answer = [&](auto* fn, void* result) {
            reply.acpted_rply.ar_results.where = static_cast<char*>(result);
            reply.acpted_rply.ar_results.proc = as_xdrproc(fn);
        };
        auto link_of = [&](long lid) -> LinkState* {
            const auto it = links.find(lid);
            return it == links.end() ? nullptr : &it->second;
        };

        if (mapper && call.vers == PMAPVERS && procedure == PMAPPROC_NULL) {
            answer(xdr_void, nullptr);
        } else if (mapper && call.vers == PMAPVERS && procedure == PMAPPROC_GETPORT) {
            pmap query{};
            if (!xdr_pmap(&in, &query)) break;
            // For any other program, version or protocol the port stays 0, the port mapper's way
            // to say not registered.
            if (query.pm_prog == core_program && query.pm_vers == core_version &&
                query.pm_prot == IPPROTO_TCP)
                mapped_port = port_;
            answer(xdr_u_long, &mapped_port);
        } else if (call.prog != core_program || call.vers != core_version) {
            // Also taken for port mapper calls other than NULL and GETPORT and for a core call of
            // another version.
            reply.acpted_rply.ar_stat = PROG_UNAVAIL;
            reply.acpted_rply.ar_results.proc = as_xdrproc(xdr_void);
        } else if (procedure == create_link) {
            CreateLinkParms parms;
            if (!xdr_create_link_parms(&in, &parms)) break;
            std::lock_guard lock(mutex_);
            const auto it = devices_.find(parms.device);
            if (it == devices_.end()) {
                created.error = device_not_accessible;
            } else {
                // The counter is shared by all connections, so an id is not given twice, and
                // lock_holders_ can name the holder by id alone. The links map belongs to this
                // worker, though: an id works only on the connection that created it.
                created.lid = next_link_++;
                created.max_recv_size = max_recv_size_;
                links[created.lid].device = it->second;
                links[created.lid].name = parms.device;
            }
            answer(xdr_create_link_resp, &created);
        } else if (procedure == device_write) {
            const std::uint32_t length = block_words[4];
            write_parms.lid = static_cast<std::int32_t>(block_words[0]);
            write_parms.lock_timeout = block_words[2];
            write_parms.flags = static_cast<std::int32_t>(block_words[3]);
            unsigned long most = 0;
            {
                std::lock_guard lock(mutex_);
                most = max_recv_size_;
            }
            if (length > most) break;  // more than was offered: a broken client
            LinkState* link = link_of(write_parms.lid);
            // Where this block begins in the message, for taking it back if the device turns out
            // to be locked.
            const std::size_t at = link ? link->incoming.size : 0;
            if (link) {
                // The data is read before the lock is looked at, and skipped when the link is
                // unknown. It must leave the stream either way, or the next call would be read
                // from the middle of it.
                if (!record.bytes(link->incoming.grow(length), length)) break;
            } else if (!record.skip(length)) {
                break;
            }
            // XDR padding again: a length of 5 has 3 more bytes, a length of 8 none.
            if (!record.skip((4 - length % 4) % 4) || !record.finish()) break;
            if (!link) {
                written.error = invalid_link;
            } else if (locked_out(*link, write_parms.lid, write_parms.flags & flag_waitlock,
                                  write_parms.lock_timeout)) {
                // Cuts off the refused block and keeps the blocks accepted before it, so the
                // client may send it again.
                link->incoming.size = at;
                written.error = device_locked;
            } else {
                written.size = length;
                // Without the end flag the block just stays in incoming, and the next device_write
                // adds to it.
                if (write_parms.flags & flag_end) {
                    std::string_view message(link->incoming.bytes.get(), link->incoming.size);
                    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
                    // The instrument drops an unread reply when a new message comes.
                    link->reply.clear();
                    link->reply_pos = 0;
                    link->device->write_in_place(message);
                    // Only after the device is done: message is a view into this buffer.
                    link->incoming.clear();
                }
            }
            answer(xdr_write_resp, &written);
        } else if (procedure == device_read) {
            ReadParms parms;
            if (!xdr_read_parms(&in, &parms)) break;
            LinkState* link = link_of(parms.lid);
            if (!link) {
                read.error = invalid_link;
            } else if (locked_out(*link, parms.lid, parms.flags & flag_waitlock,
                                  parms.lock_timeout)) {
                read.error = device_locked;
            } else {
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(parms.io_timeout);
                // Bytes left from an earlier read go first. Otherwise the device is asked every
                // millisecond; it is asked before the clock is looked at, so a timeout of 0 still
                // gets a reply that is ready.
                while (link->reply_pos >= link->reply.size()) {
                    std::string message;
                    if (link->device->read_message(message)) {
                        // With the newline added, even an empty message has one byte to send and
                        // cannot be taken for a timeout.
                        if (message.empty() || message.back() != '\n') message.push_back('\n');
                        link->reply = std::move(message);
                        link->reply_pos = 0;
                        break;
                    }
                    if (stopping_ || std::chrono::steady_clock::now() >= deadline) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const std::size_t left = link->reply.size() - link->reply_pos;
                std::size_t piece = 0;
                {
                    std::lock_guard lock(mutex_);
                    piece = fragment_;
                    declare = declare_length_;
                    declared = declared_length_;
                    // Used up here under the lock, so that two connections cannot both take it.
                    declare_length_ = false;
                }
                if (left == 0) {
                    read.error = io_timeout;
                } else {
                    // With 16 bytes waiting, 5 asked for and a piece of 3, n is 3 and no reason is
                    // set. When the client then asks for the other 2, n is 2 and equals the
                    // request, so the count is the reason.
                    std::size_t n = std::min<std::size_t>(left, parms.request_size);
                    if (piece > 0) n = std::min(n, piece);
                    long reason = 0;
                    if (parms.flags & flag_termchrset) {
                        const std::size_t at = link->reply.find(parms.term_char, link->reply_pos);
                        // The character counts only when it lies within the n bytes to be sent. It
                        // is sent along, hence the + 1.
                        if (at != std::string::npos && at < link->reply_pos + n) {
                            n = at - link->reply_pos + 1;
                            reason |= reason_chr;
                        }
                    }
                    read.data = link->reply.substr(link->reply_pos, n);
                    link->reply_pos += n;
                    // The end goes before the request count: a reply that runs out exactly at the
                    // count is reported as END. The character reason may stand beside either.
                    if (link->reply_pos == link->reply.size()) {
                        reason |= reason_end;
                        link->reply.clear();
                        link->reply_pos = 0;
                    } else if (n == parms.request_size) {
                        reason |= reason_reqcnt;
                    }
                    // A fragment: fewer bytes than asked, and no reason.
                    read.reason = reason;
                }
            }
            answer(xdr_read_resp, &read);
        } else if (procedure == device_readstb || procedure == device_trigger ||
                   procedure == device_clear) {
            GenericParms parms;
            if (!xdr_generic_parms(&in, &parms)) break;
            LinkState* link = link_of(parms.lid);
            // The three calls share the checks and this one error. device_readstb has a result
            // type of its own and copies the error into it below.
            DeviceError& error = plain;
            if (!link) {
                error.error = invalid_link;
            } else if (locked_out(*link, parms.lid, parms.flags & flag_waitlock,
                                  parms.lock_timeout)) {
                error.error = device_locked;
            } else if (procedure == device_readstb) {
                ViUInt16 stb = 0;
                if (!link->device->status_byte(stb)) {
                    error.error = operation_not_supported;
                } else {
                    // A reply that was partly read has been moved from the device into the link,
                    // so the link has to report that something is waiting.
                    if (link->reply_pos < link->reply.size()) stb |= 0x10;
                    status_byte.stb = static_cast<unsigned char>(stb);
                }
            } else if (procedure == device_trigger) {
                if (!link->device->trigger()) error.error = operation_not_supported;
            } else {
                // Unfinished input and unread output are both dropped, then the device clears
                // itself.
                link->incoming.clear();
                link->reply.clear();
                link->reply_pos = 0;
                link->device->clear();
            }
            if (procedure == device_readstb) {
                status_byte.error = error.error;
                answer(xdr_read_stb_resp, &status_byte);
            } else {
                answer(xdr_device_error, &plain);
            }
        } else if (procedure == device_lock) {
            LockParms parms;
            if (!xdr_lock_parms(&in, &parms)) break;
            LinkState* link = link_of(parms.lid);
            if (!link) {
                plain.error = invalid_link;
            } else if (locked_out(*link, parms.lid, parms.flags & flag_waitlock,
                                  parms.lock_timeout)) {
                plain.error = device_locked;
            } else {
                std::lock_guard lock(mutex_);
                // The holder may lock again; the entry is just written with the same id.
                lock_holders_[link->name] = parms.lid;
            }
            answer(xdr_device_error, &plain);
        } else if (procedure == device_unlock || procedure == destroy_link) {
            long lid = 0;
            if (!xdr_link_id(&in, &lid)) break;
            LinkState* link = link_of(lid);
            if (!link) {
                plain.error = invalid_link;
            } else if (procedure == device_unlock) {
                if (!drop_lock(*link, lid)) plain.error = no_lock_held;
            } else {
                // Comes before the erase, which destroys the name that link refers to.
                drop_lock(*link, lid);
                links.erase(lid);
            }
            answer(xdr_device_error, &plain);
        } else {
            reply.acpted_rply.ar_stat = PROC_UNAVAIL;
            reply.acpted_rply.ar_results.proc = as_xdrproc(xdr_void);
        }
        xdr_destroy(&in);

        // Room for the reply header and the small results, plus the data of a read, the one part
        // whose size varies widely.
        out.resize(4 + 1024 + read.data.size());
        XDR encoder;
        xdrmem_create(&encoder, out.data() + 4, static_cast<u_int>(out.size() - 4), XDR_ENCODE);
        if (!xdr_replymsg(&encoder, &reply)) break;
        const u_int length = xdr_getpos(&encoder);
        xdr_destroy(&encoder);
        if (declare && procedure == device_read && read.error == no_error) {
            // The data's length word sits just before the padded data.
            const std::size_t padded = (read.data.size() + 3) / 4 * 4;
            const std::uint32_t word = htonl(declared);
            // With 5 bytes of data the padded size is 8, so the length word is the 4 bytes that
            // begin 12 before the end of the encoded reply.
            std::memcpy(out.data() + 4 + length - padded - 4, &word, 4);
        }
        Fault fault = Fault::none;
        std::size_t keep = 0, split = 0;
        {
            std::lock_guard lock(mutex_);
            // Takes the fault and puts none in its place in one step, so that it strikes a single
            // reply.
            std::swap(fault, fault_);
            keep = fault_keep_;
            split = record_fragment_;
        }
        char* body = out.data() + 4;
        std::size_t size = length;
        auto word = [&](std::size_t index, std::uint32_t value) {
            const std::uint32_t big = htonl(value);
            std::memcpy(body + 4 * index, &big, 4);
        };
        // The words of an accepted reply are xid, direction, reply status, verifier flavor,
        // verifier length and accept status, numbered from 0. The cases overwrite these in place;
        // size then cuts the body to 5 words (20 bytes) or 6 words (24 bytes) where the rest no
        // longer belongs.
        switch (fault) {
        case Fault::none: break;
        case Fault::wrong_xid: word(0, call.xid + 1); break;
        case Fault::not_a_reply: word(1, CALL); break;
        case Fault::denied:  // xid, REPLY, MSG_DENIED, AUTH_ERROR, AUTH_BADCRED
            word(2, MSG_DENIED);
            word(3, AUTH_ERROR);
            word(4, AUTH_BADCRED);
            size = 20;
            break;
        case Fault::procedure_unavailable:  // xid, REPLY, MSG_ACCEPTED, null verifier, PROC_UNAVAIL
            word(5, PROC_UNAVAIL);
            size = 24;
            break;
        // Claims 1000 bytes for a verifier that is empty.
        case Fault::long_verifier: word(4, 1000); break;
        // The record mark is made from the shortened size, so the record is well formed but its
        // contents stop early. A keep beyond the reply changes nothing.
        case Fault::truncated: size = std::min(size, keep); break;
        case Fault::closed_midway: break;
        }
        // The record in fragments of `split` bytes (a last, empty one when it is empty).
        std::string wire;
        // At least 1, although an empty body still gives n = 0. The do loop runs once even then
        // and sends one mark with no data.
        const std::size_t piece = split > 0 ? split : std::max<std::size_t>(size, 1);
        std::size_t at = 0;
        do {
            const std::size_t n = std::min(piece, size - at);
            // The top bit marks the last fragment. A body of 10 bytes split by 4 goes out with
            // marks for 4, 4 and 2, and only the third has the bit.
            const std::uint32_t mark =
                htonl(static_cast<std::uint32_t>(n) | (at + n == size ? 0x80000000u : 0));
            wire.append(reinterpret_cast<const char*>(&mark), 4);
            wire.append(body + at, n);
            at += n;
        } while (at < size);
        if (fault == Fault::closed_midway) {
            // Sends the mark and keep bytes of what follows, then leaves the loop. The client has
            // been promised more than it gets before the connection closes.
            write_all(fd, wire.data(), std::min(wire.size(), keep + 4));
            break;
        }
        if (!write_all(fd, wire.data(), wire.size())) break;
    }
    // A client that goes away without destroy_link must not keep its devices locked for the
    // others.
    for (auto& [lid, link] : links)
        drop_lock(link, lid);
    {
        std::lock_guard lock(mutex_);
        // Taken off the list before it is closed, so that stop() cannot shut down a number the
        // system has since given to something else.
        std::erase(connections_, fd);
    }
    ::close(fd);
}

}  // namespace vxi11_test
