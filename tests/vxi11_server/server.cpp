#include "server.h"

#include "vxi11/protocol.h"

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
#include <stdexcept>

namespace vxi11_test {
namespace {

using namespace visa::vxi11;

bool read_all(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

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

// One RPC record (the fragments joined).
bool read_record(int fd, std::string& record)
{
    record.clear();
    for (;;) {
        std::uint32_t header = 0;
        if (!read_all(fd, reinterpret_cast<char*>(&header), 4)) return false;
        header = ntohl(header);
        const std::size_t length = header & 0x7FFFFFFFu;
        const std::size_t at = record.size();
        record.resize(at + length);
        if (!read_all(fd, record.data() + at, length)) return false;
        if (header & 0x80000000u) return true;
    }
}

// Per link: the message being written and the reply being read.
struct LinkState {
    std::shared_ptr<visa::sim::Device> device;
    std::string incoming;
    std::string reply;
    std::size_t reply_pos = 0;
};

}  // namespace

Server::~Server() { stop(); }

void Server::add(const std::string& device_name, std::shared_ptr<visa::sim::Device> device)
{
    std::lock_guard lock(mutex_);
    devices_[device_name] = std::move(device);
}

int Server::calls(unsigned long procedure) const
{
    std::lock_guard lock(mutex_);
    const auto it = calls_.find(procedure);
    return it == calls_.end() ? 0 : it->second;
}

unsigned short Server::start()
{
    stopping_ = false;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("vxi11 test server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        listener_ = -1;
        throw std::runtime_error("vxi11 test server: cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
    return port_;
}

void Server::stop()
{
    if (listener_ < 0 && !acceptor_.joinable()) return;
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        for (const int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        worker.join();
}

void Server::accept_loop()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex_);
        connections_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void Server::serve(int fd)
{
    std::map<long, LinkState> links;
    std::string record;
    std::vector<char> out;
    while (!stopping_ && read_record(fd, record)) {
        XDR in;
        xdrmem_create(&in, record.data(), static_cast<u_int>(record.size()), XDR_DECODE);
        char credentials[MAX_AUTH_BYTES], verifier[MAX_AUTH_BYTES];
        rpc_msg call{};
        call.rm_call.cb_cred.oa_base = credentials;
        call.rm_call.cb_verf.oa_base = verifier;
        if (!xdr_callmsg(&in, &call) || call.rm_direction != CALL) break;

        rpc_msg reply{};
        reply.rm_xid = call.rm_xid;
        reply.rm_direction = REPLY;
        reply.rm_reply.rp_stat = MSG_ACCEPTED;
        reply.acpted_rply.ar_verf = _null_auth;
        reply.acpted_rply.ar_stat = SUCCESS;

        const unsigned long procedure = call.rm_call.cb_proc;
        {
            std::lock_guard lock(mutex_);
            ++calls_[procedure];
        }
        CreateLinkResp created;
        WriteResp written;
        ReadResp read;
        DeviceError plain;
        auto answer = [&](auto* fn, void* result) {
            reply.acpted_rply.ar_results.where = static_cast<char*>(result);
            reply.acpted_rply.ar_results.proc = as_xdrproc(fn);
        };
        auto link_of = [&](long lid) -> LinkState* {
            const auto it = links.find(lid);
            return it == links.end() ? nullptr : &it->second;
        };

        if (call.rm_call.cb_prog != core_program || call.rm_call.cb_vers != core_version) {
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
                created.lid = next_link_++;
                created.max_recv_size = 16u << 20;
                links[created.lid].device = it->second;
            }
            answer(xdr_create_link_resp, &created);
        } else if (procedure == device_write) {
            WriteParms parms;
            if (!xdr_write_parms(&in, &parms)) break;
            LinkState* link = link_of(parms.lid);
            if (!link) {
                written.error = invalid_link;
            } else {
                written.size = static_cast<unsigned long>(parms.owned.size());
                if (link->incoming.empty())
                    link->incoming = std::move(parms.owned);  // a block is large: no copy
                else
                    link->incoming += parms.owned;
                if (parms.flags & flag_end) {
                    std::string message = std::move(link->incoming);
                    link->incoming.clear();
                    if (!message.empty() && message.back() == '\n') message.pop_back();
                    // The instrument drops an unread reply when a new message comes.
                    link->reply.clear();
                    link->reply_pos = 0;
                    link->device->write_message(message);
                }
            }
            answer(xdr_write_resp, &written);
        } else if (procedure == device_read) {
            ReadParms parms;
            if (!xdr_read_parms(&in, &parms)) break;
            LinkState* link = link_of(parms.lid);
            if (!link) {
                read.error = invalid_link;
            } else {
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(parms.io_timeout);
                while (link->reply_pos >= link->reply.size()) {
                    std::string message;
                    if (link->device->read_message(message)) {
                        if (message.empty() || message.back() != '\n') message.push_back('\n');
                        link->reply = std::move(message);
                        link->reply_pos = 0;
                        break;
                    }
                    if (stopping_ || std::chrono::steady_clock::now() >= deadline) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                const std::size_t left = link->reply.size() - link->reply_pos;
                if (left == 0) {
                    read.error = io_timeout;
                } else {
                    const std::size_t n = std::min<std::size_t>(left, parms.request_size);
                    read.data = link->reply.substr(link->reply_pos, n);
                    link->reply_pos += n;
                    read.reason =
                        link->reply_pos == link->reply.size() ? reason_end : reason_reqcnt;
                    if (read.reason == reason_end) {
                        link->reply.clear();
                        link->reply_pos = 0;
                    }
                }
            }
            answer(xdr_read_resp, &read);
        } else if (procedure == device_clear) {
            GenericParms parms;
            if (!xdr_generic_parms(&in, &parms)) break;
            if (LinkState* link = link_of(parms.lid)) {
                link->incoming.clear();
                link->reply.clear();
                link->reply_pos = 0;
            } else {
                plain.error = invalid_link;
            }
            answer(xdr_device_error, &plain);
        } else if (procedure == destroy_link) {
            long lid = 0;
            if (!xdr_link_id(&in, &lid)) break;
            if (links.erase(lid) == 0) plain.error = invalid_link;
            answer(xdr_device_error, &plain);
        } else {
            reply.acpted_rply.ar_stat = PROC_UNAVAIL;
            reply.acpted_rply.ar_results.proc = as_xdrproc(xdr_void);
        }
        xdr_destroy(&in);

        out.resize(4 + 1024 + read.data.size());
        XDR encoder;
        xdrmem_create(&encoder, out.data() + 4, static_cast<u_int>(out.size() - 4), XDR_ENCODE);
        if (!xdr_replymsg(&encoder, &reply)) break;
        const u_int length = xdr_getpos(&encoder);
        xdr_destroy(&encoder);
        const std::uint32_t header = htonl(0x80000000u | length);
        std::memcpy(out.data(), &header, 4);
        if (!write_all(fd, out.data(), 4 + length)) break;
    }
    {
        std::lock_guard lock(mutex_);
        std::erase(connections_, fd);
    }
    ::close(fd);
}

}  // namespace vxi11_test
