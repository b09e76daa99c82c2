/*
 * Holds the process-wide list of observers and the trace file, and runs both around a driver call.
 * A call takes a copy of the list with observers_for_call, lets ask_before offer it to the
 * observers, and ends with tell_after, which hands them the record and then writes the trace line.
 * The list and the trace have a mutex each, and no function holds both at once. Observers are
 * called with neither held, so they may add or remove observers themselves.
 */
#include "observe.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kx7468k {
namespace {

// The pointers are not owned: whoever adds an observer keeps it alive.
struct ObserverList {
    std::mutex mutex;
    std::vector<Observer*> observers;
};

// Built on first use, so an observer can be added even while other static objects are still being
// constructed.
ObserverList& observer_list()
{
    static ObserverList list;
    return list;
}

struct Trace {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool environment_read = false;  // the first call reads KX7468K_TRACE once
};

Trace& trace()
{
    static Trace t;
    return t;
}

// Writes one line per call, such as name(1, *value=5) -> 0, and flushes it at once so that it is
// not left in the buffer if the program dies.
void write_trace(const CallRecord& record)
{
    Trace& t = trace();
    std::lock_guard lock(t.mutex);
    if (!t.file) return;
    std::string line = record.name;
    line += '(';
    for (std::size_t i = 0; i < record.args.size(); ++i) {
        if (i) line += ", ";
        line += record.args[i];
    }
    line += ") -> ";
    line += detail::format_integer(record.status);
    line += '\n';
    std::fputs(line.c_str(), t.file);
    std::fflush(t.file);
}

}  // namespace

// An observer added twice is called twice; remove_observer takes out both entries.
void add_observer(Observer* observer)
{
    if (!observer) return;
    ObserverList& list = observer_list();
    std::lock_guard lock(list.mutex);
    list.observers.push_back(observer);
}

// A call already running works on its own copy of the list and may still use the pointer, so the
// observer must outlive such calls.
void remove_observer(Observer* observer)
{
    ObserverList& list = observer_list();
    std::lock_guard lock(list.mutex);
    std::erase(list.observers, observer);
}

bool enable_trace_from_environment()
{
    Trace& t = trace();
    std::lock_guard lock(t.mutex);
    // Set before the outcome is known, so a missing variable or a file that won't open is not
    // tried again on the next call.
    t.environment_read = true;
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
    }
    const char* path = std::getenv("KX7468K_TRACE");
    if (!path || !*path) return false;
    t.file = std::fopen(path, "a");
    if (!t.file) {
        // Saved first, because fprintf may change errno.
        const int error = errno;
        std::fprintf(stderr, "kx7468k: trace off, cannot open KX7468K_TRACE file '%s': %s\n", path,
                     std::strerror(error));
        return false;
    }
    return true;
}

void disable_trace()
{
    Trace& t = trace();
    std::lock_guard lock(t.mutex);
    t.environment_read = true;  // stays off until enabled again on purpose
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
    }
}

void trace_note(const std::string& text)
{
    bool first_call = false;
    {
        Trace& t = trace();
        std::lock_guard lock(t.mutex);
        // The flag is read in a scope of its own: enable_trace_from_environment takes the same
        // mutex, which cannot be locked twice by one thread.
        first_call = !t.environment_read;
    }
    if (first_call) enable_trace_from_environment();
    Trace& t = trace();
    std::lock_guard lock(t.mutex);
    if (!t.file) return;
    std::fputs(("# " + text + "\n").c_str(), t.file);
    std::fflush(t.file);
}

std::string format_number(double value) { return detail::format_real(value); }

namespace detail {

namespace {
// One pointer per thread, so calls running in parallel do not mix their messages.
thread_local CallDetails* running_call_details = nullptr;
}

CallDetails* call_details() noexcept { return running_call_details; }
void set_call_details(CallDetails* details) noexcept { running_call_details = details; }

// An observer that throws counts as not wanting details, and the next one is asked.
bool details_wanted(const std::vector<Observer*>& observers) noexcept
{
    for (Observer* observer : observers) {
        try {
            if (observer->wants_details()) return true;
        } catch (...) {
        }
    }
    return false;
}

std::string generic_failure(ViStatus status)
{
    if (const auto text = status_text(status)) return std::string(*text);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
    return std::string("Unknown status code ") + code;
}

std::vector<Observer*> observers_for_call()
{
    bool first_call = false;
    {
        Trace& t = trace();
        std::lock_guard lock(t.mutex);
        first_call = !t.environment_read;
    }
    if (first_call) enable_trace_from_environment();
    ObserverList& list = observer_list();
    std::lock_guard lock(list.mutex);
    return list.observers;
}

// The first observer to return a status decides and the later ones are not asked. A success status
// counts as well: observed() then skips the body and returns it.
std::optional<ViStatus> ask_before(const std::vector<Observer*>& observers,
                                   const CallRecord& record) noexcept
{
    for (Observer* observer : observers) {
        try {
            if (const auto status = observer->before(record.name, record.args)) return status;
        } catch (...) {
            // An observer that throws does not stop the call.
        }
    }
    return std::nullopt;
}

// The trace comes last and is written even when an observer throws.
void tell_after(const std::vector<Observer*>& observers, const CallRecord& record) noexcept
{
    for (Observer* observer : observers) {
        try {
            observer->after(record);
        } catch (...) {
        }
    }
    try {
        write_trace(record);
    } catch (...) {
    }
}

}  // namespace detail
}  // namespace kx7468k
