/*
 * Holds one program-wide set of window callbacks, which set_tool_windows replaces as a whole.
 */
#include "tool_windows.h"

#include <utility>

namespace fp::workbench {

namespace {
ToolWindows installed;
}

void set_tool_windows(ToolWindows windows) { installed = std::move(windows); }

const ToolWindows& tool_windows() { return installed; }

}  // namespace fp::workbench
