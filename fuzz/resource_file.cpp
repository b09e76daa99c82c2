// The panel resource loader and the identifier header written from what it
// accepts.  A refused file gives a message naming the file; an accepted one
// gives a header in which every constant stands on a line of its own.
#include "identifier_header.h"
#include "model.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto file = userint::parse_resource_text(text, "f.uir", error);
    if (!file) {
        if (error.rfind("f.uir: ", 0) != 0) std::abort();  // every refusal names the file
        return 0;
    }
    const std::string header = compose_identifier_header(*file, "f.uir");
    for (const auto& panel : file->panels) {
        const std::string line =
            "\ninline constexpr int " + panel.name + " = " + std::to_string(panel.id) + ";\n";
        if (header.find(line) == std::string::npos) std::abort();
        for (const auto& ctrl : panel.controls) {
            const std::string c = "inline constexpr int " + ctrl.name + " = ";
            if (header.find("\n" + c) == std::string::npos) std::abort();
        }
    }
    // Nothing from the file may continue a comment onto the next line.
    if (header.find("\\\n") != std::string::npos) std::abort();
    return 0;
}
