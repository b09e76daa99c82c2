// Sequence tables and segment definitions of one channel: the checks and
// the all-or-nothing stores behind the SEQ and SEGM commands.  Each function
// returns 0 when it stored, or the SCPI error code it refused with, having
// changed nothing.
#pragma once

#include "simgen_internal.h"
#include "tokenizer.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace simgen::detail {

inline constexpr int out_of_memory = -225;
inline constexpr long max_repeat = 1048575;  // 20 bits of repeat counter
inline constexpr int max_step_mode = 1;      // 0 automatic, 1 on a trigger

// SEGM:DATA: 32-bit little-endian lengths defining segments 1 to count at once.
int load_segment_table(WaveformMemory& memory, const Model& model, std::string_view bytes);

// SEQ:DEF / SEQ:ADEF: "<steps>,<segment>,<repeat>[,<mode>],..." into the
// active sequence.
int define_sequence(SequenceTable& table, const Model& model, std::span<const Parameter> parameters,
                    bool with_modes);
// SEQ:DATA: 6 bytes a step, little-endian: the 16-bit segments of all
// steps, then their 32-bit repeat counts.
int load_sequence_block(SequenceTable& table, const Model& model, std::string_view bytes);
// SEQ:DEL: 0 empties the active sequence, n sequence n.
int delete_sequence(SequenceTable& table, const Model& model, long which);

}  // namespace simgen::detail
