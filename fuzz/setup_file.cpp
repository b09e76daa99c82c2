// Setup files: whatever the file holds, the reader answers without crashing,
// and a setup it takes is written and read back to the same settings.
#include "setup_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fp::workbench;
    const SetupRead read = read_setup(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.setup) {
        if (read.error.what.empty()) std::abort();
        return 0;
    }
    const SetupRead again = read_setup(write_setup(*read.setup));
    if (!again.setup) std::abort();
    const Setup& a = *read.setup;
    const Setup& b = *again.setup;
    if (a.model != b.model || a.firmware != b.firmware || a.formatMode != b.formatMode ||
        a.channel != b.channel || a.settings.size() != b.settings.size())
        std::abort();
    for (std::size_t i = 0; i < a.settings.size(); ++i)
        if (a.settings[i].name != b.settings[i].name || a.settings[i].value != b.settings[i].value)
            std::abort();
    return 0;
}
