// Readers of the modulation data files (docs/data-files.md): FM samples
// (*.wvf) and keying symbols (*.fsk, *.ask, *.psk), on the shared opening
// and number reader of data_file.h.  Each turns a file into the bytes of
// the block the generator takes, or says what is wrong and where; the
// caller then sends nothing.
#pragma once

#include "files/data_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kx7468k::detail::files {

// Limits of one load (the older models have no modulation data at all).
inline constexpr std::size_t min_fm_samples = 2;
inline constexpr std::size_t max_fm_samples = 16384;
inline constexpr std::size_t min_symbols = 1;
inline constexpr std::size_t max_symbols = 4096;

struct Loaded {
    Outcome outcome;    // KX7468K_ERROR_FILE_OPEN or _FILE_FORMAT with its text on failure
    std::string bytes;  // the block's data on success
};

// An FM file: samples from -1 to 1, sent as 16-bit little-endian DAC codes
// as waveform points are.
Loaded read_fm_samples(std::string_view path);
// A keying file: symbols 0 and 1, sent one byte each.
Loaded read_symbols(std::string_view path);

}  // namespace kx7468k::detail::files
