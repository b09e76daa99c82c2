// Our own VISA layer's calls (simulated bus and VXI-11), under the standard
// names in a namespace of their own: the global calls dispatch to them or to
// a loaded system VISA, and our shared library exports them as the C API.
#pragma once

#include "visa.h"

#include <functional>

namespace visa::own {

#include "export/kx7468visa_calls.h"

}  // namespace visa::own

namespace visa::detail {

// Whether a wait hook would be called on this thread (one is installed and
// the thread is not running it).
bool has_wait_hook() noexcept;
// Runs body; when the wait hook may be called, on a thread of its own while
// this thread calls the hook (a plain one about every wait_hook_interval, a
// sleeping one woken by the body's end) until it ends.
ViStatus run_with_wait_hook(const std::function<ViStatus()>& body);

}  // namespace visa::detail
