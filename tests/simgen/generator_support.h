// Talking to a simulated generator directly, without the bus.
#pragma once

#include "simgen.h"

#include <gtest/gtest.h>

#include <span>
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

// A setting sent and asked back on one generator: the reply, and no error.
struct ReadBack {
    const char* command;
    const char* query;
    const char* reply;
};

inline void expect_read_back(simgen::Generator& g, std::span<const ReadBack> cases)
{
    for (const auto& c : cases) {
        g.write_message(c.command);
        EXPECT_EQ(ask(g, c.query), c.reply) << c.command;
        EXPECT_EQ(first_error(g), "") << c.command;
    }
}

// One spelling of a setting: sent to a new 7468K, asked back, no error left.
inline void expect_spelling(const ReadBack& c)
{
    simgen::Generator g(model("7468K"));
    g.write_message(c.command);
    EXPECT_EQ(ask(g, c.query), c.reply) << c.command;
    EXPECT_EQ(first_error(g), "") << c.command;
}

// A table of spellings, one case per test.
class Spellings : public ::testing::TestWithParam<ReadBack> {};

// A message sent to a new generator of a model: the start of its first error
// entry ("" for none).
struct FirstError {
    const char* model;
    const char* command;
    const char* error;
};

inline void expect_first_errors(std::span<const FirstError> cases)
{
    for (const auto& c : cases) {
        simgen::Generator g(model(c.model));
        g.write_message(c.command);
        EXPECT_EQ(first_error(g).substr(0, 4), c.error) << c.model << " " << c.command;
    }
}

}  // namespace simgen_test
