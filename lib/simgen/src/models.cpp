// The generator's own model table.  Written from the agreed values and kept
// apart from the driver's copy, so that a wrong value on either side shows
// up in a test.

#include "simgen_internal.h"

#include <iterator>

namespace simgen::detail {
namespace {

constexpr double uhz = 1e-6;
constexpr double mhz = 1e6;

constexpr Model models[] = {
    // name  channels  frequency  format extended segments memory steps sequences
    {"7468K", 1, 100 * uhz, 50 * mhz, true, true, 4096, 1048576, 4096, 1},
    {"7467K", 1, 100 * uhz, 50 * mhz, true, true, 4096, 1048576, 4096, 1},
    {"74681H", 1, 100 * uhz, 50 * mhz, true, true, 4096, 524288, 4096, 1},
    {"7400", 2, 100 * uhz, 50 * mhz, true, true, 4096, 2097152, 4096, 10},
    {"7468H", 1, 100 * uhz, 16 * mhz, false, false, 1024, 262144, 4096, 1},
    {"7468", 1, 100 * uhz, 16 * mhz, false, false, 1024, 262144, 4096, 1},
    {"7467H", 1, 100 * uhz, 16 * mhz, true, false, 1024, 262144, 4096, 1},
};

// A model text the table does not know: the newest models' capabilities,
// with the limits of the 7468K.
constexpr Model unknown = {"", 1, 100 * uhz, 50 * mhz, true, true, 4096, 1048576, 4096, 1};

constexpr const Model& seven_four_hundred = models[3];

}  // namespace

const Model& find_model(std::string_view model_text)
{
    const std::string model = trim(model_text);
    if (model.rfind(seven_four_hundred.name, 0) == 0) return seven_four_hundred;
    for (const Model& row : models)
        if (model == row.name) return row;
    return unknown;
}

int channel_count(std::string_view model_text, const Model& model)
{
    if (model.max_channels < 2) return 1;
    const std::string text = trim(model_text);
    const std::size_t first = text.find('-');
    if (first == std::string::npos) return 1;
    return text.find('-', first + 1) != std::string::npos ? 2 : 1;
}

bool has(const Model& model, Capability capability)
{
    switch (capability) {
    case Capability::none: return true;
    case Capability::format_mode: return model.format_mode;
    case Capability::extended: return model.extended;
    }
    return false;
}

}  // namespace simgen::detail
