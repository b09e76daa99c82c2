// An 8 MiB binary block (4 million 16-bit points) as one message: over
// VXI-11 to the loopback test server, over the simulated bus, and as a raw
// copy of the same bytes through a loopback TCP socket (the floor).  The
// device at the far end only counts what it receives, so the figures are
// the transports' own.  The last benchmark runs VXI-11 and the raw socket
// in turns and prints their ratio.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
    void write_in_place(std::string_view message) override { received += message.size(); }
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
class RawLoopback {
public:
    RawLoopback()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        const std::size_t size = block_message().size();
        reader_ = std::thread([this, size] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            std::string buffer(1 << 20, '\0');
            for (;;) {
                std::size_t got = 0;
                while (got < size) {
                    const ssize_t n =
                        ::read(fd, buffer.data(), std::min(buffer.size(), size - got));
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
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawLoopback()
    {
        ::close(fd_);
        reader_.join();
        ::close(listener_);
    }
    // The block, and the reader's answer that it has it.
    bool send()
    {
        const std::string& message = block_message();
        std::size_t sent = 0;
        while (sent < message.size()) {
            const ssize_t n = ::write(fd_, message.data() + sent, message.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        char ack = 0;
        return ::read(fd_, &ack, 1) == 1;
    }

private:
    int listener_ = -1;
    int fd_ = -1;
    std::thread reader_;
};

void BM_RawLoopbackSocket(benchmark::State& state)
{
    RawLoopback raw;
    for (auto _ : state)
        if (!raw.send()) state.SkipWithError("reader gone");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block_message().size()));
}

// VXI-11 and the raw socket in turns, each VXI-11 block against the raw
// one just before it: the ratio, x_raw, is the median of these pairs, so
// the other programs' load on the machine, which both of a pair share,
// stays out of it.  The fastest of each is shown too.
double ratio_to_raw = 0;

void BM_Vxi11AgainstRawSocket(benchmark::State& state)
{
    auto sink = std::make_shared<Sink>();
    vxi11_test::Server server;
    server.add("inst0", sink);
    const unsigned short port = server.start();
    visa::vxi11::set_gateways({{"VXI0::1::INSTR", "127.0.0.1", "inst0", port}});
    ViSession rm = VI_NULL, vi = VI_NULL;
    if (viOpenDefaultRM(&rm) < VI_SUCCESS ||
        viOpen(rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, &vi) < VI_SUCCESS)
        throw std::runtime_error("cannot open VXI0::1::INSTR");
    RawLoopback raw;
    const std::string& message = block_message();
    using clock = std::chrono::steady_clock;
    auto best_raw = clock::duration::max(), best_vxi11 = clock::duration::max();
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const auto raw_start = clock::now();
        if (!raw.send()) state.SkipWithError("reader gone");
        const auto raw_time = clock::now() - raw_start;
        state.ResumeTiming();
        const auto start = clock::now();
        ViUInt32 n = 0;
        if (viWrite(vi, reinterpret_cast<ViConstBuf>(message.data()),
                    static_cast<ViUInt32>(message.size()), &n) != VI_SUCCESS)
            state.SkipWithError("viWrite failed");
        const auto vxi11_time = clock::now() - start;
        best_raw = std::min(best_raw, raw_time);
        best_vxi11 = std::min(best_vxi11, vxi11_time);
        ratios.push_back(std::chrono::duration<double>(vxi11_time).count() /
                         std::chrono::duration<double>(raw_time).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    ratio_to_raw = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["x_raw"] = ratio_to_raw;
    state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(best_raw).count();
    state.counters["vxi11_ms"] = std::chrono::duration<double, std::milli>(best_vxi11).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
    viClose(rm);
    visa::vxi11::set_gateways({});
    server.stop();
}

}  // namespace

BENCHMARK(BM_Vxi11Loopback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimulatedBus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLoopbackSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
// Long enough for many pairs.
BENCHMARK(BM_Vxi11AgainstRawSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char* argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ratio_to_raw > 0)
        std::printf("\n8 MiB block over VXI-11 on loopback: %.2fx a raw loopback socket, the "
                    "median of blocks sent in turns (goal: at most 1.3x): %s\n",
                    ratio_to_raw, ratio_to_raw <= 1.3 ? "met" : "not met");
    return 0;
}
