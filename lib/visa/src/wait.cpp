// The wait hook: a blocking VISA call keeps a single-threaded program's
// windows painted.

#include "own.h"
#include "session.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <thread>

namespace {

// The installed wait hook.  Read under its own mutex and called outside it.
struct WaitHookSlot {
    std::mutex mutex;
    visa::WaitHook hook = nullptr;              // a plain hook, or
    visa::SleepingWaitHook sleeping = nullptr;  // a sleeping one and its wake
    visa::WaitWake wake = nullptr;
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

// How long a sleeping hook may wait for a worker, which wakes it when done:
// the bound only limits the cost of a wake gone astray.
constexpr std::chrono::milliseconds worker_wait_bound{1000};

}  // namespace

namespace visa {

void set_wait_hook(WaitHook hook, void* context) noexcept
{
    WaitHookSlot& slot = wait_hook_slot();
    std::lock_guard lock(slot.mutex);
    slot.hook = hook;
    slot.sleeping = nullptr;
    slot.wake = nullptr;
    slot.context = context;
}

void set_wait_hook(SleepingWaitHook hook, WaitWake wake, void* context) noexcept
{
    WaitHookSlot& slot = wait_hook_slot();
    std::lock_guard lock(slot.mutex);
    slot.hook = nullptr;
    slot.sleeping = hook;
    slot.wake = hook ? wake : nullptr;
    slot.context = context;
}

}  // namespace visa

namespace visa::detail {

namespace {

// What is installed now: read under the slot's mutex, called outside it.
struct Installed {
    visa::WaitHook hook;
    visa::SleepingWaitHook sleeping;
    visa::WaitWake wake;
    void* context;
};

Installed installed()
{
    WaitHookSlot& slot = wait_hook_slot();
    std::lock_guard lock(slot.mutex);
    return {slot.hook, slot.sleeping, slot.wake, slot.context};
}

}  // namespace

HookRun call_wait_hook(std::chrono::milliseconds most) noexcept
{
    if (in_wait_hook) return HookRun::none;
    const auto [hook, sleeping, wake, context] = installed();
    if (!hook && !sleeping) return HookRun::none;
    in_wait_hook = true;
    try {
        if (sleeping)
            sleeping(context, std::max(most, std::chrono::milliseconds(1)));
        else
            hook(context);
    } catch (...) {
        // The wait goes on; a failing hook must not end a transfer.
    }
    in_wait_hook = false;
    return sleeping ? HookRun::slept : HookRun::plain;
}

void wake_wait_hook() noexcept
{
    const auto [hook, sleeping, wake, context] = installed();
    if (!wake) return;
    try {
        wake(context);
    } catch (...) {
        // The hook's own bound still ends its wait.
    }
}

bool has_wait_hook() noexcept
{
    if (in_wait_hook) return false;
    const Installed now = installed();
    return now.hook != nullptr || now.sleeping != nullptr;
}

ViStatus run_with_wait_hook(const std::function<ViStatus()>& body)
{
    // Also the boundary of a loaded library's calls: nothing escapes.
    try {
        if (!has_wait_hook()) return body();
        std::packaged_task<ViStatus()> task(body);
        std::future<ViStatus> done = task.get_future();
        // The worker's end wakes a sleeping hook: the waiting thread sleeps
        // until then instead of looking every interval.
        std::thread worker([&task] {
            task();
            wake_wait_hook();
        });
        if (done.wait_for(visa::wait_hook_interval) != std::future_status::ready) {
            for (;;) {
                const HookRun ran = call_wait_hook(worker_wait_bound);
                if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
                if (ran != HookRun::slept &&
                    done.wait_for(visa::wait_hook_interval) == std::future_status::ready)
                    break;
            }
        }
        worker.join();
        return done.get();
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    } catch (...) {
        return VI_ERROR_SYSTEM_ERROR;
    }
}

}  // namespace visa::detail
