// A VXI-11 server on the loopback interface for tests and benchmarks: it
// serves devices of the simulated bus (a simulated generator) over the core
// channel, on a port of its own, so the whole connected path runs over a
// real socket.  Started and stopped by its owner; stop() is the server going
// away (every connection closes at once).
#pragma once

#include "simbus.h"

#include <atomic>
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
    // Listens on 127.0.0.1 at a free port and returns it (throws
    // std::runtime_error when it cannot).
    unsigned short start();
    void stop();
    unsigned short port() const { return port_; }
    // How many calls of a procedure (10 create_link, 11 write, 12 read,
    // 15 clear, 23 destroy_link) were served.
    int calls(unsigned long procedure) const;

private:
    void accept_loop();
    void serve(int fd);

    std::map<std::string, std::shared_ptr<visa::sim::Device>> devices_;
    std::atomic<bool> stopping_{false};
    int listener_ = -1;
    unsigned short port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    std::map<unsigned long, int> calls_;
    long next_link_ = 1;
};

}  // namespace vxi11_test
