// The wrapper every kx7468k_… function runs its body in: formats the
// inputs, lets the observers see (and possibly refuse) the call, adds the
// outputs after it and hands the record to the observers and the trace.
#pragma once

#include "observer.h"
#include "protocol.h"

#include <concepts>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx7468k::detail {

template <std::integral T>
std::string arg(T value)
{
    return format_integer(static_cast<long long>(value));
}
inline std::string arg(double value) { return format_number(value); }
inline std::string arg(const char* text) { return text ? quoted(text) : std::string("NULL"); }

inline std::string out(std::string_view name, std::string value)
{
    std::string text = "*";
    text += name;
    text += '=';
    text += value;
    return text;
}

// Snapshot of the observers for one call (the trace file switched on from
// the environment on the very first call).
std::vector<Observer*> observers_for_call();
std::optional<ViStatus> ask_before(const std::vector<Observer*>& observers,
                                   const CallRecord& record) noexcept;
void tell_after(const std::vector<Observer*>& observers, const CallRecord& record) noexcept;

inline void no_outputs(std::vector<std::string>&) {}

// Runs `body` (returning a status) as the observed call `name`.  Outputs
// are added only when the call succeeded: a failed call may leave them
// unset.  Never throws.
template <class Body, class Outputs>
ViStatus observed(const char* name, std::vector<std::string>&& inputs, Body&& body,
                  Outputs&& outputs) noexcept
{
    CallRecord record;
    std::vector<Observer*> observers;
    try {
        record.name = name;
        record.args = std::move(inputs);
        observers = observers_for_call();
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
    if (const auto injected = ask_before(observers, record)) {
        record.status = *injected;
        tell_after(observers, record);
        return *injected;
    }
    const auto start = std::chrono::steady_clock::now();
    ViStatus status = VI_SUCCESS;
    try {
        status = body();
    } catch (const std::bad_alloc&) {
        status = VI_ERROR_ALLOC;
    } catch (...) {
        status = VI_ERROR_SYSTEM_ERROR;
    }
    record.duration = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    record.status = status;
    try {
        if (status >= VI_SUCCESS) outputs(record.args);
    } catch (...) {
        // The call's own result stands; the record just lacks its outputs.
    }
    tell_after(observers, record);
    return status;
}

}  // namespace kx7468k::detail
