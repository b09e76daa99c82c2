// The handlers the command rows name: the generic ones (handlers.cpp) and
// those of the block commands and the definitions around them
// (block_commands.cpp).
#pragma once

#include "command_rows.h"

#include <cstdint>
#include <vector>

namespace simgen::detail {

// A number or a name held where the row says, within its limits.
Next set_number(const Context& c);
Next query_number(const Context& c);
Next set_named(const Context& c);
Next query_named(const Context& c);

// INST:SEL: a channel the generator lacks is a conflict, not out of range.
Next select_channel(const Context& c);
// A shape is a standard waveform: setting one selects that mode, and outside
// it there is no shape.
Next set_shape(const Context& c);
Next query_shape(const Context& c);
// MOD:TYPE is asked on every model; only the models with the modulation
// function mode can set it.
Next set_modulation_type(const Context& c);

// Common commands and the error queue.
Next identify(const Context& c);
Next operation_complete(const Context& c);
Next next_error(const Context& c);
Next reset_instrument(const Context& c);
Next clear_status(const Context& c);

// PLL:FREQ?: what the loop measures at its reference input.
Next query_pll_frequency(const Context& c);
// COUN:RES: the count starts again from 0.
Next reset_counter(const Context& c);

// ---------------------------------------------------------------------------
// Block commands (block_commands.cpp)

// Arbitrary waveforms
// TRAC:DATA: 16-bit little-endian points into the selected segment, which
// must be defined and at least as long.
Next set_trace(const Context& c);
Next query_trace(const Context& c);
// TRAC:DEF <segment>,<points>; TRAC:DEF? the selected segment's length.
Next define_trace(const Context& c);
Next query_trace_definition(const Context& c);
// TRAC:DEL <segment|ALL>
Next delete_trace(const Context& c);

// Sequences and the segment table (checks and stores: sequences.cpp)
Next define_sequence_plain(const Context& c);
Next define_sequence_advance(const Context& c);
Next load_sequence_data(const Context& c);
Next delete_sequence_numbered(const Context& c);
Next load_segment_data(const Context& c);

// Modulation data
// FM:DATA: the modulating waveform as 16-bit little-endian points.
Next set_fm_data(const Context& c);
Next query_fm_data(const Context& c);
// FSK:DATA, ASK:DATA, PSK:DATA: one byte a symbol, 0 or 1.
template <std::vector<std::uint8_t> ChannelState::*member>
Next set_symbols(const Context& c);
template <std::vector<std::uint8_t> ChannelState::*member>
Next query_symbols(const Context& c);

// Frequency and amplitude hopping tables: values (frequencies or amplitudes)
// alone, or alternating with dwell times.
inline constexpr double least_dwell_time = 1e-7, most_dwell_time = 10;
template <HopTable ChannelState::*member, bool variable, bool frequencies>
Next set_hop_table(const Context& c);
template <HopTable ChannelState::*member, bool variable>
Next query_hop_table(const Context& c);

}  // namespace simgen::detail
