// The models of the family as data: what each one has, so a decision about
// a model is a lookup in one table and never a compare of its name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kx7468k::detail {

// What a model may lack.  A function that needs one refuses on a model
// without it (KX7468K_ERROR_NOT_SUPPORTED) before sending anything: the
// generator has no such command, so a query would go unanswered.
enum class Capability : unsigned {
    format_mode,
    dc_level,
    extended_function_modes,  // MOD, DPUL, HALF, COUN
    wave_resolution,
    shared_flag,
    gate_mode,
    retrigger,
    sequence_sync_type,
    multiple_sequences,
    // Sequences and the segment table
    binary_sequence,  // SEQ:DATA, the sequence table as a block
};
inline constexpr unsigned capability_count = 10;

// How a missing capability is named in "the <model> has no <text>".
std::string_view capability_text(Capability c);

class Capabilities {
public:
    constexpr Capabilities(std::initializer_list<Capability> list)
    {
        for (const Capability c : list)
            bits_ |= bit(c);
    }
    constexpr bool has(Capability c) const { return (bits_ & bit(c)) != 0; }

private:
    static constexpr std::uint32_t bit(Capability c)
    {
        return std::uint32_t{1} << static_cast<unsigned>(c);
    }
    std::uint32_t bits_ = 0;
};

struct ModelRow {
    std::string_view name;
    // Any model text starting with the name is this model (7400-...).
    bool any_suffix;
    int channels;  // a 7400 whose text carries two '-' suffixes has 2
    double min_frequency;
    double max_frequency;
    double max_sample_clock;  // arbitrary waveforms, sequences, sweep and 3D
    Capabilities capabilities;
    int segments;
    long long memory_points;
    int sequence_steps;
    int sequences;
};

std::span<const ModelRow> model_table();

// The row of a normalized model name (exact, case-sensitive); nullptr for a
// name not in the table.
const ModelRow* find_model(std::string_view model);
// A model not in the table behaves as the newest models: it has everything.
bool has_capability(std::string_view model, Capability c);
// The model text the driver keeps: trimmed, any 7400 variant as "7400".
std::string normalized_model(std::string_view idn_model);
// Whether *IDN? names a generator of the family: its first four characters
// are those of a model in the table (so "7468k" passes).
bool is_family_model(std::string_view idn_model);
// Channels of the model named by *IDN? (1 when the model is unknown).
int channel_count(std::string_view idn_model);

}  // namespace kx7468k::detail
