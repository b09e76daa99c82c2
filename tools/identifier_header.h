// The identifier header that uirgen writes for a panel resource file.
#pragma once

#include "model.h"

#include <string>

// Constants for every panel resource id and control id of `file`; the
// header's first comment names `sourceName`.
std::string compose_identifier_header(const userint::ResourceFile& file,
                                      const std::string& sourceName);
