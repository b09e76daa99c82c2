// What every kind of session keeps alike: attributes, lock nesting, flush,
// and the choice of the kind that opens a resource.

#include "session.h"

#include "resource_name.h"
#include "simbus.h"

#include <algorithm>
#include <cstring>

namespace visa::detail {
namespace {

constexpr ViUInt32 default_timeout_ms = 2000;

// The caller's buffer must hold VI_FIND_BUFLEN characters. Longer text is cut to one less, which
// leaves room for the terminator.
void copy_text(const std::string& text, void* out)
{
    auto* chars = static_cast<ViChar*>(out);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(VI_FIND_BUFLEN - 1));
    std::memcpy(chars, text.data(), n);
    chars[n] = '\0';
}

// T sets how many bytes are written, so it must be the type the caller's variable has for that
// attribute. The copy goes through memcpy because out may not be aligned for T.
template <class T>
void put(T value, void* out)
{
    std::memcpy(out, &value, sizeof value);
}

bool is_device_attribute(ViAttr attr)
{
    return attr == VI_ATTR_MANF_ID || attr == VI_ATTR_MODEL_CODE || attr == VI_ATTR_VXI_LA ||
           attr == VI_ATTR_SLOT;
}

bool is_read_only(ViAttr attr)
{
    return attr == VI_ATTR_RSRC_NAME || attr == VI_ATTR_RSRC_CLASS || attr == VI_ATTR_INTF_TYPE ||
           attr == VI_ATTR_INTF_NUM || is_device_attribute(attr);
}

}  // namespace

Session::Session(std::string resource)
    : resource_(std::move(resource)), timeout_(default_timeout_ms)
{
}

// The flag is set before the mutex is taken, so a lock() still waiting in acquire() can see it and
// give up. The device saw one acquire per kind of lock however deep the nesting, so one release
// per kind is enough. A release that throws is swallowed, and the counts still end at zero.
void Session::close() noexcept
{
    closed_ = true;
    std::lock_guard lock(lock_mutex_);
    try {
        if (exclusive_locks_ > 0) release(true, true);
        if (shared_locks_ > 0) release(false, true);
    } catch (...) {
    }
    exclusive_locks_ = shared_locks_ = 0;
}

ViStatus Session::get_attribute(ViAttr attribute, void* value)
{
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        if (session_attribute_fails(attribute)) return VI_ERROR_NSUP_ATTR;
        put<ViUInt32>(timeout_, value);
        return VI_SUCCESS;
    case VI_ATTR_RSRC_NAME: copy_text(resource_, value); return VI_SUCCESS;
    case VI_ATTR_RSRC_CLASS: copy_text("INSTR", value); return VI_SUCCESS;
    case VI_ATTR_TERMCHAR: put<ViUInt8>(term_char_, value); return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        put<ViBoolean>(term_char_enabled_ ? VI_TRUE : VI_FALSE, value);
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN: put<ViBoolean>(VI_TRUE, value); return VI_SUCCESS;
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_INTF_NUM: {
        ResourceName parsed;
        std::string why;
        // Type and board are worked out from the name on each call. A simulated device may carry a
        // name of another form, and then it has neither attribute.
        if (!parse_resource_name(resource_, parsed, why)) return VI_ERROR_NSUP_ATTR;
        put<ViUInt16>(attribute == VI_ATTR_INTF_TYPE ? parsed.interface_type : parsed.board, value);
        return VI_SUCCESS;
    }
    default: break;
    }
    if (!is_device_attribute(attribute)) return VI_ERROR_NSUP_ATTR;
    ViAttrState raw = 0;
    bool known = false;
    // The kind of session may run device code here; an exception must not reach the VISA caller,
    // so it counts as a missing attribute.
    try {
        known = device_attribute(attribute, raw);
    } catch (...) {
        known = false;
    }
    if (!known) return VI_ERROR_NSUP_ATTR;
    // The slot is signed and the other device attributes are not: a slot of -1 keeps its sign only
    // through ViInt16.
    if (attribute == VI_ATTR_SLOT)
        put(static_cast<ViInt16>(raw), value);
    else
        put(static_cast<ViUInt16>(raw), value);
    return VI_SUCCESS;
}

ViStatus Session::set_attribute(ViAttr attribute, ViAttrState value)
{
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        // Where ViAttrState is wider than 32 bits, the cast alone would turn 0x100000000 into a
        // timeout of 0.
        if (value > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
        timeout_ = static_cast<ViUInt32>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
        term_char_ = static_cast<unsigned char>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        if (value > 1) return VI_ERROR_NSUP_ATTR_STATE;
        term_char_enabled_ = value == 1;
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
        // Every message ends with END; a message without it is not offered.
        return value == VI_TRUE ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE;
    default: break;
    }
    // An attribute that can be read but not set gets its own error, apart from one this layer does
    // not know.
    return is_read_only(attribute) ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
}

