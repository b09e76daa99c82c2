// Layouts that keep a panel on a small or scaled screen.
#pragma once

class QFormLayout;

namespace userint::qt {

// A form of many switches alone (trigger lines) takes less height as a grid
// of caption and switch pairs, two pairs a row, filled down the columns.
// Other forms are left as they are.  True when `form` was replaced (and
// deleted).
bool grid_switch_rows(QFormLayout* form);

}  // namespace userint::qt
