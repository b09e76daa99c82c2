// Readers of the hop table files (docs/data-files.md): frequency hopping
// (*.hop variable, *.hpf fixed) and amplitude hopping (*.ahpv variable,
// *.ahpf fixed).  A variable table gives a value and a dwell time per hop,
// a fixed one values only; the extension, in any case, says which.  The
// table becomes the bytes of one block, or the reader says what is wrong
// and where and the caller sends nothing.
#pragma once

#include "files/modulation_files.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kx7468k::detail::files {

inline constexpr std::size_t min_hops = 1;
inline constexpr std::size_t max_hops = 4096;
// Dwell times of a variable table, in seconds (as the dwell-time setting).
inline constexpr double min_dwell_time = 1e-7;
inline constexpr double max_dwell_time = 10.0;
// Amplitudes of an amplitude-hopping table, in Vpp (the generator's range).
inline constexpr double min_hop_amplitude = 0.01;
inline constexpr double max_hop_amplitude = 16.0;

enum class HopTable { variable, fixed };

// The extensions of one hopping type, with their dot (".hop", ".hpf").
struct HopExtensions {
    std::string_view variable;
    std::string_view fixed;
};
inline constexpr HopExtensions frequency_hop_files{".hop", ".hpf"};
inline constexpr HopExtensions amplitude_hop_files{".ahpv", ".ahpf"};

// The kind the name's extension gives (compared ignoring case); none when
// it is neither.
std::optional<HopTable> hop_table_kind(std::string_view path, const HopExtensions& extensions);

// Reads a table of `kind` whose values lie in `values`.  Each number travels
// as a 64-bit IEEE 754 double, little-endian: value, dwell time, value, ...
// for a variable table; values alone for a fixed one.
Loaded read_hop_table(std::string_view path, HopTable kind, const ValueRange& values);

}  // namespace kx7468k::detail::files
