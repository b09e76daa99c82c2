// Shared between the generator and the bus setting reader.
#pragma once

#include "simgen.h"

#include <string>
#include <string_view>

namespace simgen::detail {

std::string trim(std::string_view text);
bool same_text(std::string_view a, std::string_view b);  // ASCII, ignoring case
// Why a configuration cannot be a device, or "" when it can.
std::string config_problem(const Config& config);
// Resource strings of the bus: "...::...INSTR", no blanks, fits VI_FIND_BUFLEN.
bool looks_like_instr_resource(std::string_view resource);

}  // namespace simgen::detail
