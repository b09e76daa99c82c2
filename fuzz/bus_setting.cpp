// The simulated-bus setting a user gives in KX7468_SIMBUS: all or nothing,
// a refusal names its entry, and everything accepted can be a device.
#include "simgen.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<simgen::Config> configs;
    std::string error;
    if (!simgen::parse_bus_setting(text, configs, error)) {
        if (!configs.empty() || error.empty()) std::abort();
        return 0;
    }
    for (const auto& config : configs) {
        try {
            simgen::Generator generator(config);
        } catch (...) {
            std::abort();  // accepted, yet not a device
        }
    }
    return 0;
}
