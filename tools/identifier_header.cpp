#include "identifier_header.h"

#include <sstream>

std::string compose_identifier_header(const userint::ResourceFile& file,
                                      const std::string& sourceName)
{
    std::ostringstream out;
    out << "// Generated from the panel resource file " << sourceName
        << " by uirgen; do not edit.\n"
        << "// Panel resource ids and control ids.\n"
        << "#pragma once\n";
    for (const auto& panel : file.panels) {
        // Only the name, which the loader checked to be an identifier: a
        // title is free text and could end the comment early or continue it
        // onto the next line.
        out << "\n// " << panel.name << " (resource " << panel.id << ")";
        out << "\ninline constexpr int " << panel.name << " = " << panel.id << ";\n";
        for (const auto& ctrl : panel.controls)
            out << "inline constexpr int " << ctrl.name << " = " << ctrl.id << ";\n";
    }
    return out.str();
}
