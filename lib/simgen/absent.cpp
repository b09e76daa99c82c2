// A build for real generators only has no simulated generator: the bus
// setting that would put some on the bus is refused, never ignored.
#include "simgen.h"

#include <cstdlib>

namespace simgen {

bool install_from_environment(std::string& error)
{
    const char* text = std::getenv("KX7468_SIMBUS");
    if (text == nullptr || *text == '\0') return true;
    error = "KX7468_SIMBUS is set, but this build has no simulated generator";
    return false;
}

}  // namespace simgen
