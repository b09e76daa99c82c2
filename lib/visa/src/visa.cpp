// The VISA calls of our own layer, over the simulated bus and VXI-11 (the
// global calls in dispatch.cpp come here unless a system VISA is loaded).
// Every object (resource manager,
// instrument session, find list) gets a fresh number from one counter; the
// table of objects is guarded by one mutex, and device I/O happens outside
// it so that a slow read on one session never blocks the others.

#include "visa.h"

#include "expression.h"
#include "own.h"
#include "registry.h"
#include "simbus.h"
#include "vxi11.h"
#include "vxi11/link.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using visa::sim::Bus;
using visa::sim::Device;

constexpr ViUInt32 default_timeout_ms = 2000;
// How long a waiting read sleeps between two polls of the device: briefly
// at first, as most replies come at once; a read that has waited longer is
// a slow generator, polled less often so the wait costs next to no CPU
// (every wake-up costs, so even the brief polls are not too brief).
constexpr auto poll_interval = std::chrono::milliseconds(5);
constexpr auto slow_poll_interval = visa::wait_hook_interval;
constexpr auto slow_after = std::chrono::milliseconds(50);

struct Instrument {
    std::string resource;  // as the bus spells it
    std::shared_ptr<Device> device;
    std::atomic<ViUInt32> timeout{default_timeout_ms};
    std::atomic<bool> closed{false};
    std::mutex io;        // one transfer at a time on this session
    std::string pending;  // rest of a reply not yet read
    std::size_t pending_pos = 0;
    // Over VXI-11 instead of the bus: the link, and the VXI attributes from
    // the gateway entry (none for a plain TCPIP resource).
    std::unique_ptr<visa::vxi11::Link> link;
    bool has_vxi_attributes = false;
    visa::vxi11::Gateway gateway;
};

struct FindList {
    std::vector<std::string> names;
    std::size_t next = 0;
};

enum class Kind { manager, instrument, find_list };

struct Object {
    Kind kind = Kind::manager;
    ViObject parent = VI_NULL;  // the resource manager of a session or list
    std::shared_ptr<Instrument> instrument;
    std::shared_ptr<FindList> list;
};

class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    // Returns VI_NULL when the numbers are used up.
    ViObject add(Object object)
    {
        std::lock_guard lock(mutex_);
        if (next_ == 0xFFFFFFFFu) return VI_NULL;
        const ViObject id = next_++;
        objects_.emplace(id, std::move(object));
        return id;
    }

    bool get(ViObject id, Object& out)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end()) return false;
        out = it->second;
        return true;
    }

    bool is(ViObject id, Kind kind)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        return it != objects_.end() && it->second.kind == kind;
    }

    std::shared_ptr<Instrument> instrument(ViObject id)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end() || it->second.kind != Kind::instrument) return nullptr;
        return it->second.instrument;
    }

    // Takes the next name of a find list; false past the end.
    enum class Next { ok, end, bad_object };
    Next next_name(ViObject id, std::string& name)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end() || it->second.kind != Kind::find_list) return Next::bad_object;
        FindList& list = *it->second.list;
        if (list.next >= list.names.size()) return Next::end;
        name = list.names[list.next++];
        return Next::ok;
    }

    // Closing a resource manager closes everything opened through it.
    bool close(ViObject id)
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(id);
        if (it == objects_.end()) return false;
        if (it->second.kind == Kind::manager) {
            for (auto child = objects_.begin(); child != objects_.end();) {
                if (child->second.parent == id) {
                    mark_closed(child->second);
                    child = objects_.erase(child);
                } else {
                    ++child;
                }
            }
        }
        mark_closed(it->second);
        objects_.erase(id);
        return true;
    }

    void close_all()
    {
        std::lock_guard lock(mutex_);
        for (auto& entry : objects_)
            mark_closed(entry.second);
        objects_.clear();
    }

private:
    static void mark_closed(const Object& object)
    {
        // A read still waiting on the session sees this and gives up.
        if (object.instrument) object.instrument->closed = true;
    }

    std::mutex mutex_;
    std::map<ViObject, Object> objects_;
    ViObject next_ = 1;
};

// The API boundary: nothing escapes as an exception.
template <class F>
ViStatus guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

