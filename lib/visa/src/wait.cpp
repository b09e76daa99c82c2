// The wait hook: a blocking VISA call keeps a single-threaded program's
// windows painted.

#include "own.h"
#include "session.h"

#include <future>
#include <mutex>
#include <new>
#include <thread>

namespace {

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

}  // namespace visa::detail
