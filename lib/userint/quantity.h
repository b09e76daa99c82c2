// Numbers as an operator types and reads them: plain or engineering
// notation, SI prefixes with or without the control's unit, and a point as
// the decimal mark whatever the process locale.  Used by the views'
// numeric fields; no widget code here, so the rules are tested on their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace userint {

// Whether values in this unit are shown and typed with SI prefixes
// ("Hz", "V", "Vpp", "s", "S/s", "Sa/s", "baud"); counts, angles and
// percentages are not.
bool unit_takes_prefixes(std::string_view unit);

// The number in `text`, or nothing when it is not one number in `unit`:
// "2e6", "2E+6", "2M", "2 MHz", "500m", "500 mV", "10u", "10 µs", "1.5k".
// Letters other than a prefix and the unit, a comma, NaN, infinities and
// values beyond a double are refused, never skipped.
std::optional<double> parse_quantity(std::string_view text, std::string_view unit);

// `value` rounded to `precision` decimals of the unit, shown with the SI
// prefix that keeps it between 1 and 1000 where the unit takes prefixes,
// trailing zeros dropped: "1 MHz", "100 ns", "2.5 Vpp", "90 deg".
std::string format_quantity(double value, std::string_view unit, int precision);

// "1 mHz … 20 MHz": the allowed range as the operator is told it.
std::string format_range(double lo, double hi, std::string_view unit, int precision);

}  // namespace userint
