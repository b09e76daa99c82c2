// An 8 MiB binary block (4 million 16-bit points) as one message: over
// VXI-11 to the loopback test server, over the simulated bus, and as a raw
// copy of the same bytes through a loopback TCP socket (the floor).  The
// device at the far end only counts what it receives, so the figures are
// the transports' own.
#include "server.h"
#include "simbus.h"
#include "visa.h"
#include "vxi11.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kPoints = 4u << 20;

// "TRAC:DATA #8<length><bytes>\n"
const std::string& block_message()
{
    static const std::string message = [] {
        const std::size_t bytes = kPoints * 2;
        const std::string length = std::to_string(bytes);
        std::string m = "TRAC:DATA #" + std::to_string(length.size()) + length;
        const std::size_t at = m.size();
        m.resize(at + bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            m[at + i] = static_cast<char>(i * 7);
        m += '\n';
        return m;
    }();
    return message;
}

class Sink : public visa::sim::Device {
public:
    bool attribute(ViAttr, ViAttrState&) const override { return false; }
    void write_message(const std::string& message) override { received += message.size(); }
    bool read_message(std::string&) override { return false; }
    std::atomic<std::size_t> received{0};
};

void send_block(benchmark::State& state, const char* resource)
{
    ViSession rm = VI_NULL, vi = VI_NULL;
    if (viOpenDefaultRM(&rm) < VI_SUCCESS || viOpen(rm, resource, VI_NO_LOCK, 0, &vi) < VI_SUCCESS)
        throw std::runtime_error(std::string("cannot open ") + resource);
    const std::string& message = block_message();
    for (auto _ : state) {
        ViUInt32 n = 0;
        if (viWrite(vi, reinterpret_cast<ViConstBuf>(message.data()),
                    static_cast<ViUInt32>(message.size()), &n) != VI_SUCCESS)
            state.SkipWithError("viWrite failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
    viClose(rm);
}

void BM_Vxi11Loopback(benchmark::State& state)
{
    auto sink = std::make_shared<Sink>();
    vxi11_test::Server server;
    server.add("inst0", sink);
    const unsigned short port = server.start();
    visa::vxi11::set_gateways({{"VXI0::1::INSTR", "127.0.0.1", "inst0", port}});
    send_block(state, "VXI0::1::INSTR");
    visa::vxi11::set_gateways({});
    server.stop();
}

void BM_SimulatedBus(benchmark::State& state)
{
    auto sink = std::make_shared<Sink>();
    visa::sim::Bus::instance().add("VXI0::2::INSTR", sink);
    send_block(state, "VXI0::2::INSTR");
    visa::sim::Bus::instance().clear();
}

// The same bytes through a loopback TCP connection: the reader answers one
// byte when it has them all.
void BM_RawLoopbackSocket(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string& message = block_message();
    std::thread reader([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::string buffer(1 << 20, '\0');
        for (;;) {
            std::size_t got = 0;
            while (got < message.size()) {
                const ssize_t n =
                    ::read(fd, buffer.data(), std::min(buffer.size(), message.size() - got));
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                got += static_cast<std::size_t>(n);
            }
            const char ack = 1;
            if (::write(fd, &ack, 1) != 1) break;
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (auto _ : state) {
        std::size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t n = ::write(fd, message.data() + sent, message.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        char ack = 0;
        if (::read(fd, &ack, 1) != 1) state.SkipWithError("reader gone");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
    ::close(fd);
    reader.join();
    ::close(listener);
}

}  // namespace

BENCHMARK(BM_Vxi11Loopback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimulatedBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoopbackSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
