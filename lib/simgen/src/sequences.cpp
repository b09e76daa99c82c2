/*
 * Checks sequence steps and segment lengths, given as text parameters or little-endian bytes, and
 * writes them to a channel's tables. Both step loaders build a separate list, pass each step
 * through valid_step and only then move the list over the sequence that active_sequence picks, so
 * a bad step late in the input leaves the old sequence whole. The segment table is handled in the
 * same spirit: the new lengths and the segments it does not replace are added up before the memory
 * is touched. Segment and sequence numbers count from 1, and their upper limits come from the
 * model.
 */
#include "sequences.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace simgen::detail {
namespace {

constexpr int data_type_error = -104;
constexpr int parameter_not_allowed = -108;
constexpr int missing_parameter = -109;
constexpr int data_out_of_range = -222;
constexpr int illegal_value = -224;

constexpr std::size_t binary_step_size = 6;
constexpr std::size_t segment_entry_size = 4;

// A whole number given as text: an integer, or a real without a fraction.
int take_integer(const Parameter& p, long long& value)
{
    if (p.kind != Parameter::Kind::text || p.value.empty()) return data_type_error;
    const char* first = p.value.data();
    const char* last = first + p.value.size();
    // from_chars accepts a leading minus but no plus, so the plus is skipped here.
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    // Text such as "1e3" stops the integer parse at the 'e' and goes on to the real parse below,
    // which gives 1000. An integer too long for long long takes the same path and ends as out of
    // range.
    if (ec == std::errc() && end == last) return 0;
    double real = 0;
    auto [rend, rec] = std::from_chars(first, last, real);
    if (rec != std::errc() || rend != last || !std::isfinite(real)) return data_type_error;
    if (real != std::floor(real)) return illegal_value;
    // The bound lies just under the largest long long, about 9.22e18; converting a larger real
    // would be undefined.
    if (std::fabs(real) > 9e18) return data_out_of_range;
    value = static_cast<long long>(real);
    return 0;
}

// The bytes 34 12 (hex) give 0x1234. The caller makes sure that at + width stays within the bytes
// and that width is at most 4. The cast to unsigned char stops a byte of 0x80 or more from being
// sign-extended.
std::uint32_t get_le(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool valid_step(const SequenceStep& step, const Model& model)
{
    return step.segment >= 1 && step.segment <= model.segments && step.repeat >= 1 &&
           step.repeat <= max_repeat && step.mode >= 0 && step.mode <= max_step_mode;
}

// The list grows to the model's count on first use. The pointer returned is good only until the
// list is resized again, and is null when the selected number is outside 1 to the model's count.
std::vector<SequenceStep>* active_sequence(SequenceTable& table, const Model& model)
{
    if (table.sequences.size() < static_cast<std::size_t>(model.sequences))
        table.sequences.resize(static_cast<std::size_t>(model.sequences));
    if (table.selected < 1 || table.selected > model.sequences) return nullptr;
    return &table.sequences[static_cast<std::size_t>(table.selected - 1)];
}

}  // namespace

int load_segment_table(WaveformMemory& memory, const Model& model, std::string_view bytes)
{
    if (bytes.size() % segment_entry_size != 0) return data_type_error;
    const std::size_t count = bytes.size() / segment_entry_size;
    if (count == 0 || count > static_cast<std::size_t>(model.segments)) return data_out_of_range;
    std::vector<std::size_t> lengths(count);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t length = get_le(bytes, i * segment_entry_size, 4);
        // A length above 31 bits is a negative count on the sender's side.
        if (length == 0 || length > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return data_out_of_range;
        lengths[i] = length;
        total += length;
    }
    // Segments above the table keep their definitions and count too.
    for (const auto& [number, points] : memory.segments)
        if (number > static_cast<int>(count)) total += points.size();
    // With 1048576 points of memory, two new segments of 500000 and a kept segment 3 of 100000
    // make 1100000 and are refused. The old sizes of segments 1 and 2 do not count, since they are
    // replaced.
    if (total > model.memory_points) return out_of_memory;
    for (std::size_t i = 0; i < count; ++i)
        memory.segments[static_cast<int>(i + 1)].assign(lengths[i], 0);
    return 0;
}

int define_sequence(SequenceTable& table, const Model& model, std::span<const Parameter> parameters,
                    bool with_modes)
{
    if (parameters.empty()) return missing_parameter;
    long long steps = 0;
    if (int error = take_integer(parameters.front(), steps)) return error;
    if (steps < 1 || steps > model.sequence_steps) return data_out_of_range;
    const std::size_t per_step = with_modes ? 3 : 2;
    // Two steps with modes need 1 + 2 * 3 = 7 parameters, without modes 1 + 2 * 2 = 5. The step
    // count was bounded above, so the product stays small.
    const std::size_t wanted = 1 + static_cast<std::size_t>(steps) * per_step;
    if (parameters.size() < wanted) return missing_parameter;
    if (parameters.size() > wanted) return parameter_not_allowed;
    std::vector<SequenceStep> list(static_cast<std::size_t>(steps));
    for (std::size_t i = 0; i < list.size(); ++i) {
        long long values[3] = {0, 0, 0};
        for (std::size_t k = 0; k < per_step; ++k)
            if (int error = take_integer(parameters[1 + i * per_step + k], values[k])) return error;
        // Segment and repeat are bounded while still long long, so that narrowing them below
        // cannot change their value. valid_step then applies the lower limit of 1.
        if (values[0] < std::numeric_limits<int>::min() || values[0] > model.segments ||
            values[1] < 0 || values[1] > max_repeat)
            return data_out_of_range;
        list[i] = {static_cast<int>(values[0]), static_cast<long>(values[1]),
                   static_cast<int>(values[2])};
        if (!valid_step(list[i], model)) return data_out_of_range;
    }
    std::vector<SequenceStep>* target = active_sequence(table, model);
    if (!target) return data_out_of_range;
    *target = std::move(list);
    return 0;
}

int load_sequence_block(SequenceTable& table, const Model& model, std::string_view bytes)
{
    if (bytes.size() % binary_step_size != 0) return data_type_error;
    const std::size_t steps = bytes.size() / binary_step_size;
    if (steps == 0 || steps > static_cast<std::size_t>(model.sequence_steps))
        return data_out_of_range;
    // The segments of all steps, then their repeat counts.
    std::vector<SequenceStep> list(steps);
    for (std::size_t i = 0; i < steps; ++i) {
        // With 3 steps, 18 bytes, the segments sit at offsets 0, 2 and 4 and the repeat counts at
        // 6, 10 and 14.
        const std::uint32_t repeat = get_le(bytes, steps * 2 + i * 4, 4);
        if (repeat > static_cast<std::uint32_t>(max_repeat)) return data_out_of_range;
        list[i] = {static_cast<int>(get_le(bytes, i * 2, 2)), static_cast<long>(repeat), 0};
        if (!valid_step(list[i], model)) return data_out_of_range;
    }
    std::vector<SequenceStep>* target = active_sequence(table, model);
    if (!target) return data_out_of_range;
    *target = std::move(list);
    return 0;
}

int delete_sequence(SequenceTable& table, const Model& model, long which)
{
    if (which < 0 || which > model.sequences) return data_out_of_range;
    if (which == 0) which = table.selected;
    active_sequence(table, model);  // sizes the list
    // Checked a second time because 0 was replaced by the selected number, which may itself be out
    // of range.
    if (which < 1 || which > model.sequences) return data_out_of_range;
    // Only the steps go; the entry stays, so the other sequences keep their numbers.
    table.sequences[static_cast<std::size_t>(which - 1)].clear();
    return 0;
}

}  // namespace simgen::detail
