// Numbers an operator types into a numeric field: whatever is typed, a
// value taken is finite, and what the field then shows reads back.
#include "quantity.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::string_view unit : {"Hz", "Vpp", "s", "deg", ""}) {
        const auto value = userint::parse_quantity(text, unit);
        if (!value) continue;
        if (!std::isfinite(*value)) std::abort();
        const std::string shown = userint::format_quantity(*value, unit, 6);
        if (!userint::parse_quantity(shown, unit)) std::abort();
    }
    return 0;
}