void copy_descriptor(const std::string& name, ViChar* out)
{
    if (!out) return;
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(VI_FIND_BUFLEN - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

bool is_device_attribute(ViAttr attr)
{
    return attr == VI_ATTR_MANF_ID || attr == VI_ATTR_MODEL_CODE || attr == VI_ATTR_VXI_LA ||
           attr == VI_ATTR_SLOT;
}

bool is_read_only(ViAttr attr) { return attr == VI_ATTR_RSRC_NAME || is_device_attribute(attr); }

void notify_written(const std::string& resource, const std::string& message)
{
    if (auto* tap = Bus::instance().tap()) {
        try {
            tap->written(resource, message);
        } catch (...) {
            // A tracer that fails must not break the transfer it watches.
        }
    }
}

void notify_read(const std::string& resource, const std::string& message)
{
    if (auto* tap = Bus::instance().tap()) {
        try {
            tap->read(resource, message);
        } catch (...) {
        }
    }
}

// The installed wait hook.  Read under its own mutex and called outside it.
struct WaitHookSlot {
    std::mutex mutex;
    visa::WaitHook hook = nullptr;
    void* context = nullptr;
};

WaitHookSlot& wait_hook_slot()
{
    static WaitHookSlot slot;
    return slot;
}

// Set while this thread runs the hook: a VISA wait inside it must not
// re-enter it.
thread_local bool in_wait_hook = false;

// Runs the hook if one is installed; false when there was none to run.
bool call_wait_hook() noexcept
{
    if (in_wait_hook) return false;
    visa::WaitHook hook = nullptr;
    void* context = nullptr;
    {
        WaitHookSlot& slot = wait_hook_slot();
        std::lock_guard lock(slot.mutex);
        hook = slot.hook;
        context = slot.context;
    }
    if (!hook) return false;
    in_wait_hook = true;
    try {
        hook(context);
    } catch (...) {
        // The wait goes on; a failing hook must not end a transfer.
    }
    in_wait_hook = false;
    return true;
}

}  // namespace

namespace visa {

void set_wait_hook(WaitHook hook, void* context) noexcept
{
    WaitHookSlot& slot = wait_hook_slot();
    std::lock_guard lock(slot.mutex);
    slot.hook = hook;
    slot.context = context;
}

}  // namespace visa

namespace visa::detail {

bool has_wait_hook() noexcept
{
    if (in_wait_hook) return false;
    WaitHookSlot& slot = wait_hook_slot();
    std::lock_guard lock(slot.mutex);
    return slot.hook != nullptr;
}

ViStatus run_with_wait_hook(const std::function<ViStatus()>& body)
{
    // Also the boundary of a loaded library's calls: nothing escapes.
    try {
        if (!has_wait_hook()) return body();
        std::packaged_task<ViStatus()> task(body);
        std::future<ViStatus> done = task.get_future();
        std::thread worker(std::move(task));
        while (done.wait_for(visa::wait_hook_interval) != std::future_status::ready)
            call_wait_hook();
        worker.join();
        return done.get();
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

void close_all_objects() noexcept
{
    try {
        Registry::instance().close_all();
    } catch (...) {
    }
}

}  // namespace visa::detail

namespace {

// "TCPIP[board]::host[::device]::INSTR" into host and device.
bool parse_tcpip(const std::string& name, std::string& host, std::string& device)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = name.find("::", at);
        parts.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return text;
    };
    if (parts.size() < 3 || parts.size() > 4 || upper(parts.back()) != "INSTR") return false;
    const std::string board = upper(parts.front());
    if (board.rfind("TCPIP", 0) != 0 ||
        board.find_first_not_of("0123456789", 5) != std::string::npos)
        return false;
    host = parts[1];
    device = parts.size() == 4 ? parts[2] : "inst0";
    return !host.empty() && !device.empty();
}

// Opens a gateway entry's device, or a TCPIP resource, over VXI-11.
ViStatus open_vxi11(const std::string& name, Instrument& instrument)
{
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto fold = [](char c) {
                return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            };
            if (fold(a[i]) != fold(b[i])) return false;
        }
        return true;
    };
    std::string host, device;
    unsigned port = 0;
    bool known = false;
    for (const auto& entry : visa::vxi11::gateways()) {
        if (same(entry.resource, name)) {
            instrument.resource = entry.resource;
            instrument.gateway = entry;
            instrument.has_vxi_attributes = true;
            host = entry.host;
            device = entry.device;
            port = entry.port;
            known = true;
            break;
        }
    }
    if (!known) {
        if (!parse_tcpip(name, host, device)) return VI_ERROR_RSRC_NFOUND;
        instrument.resource = name;
    }
    const ViUInt32 timeout = instrument.timeout;
    return visa::detail::run_with_wait_hook(
        [&] { return visa::vxi11::Link::open(host, port, device, timeout, instrument.link); });
}

