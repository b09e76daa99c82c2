// A build for real generators only has no simulated generator: a bus setting
// that would put some on the bus is refused, never ignored, whether it comes
// from KX7468_SIMBUS or from the command line.
#include "simgen.h"

#include <cstdlib>

namespace simgen {
namespace {

const char* const refusal = "KX7468_SIMBUS is set, but this build has no simulated generator";

}  // namespace

bool parse_bus_setting(const std::string& text, std::vector<Config>& out, std::string& error)
{
    out.clear();
    if (text.empty()) return true;
    error = refusal;
    return false;
}

bool install_from_environment(std::string& error)
{
    const char* text = std::getenv("KX7468_SIMBUS");
    if (text == nullptr || *text == '\0') return true;
    error = refusal;
    return false;
}

}  // namespace simgen
