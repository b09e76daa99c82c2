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

// What the running call wrote and why it failed, gathered while an observer
// wants details; null otherwise (the link adds to it).
struct CallDetails {
    std::vector<std::string> messages;
    std::string failure;
};
CallDetails* call_details() noexcept;
void set_call_details(CallDetails* details) noexcept;
bool details_wanted(const std::vector<Observer*>& observers) noexcept;
// The text of a failure whose call recorded none: the status's own text.
std::string generic_failure(ViStatus status);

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
    const bool details = details_wanted(observers);
    if (const auto injected = ask_before(observers, record)) {
        record.status = *injected;
        if (details && *injected < VI_SUCCESS) {
            try {
                record.failure = generic_failure(*injected);
            } catch (...) {
            }
        }
        tell_after(observers, record);
        return *injected;
    }
    CallDetails gathered;
    CallDetails* const outer = call_details();
    if (details) {
        try {
            gathered.messages.reserve(4);  // a setting and its error check, most often
        } catch (...) {
        }
        set_call_details(&gathered);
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
    if (details) {
        set_call_details(outer);
        record.messages = std::move(gathered.messages);
        try {
            if (status < VI_SUCCESS)
                record.failure =
                    gathered.failure.empty() ? generic_failure(status) : gathered.failure;
        } catch (...) {
        }
    }
    try {
        if (status >= VI_SUCCESS) outputs(record.args);
    } catch (...) {
        // The call's own result stands; the record just lacks its outputs.
    }
    tell_after(observers, record);
    return status;
}

}  // namespace kx7468k::detail
