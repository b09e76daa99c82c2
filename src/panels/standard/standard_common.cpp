/*
 * Reads the generator's output values into the shared settings, and narrows real numbers to 16
 * bits for driver calls that take integers.
 */
#include "standard_common.h"

#include "kx7468k.h"
#include "settings.h"

#include <cmath>
#include <limits>

void query_output_settings(const char* phrase)
{
    ViInt16 filterType = current_filter_type;  // not used here
    check(query_into(kx7468k_status_query, current_ampl, current_freq, current_offset, filterType),
          "Status Query Error", phrase, BACK_ON);
}

ViInt16 truncate_to_int16(double value)
{
    constexpr double lowest = std::numeric_limits<ViInt16>::min();
    constexpr double highest = std::numeric_limits<ViInt16>::max();
    // This test comes first because a NaN fails both comparisons below and would reach the cast,
    // where the conversion is undefined.
    if (std::isnan(value)) return 0;
    if (value <= lowest) return std::numeric_limits<ViInt16>::min();
    if (value >= highest) return std::numeric_limits<ViInt16>::max();
    return static_cast<ViInt16>(value);  // the conversion truncates toward zero
}
