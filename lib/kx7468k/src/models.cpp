/*
 * Answers questions about a generator model from one constant table of limits and capabilities.
 * Text from *IDN? is first reduced by normalized_model to the name used as key, and find_model
 * then looks for exactly that name; the capability and limit lookups build on it. An unknown model
 * is not an error here: it has every capability and one channel, but no limits. The table is never
 * changed, so the row pointers handed out stay valid.
 */
#include "models.h"

#include "model_limits.h"

#include "protocol.h"

#include <array>

namespace kx7468k::detail {
namespace {

using C = Capability;

constexpr Capabilities newer = {
    C::format_mode, C::dc_level,  C::extended_function_modes, C::wave_resolution, C::shared_flag,
    C::gate_mode,   C::retrigger, C::sequence_sync_type,      C::binary_sequence};
// The same set as "newer" plus multiple_sequences, matching the 10 sequences in its row.
constexpr Capabilities newer_with_sequences = {
    C::format_mode,     C::dc_level,           C::extended_function_modes,
    C::wave_resolution, C::shared_flag,        C::gate_mode,
    C::retrigger,       C::sequence_sync_type, C::multiple_sequences,
    C::binary_sequence};

constexpr double uhz100 = 100e-6;

// clang-format off
constexpr std::array<ModelRow, 7> models = {{
    // name    suffix ch  min     max   sclk   capabilities          seg   points   steps seqs
    {"7468K",  false, 1, uhz100, 50e6, 100e6, newer,                 4096, 1048576, 4096, 1},
    {"7467K",  false, 1, uhz100, 50e6, 100e6, newer,                 4096, 1048576, 4096, 1},
    {"74681H", false, 1, uhz100, 50e6, 100e6, newer,                 4096, 524288,  4096, 1},
    {"7400",   true,  1, uhz100, 50e6, 100e6, newer_with_sequences,  4096, 2097152, 4096, 10},
    {"7468H",  false, 1, uhz100, 16e6, 32e6,  {},                    1024, 262144,  4096, 1},
    {"7468",   false, 1, uhz100, 16e6, 32e6,  {},                    1024, 262144,  4096, 1},
    {"7467H",  false, 1, uhz100, 16e6, 32e6,  {C::format_mode},      1024, 262144,  4096, 1},
}};
// clang-format on

constexpr std::array<std::string_view, capability_count> capability_texts = {
    "format mode",  // format_mode
    "DC level",     // dc_level
    "extended function modes",
    "wave resolution",
    "shared flag",
    "gate mode",
    "re-trigger",
    "sequence sync type",
    "multiple sequences",
    "binary sequence download",
};
// Ties the count to the last enumerator. The texts are matched by position, so a new capability
// needs its text at the same place in the array; one left out at the end would compile as an empty
// text.
static_assert(static_cast<unsigned>(Capability::binary_sequence) + 1 == capability_count);

}  // namespace

std::string_view capability_text(Capability c)
{
    return capability_texts[static_cast<unsigned>(c)];
}

std::span<const ModelRow> model_table() { return models; }

const ModelRow* find_model(std::string_view model)
{
    for (const ModelRow& row : models)
        if (row.name == model) return &row;
    return nullptr;
}

// Expects a normalized name. "7468H " with a trailing blank is not found and would count as having
// everything, though the 7468H row has no capabilities.
bool has_capability(std::string_view model, Capability c)
{
    const ModelRow* row = find_model(model);
    return !row || row->capabilities.has(c);
}

// Only rows with any_suffix are shortened: "7400-1-2" becomes "7400", while "7468K-1" stays as it
// is and is then not found in the table.
std::string normalized_model(std::string_view idn_model)
{
    const std::string_view model = trim(idn_model);
    for (const ModelRow& row : models)
        if (row.any_suffix && model.starts_with(row.name)) return std::string(row.name);
    return std::string(model);
}

// Compares four characters only, so "7468X" passes although it has no row. Passing here does not
// mean that find_model succeeds.
bool is_family_model(std::string_view idn_model)
{
    const std::string_view stem = trim(idn_model).substr(0, 4);
    if (stem.size() < 4) return false;
    for (const ModelRow& row : models)
        if (row.name.substr(0, 4) == stem) return true;
    return false;
}

int channel_count(std::string_view idn_model)
{
    const std::string_view model = trim(idn_model);
    const ModelRow* row = find_model(normalized_model(model));
    if (!row) return 1;
    // The suffixes are counted in the trimmed text, since normalizing has dropped them: "7400-1-2"
    // has a second '-' and gives 2, "7400-1" gives the row's 1.
    if (row->any_suffix) {
        const auto first = model.find('-');
        if (first != std::string_view::npos && model.find('-', first + 1) != std::string_view::npos)
            return 2;
    }
    return row->channels;
}

}  // namespace kx7468k::detail

namespace kx7468k {

std::optional<ModelLimits> model_limits(std::string_view model)
{
    const detail::ModelRow* row = detail::find_model(model);
    if (!row) return std::nullopt;
    // The values are matched by position, so their order must follow the fields of ModelLimits.
    return ModelLimits{row->min_frequency, row->max_frequency, row->max_sample_clock,
                       row->segments,      row->memory_points, row->sequence_steps,
                       row->sequences};
}

}  // namespace kx7468k
