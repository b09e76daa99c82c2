// Driver-side bookkeeping: the one resource manager, and what the driver
// keeps per open session (model, text of the last failure).
#pragma once

#include "visa.h"

#include <optional>
#include <string>

namespace kx7468k::detail {

// The driver's resource manager, opened on first use.  When the VISA layer
// has closed it behind the driver's back (the bus was cleared), `reopen`
// opens a fresh one.
ViStatus resource_manager(ViSession& rm, bool reopen = false);

class Sessions {
public:
    static void add(ViSession vi);
    static void remove(ViSession vi);
    static bool contains(ViSession vi);

    // Model as read from *IDN? (normalized), nullopt until known.
    static std::optional<std::string> model(ViSession vi);
    static void set_model(ViSession vi, const std::string& model);

    // Full message text for a failure of `vi` with `status`; error_message
    // gives it while the status matches.  Session VI_NULL keeps the last
    // failure of kx7468k_init (no session exists then).
    static void record_failure(ViSession vi, ViStatus status, std::string text);
    static std::optional<std::string> failure_text(ViSession vi, ViStatus status);
    static void move_failure(ViSession from, ViSession to);
    static void clear_failure(ViSession vi);

    // Marks the start of a call on `vi`; end_call drops a failure text left
    // by an earlier call when this one failed without recording its own,
    // so an old text is never shown for a new failure with the same code.
    static void begin_call(ViSession vi);
    static void end_call(ViSession vi, ViStatus status);
};

}  // namespace kx7468k::detail