ViStatus write_vxi11(const std::shared_ptr<Instrument>& instrument, ViConstBuf buffer,
                     ViUInt32 count, ViUInt32* retCount)
{
    const ViUInt32 timeout = instrument->timeout;
    std::size_t written = 0;
    const ViStatus status = visa::detail::run_with_wait_hook([&]() -> ViStatus {
        std::lock_guard lock(instrument->io);
        if (instrument->closed) return VI_ERROR_INV_OBJECT;
        if (Bus::instance().tap()) {  // a copy only for a tracer (blocks are large)
            std::string message(reinterpret_cast<const char*>(buffer), count);
            if (!message.empty() && message.back() == '\n') message.pop_back();
            notify_written(instrument->resource, message);
        }
        return instrument->link->write(reinterpret_cast<const char*>(buffer), count, timeout,
                                       written);
    });
    if (retCount) *retCount = static_cast<ViUInt32>(written);
    return status;
}

ViStatus read_vxi11(const std::shared_ptr<Instrument>& instrument, ViBuf buffer, ViUInt32 count,
                    ViUInt32* retCount)
{
    if (count == 0) return VI_SUCCESS_MAX_CNT;
    const ViUInt32 timeout = instrument->timeout;
    std::string data;
    const ViStatus status = visa::detail::run_with_wait_hook([&]() -> ViStatus {
        std::lock_guard lock(instrument->io);
        if (instrument->closed) return VI_ERROR_INV_OBJECT;
        bool end = false;
        const ViStatus read = instrument->link->read(data, count, timeout, end);
        if (read >= VI_SUCCESS) {
            std::string traced = data;
            if (end && !traced.empty() && traced.back() == '\n') traced.pop_back();
            notify_read(instrument->resource, traced);
        }
        return read;
    });
    if (status < VI_SUCCESS) return status;
    std::memcpy(buffer, data.data(), data.size());
    if (retCount) *retCount = static_cast<ViUInt32>(data.size());
    return status;
}

struct StatusText {
    ViStatus status;
    const char* text;
};

