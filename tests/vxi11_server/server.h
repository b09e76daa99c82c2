// A VXI-11 server on the loopback interface for tests and benchmarks: it
// serves devices of the simulated bus (a simulated generator) over the core
// channel, on a port of its own, so the whole connected path runs over a
// real socket.  Started and stopped by its owner; stop() is the server going
// away (every connection closes at once).  It can also answer the port
// mapper's GETPORT on port 111 of its address, for clients that always ask
// there, and misbehave in ways a real server may.
#pragma once

#include "simbus.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vxi11_test {

class Server {
public:
    Server() = default;
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The device a create_link for this name reaches (e.g. "inst0", "gpib0,3").
    void add(const std::string& device_name, std::shared_ptr<visa::sim::Device> device);
    // Listens on a loopback address (127.x.y.z) at a free port and returns
    // it (throws std::runtime_error when it cannot).
    unsigned short start(const std::string& address = "127.0.0.1");
    // Also answers the port mapper on port 111 of that address (after
    // start).  False with the reason when the port cannot be had.
    bool serve_port_mapper(std::string& why);
    void stop();
    unsigned short port() const { return port_; }
    // How many calls of a procedure (10 create_link, 11 write, 12 read,
    // 15 clear, 23 destroy_link, …) were served.
    int calls(unsigned long procedure) const;
    // Replies go out in pieces of at most this many bytes, each but the
    // last without a reason bit (0: whole, as asked).
    void fragment_replies(std::size_t piece);
    // The next device_read reply declares this many bytes while it carries
    // what it has (a hostile server).
    void declare_next_read_length(std::uint32_t length);
    // The max_recv_size create_link offers (default 16 MiB).
    void set_max_recv_size(unsigned long bytes);

    // How the next reply (to any call) is spoilt, once.
    enum class Fault {
        none,
        wrong_xid,              // answers another call
        not_a_reply,            // says it is a call
        denied,                 // MSG_DENIED, an authentication error
        procedure_unavailable,  // accepted, PROC_UNAVAIL
        long_verifier,          // a verifier longer than RPC allows
        truncated,              // the record ends after `keep` bytes (its mark says so)
        closed_midway,          // `keep` bytes of the record, then the connection closes
    };
    void fault_next_reply(Fault fault, std::size_t keep = 0);
    // Reply records go out in fragments of this many bytes (0: one fragment).
    void split_reply_records(std::size_t bytes);

private:
    void accept_loop();
    void serve(int fd);
    int listen_on(unsigned short port);

    std::map<std::string, std::shared_ptr<visa::sim::Device>> devices_;
    std::atomic<bool> stopping_{false};
    std::string address_ = "127.0.0.1";
    int listener_ = -1;
    int mapper_listener_ = -1;
    unsigned short port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    std::map<unsigned long, int> calls_;
    long next_link_ = 1;
    std::size_t fragment_ = 0;
    unsigned long max_recv_size_ = 16ul << 20;
    std::uint32_t declared_length_ = 0;
    bool declare_length_ = false;
    Fault fault_ = Fault::none;
    std::size_t fault_keep_ = 0;
    std::size_t record_fragment_ = 0;
    // Which link holds each device's lock (by device name).
    std::map<std::string, long> lock_holders_;
};

}  // namespace vxi11_test
