// Talking to a simulated generator directly, without the bus.
#pragma once

#include "simgen.h"

#include <string>

namespace simgen_test {

// A generator configuration of that model, the rest as default.
inline simgen::Config model(const std::string& name)
{
    simgen::Config c;
    c.model = name;
    return c;
}

// Sends one message; returns the reply, or "<none>" when there is none.
inline std::string ask(simgen::Generator& g, const std::string& message)
{
    g.write_message(message);
    std::string reply;
    return g.read_message(reply) ? reply : "<none>";
}

// `bytes` as an IEEE 488.2 definite-length block.
inline std::string block(const std::string& bytes)
{
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

// The oldest error entry, or "" when the queue is empty.
inline std::string first_error(const simgen::Generator& g)
{
    const auto errors = g.error_queue();
    return errors.empty() ? "" : errors.front();
}

}  // namespace simgen_test
