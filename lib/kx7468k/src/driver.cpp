/*
 * Carries out calls described as lists of inputs and outputs. The function call gathers the trace
 * arguments and enters the session through on_session, then run checks everything, sends the
 * inputs and reads the outputs. The model is kept per session in Sessions: identify stores it,
 * require and model_row look it up, and require fetches it when it is missing. A negative status
 * ends the work at once through KX_TRY, while positive ones, which are warnings in VISA, let it go
 * on.
 */
#include "driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kx7468k::detail {

ViStatus parameter_error(int position)
{
    // Relies on the parameter error codes being consecutive: position 3 gives
    // KX7468K_ERROR_PARAMETER1 + 2.
    return static_cast<ViStatus>(KX7468K_ERROR_PARAMETER1 + (position - 1));
}

void copy_text(std::string_view text, ViChar* buffer, std::size_t size)
{
    // Without this, size - 1 would wrap around and the copy would overrun the buffer.
    if (size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::vector<std::string_view> split_fields(std::string_view reply, std::size_t most)
{
    std::vector<std::string_view> fields;
    // Stops one short of `most` so that the rest stays whole: "a,b,c,d,e" with most = 4 gives a,
    // b, c and "d,e". An empty reply still gives one empty field.
    while (fields.size() + 1 < most) {
        const auto comma = reply.find(',');
        if (comma == std::string_view::npos) break;
        fields.push_back(reply.substr(0, comma));
        reply.remove_prefix(comma + 1);
    }
    fields.push_back(reply);
    return fields;
}

ViStatus identify(Link& link, bool check)
{
    const std::string asked = query_of(cmd::identify);
    std::string reply;
    const ViStatus status = link.query(asked, reply);
    if (status < VI_SUCCESS) return status;
    // The fields are views into reply, which must stay unchanged while they are in use. An
    // identity reply has four fields, the model being the second.
    const auto fields = split_fields(reply, 4);
    const std::string_view model = fields.size() >= 2 ? fields[1] : std::string_view{};
    if (check && !is_family_model(model))
        return link.fail(KX7468K_ERROR_FAIL_ID_QUERY,
                         "Identity query failed: " + shown(trim(reply)) +
                             " names no 7468, 7467 or 7400 generator");
    Sessions::set_model(link.session(), normalized_model(model));
    return VI_SUCCESS;
}

ViStatus require(Link& link, Capability c, std::string_view what)
{
    auto model = Sessions::model(link.session());
    if (!model) {
        // Unchecked, so a model outside the family does not fail here but is judged by
        // has_capability.
        KX_TRY(identify(link, false));
        model = Sessions::model(link.session());
    }
    // A model still unknown passes, leaving the decision to the generator.
    if (!model || has_capability(*model, c)) return VI_SUCCESS;
    if (what.empty()) what = capability_text(c);
    return link.fail(KX7468K_ERROR_NOT_SUPPORTED,
                     "Not supported: the " + *model + " has no " + std::string(what));
}

const ModelRow& model_row(ViSession session)
{
    const auto model = Sessions::model(session);
    const ModelRow* row = model ? find_model(*model) : nullptr;
    return row ? *row : model_table().front();
}

namespace {

// A row used with the wrong kind of value is a fault of the driver itself.
ViStatus check_value_types(Link& link, std::initializer_list<In> inputs,
                           std::initializer_list<Out> outputs)
{
    // Caught before any traffic, and reported as a system error because the caller's arguments are
    // not to blame.
    const auto fault = [&](const Command& c) {
        return link.fail(VI_ERROR_SYSTEM_ERROR, "Driver fault: " + std::string(c.header) +
                                                    " used with the wrong value type");
    };
    for (const In& in : inputs) {
        const ValueType t = in.command->type;
        const bool ok = in.kind == In::Kind::integer ? t == ValueType::integer
                        : in.kind == In::Kind::real  ? t == ValueType::real
                                                     : t == ValueType::name;
        if (!ok) return fault(*in.command);
    }
    for (const Out& out : outputs) {
        const ValueType t = out.command->type;
        const bool ok = out.kind == Out::Kind::integer ? t == ValueType::integer
                        : out.kind == Out::Kind::real
                            ? t == ValueType::real || t == ValueType::integer
                            : t == ValueType::name;
        if (!ok) return fault(*out.command);
    }
    return VI_SUCCESS;
}

bool valid_input(const In& in)
{
    switch (in.kind) {
    case In::Kind::integer: return in.integer >= in.min && in.integer <= in.max;
    case In::Kind::real: return std::isfinite(in.real);
    case In::Kind::choice:
    // The pointer turns into a bool: a code without a choice is invalid.
    case In::Kind::fixed_choice: return choice_of(*in.choices, static_cast<int>(in.integer));
    }
    return false;
}

bool output_given(const Out& out)
{
    return out.kind == Out::Kind::real ? out.real != nullptr : out.integer != nullptr;
}

ViStatus require_for(Link& link, const Command& c)
{
    return c.needs ? require(link, *c.needs) : VI_SUCCESS;
}

ViStatus require_for(Link& link, const In& in)
{
    KX_TRY(require_for(link, *in.command));
    if (!in.choices) return VI_SUCCESS;
    const Choice* choice = choice_of(*in.choices, static_cast<int>(in.integer));
    // choice cannot be null here, as run has already put each input through valid_input.
    if (!choice->needs) return VI_SUCCESS;
    return require(link, *choice->needs,
                   std::string(in.choices->what) + " " + std::string(choice->name));
}

std::string value_text(const In& in)
{
    switch (in.kind) {
    case In::Kind::integer: return format_integer(in.integer);
    case In::Kind::real: return format_real(in.real);
    default: return std::string(name_of(*in.choices, static_cast<int>(in.integer)));
    }
}

// Collects joined settings and sends the message when one that is not joined follows: A, joined B,
// C go out as "A;B" and then "C". A failure stops the rest, but settings already sent remain in
// force.
ViStatus send(Link& link, std::initializer_list<In> inputs)
{
    std::string message;
    for (const In& in : inputs) {
        const std::string one = setting(*in.command, value_text(in));
        if (in.joined && !message.empty()) {
            message += ';';
            message += one;
            continue;
        }
        if (!message.empty()) KX_TRY(link.command(message));
        message = one;
    }
    return message.empty() ? VI_SUCCESS : link.command(message);
}

struct Read {
    ViInt16 integer = 0;
    double real = 0;
};

ViStatus read(Link& link, const Out& out, Read& got)
{
    switch (out.kind) {
    case Out::Kind::integer: return link.get_integer(*out.command, got.integer, out.min, out.max);
    case Out::Kind::real: return link.get_real(*out.command, got.real);
    case Out::Kind::choice: return link.get_name(*out.choices, got.integer);
    case Out::Kind::choice_or_none: return link.get_name(*out.choices, got.integer, true);
    }
    return VI_ERROR_SYSTEM_ERROR;
}

// The order matters: argument errors come before capability refusals, which may need an identity
// query, and both before the first setting, so a refused call changes no setting.
ViStatus run(Link& link, std::initializer_list<In> inputs, std::initializer_list<Out> outputs)
{
    KX_TRY(check_value_types(link, inputs, outputs));
    // The session is parameter 1.
    int position = 2;
    for (const In& in : inputs) {
        if (!valid_input(in)) return parameter_error(position);
        // A fixed choice is no argument of the public function, so counting it would shift the
        // reported position.
        if (in.kind != In::Kind::fixed_choice) ++position;
    }
    for (const Out& out : outputs) {
        if (!output_given(out)) return parameter_error(position);
        ++position;
    }
    for (const In& in : inputs)
        KX_TRY(require_for(link, in));
    for (const Out& out : outputs)
        KX_TRY(require_for(link, *out.command));
    KX_TRY(send(link, inputs));
    // Replies wait here until every read has succeeded; a failure midway leaves all the caller's
    // variables untouched.
    std::vector<Read> got(outputs.size());
    std::size_t i = 0;
    for (const Out& out : outputs)
        KX_TRY(read(link, out, got[i++]));
    i = 0;
    for (const Out& out : outputs) {
        if (out.real)
            *out.real = got[i].real;
        else
            *out.integer = got[i].integer;
        ++i;
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus query_int32(const char* name, ViSession session, const char* outName, ViInt32* value,
                     const Command& c, std::string_view what)
{
    return observed(
        name, {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // Checked inside the session so that an invalid session is reported first.
                if (!value) return parameter_error(2);
                if (c.needs) KX_TRY(require(link, *c.needs, what));
                return link.get_integer(c, *value, int32_min, int32_max);
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out(outName, arg(*value))); });
}

ViStatus call(const char* name, ViSession vi, std::initializer_list<In> inputs,
              std::initializer_list<Out> outputs)
{
    // Built before the session is checked, so refused calls have their arguments too.
    std::vector<std::string> traced;
    traced.push_back(arg(vi));
    for (const In& in : inputs) {
        if (in.kind == In::Kind::real)
            traced.push_back(arg(in.real));
        else if (in.kind != In::Kind::fixed_choice)
            traced.push_back(arg(in.integer));
    }
    return observed(
        name, std::move(traced),
        [&] { return on_session(vi, [&](Link& link) { return run(link, inputs, outputs); }); },
        [&](std::vector<std::string>& args) {
            // Reads through the caller's pointers, which is valid only after a success, when run
            // has checked and filled them.
            for (const Out& out : outputs)
                args.push_back(
                    detail::out(out.name, out.real ? arg(*out.real) : arg(*out.integer)));
        });
}

}  // namespace kx7468k::detail
