/*
 * Runs the front panel program in a test against simulated generators, with a scripted operator in
 * place of a user, and records the driver calls it makes. The driver reports each call to the
 * recorder before and after it runs; the recorder can answer with a planned failure or run a
 * test's step at that moment. Set-up and tear-down put the toolkit, the start values and the bus
 * into a known state, since these are shared by all tests in the process. The remaining methods
 * read panels and controls by resource id and name once the program has changed them.
 */
#include "front_panel_fixture.h"

#include "connection.h"
#include "settings.h"
#include "simbus.h"
#include "start_values.h"
#include "startup.h"

#include <filesystem>
#include <string>

namespace fp_test {

// ---------------------------------------------------------------------------
// DriverRecorder

void DriverRecorder::fail(const std::string& name, ViStatus status, int times, int skip)
{
    // The first skip calls of that name pass, then the next times calls fail: with times 2 and
    // skip 1, calls 2 and 3 fail and call 4 passes. A negative times fails every call after the
    // skipped ones. Planning the same name again replaces the earlier plan.
    failures_[name] = Failure{status, times, skip};
}

void DriverRecorder::when(const std::string& name, std::function<void()> step)
{
    steps_.emplace(name, std::move(step));
}

void DriverRecorder::clear()
{
    calls_.clear();
    open_.clear();
    failures_.clear();
    steps_.clear();
    // Call numbers start at 1 again, and 0 in failCall_ or aroundCall_ means that nothing is
    // planned.
    numbered_ = 0;
    failCall_ = 0;
    aroundCall_ = 0;
    aroundBefore_ = nullptr;
    aroundAfter_ = nullptr;
}

void DriverRecorder::fail_call(std::size_t number, ViStatus status)
{
    // The number counts calls from 1 since the last clear, without the error message lookups. Only
    // one such failure can be planned at a time.
    failCall_ = number;
    failCallStatus_ = status;
}

void DriverRecorder::around_call(std::size_t number, std::function<void()> before,
                                 std::function<void()> after)
{
    aroundCall_ = number;
    aroundBefore_ = std::move(before);
    aroundAfter_ = std::move(after);
}

std::vector<std::string> DriverRecorder::names(bool withErrorMessages) const
{
    std::vector<std::string> out;
    for (const Call& call : calls_)
        if (withErrorMessages || call.name != "kx7468k_error_message") out.push_back(call.name);
    return out;
}

int DriverRecorder::count(const std::string& name) const
{
    int n = 0;
    for (const Call& call : calls_)
        n += call.name == name ? 1 : 0;
    return n;
}

DriverRecorder::Call DriverRecorder::last(const std::string& name) const
{
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name == name) return *it;
    // Fails the test but returns an empty call, so the checks after it still run.
    ADD_FAILURE() << "no driver call " << name;
    return {};
}

std::optional<ViStatus> DriverRecorder::before(const std::string& name,
                                               const std::vector<std::string>& inputs)
{
    std::optional<ViStatus> injected;
    // Skipped calls are used up first. The count of failures drops only while it is positive, so a
    // negative one never runs out.
    if (auto it = failures_.find(name); it != failures_.end()) {
        Failure& f = it->second;
        if (f.skip > 0) {
            --f.skip;
        } else if (f.remaining != 0) {
            injected = f.status;
            if (f.remaining > 0) --f.remaining;
        }
    }
    // Error message lookups get number 0 and don't advance the count, so looking up an error
    // doesn't shift the numbers a test plans with.
    const std::size_t number = name == "kx7468k_error_message" ? 0 : ++numbered_;
    // A failure planned by number wins over one planned by name.
    if (number != 0 && number == failCall_) injected = failCallStatus_;
    calls_.push_back(Call{name, inputs, injected.value_or(0), number});
    // Keeps the index, not a pointer, because calls_ may move its elements as it grows.
    open_.push_back(calls_.size() - 1);
    // Runs after the call is recorded, so any driver calls the hook makes get later numbers and
    // nest inside this one.
    if (number != 0 && number == aroundCall_ && aroundBefore_) aroundBefore_();
    return injected;
}

void DriverRecorder::after(const kx7468k::CallRecord& record)
{
    // The final arguments and status are stored first, so the hooks below already see the finished
    // call.
    const std::size_t index = record_after(record);
    if (aroundCall_ != 0 && calls_[index].number == aroundCall_ && aroundAfter_) aroundAfter_();
    if (auto it = steps_.find(record.name); it != steps_.end()) {
        // The step is taken out before it runs: a call of the same name made inside it won't start
        // it again, and it may plan a new one.
        auto step = std::move(it->second);
        steps_.erase(it);
        step();
    }
}

std::size_t DriverRecorder::record_after(const kx7468k::CallRecord& record)
{
    // Match the innermost open call of that name; a call the driver makes
    // on its own behalf may nest inside another.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if (calls_[*it].name == record.name) {
            const std::size_t index = *it;
            calls_[index].args = record.args;
            calls_[index].status = record.status;
            // A reverse iterator's base lies one element further on, so next(it).base() is the
            // element that it refers to.
            open_.erase(std::next(it).base());
            return index;
        }
    }
    // A call finished without a recorded start is added complete, and the running number doesn't
    // advance.
    calls_.push_back(Call{record.name, record.args, record.status});
    return calls_.size() - 1;
}

