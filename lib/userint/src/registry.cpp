// Callback registry: the program's callbacks by the names the panel resource
// file uses.  Filled at static-initialisation time, so the storage is a
// function-local static (no dependence on the order of initialisation).
#include "toolkit_internal.h"

namespace userint {

namespace {

struct Registry {
    std::map<std::string, CtrlCallbackPtr> functions;
    std::vector<std::string> problems;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

void register_callback(const std::string& name, CtrlCallbackPtr fn)
{
    Registry& r = registry();
    if (name.empty()) {
        r.problems.push_back("a callback was registered without a name");
        return;
    }
    if (!fn) {
        r.problems.push_back("callback \"" + name + "\" was registered without a function");
        return;
    }
    auto [it, fresh] = r.functions.emplace(name, fn);
    // The first registration stays; a second, different function under the
    // same name is a fault that LoadPanel reports.
    if (!fresh && it->second != fn)
        r.problems.push_back("callback \"" + name +
                             "\" is registered twice with different functions");
}

CtrlCallbackPtr find_callback(const std::string& name)
{
    const Registry& r = registry();
    auto it = r.functions.find(name);
    return it == r.functions.end() ? nullptr : it->second;
}

void clear_callbacks()
{
    Registry& r = registry();
    r.functions.clear();
    r.problems.clear();
}

const std::vector<std::string>& registry_problems() { return registry().problems; }

CallbackRegistration::CallbackRegistration(std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries)
        register_callback(e.name ? e.name : "", e.fn);
}

}  // namespace userint