// Works in three steps: under lock_mutex_ a nested lock is only counted; the first of a kind waits
// in acquire() with the mutex free; then the mutex is taken again to record the result. A session
// may hold both kinds at once, each with its own count.
ViStatus Session::lock(ViAccessMode type, ViUInt32 timeout_ms, const char* requested_key,
                       char* access_key)
{
    if (type != VI_EXCLUSIVE_LOCK && type != VI_SHARED_LOCK) return VI_ERROR_INV_LOCK_TYPE;
    const bool exclusive = type == VI_EXCLUSIVE_LOCK;
    const std::string requested = requested_key ? requested_key : "";
    // The same bound as in copy_text, so an accepted key can be handed back whole.
    if (requested.size() >= static_cast<std::size_t>(VI_FIND_BUFLEN))
        return VI_ERROR_INV_ACCESS_KEY;
    std::string key;
    {
        std::lock_guard lock(lock_mutex_);
        if (closed_) return VI_ERROR_INV_OBJECT;
        if (exclusive && exclusive_locks_ > 0) {
            ++exclusive_locks_;
            return VI_SUCCESS_NESTED_EXCLUSIVE;
        }
        if (!exclusive && shared_locks_ > 0) {
            // With no key asked for, the nested lock joins under the key already held; a different
            // key is refused and the count stays as it was.
            if (!requested.empty() && requested != shared_key_) return VI_ERROR_INV_ACCESS_KEY;
            ++shared_locks_;
            if (access_key) copy_text(shared_key_, access_key);
            return VI_SUCCESS_NESTED_SHARED;
        }
        // Shared by all sessions and atomic, since each session holds only its own mutex here; two
        // sessions therefore do not generate the same key.
        static std::atomic<unsigned> made{0};
        if (!exclusive)
            key = requested.empty() ? "kx7468visa-key-" + std::to_string(++made) : requested;
    }
    // The wait for the device is made without the session's own lock, so
    // that closing the session ends it.
    const ViStatus status = acquire(exclusive, key, timeout_ms);
    if (status < VI_SUCCESS) return status;
    std::lock_guard lock(lock_mutex_);
    // close() came during the wait. It could not see this lock, which was not yet counted, so the
    // lock must be given back here or the device would stay held by a closed session.
    if (closed_) {
        release(exclusive, true);
        return VI_ERROR_INV_OBJECT;
    }
    if (exclusive) {
        ++exclusive_locks_;
    } else {
        shared_key_ = key;
        ++shared_locks_;
        if (access_key) copy_text(key, access_key);
    }
    return VI_SUCCESS;
}

// Exclusive locks are undone before shared ones, whatever order they were taken in. With two
// exclusive and one shared, three calls return nested exclusive, nested shared and plain success;
// the device is released on the second and the third.
ViStatus Session::unlock()
{
    std::lock_guard lock(lock_mutex_);
    if (closed_) return VI_ERROR_INV_OBJECT;
    if (exclusive_locks_ > 0) {
        if (--exclusive_locks_ == 0) release(true, false);
    } else if (shared_locks_ > 0) {
        if (--shared_locks_ == 0) release(false, false);
    } else {
        return VI_ERROR_SESN_NLOCKED;
    }
    if (exclusive_locks_ > 0) return VI_SUCCESS_NESTED_EXCLUSIVE;
    if (shared_locks_ > 0) return VI_SUCCESS_NESTED_SHARED;
    return VI_SUCCESS;
}

ViStatus Session::flush(ViUInt16 mask)
{
    constexpr ViUInt16 known = 0xFF;
    // An empty mask, or one with bits above the low eight, is refused before anything is dropped.
    if (mask == 0 || (mask & ~known) != 0) return VI_ERROR_INV_MASK;
    // Keeping and discarding the same buffer contradict each other, so the pair is refused.
    if ((mask & VI_READ_BUF) && (mask & VI_READ_BUF_DISCARD)) return VI_ERROR_INV_MASK;
    if ((mask & VI_WRITE_BUF) && (mask & VI_WRITE_BUF_DISCARD)) return VI_ERROR_INV_MASK;
    // Only the two read discards cause work; the other accepted bits just return success.
    if (mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD)) discard_input();
    return VI_SUCCESS;
}

// The simulated bus is asked first, so a device on it hides a network instrument of the same name.
// An opener that returns true has claimed the name, and its status is final even when it is an
// error. On failure out is empty.
ViStatus open_session(const std::string& name, ViUInt32 timeout_ms, std::shared_ptr<Session>& out)
{
    out.reset();
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    if (open_simulated(name, out, status)) return status;
    if (open_vxi11(name, timeout_ms, out, status)) return status;
    return VI_ERROR_RSRC_NFOUND;
}

// Lets a sender skip notify_written, and the copy of the message made there, when nobody listens.
// Failing to reach the bus counts as no tap.
bool traced() noexcept
{
    try {
        return visa::sim::Bus::instance().tap() != nullptr;
    } catch (...) {
        return false;
    }
}

// The bus lock is held only while the pointer is fetched, not during the call. A tap must
// therefore outlive the transfers in progress, even after it is taken off the bus.
void notify_written(const std::string& resource, std::string_view message)
{
    if (auto* tap = visa::sim::Bus::instance().tap()) {
        try {
            tap->written(resource, std::string(message));
        } catch (...) {
            // A tracer that fails must not break the transfer it watches.
        }
    }
}

void notify_read(const std::string& resource, std::string_view message)
{
    if (auto* tap = visa::sim::Bus::instance().tap()) {
        try {
            tap->read(resource, std::string(message));
        } catch (...) {
        }
    }
}

}  // namespace visa::detail
