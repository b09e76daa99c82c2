// A recalled setup programmed into a connected generator through the
// panels' own applies, subsystem by subsystem.
#pragma once

#include "visa.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fp::workbench {

struct ProgramOutcome {
    std::vector<std::string> applied;     // subsystems, in the order sent
    std::string failed;                   // the one whose call failed or check refused; none
    std::vector<std::string> notApplied;  // those after it, never sent
};

// `changed`: the settings the recall changes (names without "current_").
// The format mode goes first when it changes (formatting resets the
// generator), then `store` puts the file's values in the settings, then
// every subsystem with a changed setting is applied in the panels' order,
// the function mode with its waveform or modulation type is selected again,
// the main panel's switches follow, and the main panel is refreshed.  Stops
// at the first subsystem that fails; nothing is retried.
ProgramOutcome program_recalled_setup(const std::set<std::string>& changed, bool formatChanges,
                                      ViInt16 formatMode, const std::function<void()>& store);

// "Applied: ...  Not applied: ..." as the recall's popup says it.
std::string describe_outcome(const ProgramOutcome& outcome);

}  // namespace fp::workbench
