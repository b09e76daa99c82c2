// The driver's observer point: every kx7468k_… call passes it with its name,
// its arguments, its status and how long it took.
#pragma once

#include "visa.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kx7468k {

struct CallRecord {
    std::string name;  // e.g. "kx7468k_sine_wave"
    // Inputs in order, then outputs as "*name=value" (only when the call
    // succeeded: a failed call may leave them unset).  Texts are quoted.
    std::vector<std::string> args;
    ViStatus status = 0;
    std::chrono::nanoseconds duration{0};
    // Only while an observer wants details (Observer::wants_details): the
    // messages the call wrote to the generator, in order, each without its
    // line feed (blocks included as sent), and on failure the driver's text
    // of the status, as kx7468k_error_message would give it.
    std::vector<std::string> messages;
    std::string failure;
};

class Observer {
public:
    virtual ~Observer() = default;
    // Before the call runs, with its inputs formatted.  Returning a status
    // makes the call return it at once without touching the instrument
    // (outputs stay untouched); nullopt lets the call run.
    virtual std::optional<ViStatus> before(const std::string& /*name*/,
                                           const std::vector<std::string>& /*inputs*/)
    {
        return std::nullopt;
    }
    // After every call, also one whose status an observer injected.
    virtual void after(const CallRecord& record) = 0;
    // True: the records carry the messages and the failure text (a cost on
    // every call, paid only while such an observer is added).
    virtual bool wants_details() const { return false; }
};

// Observers are called in the order added; the first before() that returns
// a status decides.  Not owned; the list may change between calls.
void add_observer(Observer* observer);
void remove_observer(Observer* observer);

// The trace file: when the environment variable KX7468K_TRACE names a file,
// the first driver call opens it (appending) and every call writes one line:
//   <name>(<arg>, <arg>, ...) -> <status>
// (format documented in docs/protocol.md).  Returns false and leaves the
// trace off when the file cannot be opened.
bool enable_trace_from_environment();
void disable_trace();
// A note line "# <text>" in the trace file (which VISA is in use, say),
// opening the file first as the first call would; nothing without a trace.
void trace_note(const std::string& text);

// Formats a number the way every trace and command does ("C" locale, shortest
// round-trip form).
std::string format_number(double value);

}  // namespace kx7468k
