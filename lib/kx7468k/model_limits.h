// The limits the driver's model table knows, for a program that shows them
// (the ranges of its entry fields).  A lookup in the table: no generator is
// asked and nothing is traced.
#pragma once

#include <optional>
#include <string_view>

namespace kx7468k {

struct ModelLimits {
    double min_frequency;
    double max_frequency;
    double max_sample_clock;
    int segments;
    long long memory_points;
    int sequence_steps;
    int sequences;
};

// Limits of a model named as the driver keeps it (any 7400 as "7400"); none
// for a model not in the table.
std::optional<ModelLimits> model_limits(std::string_view model);

}  // namespace kx7468k
