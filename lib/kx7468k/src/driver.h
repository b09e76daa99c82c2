// What a kx7468k_… function is made of: a session check, argument checks,
// the capability check of the model, then wire work.  `call` derives all of
// it from a list of inputs (values to set) and outputs (values to read), so
// most functions are one call naming command rows:
//
//   return query_values("kx7468k_query_offset", session,
//                       {real_out("offset", offset, cmd::offset)});
#pragma once

#include "kx7468k.h"
#include "observe.h"
#include "protocol.h"
#include "sessions.h"

#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kx7468k::detail {

#define KX_TRY(expr) \
    do { \
        const ViStatus kx_status_ = (expr); \
        if (kx_status_ < VI_SUCCESS) return kx_status_; \
    } while (false)

inline constexpr long long int16_min = std::numeric_limits<ViInt16>::min();
inline constexpr long long int16_max = std::numeric_limits<ViInt16>::max();
inline constexpr long long int32_min = std::numeric_limits<ViInt32>::min();
inline constexpr long long int32_max = std::numeric_limits<ViInt32>::max();

// KX7468K_ERROR_PARAMETERn for the n-th parameter (the session is the first).
ViStatus parameter_error(int position);

// Runs `body` with a link on a session the driver opened.
template <class Body>
ViStatus on_session(ViSession vi, Body&& body)
{
    if (!Sessions::contains(vi)) return KX7468K_ERROR_INVALID_SESSION;
    Sessions::begin_call(vi);
    Link link(vi);
    const ViStatus status = body(link);
    Sessions::end_call(vi, status);
    return status;
}

// Copies `text` into `buffer` of `size` bytes, cut to fit, always terminated.
void copy_text(std::string_view text, ViChar* buffer, std::size_t size);
// The first most-1 comma-separated fields and the rest as the last.
std::vector<std::string_view> split_fields(std::string_view reply, std::size_t most);

// *IDN?; with `check`, the model must be one of the family.  Keeps the model.
ViStatus identify(Link& link, bool check);
// Refuses (KX7468K_ERROR_NOT_SUPPORTED, "the <model> has no <what>") when the
// session's model lacks `c`; asks *IDN? first when the model is not known.
ViStatus require(Link& link, Capability c, std::string_view what = {});
// The row of the session's model; the first row (the newest models) while
// the model is not known or not in the table.
const ModelRow& model_row(ViSession session);

// A value a function sets.  Inputs are traced in order after the session
// (a fixed choice is part of the function, not an argument: not traced).
struct In {
    enum class Kind { integer, real, choice, fixed_choice };
    Kind kind;
    const Command* command = nullptr;
    const Enumeration* choices = nullptr;
    long long integer = 0;
    double real = 0;
    long long min = int16_min, max = int16_max;
    bool joined = false;  // travels in one message with the value before it
};
// An integer inside [min, max] (the driver's own check: switches, channels).
inline In integer_in(const Command& c, long long value, long long min = int16_min,
                     long long max = int16_max)
{
    return {In::Kind::integer, &c, nullptr, value, 0, min, max};
}
// A real; nan and inf are refused.
inline In real_in(const Command& c, double value)
{
    return {In::Kind::real, &c, nullptr, 0, value};
}
// A code of `e`, sent as its name.
inline In choice_in(const Enumeration& e, int code)
{
    return {In::Kind::choice, &e.command, &e, code};
}
inline In fixed_choice(const Enumeration& e, int code)
{
    return {In::Kind::fixed_choice, &e.command, &e, code};
}
// The generator checks some values together after a whole message (the
// pulse times): those travel in one, joined by ';'.
inline In joined(In in)
{
    in.joined = true;
    return in;
}

// A value a function reads, traced as "*name=value" after a success.  The
// outputs are written only when every read succeeded.
struct Out {
    enum class Kind { integer, real, choice, choice_or_none };
    Kind kind;
    const char* name;
    const Command* command;
    const Enumeration* choices = nullptr;
    ViInt16* integer = nullptr;
    ViReal64* real = nullptr;
    long long min = int16_min, max = int16_max;
};
inline Out integer_out(const char* name, ViInt16* value, const Command& c,
                       long long min = int16_min, long long max = int16_max)
{
    return {Out::Kind::integer, name, &c, nullptr, value, nullptr, min, max};
}
inline Out real_out(const char* name, ViReal64* value, const Command& c)
{
    return {Out::Kind::real, name, &c, nullptr, nullptr, value};
}
// with_none: the reply NONE gives -1.
inline Out choice_out(const char* name, ViInt16* value, const Enumeration& e,
                      bool with_none = false)
{
    return {with_none ? Out::Kind::choice_or_none : Out::Kind::choice, name, &e.command, &e, value};
}

// The observed call `name` on `vi`: checks the inputs (positions 2, 3, …)
// and then the outputs (null pointers; positions after the inputs), then the
// capabilities the command rows and choices need, sends the inputs in order
// (each setting followed by the error-queue check) and reads the outputs in
// order.
ViStatus call(const char* name, ViSession vi, std::initializer_list<In> inputs,
              std::initializer_list<Out> outputs);
inline ViStatus set_values(const char* name, ViSession vi, std::initializer_list<In> inputs)
{
    return call(name, vi, inputs, {});
}
inline ViStatus query_values(const char* name, ViSession vi, std::initializer_list<Out> outputs)
{
    return call(name, vi, {}, outputs);
}

// A 32-bit value: sent as any integer, read here since the outputs of
// `call` are 16-bit.  The read needs what the row of `c` needs (`what`
// names it in the refusal; empty: the capability's own name).
inline In int32_in(const Command& c, ViInt32 value)
{
    return integer_in(c, value, int32_min, int32_max);
}
ViStatus query_int32(const char* name, ViSession session, const char* outName, ViInt32* value,
                     const Command& c, std::string_view what = {});

}  // namespace kx7468k::detail
