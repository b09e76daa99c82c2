// The simulated bus behind the VISA layer: the devices that viFindRsrc
// lists and viOpen reaches.  Devices are added by tests, or from the
// environment at start-up (simgen::install_from_environment).
#pragma once

#include "visa.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace visa::sim {

// A device on the bus: register attributes plus a message endpoint.
class Device {
public:
    virtual ~Device() = default;
    // VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA, VI_ATTR_SLOT.
    // Returns false for an attribute the device does not have (or cannot
    // give right now: a device can be made to fail its reads).
    virtual bool attribute(ViAttr attr, ViAttrState& value) const = 0;
    // Whether viOpen on this device succeeds (a device can refuse, to test
    // a resource that cannot be opened).
    virtual bool can_open() const { return true; }
    // Whether reading a session attribute kept by the VISA layer itself
    // (VI_ATTR_TMO_VALUE) fails, to test a caller that cannot read it.
    virtual bool session_attribute_fails(ViAttr) const { return false; }
    // One complete message from the controller (terminator stripped).
    virtual void write_message(const std::string& message) = 0;
    // The same message as viWrite was handed it, valid only during the call.
    // A device that reads it in place overrides this; by default it is
    // copied into a string for write_message.
    virtual void write_in_place(std::string_view message) { write_message(std::string(message)); }
    // Next complete reply, if one is ready.  Returns false when the device
    // has nothing to say (the reader then times out).  The bus ends the reply
    // with "\n" for the reader unless it already ends with one.
    virtual bool read_message(std::string& reply) = 0;
    // When the next reply will be ready, for one that is coming later (a
    // slow device); nullopt when none is on its way or the device cannot
    // tell.  A reader sleeps until then instead of polling.
    virtual std::optional<std::chrono::steady_clock::time_point> reply_due() const
    {
        return std::nullopt;
    }
    // Device clear: the output queue is emptied.  By default every reply
    // that is ready is taken and dropped.
    virtual void clear()
    {
        std::string reply;
        while (read_message(reply)) {
        }
    }
    // The status byte as *STB? gives it; false for a device without one.
    // The bus adds MAV (0x10) while it holds part of a reply.
    virtual bool status_byte(ViUInt16& /*stb*/) { return false; }
    // A bus trigger; false when the device takes none.
    virtual bool trigger() { return true; }
};

// Observer of every byte that crosses the bus (one point for tracing).
struct TrafficTap {
    virtual ~TrafficTap() = default;
    virtual void written(const std::string& resource, const std::string& message) = 0;
    virtual void read(const std::string& resource, const std::string& message) = 0;
};

class Bus {
public:
    static Bus& instance();
    // Resources are listed in the order they were added.  Throws
    // std::invalid_argument for an empty name, a name that does not fit a
    // VI_FIND_BUFLEN buffer, a name already on the bus (ignoring case) or no
    // device.  Setup of the bus, not a VISA call, so it may throw.
    void add(const std::string& resource, std::shared_ptr<Device> device);
    // Takes a device off the bus (sessions already open on it keep it).
    // False when the name is not on the bus.
    bool remove(const std::string& resource);
    // Removes devices and the tap, and closes every open VISA object
    // (resource managers, sessions, find lists).
    void clear();
    std::shared_ptr<Device> find(const std::string& resource) const;  // case-insensitive
    // Same, also giving the name as it was added (the canonical spelling).
    std::shared_ptr<Device> find(const std::string& resource, std::string& canonical) const;
    std::vector<std::string> resources() const;
    void set_tap(TrafficTap* tap);  // not owned
    TrafficTap* tap() const;
    // Our VISA layer built as a shared library and loaded into this process
    // serves this bus too: clear() closes what it opened as well.
    void add_closer(void (*close_all)() noexcept);

private:
    Bus() = default;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<Device>>> devices_;
    TrafficTap* tap_ = nullptr;
    std::vector<void (*)() noexcept> closers_;
};

// Whole-string match of a VISA resource expression, ignoring case.  An
// expression that is not well formed matches nothing (viFindRsrc reports it
// as VI_ERROR_INV_EXPR).
bool match_expression(const std::string& expression, const std::string& resource);
bool valid_expression(const std::string& expression);

}  // namespace visa::sim
