// Link between the bus and the VISA objects opened on it.
#pragma once

namespace visa::detail {

// Closes every resource manager, session and find list (Bus::clear).
void close_all_objects() noexcept;

}  // namespace visa::detail
