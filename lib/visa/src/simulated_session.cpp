// Sessions on the simulated bus: whole replies taken from the device and
// handed out in pieces, and locks kept per device in this process.

#include "session.h"

#include "simbus.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <new>
#include <thread>
#include <vector>

namespace visa::detail {
namespace {

using visa::sim::Bus;
using visa::sim::Device;
using clock = std::chrono::steady_clock;

// How long a waiting read sleeps between two polls of the device: briefly
// at first, as most replies come at once; a read that has waited longer is
// a slow generator, polled less often so the wait costs next to no CPU
// (every wake-up costs, so even the brief polls are not too brief).
constexpr auto poll_interval = std::chrono::milliseconds(5);
constexpr auto slow_poll_interval = visa::wait_hook_interval;
constexpr auto slow_after = std::chrono::milliseconds(50);
constexpr ViUInt16 mav = 0x10;

// Who holds a device: one session exclusively, or sessions sharing a key.
struct DeviceLock {
    const Session* exclusive = nullptr;
    std::string key;
    std::vector<const Session*> shared;
};

struct LockTable {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const Device*, DeviceLock> locks;

    static LockTable& instance()
    {
        static LockTable table;
        return table;
    }

    bool locked_out(const Device* device, const Session* me)
    {
        std::lock_guard lock(mutex);
        const auto it = locks.find(device);
        if (it == locks.end()) return false;
        const DeviceLock& held = it->second;
        if (held.exclusive) return held.exclusive != me;
        return !held.shared.empty() &&
               std::find(held.shared.begin(), held.shared.end(), me) == held.shared.end();
    }
};

class SimulatedSession final : public Session {
public:
    SimulatedSession(std::string resource, std::shared_ptr<Device> device)
        : Session(std::move(resource)), device_(std::move(device))
    {
    }

    ViStatus write(ViConstBuf buffer, ViUInt32 count, ViUInt32& written) override
    {
        // The caller's buffer goes to the device as it is: a block of
        // megabytes is not copied on the way.
        std::string_view message(reinterpret_cast<const char*>(buffer), count);
        if (!message.empty() && message.back() == '\n') message.remove_suffix(1);

        std::lock_guard lock(io_);
        if (closed()) return VI_ERROR_INV_OBJECT;
        if (locked_out()) return VI_ERROR_RSRC_LOCKED;
        // The instrument drops an unread reply when a new message comes.
        drop_pending();
        if (traced()) notify_written(resource(), message);
        try {
            device_->write_in_place(message);
        } catch (const std::bad_alloc&) {
            return VI_ERROR_ALLOC;
        } catch (...) {
            return VI_ERROR_IO;
        }
        written = count;
        return VI_SUCCESS;
    }

    ViStatus read(ViBuf buffer, ViUInt32 count, const ReadEnd& end, ViUInt32& got) override
    {
        const ViUInt32 tmo = timeout();
        const bool forever = tmo == VI_TMO_INFINITE;
        const auto start = clock::now();
        const auto deadline = start + std::chrono::milliseconds(tmo);
        auto next_hook = start + visa::wait_hook_interval;

        for (;;) {
            std::optional<clock::time_point> due;
            {
                std::lock_guard lock(io_);
                if (closed()) return VI_ERROR_INV_OBJECT;
                if (locked_out()) return VI_ERROR_RSRC_LOCKED;
                if (pending_pos_ >= pending_.size()) {
                    const ViStatus fetched = fetch();
                    if (fetched < VI_SUCCESS) return fetched;
                }
                if (pending_pos_ < pending_.size()) return take(buffer, count, end, got);
                due = reply_due();
            }
            auto now = clock::now();
            if (!forever && now >= deadline) return VI_ERROR_TMO;
            // When to look again: when the reply is due, else after a poll.
            clock::time_point look =
                now + (now - start < slow_after ? poll_interval : slow_poll_interval);
            if (due && *due > now) look = *due;
            if (!forever) look = std::min(look, deadline);
            if (now >= next_hook) {
                const HookRun ran =
                    call_wait_hook(std::chrono::ceil<std::chrono::milliseconds>(look - now));
                if (ran == HookRun::slept) {
                    // It slept until `look` or until something woke it: look
                    // again, then let it sleep on.
                    next_hook = now;
                    continue;
                }
                if (ran == HookRun::plain) {
                    // The device is polled again at once: a reply may have
                    // come while the hook ran.
                    next_hook = clock::now() + visa::wait_hook_interval;
                    continue;
                }
                next_hook = now + visa::wait_hook_interval;
            }
            std::this_thread::sleep_until(std::min(look, next_hook));
        }
    }

    ViStatus clear() override
    {
        std::lock_guard lock(io_);
        if (closed()) return VI_ERROR_INV_OBJECT;
        if (locked_out()) return VI_ERROR_RSRC_LOCKED;
        drop_pending();
        try {
            device_->clear();
        } catch (...) {
            return VI_ERROR_IO;
        }
        return VI_SUCCESS;
    }

    ViStatus read_stb(ViUInt16& stb) override
    {
        std::lock_guard lock(io_);
        if (closed()) return VI_ERROR_INV_OBJECT;
        if (locked_out()) return VI_ERROR_RSRC_LOCKED;
        try {
            if (!device_->status_byte(stb)) return VI_ERROR_NSUP_OPER;
        } catch (...) {
            return VI_ERROR_IO;
        }
        if (pending_pos_ < pending_.size()) stb |= mav;
        return VI_SUCCESS;
    }

