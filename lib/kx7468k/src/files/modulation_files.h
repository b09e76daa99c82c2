// Readers of the modulation data files (docs/data-files.md): FM samples
// (*.wvf) and keying symbols (*.fsk, *.ask, *.psk).  Each turns a file into
// the bytes of the block the generator takes, or says what is wrong and
// where; the caller then sends nothing.
#pragma once

#include "visa.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kx7468k::detail::files {

// Limits of one load (the older models have no modulation data at all).
inline constexpr std::size_t min_fm_samples = 2;
inline constexpr std::size_t max_fm_samples = 16384;
inline constexpr std::size_t min_symbols = 1;
inline constexpr std::size_t max_symbols = 4096;
// Longest line a reader takes; a longer one is refused, not cut.
inline constexpr std::size_t max_line_length = 4096;

struct Loaded {
    ViStatus status = VI_SUCCESS;  // KX7468K_ERROR_FILE_OPEN or _FILE_FORMAT on failure
    std::string message;           // what and where, then the file's path
    std::string bytes;             // the block's data on success
};

// An FM file: samples from -1 to 1, sent as 16-bit little-endian points
// (-1 gives 0, 1 gives 65535).
Loaded read_fm_samples(const char* path);
// A keying file: symbols 0 and 1, sent one byte each.  `kind` ("FSK")
// names the file in messages.
Loaded read_symbols(const char* path, std::string_view kind);

}  // namespace kx7468k::detail::files
