// The sweep's registers, filled by the scenario files at start.
#include "sweep.h"

namespace fault_sweep {

namespace {

std::vector<Scenario>& scenario_list()
{
    // The list is built on the first call rather than at namespace scope. The registers in other
    // files run during static initialisation, in no fixed order between files, and may get here
    // before this file's own globals would have been built.
    static std::vector<Scenario> list;
    return list;
}
std::map<std::string, std::vector<std::string>>& title_map()
{
    static std::map<std::string, std::vector<std::string>> map;
    return map;
}
std::vector<Unchecked>& unchecked_list()
{
    static std::vector<Unchecked> list;
    return list;
}
std::vector<Unchecked>& blocking_list()
{
    static std::vector<Unchecked> list;
    return list;
}

}  // namespace

RegisterScenarios::RegisterScenarios(std::initializer_list<Scenario> scenarios)
{
    scenario_list().insert(scenario_list().end(), scenarios);
}

RegisterTitles::RegisterTitles(
    std::initializer_list<std::pair<const std::string, std::vector<std::string>>> titles)
{
    for (const auto& [call, list] : titles) {
        // The index creates an empty list for a call seen for the first time; a later register
        // adds to the same list. Repeated titles are kept.
        auto& known = title_map()[call];
        known.insert(known.end(), list.begin(), list.end());
    }
}

RegisterUnchecked::RegisterUnchecked(std::initializer_list<Unchecked> calls)
{
    unchecked_list().insert(unchecked_list().end(), calls);
}

RegisterBlocking::RegisterBlocking(std::initializer_list<Unchecked> calls)
{
    blocking_list().insert(blocking_list().end(), calls);
}

// These hand out the live lists, so hold no iterators into them while registers are still being
// constructed.
const std::vector<Scenario>& scenarios() { return scenario_list(); }
const std::map<std::string, std::vector<std::string>>& titles() { return title_map(); }
const std::vector<Unchecked>& unchecked() { return unchecked_list(); }
const std::vector<Unchecked>& blocking() { return blocking_list(); }

}  // namespace fault_sweep