// ---------------------------------------------------------------------------
// FrontPanelTest

void FrontPanelTest::SetUp()
{
    auto& toolkit = userint::Toolkit::instance();
    toolkit.reset();
    toolkit.set_view(&operator_);
    // The build puts kx7468fp.uir beside the test executable.
    toolkit.set_project_dir(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    restore_start_values();
    visa::sim::Bus::instance().clear();
    // Joined last, so the recorder sees nothing of the set-up itself.
    kx7468k::add_observer(&recorder_);
}

void FrontPanelTest::TearDown()
{
    // The driver and the toolkit hold pointers to members of this fixture, so both are detached
    // before the fixture goes away.
    kx7468k::remove_observer(&recorder_);
    visa::sim::Bus::instance().clear();
    auto& toolkit = userint::Toolkit::instance();
    toolkit.reset();
    toolkit.set_view(nullptr);
}

std::shared_ptr<simgen::Generator> FrontPanelTest::add_generator(const std::string& model)
{
    return add_generator(numbered_config(model));
}

std::shared_ptr<simgen::Generator> FrontPanelTest::add_generator(const simgen::Config& config)
{
    return simgen::add_generator(config);
}

simgen::Config FrontPanelTest::numbered_config(const std::string& model)
{
    // Gives each generator its own resource, slot and address: the third is VXI0::3::INSTR in slot
    // 3 at address 24.
    ++added_;
    simgen::Config config;
    config.model = model;
    config.resource = "VXI0::" + std::to_string(added_) + "::INSTR";
    config.slot = added_;
    config.logical_address = 8 * added_;
    return config;
}

std::vector<std::string> FrontPanelTest::names_since_mark() const
{
    std::vector<std::string> out;
    const auto& calls = recorder_.calls();
    for (std::size_t i = mark_; i < calls.size(); ++i)
        if (calls[i].name != "kx7468k_error_message") out.push_back(calls[i].name);
    return out;
}

int FrontPanelTest::run_program()
{
    // A writable array, as argv takes char* and not a literal; the list ends with a null pointer,
    // as in a real main.
    char name[] = "kx7468fp";
    char* argv[] = {name, nullptr};
    try {
        const int result = front_panel_main(1, argv);
        // Reached only if the program returns normally; a script error fails the test and gives -1
        // instead.
        operator_.expect_finished();
        return result;
    } catch (const userint::script::ScriptError& e) {
        ADD_FAILURE() << "script: " << e.what();
        return -1;
    }
}

const userint::Panel* FrontPanelTest::find_panel(int resourceId) const
{
    const userint::Panel* found = nullptr;
    // If several panels come from the same resource, the last one in the toolkit's list is
    // returned.
    for (const userint::Panel* p : userint::Toolkit::instance().panels())
        if (p->desc && p->desc->id == resourceId) found = p;
    return found;
}

const userint::Panel* FrontPanelTest::panel(int resourceId) const
{
    const userint::Panel* p = find_panel(resourceId);
    if (!p) ADD_FAILURE() << "no panel of resource " << resourceId;
    return p;
}

const userint::Control* FrontPanelTest::control(int resourceId, const std::string& name) const
{
    const userint::Panel* p = panel(resourceId);
    if (!p) return nullptr;
    const userint::CtrlDesc* desc = p->desc->control(name);
    if (!desc) {
        ADD_FAILURE() << "no control " << name << " on resource " << resourceId;
        return nullptr;
    }
    // The name leads to an id in the panel's description, and the id to the live control. An
    // unknown panel or name fails the test; a described control missing from the live panel just
    // gives null.
    auto it = p->controls.find(desc->id);
    return it == p->controls.end() ? nullptr : &it->second;
}

double FrontPanelTest::number(int resourceId, const std::string& name) const
{
    const userint::Control* c = control(resourceId, name);
    // Without a control the readers fall back to 0, empty text or false, so a check that expects
    // such a value can pass for a missing live control.
    return c ? c->number : 0.0;
}

std::string FrontPanelTest::text(int resourceId, const std::string& name) const
{
    const userint::Control* c = control(resourceId, name);
    return c ? c->text : std::string();
}

bool FrontPanelTest::dimmed(int resourceId, const std::string& name) const
{
    const userint::Control* c = control(resourceId, name);
    return c && c->dimmed;
}

bool FrontPanelTest::visible(int resourceId, const std::string& name) const
{
    const userint::Control* c = control(resourceId, name);
    return c && c->visible;
}

std::vector<std::string> FrontPanelTest::item_labels(int resourceId, const std::string& name) const
{
    std::vector<std::string> labels;
    if (const userint::Control* c = control(resourceId, name))
        for (const userint::ListItem& item : c->items)
            labels.push_back(item.label);
    return labels;
}

bool FrontPanelTest::panel_dimmed(int resourceId) const
{
    const userint::Panel* p = panel(resourceId);
    return p && p->dimmed;
}

int FrontPanelTest::popup_count(const std::string& title) const
{
    int n = 0;
    for (const auto& popup : operator_.popups())
        n += popup.title == title ? 1 : 0;
    return n;
}

}  // namespace fp_test
