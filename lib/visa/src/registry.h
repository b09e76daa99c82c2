// Link between the bus and the VISA objects opened on it.
#pragma once

namespace visa::detail {

// Closes every resource manager, session and find list (Bus::clear).
void close_all_objects() noexcept;

}  // namespace visa::detail

namespace visa::sim {
class Bus;
}

namespace visa::detail {

// In our shared library loaded by a process with a bus of its own: serve
// that bus (its clear() then closes this layer's objects too).
void attach_bus(visa::sim::Bus* bus) noexcept;

}  // namespace visa::detail
