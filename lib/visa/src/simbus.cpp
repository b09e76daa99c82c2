/*
 * Keeps the simulated devices under their resource names, along with the traffic tap and the
 * functions that close VISA objects. One mutex guards all three. Lookups hand out shared pointers,
 * so a device taken off the bus lives on while a session holds it. A shared library can be
 * attached to its host process's bus: instance() then returns that bus, and clearing it closes the
 * objects of both layers.
 */
#include "simbus.h"

#include "expression.h"
#include "registry.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace visa::sim {
namespace {

// Only ASCII letters are folded, so "vxi0::24::instr" finds "VXI0::24::INSTR".
bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

namespace {

// Set in our shared library when the process that loaded it has a bus.
std::atomic<Bus*> attached{nullptr};

}  // namespace

Bus& Bus::instance()
{
    // The acquire pairs with the release in attach_bus, so the closer registered there is visible
    // with the pointer. The local bus is built only if a call finds nothing attached.
    if (Bus* bus = attached.load(std::memory_order_acquire)) return *bus;
    static Bus bus;
    return bus;
}

void Bus::add_closer(void (*close_all)() noexcept)
{
    std::lock_guard lock(mutex_);
    closers_.push_back(close_all);
}

void Bus::add(const std::string& resource, std::shared_ptr<Device> device)
{
    if (resource.empty()) throw std::invalid_argument("simulated bus: empty resource name");
    // Leaves room for the terminator when the name is copied into a buffer of VI_FIND_BUFLEN
    // characters.
    if (resource.size() >= static_cast<std::size_t>(VI_FIND_BUFLEN))
        throw std::invalid_argument("simulated bus: resource name longer than " +
                                    std::to_string(VI_FIND_BUFLEN - 1) +
                                    " characters: " + resource);
    if (resource.find('\0') != std::string::npos)
        throw std::invalid_argument("simulated bus: resource name holds a zero byte");
    if (!device) throw std::invalid_argument("simulated bus: no device for " + resource);
    // Held from the duplicate check through the insertion, so two threads cannot both add the same
    // name.
    std::lock_guard lock(mutex_);
    for (const auto& entry : devices_)
        if (same_name(entry.first, resource))
            throw std::invalid_argument("simulated bus: " + resource + " is already on the bus");
    devices_.emplace_back(resource, std::move(device));
}

bool Bus::remove(const std::string& resource)
{
    std::lock_guard lock(mutex_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (same_name(it->first, resource)) {
            devices_.erase(it);
            return true;
        }
    }
    return false;
}

void Bus::clear()
{
    std::vector<void (*)() noexcept> closers;
    {
        std::lock_guard lock(mutex_);
        devices_.clear();
        tap_ = nullptr;
        // Copied so that the closers can run after the lock is dropped.
        closers = closers_;
    }
    // Outside the bus lock: the VISA layer takes its own lock and then may
    // look at the bus.
    visa::detail::close_all_objects();
    for (auto* close_all : closers)
        close_all();
}

std::shared_ptr<Device> Bus::find(const std::string& resource) const
{
    std::string canonical;
    return find(resource, canonical);
}

// canonical receives the spelling given to add(), not the caller's, and is left alone when nothing
// matches.
std::shared_ptr<Device> Bus::find(const std::string& resource, std::string& canonical) const
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : devices_) {
        if (same_name(entry.first, resource)) {
            canonical = entry.first;
            return entry.second;
        }
    }
    return nullptr;
}

std::vector<std::string> Bus::resources() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(devices_.size());
    for (const auto& entry : devices_)
        names.push_back(entry.first);
    return names;
}

void Bus::set_tap(TrafficTap* tap)
{
    std::lock_guard lock(mutex_);
    tap_ = tap;
}

TrafficTap* Bus::tap() const
{
    std::lock_guard lock(mutex_);
    return tap_;
}

// An expression that does not compile matches nothing; valid_expression tells that case from a
// plain mismatch.
bool match_expression(const std::string& expression, const std::string& resource)
{
    const auto compiled = detail::Expression::compile(expression);
    return compiled && compiled->matches(resource);
}

bool valid_expression(const std::string& expression)
{
    return detail::Expression::compile(expression).has_value();
}

}  // namespace visa::sim

namespace visa::detail {

void attach_bus(visa::sim::Bus* bus) noexcept
{
    // A bus must not be attached to itself, and a repeated call with the attached bus stops here
    // too, so its closer is not registered twice.
    if (!bus || bus == &visa::sim::Bus::instance()) return;
    // Registered before the pointer is published, so that objects opened through the attached bus
    // are already covered by its clear().
    bus->add_closer(&close_all_objects);
    visa::sim::attached.store(bus, std::memory_order_release);
}

}  // namespace visa::detail
