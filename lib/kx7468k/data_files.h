// The driver's data-file readers for programs that show a file's contents
// rather than send it (the output preview): the same checks and messages as
// a load, the values as the generator would hold them.
#pragma once

#include "visa.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx7468k::files {

struct Result {
    ViStatus status = VI_SUCCESS;  // KX7468K_ERROR_FILE_OPEN or _FILE_FORMAT on failure
    std::string text;              // what is wrong and where, on failure
    bool ok() const { return status >= VI_SUCCESS; }
};

// The DAC codes (0 to 16383) of the first `points` values of an ASCII
// waveform file, as kx7468k_load_ascii_file sends them.
Result read_ascii_codes(std::string_view path, std::size_t points,
                        std::vector<std::uint16_t>& codes);
// The codes of a WAV file's first channel, at most `max_frames` of them, as
// kx7468k_load_lumetra_wave_file sends them.
Result read_wave_codes(std::string_view path, std::uint64_t max_frames,
                       std::vector<std::uint16_t>& codes);
// An FM data file's codes.
Result read_fm_codes(std::string_view path, std::vector<std::uint16_t>& codes);
// A keying file's symbols, 0 or 1 each.
Result read_symbol_file(std::string_view path, std::vector<std::uint8_t>& symbols);

// A hop table: its values (Hz or Vpp) and, in a variable table, each hop's
// dwell time.  The extension says the kind; `amplitudes` picks the amplitude
// hopping files (.ahpv, .ahpf) over the frequency ones (.hop, .hpf).
struct HopTable {
    bool variable = false;
    std::vector<double> values;
    std::vector<double> dwell_times;
};
Result read_hop_file(std::string_view path, bool amplitudes, HopTable& table);

}  // namespace kx7468k::files
