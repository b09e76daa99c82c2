// Which VISA serves the VISA calls of this process: the system's VISA
// library, loaded at run time, or our own layer (simulated bus and VXI-11).
// Guide: docs/real-instruments.md.
#pragma once

#include <string>
#include <vector>

namespace visa {

// The places a system VISA is looked for, in order: the file named by
// KX7468_VISA_LIBRARY, then the usual install locations on Linux.  Empty
// when KX7468_VISA_LIBRARY is "own" (our layer without looking).
std::vector<std::string> library_candidates();

struct LibraryChoice {
    bool loaded = false;  // a system VISA serves the calls
    std::string library;  // its file, when loaded
    // One line per library found but refused ("<file>: <reason>"), and for
    // a KX7468_VISA_LIBRARY that names no loadable file.
    std::vector<std::string> problems;
};

// Tries the candidates in order and uses the first that loads, has every
// call the program and driver use and opens its resource manager; with none
// our own layer stays in use.  Call once at start-up, before any VISA call.
LibraryChoice use_system_library();
// The same for one file (tests): false with the reason.
bool load_library(const std::string& file, std::string& reason);
// Back to our own layer (the library stays mapped: objects it made may
// still be referred to).
void use_own_layer();

// A line for the about panel and the trace: which VISA is in use.
std::string implementation();

}  // namespace visa