constexpr StatusText status_texts[] = {
    {VI_SUCCESS, "Operation completed successfully."},
    {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
    {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
    {VI_WARN_NULL_OBJECT, "The specified object reference is uninitialized."},
    {VI_WARN_UNKNOWN_STATUS, "The status code passed to the operation could not be interpreted."},
    {VI_ERROR_SYSTEM_ERROR, "Unknown system error (miscellaneous error)."},
    {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
    {VI_ERROR_RSRC_LOCKED, "Specified type of lock cannot be obtained, or specified operation "
                           "cannot be performed, because the resource is locked."},
    {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
    {VI_ERROR_RSRC_NFOUND,
     "Insufficient location information or the device or resource is not present in the system."},
    {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
    {VI_ERROR_INV_ACC_MODE, "Invalid access mode."},
    {VI_ERROR_TMO, "Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR,
     "The specified attribute is not defined or supported by the referenced resource."},
    {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not "
                               "supported as defined by the resource."},
    {VI_ERROR_ATTR_READONLY, "The specified attribute is read-only."},
    {VI_ERROR_ABORT, "User abort occurred during transfer."},
    {VI_ERROR_INV_SETUP, "Unable to start operation because setup is invalid (due to attributes "
                         "being set to an inconsistent state)."},
    {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
    {VI_ERROR_IO, "Could not perform operation because of I/O error."},
    {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
    {VI_ERROR_USER_BUF,
     "A specified user buffer is not valid or cannot be accessed for the required size."},
    {VI_ERROR_INV_PARAMETER,
     "The value of some parameter (which parameter is not known) is invalid."},
    {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
};

}  // namespace

namespace visa::own {

ViStatus viClear(ViSession session)
{
    return guarded([&]() -> ViStatus {
        const auto instrument = Registry::instance().instrument(session);
        if (!instrument) return VI_ERROR_INV_OBJECT;
        if (instrument->link) {
            const ViUInt32 timeout = instrument->timeout;
            return visa::detail::run_with_wait_hook([&]() -> ViStatus {
                std::lock_guard lock(instrument->io);
                if (instrument->closed) return VI_ERROR_INV_OBJECT;
                return instrument->link->clear(timeout);
            });
        }
        std::lock_guard lock(instrument->io);
        if (instrument->closed) return VI_ERROR_INV_OBJECT;
        instrument->pending.clear();
        instrument->pending_pos = 0;
        return VI_SUCCESS;
    });
}

ViStatus viStatusDesc(ViObject /*object*/, ViStatus status, ViChar description[])
{
    return guarded([&]() -> ViStatus {
        if (!description) return VI_ERROR_INV_PARAMETER;
        for (const StatusText& entry : status_texts) {
            if (entry.status == status) {
                copy_descriptor(entry.text, description);
                return VI_SUCCESS;
            }
        }
        char text[64];
        std::snprintf(text, sizeof text, "Unknown status 0x%08X.", static_cast<unsigned>(status));
        copy_descriptor(text, description);
        return VI_WARN_UNKNOWN_STATUS;
    });
}

ViStatus viOpenDefaultRM(ViSession* resourceManager)
{
    return guarded([&]() -> ViStatus {
        if (!resourceManager) return VI_ERROR_INV_PARAMETER;
        *resourceManager = VI_NULL;
        const ViObject id =
            Registry::instance().add(Object{Kind::manager, VI_NULL, nullptr, nullptr});
        if (id == VI_NULL) return VI_ERROR_ALLOC;
        *resourceManager = id;
        return VI_SUCCESS;
    });
}

ViStatus viFindRsrc(ViSession resourceManager, ViConstString expr, ViFindList* findList,
                    ViUInt32* retCount, ViChar instrDesc[])
{
    return guarded([&]() -> ViStatus {
        if (findList) *findList = VI_NULL;
        if (retCount) *retCount = 0;
        if (instrDesc) instrDesc[0] = '\0';
        auto& registry = Registry::instance();
        if (!registry.is(resourceManager, Kind::manager)) return VI_ERROR_INV_OBJECT;
        if (!expr) return VI_ERROR_INV_EXPR;
        const auto pattern = visa::sim::detail::Expression::compile(expr);
        if (!pattern) return VI_ERROR_INV_EXPR;

        auto list = std::make_shared<FindList>();
        for (const std::string& name : Bus::instance().resources())
            if (pattern->matches(name)) list->names.push_back(name);
        // Then the devices behind gateways, in the order of the setting; a
        // name already on the bus is the bus's.
        for (const auto& entry : visa::vxi11::gateways())
            if (pattern->matches(entry.resource) && !Bus::instance().find(entry.resource))
                list->names.push_back(entry.resource);
        if (list->names.empty()) return VI_ERROR_RSRC_NFOUND;

        list->next = 1;
        const std::string first = list->names.front();
        const auto count = static_cast<ViUInt32>(list->names.size());
        if (findList) {  // without a place for it the list is not kept
            const ViObject id =
                registry.add(Object{Kind::find_list, resourceManager, nullptr, list});
            if (id == VI_NULL) return VI_ERROR_ALLOC;
            *findList = id;
        }
        if (retCount) *retCount = count;
        copy_descriptor(first, instrDesc);
        return VI_SUCCESS;
    });
}

ViStatus viFindNext(ViFindList findList, ViChar instrDesc[])
{
    return guarded([&]() -> ViStatus {
        if (instrDesc) instrDesc[0] = '\0';
        std::string name;
        switch (Registry::instance().next_name(findList, name)) {
        case Registry::Next::bad_object: return VI_ERROR_INV_OBJECT;
        case Registry::Next::end: return VI_ERROR_RSRC_NFOUND;
        case Registry::Next::ok: break;
        }
        copy_descriptor(name, instrDesc);
        return VI_SUCCESS;
    });
}

ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                ViUInt32 /*timeout*/, ViSession* session)
{
    return guarded([&]() -> ViStatus {
        if (session) *session = VI_NULL;
        auto& registry = Registry::instance();
        if (!registry.is(resourceManager, Kind::manager)) return VI_ERROR_INV_OBJECT;
        if (!session) return VI_ERROR_INV_PARAMETER;
        if (!name) return VI_ERROR_INV_RSRC_NAME;
        // Locking is not offered: every session has the device to itself.
        if (mode != VI_NO_LOCK) return VI_ERROR_INV_ACC_MODE;

        auto instrument = std::make_shared<Instrument>();
        instrument->device = Bus::instance().find(name, instrument->resource);
        if (instrument->device) {
            bool opens = false;
            try {
                opens = instrument->device->can_open();
            } catch (...) {
                opens = false;
            }
            if (!opens) return VI_ERROR_RSRC_NFOUND;
        } else {
            const ViStatus status = open_vxi11(name, *instrument);
            if (status < VI_SUCCESS) return status;
        }

        const ViObject id =
            registry.add(Object{Kind::instrument, resourceManager, std::move(instrument), nullptr});
        if (id == VI_NULL) return VI_ERROR_ALLOC;
        // The manager may have been closed meanwhile; then so is this session.
        if (!registry.is(resourceManager, Kind::manager)) {
            registry.close(id);
            return VI_ERROR_INV_OBJECT;
        }
        *session = id;
        return VI_SUCCESS;
    });
}

ViStatus viClose(ViObject object)
{
    return guarded([&]() -> ViStatus {
        if (object == VI_NULL) return VI_WARN_NULL_OBJECT;
        return Registry::instance().close(object) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
    });
}

ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value)
{
    return guarded([&]() -> ViStatus {
        Object entry;
        if (!Registry::instance().get(object, entry)) return VI_ERROR_INV_OBJECT;
        if (!value) return VI_ERROR_INV_PARAMETER;
        if (entry.kind != Kind::instrument) return VI_ERROR_NSUP_ATTR;
        const Instrument& instrument = *entry.instrument;

        if (attribute == VI_ATTR_TMO_VALUE) {
            // Only a session on the bus has a device that can refuse it.
            if (instrument.device && instrument.device->session_attribute_fails(attribute))
                return VI_ERROR_NSUP_ATTR;
            const ViUInt32 tmo = instrument.timeout;
            std::memcpy(value, &tmo, sizeof tmo);
            return VI_SUCCESS;
        }
        if (attribute == VI_ATTR_RSRC_NAME) {
            copy_descriptor(instrument.resource, static_cast<ViChar*>(value));
            return VI_SUCCESS;
        }
        if (!is_device_attribute(attribute)) return VI_ERROR_NSUP_ATTR;

        ViAttrState raw = 0;
        bool known = false;
        if (instrument.link) {
            known = instrument.has_vxi_attributes;
            const auto& g = instrument.gateway;
            raw = attribute == VI_ATTR_MANF_ID      ? g.manufacturer
                  : attribute == VI_ATTR_MODEL_CODE ? g.model_code
                  : attribute == VI_ATTR_VXI_LA     ? g.logical_address
                                                    : static_cast<ViAttrState>(g.slot);
        } else {
            try {
                known = instrument.device->attribute(attribute, raw);
            } catch (...) {
                known = false;
            }
        }
        if (!known) return VI_ERROR_NSUP_ATTR;
        if (attribute == VI_ATTR_SLOT) {
            const auto slot = static_cast<ViInt16>(raw);
            std::memcpy(value, &slot, sizeof slot);
        } else {
            const auto word = static_cast<ViUInt16>(raw);
            std::memcpy(value, &word, sizeof word);
        }
        return VI_SUCCESS;
    });
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value)
{
    return guarded([&]() -> ViStatus {
        Object entry;
        if (!Registry::instance().get(object, entry)) return VI_ERROR_INV_OBJECT;
        if (entry.kind != Kind::instrument) return VI_ERROR_NSUP_ATTR;
        if (attribute == VI_ATTR_TMO_VALUE) {
            if (value > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
            entry.instrument->timeout = static_cast<ViUInt32>(value);
            return VI_SUCCESS;
        }
        if (is_read_only(attribute)) return VI_ERROR_ATTR_READONLY;
        return VI_ERROR_NSUP_ATTR;
    });
}

ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    return guarded([&]() -> ViStatus {
        if (retCount) *retCount = 0;
        const auto instrument = Registry::instance().instrument(session);
        if (!instrument) return VI_ERROR_INV_OBJECT;
        if (!buffer && count > 0) return VI_ERROR_USER_BUF;

        if (instrument->link) return write_vxi11(instrument, buffer, count, retCount);

        // The caller's buffer goes to the device as it is: a block of
        // megabytes is not copied on the way.
        std::string_view message(reinterpret_cast<const char*>(buffer), count);
        if (!message.empty() && message.back() == '\n') message.remove_suffix(1);

        std::lock_guard lock(instrument->io);
        if (instrument->closed) return VI_ERROR_INV_OBJECT;
        // The instrument drops an unread reply when a new message comes.
        instrument->pending.clear();
        instrument->pending_pos = 0;
        if (Bus::instance().tap()) notify_written(instrument->resource, std::string(message));
        try {
            instrument->device->write_in_place(message);
        } catch (const std::bad_alloc&) {
            return VI_ERROR_ALLOC;
        } catch (...) {
            return VI_ERROR_IO;
        }
        if (retCount) *retCount = count;
        return VI_SUCCESS;
    });
}

ViStatus viRead(ViSession session, ViBuf buffer, ViUInt32 count, ViUInt32* retCount)
{
    return guarded([&]() -> ViStatus {
        if (retCount) *retCount = 0;
        const auto instrument = Registry::instance().instrument(session);
        if (!instrument) return VI_ERROR_INV_OBJECT;
        if (!buffer && count > 0) return VI_ERROR_USER_BUF;
        if (instrument->link) return read_vxi11(instrument, buffer, count, retCount);

        using clock = std::chrono::steady_clock;
        const ViUInt32 tmo = instrument->timeout;
        const bool forever = tmo == VI_TMO_INFINITE;
        const auto start = clock::now();
        const auto deadline = start + std::chrono::milliseconds(tmo);
        auto next_hook = start + visa::wait_hook_interval;

        for (;;) {
            {
                std::lock_guard lock(instrument->io);
                if (instrument->closed) return VI_ERROR_INV_OBJECT;
                if (instrument->pending_pos >= instrument->pending.size()) {
                    std::string reply;
                    bool got = false;
                    try {
                        got = instrument->device->read_message(reply);
                    } catch (const std::bad_alloc&) {
                        return VI_ERROR_ALLOC;
                    } catch (...) {
                        return VI_ERROR_IO;
                    }
                    if (got) {
                        if (!reply.empty() && reply.back() == '\n') reply.pop_back();
                        notify_read(instrument->resource, reply);
                        reply.push_back('\n');
                        instrument->pending = std::move(reply);
                        instrument->pending_pos = 0;
                    }
                }
                const std::size_t left = instrument->pending.size() - instrument->pending_pos;
                if (left > 0) {
                    const std::size_t n = std::min<std::size_t>(left, count);
                    if (n > 0)
                        std::memcpy(buffer, instrument->pending.data() + instrument->pending_pos,
                                    n);
                    instrument->pending_pos += n;
                    if (retCount) *retCount = static_cast<ViUInt32>(n);
                    if (instrument->pending_pos < instrument->pending.size())
                        return VI_SUCCESS_MAX_CNT;
                    instrument->pending.clear();
                    instrument->pending_pos = 0;
                    return VI_SUCCESS;
                }
            }
            auto now = clock::now();
            if (!forever && now >= deadline) return VI_ERROR_TMO;
            if (now >= next_hook) {
                // The device is polled again at once: a reply may have come
                // while the hook ran.
                if (call_wait_hook()) now = clock::now();
                next_hook = now + visa::wait_hook_interval;
                continue;
            }
            const clock::duration interval =
                now - start < slow_after ? poll_interval : slow_poll_interval;
            std::this_thread::sleep_for(
                forever ? interval : std::min<clock::duration>(interval, deadline - now));
        }
    });
}

}  // namespace visa::own
