// Windows that stay open beside the panels: the trace and console, the output
// preview. The Qt front end installs them at start-up; under the scripted
// operator a test may install its own. The main panel's View menu calls them.
#pragma once

#include <functional>

namespace fp::workbench {

struct ToolWindows {
    std::function<void()> trace;    // shows (or raises) the trace and console window
    std::function<void()> preview;  // shows (or raises) the output preview window
};

void set_tool_windows(ToolWindows windows);
const ToolWindows& tool_windows();

}  // namespace fp::workbench
