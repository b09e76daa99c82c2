// One open instrument session of our own layer.  Each kind of session
// (simulated bus, VXI-11 link) implements the I/O part; what every session
// keeps alike (timeout, termination character, resource name, lock nesting)
// lives here, so the VISA calls above never ask which kind they hold.
#pragma once

#include "visa.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace visa::detail {

// The end conditions a read stops at besides the count.
struct ReadEnd {
    bool on_char = false;  // VI_ATTR_TERMCHAR_EN
    unsigned char term_char = '\n';
};

class Session {
public:
    explicit Session(std::string resource);
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& resource() const { return resource_; }
    ViUInt32 timeout() const { return timeout_; }
    // A wait in progress on the session gives up (viClose); its locks go.
    void close() noexcept;
    bool closed() const { return closed_; }

    ViStatus get_attribute(ViAttr attribute, void* value);
    ViStatus set_attribute(ViAttr attribute, ViAttrState value);
    // The nesting of VISA locks; the first lock and the last unlock reach
    // the device.
    ViStatus lock(ViAccessMode type, ViUInt32 timeout_ms, const char* requested_key,
                  char* access_key);
    ViStatus unlock();
    ViStatus flush(ViUInt16 mask);

    // The I/O interface each kind implements.  Every call returns a status
    // and ends within the session's timeout.
    virtual ViStatus write(ViConstBuf buffer, ViUInt32 count, ViUInt32& written) = 0;
    // Ends on END, on the termination character when enabled, or on count.
    virtual ViStatus read(ViBuf buffer, ViUInt32 count, const ReadEnd& end, ViUInt32& got) = 0;
    virtual ViStatus clear() = 0;
    virtual ViStatus read_stb(ViUInt16& stb) = 0;
    virtual ViStatus assert_trigger() = 0;
    // The rest of a reply kept for the next read is dropped.
    virtual void discard_input() {}

protected:
    // VI_ATTR_MANF_ID, VI_ATTR_MODEL_CODE, VI_ATTR_VXI_LA, VI_ATTR_SLOT:
    // false when the session has no such attribute.
    virtual bool device_attribute(ViAttr attribute, ViAttrState& value) = 0;
    // A session attribute the device makes unreadable (tests).
    virtual bool session_attribute_fails(ViAttr) { return false; }
    // The lock itself, with the session's first lock of a kind and its last
    // unlock; closing says the session is going (its link with it).
    virtual ViStatus acquire(bool exclusive, const std::string& key, ViUInt32 timeout_ms) = 0;
    virtual void release(bool exclusive, bool closing) = 0;

private:
    std::string resource_;
    std::atomic<ViUInt32> timeout_;
    std::atomic<bool> closed_{false};
    std::atomic<unsigned char> term_char_{'\n'};
    std::atomic<bool> term_char_enabled_{false};
    std::mutex lock_mutex_;
    int exclusive_locks_ = 0;
    int shared_locks_ = 0;
    std::string shared_key_;
};

// Opens the resource as the kind that serves it: VI_ERROR_RSRC_NFOUND when
// none does.
ViStatus open_session(const std::string& name, ViUInt32 timeout_ms, std::shared_ptr<Session>& out);
// Each kind's opener: false when the name is not one of its resources
// (status then unset); else the status of the open.
bool open_simulated(const std::string& name, std::shared_ptr<Session>& out, ViStatus& status);
bool open_vxi11(const std::string& name, ViUInt32 timeout_ms, std::shared_ptr<Session>& out,
                ViStatus& status);

// The tracing point of every message on every kind of session.
void notify_written(const std::string& resource, std::string_view message);
void notify_read(const std::string& resource, std::string_view message);
bool traced() noexcept;

// Runs the wait hook when one is installed and this thread is not in it: a
// plain hook returns at once, a sleeping one waits up to `most` (or until
// wake_wait_hook).  Says which ran.
enum class HookRun { none, plain, slept };
HookRun call_wait_hook(std::chrono::milliseconds most) noexcept;
// Ends a sleeping hook's wait early; from any thread.
void wake_wait_hook() noexcept;

}  // namespace visa::detail
