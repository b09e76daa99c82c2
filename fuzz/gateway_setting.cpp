// The VXI-11 gateway setting a user gives in KX7468_VXI11: all or nothing, a
// refusal names its entry, and an accepted entry has a name and a host, an
// address in range when its name carries one, and no quote left open.
#include "resource_name.h"
#include "vxi11.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<visa::vxi11::Gateway> gateways;
    std::string error;
    if (!visa::vxi11::parse_gateway_setting(text, gateways, error)) {
        if (!gateways.empty() || error.empty()) std::abort();
        return 0;
    }
    if (std::count(text.begin(), text.end(), '"') % 2 != 0) std::abort();
    for (const auto& g : gateways) {
        if (g.resource.empty() || g.host.empty() || g.port > 65535) std::abort();
        visa::detail::ResourceName parsed;
        std::string why;
        if (visa::detail::names_an_address(g.resource) &&
            !visa::detail::parse_resource_name(g.resource, parsed, why))
            std::abort();
        if (g.logical_address > 255) std::abort();
    }
    return 0;
}
