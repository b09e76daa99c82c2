// The VXI-11 test server on its own, for peers written elsewhere (a PyVISA
// client in the test suite): one simulated generator on a loopback address.
//
//   vxi11_test_server [--address 127.x.y.z] [--device inst0] [--model 7468K]
//                     [--max-recv-size bytes] [--port-mapper]
//
// Prints "port <n>" once it listens, then serves until its standard input
// closes.  With --port-mapper it also answers GETPORT on port 111 of the
// address; when that port cannot be had it says why and exits with 3.
#include "server.h"
#include "simgen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    std::string address = "127.0.0.1", device = "inst0";
    simgen::Config config;
    bool port_mapper = false;
    unsigned long max_recv_size = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--address" && has_value) {
            address = argv[++i];
        } else if (arg == "--device" && has_value) {
            device = argv[++i];
        } else if (arg == "--model" && has_value) {
            config.model = argv[++i];
        } else if (arg == "--max-recv-size" && has_value) {
            max_recv_size = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--port-mapper") {
            port_mapper = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--address 127.x.y.z] [--device name] [--model model] "
                         "[--max-recv-size bytes] [--port-mapper]\n",
                         argv[0]);
            return 2;
        }
    }
    try {
        vxi11_test::Server server;
        server.add(device, std::make_shared<simgen::Generator>(config));
        if (max_recv_size > 0) server.set_max_recv_size(max_recv_size);
        const unsigned short port = server.start(address);
        std::string why;
        if (port_mapper && !server.serve_port_mapper(why)) {
            std::fprintf(stderr, "vxi11_test_server: no port mapper: %s\n", why.c_str());
            return 3;
        }
        std::printf("port %u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vxi11_test_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
