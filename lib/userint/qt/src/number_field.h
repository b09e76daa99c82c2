// The numeric field: takes a number as the operator types it (engineering
// notation, SI prefixes, the unit), shows it with the prefix that suits it,
// and never changes what was typed on its own.  Text that is not a number of
// the field's range is shown as such, with the range, and is not committed;
// leaving the field takes the nearest limit and says so in the panel's
// status line.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QAbstractSpinBox;

namespace userint::qt {

struct NumberFieldSpec {
    std::string unit;
    int decimals = 0;    // shown and kept decimals of the unit; 0 for whole numbers
    bool whole = false;  // integer data type
    double step = 1;
    QString caption;  // names the field in what the status line says
};

// A spin box of the right kind: a QSpinBox for whole numbers that fit an
// int, a QDoubleSpinBox otherwise.  `commit` receives each value the operator
// settles on.
QAbstractSpinBox* make_number_field(const NumberFieldSpec& spec, bool fitsInt,
                                    std::function<void(double)> commit);

// Shows `value` inside [lo, hi] without reporting it as operator input.
void show_number(QAbstractSpinBox* field, double lo, double hi, double value);

// Says `text` in the status line of the panel that holds `w`, if it has one.
void say_in_status_line(QWidget* w, const QString& text);

// The object name of a panel's status line.
inline constexpr const char* kStatusLineName = "fpStatusLine";

}  // namespace userint::qt