    ViStatus assert_trigger() override
    {
        std::lock_guard lock(io_);
        if (closed()) return VI_ERROR_INV_OBJECT;
        if (locked_out()) return VI_ERROR_RSRC_LOCKED;
        try {
            return device_->trigger() ? VI_SUCCESS : VI_ERROR_NSUP_OPER;
        } catch (...) {
            return VI_ERROR_IO;
        }
    }

    void discard_input() override
    {
        std::lock_guard lock(io_);
        drop_pending();
    }

protected:
    bool device_attribute(ViAttr attribute, ViAttrState& value) override
    {
        return device_->attribute(attribute, value);
    }
    bool session_attribute_fails(ViAttr attribute) override
    {
        try {
            return device_->session_attribute_fails(attribute);
        } catch (...) {
            return true;
        }
    }

    ViStatus acquire(bool exclusive, const std::string& key, ViUInt32 timeout_ms) override
    {
        LockTable& table = LockTable::instance();
        std::unique_lock lock(table.mutex);
        auto free_for_me = [&] {
            const auto it = table.locks.find(device_.get());
            if (it == table.locks.end()) return true;
            const DeviceLock& held = it->second;
            if (held.exclusive && held.exclusive != this) return false;
            if (exclusive)
                return std::all_of(held.shared.begin(), held.shared.end(),
                                   [&](const Session* s) { return s == this; });
            return held.shared.empty() || held.key == key;
        };
        // Woken by every release; a close is seen within one slice.
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (closed()) return VI_ERROR_INV_OBJECT;
            if (free_for_me()) break;
            const auto now = clock::now();
            if (timeout_ms != VI_TMO_INFINITE && now >= deadline) return VI_ERROR_TMO;
            auto slice = clock::duration(slow_poll_interval);
            if (timeout_ms != VI_TMO_INFINITE) slice = std::min(slice, deadline - now);
            table.changed.wait_for(lock, slice);
        }
        DeviceLock& held = table.locks[device_.get()];
        if (exclusive) {
            held.exclusive = this;
        } else {
            held.key = key;
            held.shared.push_back(this);
        }
        return VI_SUCCESS;
    }

    void release(bool exclusive, bool /*closing*/) override
    {
        LockTable& table = LockTable::instance();
        {
            std::lock_guard lock(table.mutex);
            const auto it = table.locks.find(device_.get());
            if (it == table.locks.end()) return;
            DeviceLock& held = it->second;
            if (exclusive && held.exclusive == this) held.exclusive = nullptr;
            if (!exclusive) std::erase(held.shared, this);
            if (!held.exclusive && held.shared.empty()) table.locks.erase(it);
        }
        table.changed.notify_all();
    }

private:
    bool locked_out() { return LockTable::instance().locked_out(device_.get(), this); }

    void drop_pending()
    {
        pending_.clear();
        pending_pos_ = 0;
    }

    std::optional<clock::time_point> reply_due() const
    {
        try {
            return device_->reply_due();
        } catch (...) {
            return std::nullopt;  // polled as any other device
        }
    }

    // The device's next reply, if it has one, ended with "\n" for the reader.
    ViStatus fetch()
    {
        std::string reply;
        bool got = false;
        try {
            got = device_->read_message(reply);
        } catch (const std::bad_alloc&) {
            return VI_ERROR_ALLOC;
        } catch (...) {
            return VI_ERROR_IO;
        }
        if (!got) return VI_SUCCESS;
        if (!reply.empty() && reply.back() == '\n') reply.pop_back();
        notify_read(resource(), reply);
        reply.push_back('\n');
        pending_ = std::move(reply);
        pending_pos_ = 0;
        return VI_SUCCESS;
    }

    // From the reply held: up to count bytes, to the termination character
    // when enabled, or to its end.
    ViStatus take(ViBuf buffer, ViUInt32 count, const ReadEnd& end, ViUInt32& got)
    {
        const char* from = pending_.data() + pending_pos_;
        std::size_t n = std::min<std::size_t>(pending_.size() - pending_pos_, count);
        bool at_char = false;
        if (end.on_char && n > 0) {
            if (const void* hit = std::memchr(from, end.term_char, n)) {
                n = static_cast<std::size_t>(static_cast<const char*>(hit) - from) + 1;
                at_char = true;
            }
        }
        if (n > 0) std::memcpy(buffer, from, n);
        pending_pos_ += n;
        got = static_cast<ViUInt32>(n);
        if (pending_pos_ >= pending_.size()) {
            drop_pending();
            return VI_SUCCESS;
        }
        return at_char ? VI_SUCCESS_TERM_CHAR : VI_SUCCESS_MAX_CNT;
    }

    std::shared_ptr<Device> device_;
    std::mutex io_;        // one transfer at a time on this session
    std::string pending_;  // rest of a reply not yet read
    std::size_t pending_pos_ = 0;
};

}  // namespace

bool open_simulated(const std::string& name, std::shared_ptr<Session>& out, ViStatus& status)
{
    std::string canonical;
    std::shared_ptr<Device> device = Bus::instance().find(name, canonical);
    if (!device) return false;
    bool opens = false;
    try {
        opens = device->can_open();
    } catch (...) {
        opens = false;
    }
    if (!opens) {
        status = VI_ERROR_RSRC_NFOUND;
        return true;
    }
    out = std::make_shared<SimulatedSession>(canonical, std::move(device));
    status = VI_SUCCESS;
    return true;
}

}  // namespace visa::detail
