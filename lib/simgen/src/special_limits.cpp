// The generator's limits of the half-cycle, digital-pulse and counter
// settings that differ from model to model.  The rest of their limits are
// the same on every model that has these modes (src/commands.cpp).

#include "simgen_internal.h"

#include <string_view>

namespace simgen::detail {
namespace {

struct SpecialRow {
    std::string_view model;
    double half_cycle_max_frequency;
    double pulse_level;  // high and low level: -pulse_level … +pulse_level
    double min_pulse_period;
    double min_gate_time;
};

constexpr double max_pulse_period = 1000;
constexpr double min_half_cycle_frequency = 100e-6;
constexpr double max_gate_time = 10;

constexpr SpecialRow special_rows[] = {
    // Written as the limits are sent, so that a limit itself passes.
    // model  half-cycle frequency (Hz)  level (V)  period (s)  gate time (s)
    {"7468K", 1e6, 8, 100e-9, 1e-3},
    {"7467K", 1e6, 8, 100e-9, 1e-3},
    {"74681H", 1e6, 5, 200e-9, 10e-3},
    {"7400", 2e6, 8, 50e-9, 1e-3},
};

const SpecialRow& row_of(const Model& model)
{
    for (const SpecialRow& row : special_rows)
        if (row.model == model.name) return row;
    return special_rows[0];
}

}  // namespace

Limits special_limit(SpecialLimit which, const Model& model)
{
    const SpecialRow& row = row_of(model);
    switch (which) {
    case SpecialLimit::half_cycle_frequency:
        return {min_half_cycle_frequency, row.half_cycle_max_frequency};
    case SpecialLimit::pulse_level: return {-row.pulse_level, row.pulse_level};
    case SpecialLimit::pulse_period: return {row.min_pulse_period, max_pulse_period};
    case SpecialLimit::counter_gate_time: return {row.min_gate_time, max_gate_time};
    }
    return {0, 0};
}

}  // namespace simgen::detail
