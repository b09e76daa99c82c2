// The kx7468k_… functions: argument checks, then the protocol helpers.
// Every function runs inside `observed` so the observers and the trace see
// it with its inputs, outputs, status and duration.
#include "kx7468k.h"

#include "observe.h"
#include "protocol.h"
#include "sessions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace kx7468k::detail;

namespace {

// Handed out by kx7468k_revision_query as the driver's own revision; it does not come from the
// instrument.
constexpr std::string_view driver_revision = "1.0.0";
// Goes to VISA as VI_ATTR_TMO_VALUE, which counts in milliseconds, so a read on a session opened
// here gives up after two seconds.
constexpr ViUInt32 io_timeout_ms = 2000;
// The two bounds are held as long long because the range parameters they feed have that type. They
// are the default range of observed_query_integer, where a reply needs no limit other than fitting
// a ViInt16.
constexpr long long int16_min = std::numeric_limits<ViInt16>::min();
constexpr long long int16_max = std::numeric_limits<ViInt16>::max();

// Positions count from 1 with the session as parameter 1, so the first value after the session is
// position 2. For position 3 the result is KX7468K_ERROR_PARAMETER1 + 2, which relies on the
// parameter codes being consecutive numbers.
ViStatus parameter_error(int position)
{
    return static_cast<ViStatus>(KX7468K_ERROR_PARAMETER1 + (position - 1));
}

// Runs `body` with a link on a session the driver opened.
template <class Body>
ViStatus on_session(ViSession vi, Body&& body)
{
    // A session the driver does not hold is turned away before any bookkeeping starts. This check
    // also runs ahead of the argument checks inside `body`, so a bad session is reported before a
    // bad argument.
    if (!Sessions::contains(vi)) return KX7468K_ERROR_INVALID_SESSION;
    Sessions::begin_call(vi);
    Link link(vi);
    // The body returns its status instead of leaving this function, so success and failure both
    // pass through end_call with the final status. An early return belongs inside the body, never
    // between begin_call and end_call.
    const ViStatus status = body(link);
    Sessions::end_call(vi, status);
    return status;
}

// Copies `text` into `buffer` of `size` bytes, cut to fit, always terminated.
void copy_text(std::string_view text, ViChar* buffer, std::size_t size)
{
    // Without this, size - 1 below would wrap around to a huge count; nothing is written, not even
    // a terminator.
    if (size == 0) return;
    // One byte is kept for the terminator: "hello" into a size of 4 gives n = 3 and the buffer
    // holds "hel" and the zero. The size has to be the real capacity of the buffer, as nothing
    // else limits the write.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Cuts at commas into at most `most` pieces, the last one keeping any commas left over. With most
// = 4, "a,b,c,d,e" gives "a", "b", "c" and "d,e". The pieces are views into the reply, so the
// string behind it must outlive them.
std::vector<std::string_view> split_fields(std::string_view reply, std::size_t most)
{
    std::vector<std::string_view> fields;
    // The + 1 reserves a place for the remainder pushed after the loop. With `most` at 0 or 1 the
    // loop does not run and the whole text comes back as one field.
    while (fields.size() + 1 < most) {
        const auto comma = reply.find(',');
        if (comma == std::string_view::npos) break;
        fields.push_back(reply.substr(0, comma));
        reply.remove_prefix(comma + 1);
    }
    // Runs even when the remainder is empty, so the result has at least one field: an empty reply
    // gives one empty field, and "a," gives "a" and an empty one.
    fields.push_back(reply);
    return fields;
}

// Only the first four characters after trimming count, so a suffix is accepted: " 7468K" passes by
// its stem "7468". A text shorter than four characters is compared whole and fails.
bool family_model(std::string_view model)
{
    model = trim(model);
    const std::string_view stem = model.substr(0, 4);
    return stem == "7468" || stem == "7467" || stem == "7400";
}

// *IDN?; with `check`, the model must be one of the family.
ViStatus identify(Link& link, bool check)
{
    // Kept in a named string because the query is sent from it; the reply is then cut into views,
    // so `reply` must stay unchanged until the model has been copied.
    const std::string asked = query_of(Command::identify);
    std::string reply;
    const ViStatus status = link.query(asked, reply);
    if (status < VI_SUCCESS) return status;
    // The model is the second of the four comma-separated fields. The limit of 4 keeps commas in
    // the last field from making more fields.
    const auto fields = split_fields(reply, 4);
    // A reply without a comma has no second field. The empty model used instead fails the family
    // check, or is what gets stored when `check` is false.
    const std::string_view model = fields.size() >= 2 ? fields[1] : std::string_view{};
    // The check stands before set_model, so a refused instrument leaves no model recorded.
    // link.fail carries the trimmed reply in its text, so the caller can see what answered.
    if (check && !family_model(model))
        return link.fail(KX7468K_ERROR_FAIL_ID_QUERY,
                         "Identity query failed: " + shown(trim(reply)) +
                             " names no 7468, 7467 or 7400 generator");
    // The model is copied into a string of its own before it is stored, since the view dies with
    // `reply`. Later calls of require_newer_model read this record instead of asking the
    // instrument again.
    Sessions::set_model(link.session(), normalized_model(std::string(model)));
    return VI_SUCCESS;
}

// What the older models lack.  Their generators have no such command, so a
// query would go unanswered; the driver refuses before sending.
ViStatus require_newer_model(Link& link, std::string_view what)
{
    // The model is known from an earlier identify, if there was one. A session opened without the
    // ID query has none yet, so its first restricted call pays for one extra identity query and
    // later ones do not.
    auto model = Sessions::model(link.session());
    if (!model) {
        // Called with check false: here the model only has to be learned, and one outside the
        // family is no reason to refuse the call.
        const ViStatus status = identify(link, false);
        if (status < VI_SUCCESS) return status;
        // Read again because identify stores the model in Sessions and does not return it.
        model = Sessions::model(link.session());
    }
    // The text in `what` also chooses the test. Exactly "format mode" asks lacks_format_mode, and
    // any other text, such as "DC level", asks is_older_model. Rewording "format mode" at a call
    // site would therefore change which models are refused, not just the message. With no model on
    // record the call is let through.
    const bool lacking =
        model && (what == "format mode" ? lacks_format_mode(*model) : is_older_model(*model));
    if (lacking)
        return link.fail(KX7468K_ERROR_NOT_SUPPORTED,
                         "Not supported: the " + *model + " has no " + std::string(what));
    return VI_SUCCESS;
}

// Each pair is a value and its position in the public function. Only NaN and the infinities are
// refused; ranges are not looked at here.
ViStatus require_finite(std::initializer_list<std::pair<double, int>> values)
{
    // Stops at the first bad value, so the list order decides which position is reported when
    // several are bad. Callers list the values in parameter order to get the lowest one.
    for (const auto& [value, position] : values)
        if (!std::isfinite(value)) return parameter_error(position);
    return VI_SUCCESS;
}

// Leaves the enclosing function or lambda, not just the block; inside a session body that means
// control returns to on_session. Only negative statuses count as failures, so a positive VISA
// warning is dropped and the code goes on. The do/while makes it a single statement, which lets it
// stand after an `if` without braces.
#define KX_TRY(expr) \
    do { \
        const ViStatus kx_status_ = (expr); \
        if (kx_status_ < VI_SUCCESS) return kx_status_; \
    } while (false)

// A setting with an integer value inside [min, max] (the driver's own
// check: enumerations and switches).
ViStatus observed_set_integer(const char* name, ViSession vi, long long value, long long min,
                              long long max, Command command, std::string_view requires_newer = {})
{
    // The value is recorded as the long long it was widened to. An unsigned 65535 stays 65535 and
    // does not turn into -1, both in the trace and in the range check.
    return observed(
        name, {arg(vi), arg(value)},
        [&] {
            // The return type is spelled out so that the error constants, the macro's return and
            // the link calls all convert to ViStatus, whatever type each constant has.
            return on_session(vi, [&](Link& link) -> ViStatus {
                // Both ends are allowed. The position is fixed at 2, so this helper suits only
                // functions whose value comes right after the session. Checking first keeps a bad
                // value from causing the identity query that the model check may need.
                if (value < min || value > max) return KX7468K_ERROR_PARAMETER2;
                // An empty `requires_newer` means that every model is taken to have the setting,
                // and the model is not asked for.
                if (!requires_newer.empty()) KX_TRY(require_newer_model(link, requires_newer));
                return link.set_integer(command, value);
            });
        },
        no_outputs);
}

ViStatus observed_set_real(const char* name, ViSession vi, double value, Command command,
                           std::string_view requires_newer = {})
{
    // The counterpart of observed_set_integer for real values. It has no minimum or maximum: the
    // value need only be finite before it is handed to link.set_real.
    return observed(
        name, {arg(vi), arg(value)},
        [&] {
            return on_session(vi, [&](Link& link) -> ViStatus {
                // NaN or an infinity stops here, before the model check and before anything is
                // sent.
                KX_TRY(require_finite({{value, 2}}));
                if (!requires_newer.empty()) KX_TRY(require_newer_model(link, requires_newer));
                return link.set_real(command, value);
            });
        },
        no_outputs);
}

ViStatus observed_query_integer(const char* name, ViSession vi, ViInt16* value, const char* output,
                                Command command, long long min = int16_min,
                                long long max = int16_max, std::string_view requires_newer = {})
{
    // Reads one integer setting into the caller's variable. The session comes first, then the
    // pointer, then the model, so nothing is sent for a null pointer or for a model known to lack
    // the command.
    return observed(
        name, {arg(vi)},
        [&] {
            return on_session(vi, [&](Link& link) -> ViStatus {
                if (!value) return KX7468K_ERROR_PARAMETER2;
                if (!requires_newer.empty()) KX_TRY(require_newer_model(link, requires_newer));
                // The reply goes into a local first and reaches the caller's variable only after
                // get_integer succeeds. A failed query therefore leaves the caller's old value
                // alone.
                ViInt16 result = 0;
                KX_TRY(link.get_integer(command, result, min, max));
                *value = result;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out(output, arg(*value))); });
}

ViStatus observed_query_real(const char* name, ViSession vi, ViReal64* value, const char* output,
                             Command command, std::string_view requires_newer = {})
{
    // Works as observed_query_integer does, but without a range for the reply.
    return observed(
        name, {arg(vi)},
        [&] {
            return on_session(vi, [&](Link& link) -> ViStatus {
                if (!value) return KX7468K_ERROR_PARAMETER2;
                if (!requires_newer.empty()) KX_TRY(require_newer_model(link, requires_newer));
                // As with the integer query, the local keeps a failed read from touching the
                // caller's variable.
                double result = 0;
                KX_TRY(link.get_real(command, result));
                *value = result;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out(output, arg(*value))); });
}

// Frequency, amplitude and offset: the first part of every waveform call.
ViStatus program_carrier(Link& link, double frequency, double amplitude, double offset)
{
    // Sent one after another, and the first failure ends the sequence. If the amplitude is
    // refused, the new frequency has already gone out and is not put back.
    KX_TRY(link.set_real(Command::frequency, frequency));
    KX_TRY(link.set_real(Command::amplitude, amplitude));
    return link.set_real(Command::offset, offset);
}

// The generator checks the sum of the times after a whole message, so all
// of them travel in one.
ViStatus program_times(Link& link, std::initializer_list<std::pair<Command, double>> times)
{
    std::string message;
    for (const auto& [command, value] : times) {
        // Puts the separator between settings only: four times give three semicolons, with none at
        // either end. The order in the message is the order of the list.
        if (!message.empty()) message += ';';
        message += setting(command, format_real(value));
    }
    return link.command(message);
}

// These numbers are keys into the `shapes` table, which set_name uses to find the shape to select.
// kx7468k_mode_query returns numbers from the same table to its caller, so a change here has to
// match both the table and what callers expect.
constexpr int shape_sine = 1, shape_triangle = 2, shape_square = 3, shape_pulse = 4, shape_ramp = 5,
              shape_sinc = 6, shape_gauss = 7, shape_exponential = 8, shape_dc = 9;

// A standard waveform with one integer parameter (or two): frequency,
// amplitude, offset, the parameters, then the shape.
ViStatus observed_shape(const char* name, ViSession vi, double frequency, double amplitude,
                        double offset, std::initializer_list<std::pair<Command, ViInt16>> params,
                        int shape)
{
    // Built ahead of the call because the number of parameters differs between shapes. They are
    // recorded in list order after the offset, which has to match the order in the public
    // signature.
    std::vector<std::string> inputs = {arg(vi), arg(frequency), arg(amplitude), arg(offset)};
    for (const auto& param : params)
        inputs.push_back(arg(param.second));
    return observed(
        name, std::move(inputs),
        [&] {
            return on_session(vi, [&](Link& link) -> ViStatus {
                // Covers only the three real values, at positions 2 to 4 in every function that
                // uses this helper. The integer parameters go to link.set_integer with no range
                // check here.
                KX_TRY(require_finite({{frequency, 2}, {amplitude, 3}, {offset, 4}}));
                KX_TRY(program_carrier(link, frequency, amplitude, offset));
                for (const auto& [command, value] : params)
                    KX_TRY(link.set_integer(command, value));
                // The shape is selected last, so if a parameter fails the function returns before
                // switching the shape. The settings sent up to that point remain.
                return link.set_name(shapes, shape);
            });
        },
        no_outputs);
}

}  // namespace

// ---------------------------------------------------------------------------
// Session and instrument as a whole

namespace {

ViStatus open_session(ViConstRsrc descriptor, ViBoolean idQuery, ViBoolean reset,
                      ViSession* session)
{
    if (session) *session = VI_NULL;  // whatever fails below, no session is left behind
    // An empty descriptor is refused like a null one, before VISA is involved.
    if (!descriptor || !*descriptor) return KX7468K_ERROR_PARAMETER1;
    // ViBoolean is an unsigned 16-bit type in VISA, so this one comparison rejects everything
    // except 0 and 1.
    if (idQuery > 1) return KX7468K_ERROR_PARAMETER2;
    if (reset > 1) return KX7468K_ERROR_PARAMETER3;
    // Checked last to keep the errors in parameter order; this is why the first line has to test
    // the pointer for itself.
    if (!session) return KX7468K_ERROR_PARAMETER4;
    // A failed open files its text under VI_NULL. Dropping the text of an earlier attempt here
    // keeps it from being taken for the outcome of this one.
    Sessions::clear_failure(VI_NULL);

    ViSession rm = VI_NULL;
    KX_TRY(resource_manager(rm));
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, descriptor, VI_NO_LOCK, VI_TMO_IMMEDIATE, &vi);
    // Tried again just once, with a newly obtained manager. If the second viOpen fails too, its
    // status is what the caller gets.
    if (status == VI_ERROR_INV_OBJECT) {  // the resource manager was closed under us
        KX_TRY(resource_manager(rm, true));
        status = viOpen(rm, descriptor, VI_NO_LOCK, VI_TMO_IMMEDIATE, &vi);
    }
    // Nothing has been opened or registered yet, so there is nothing to undo. A positive status
    // from viOpen counts as success and is not passed on.
    if (status < VI_SUCCESS) return status;

    // Has to come before on_session, which refuses any session that Sessions does not contain.
    Sessions::add(vi);
    status = on_session(vi, [&](Link& link) -> ViStatus {
        // Set before the first exchange, so the identity query and the reset below already run
        // under the driver's timeout.
        KX_TRY(viSetAttribute(vi, VI_ATTR_TMO_VALUE, io_timeout_ms));
        // With neither idQuery nor reset the open sends no instrument command and records no
        // model; require_newer_model finds the model out later if a call needs it.
        if (idQuery) KX_TRY(identify(link, true));
        if (reset) {
            // The error queue is read once, after both commands have been written, so the check
            // follows the complete reset.
            KX_TRY(link.write(header(Command::reset)));
            KX_TRY(link.write(header(Command::clear_status)));
            KX_TRY(link.check_error_queue());
        }
        return VI_SUCCESS;
    });
    if (status < VI_SUCCESS) {
        // No session survives a failed init; its failure text stays with
        // session VI_NULL, which is what the caller holds now.
        Sessions::move_failure(vi, VI_NULL);
        Sessions::remove(vi);
        // The result of viClose is ignored on purpose of the return below: the caller gets the
        // status that made the open fail, not that of the cleanup.
        viClose(vi);
        return status;
    }
    *session = vi;
    // Reached only when every step succeeded, and only then does the caller's variable receive the
    // session.
    return VI_SUCCESS;
}

}  // namespace

ViStatus kx7468k_init(ViConstRsrc descriptor, ViBoolean idQuery, ViBoolean reset,
                      ViSession* session)
{
    return observed(
        "kx7468k_init", {arg(descriptor), arg(idQuery), arg(reset)},
        [&] { return open_session(descriptor, idQuery, reset, session); },
        [&](std::vector<std::string>& args) { args.push_back(out("session", arg(*session))); });
}

ViStatus kx7468k_close(ViSession session)
{
    return observed(
        "kx7468k_close", {arg(session)},
        [&] {
            // Tests the session itself rather than using on_session, whose end_call would
            // otherwise run for a session that has just been removed.
            if (!Sessions::contains(session)) return KX7468K_ERROR_INVALID_SESSION;
            // Removed before viClose, so the driver forgets the session even if closing fails. A
            // second close of the same session then gives KX7468K_ERROR_INVALID_SESSION.
            Sessions::remove(session);
            return viClose(session);
        },
        no_outputs);
}

ViStatus kx7468k_reset(ViSession session)
{
    return observed(
        "kx7468k_reset", {arg(session)},
        [&] {
            // The same sequence as the reset in open_session. The recorded model is kept, since a
            // reset does not change which instrument is connected.
            return on_session(session, [&](Link& link) -> ViStatus {
                KX_TRY(link.write(header(Command::reset)));
                KX_TRY(link.write(header(Command::clear_status)));
                return link.check_error_queue();
            });
        },
        no_outputs);
}

ViStatus kx7468k_error_message(ViSession session, ViStatus status, ViChar message[])
{
    // Does not go through on_session, so it also works with VI_NULL, where open_session leaves the
    // text of a failed open. It sends nothing to the instrument.
    return observed(
        "kx7468k_error_message", {arg(session), arg(status)},
        [&]() -> ViStatus {
            if (!message) return KX7468K_ERROR_PARAMETER3;
            std::string text;
            // From the most specific to the least: the text recorded for this session and status,
            // then the general text for the status, then the bare code.
            if (const auto failure = Sessions::failure_text(session, status)) {
                text = *failure;
            } else if (const auto generic = status_text(status)) {
                text = *generic;
            } else {
                // "0x" and eight digits take ten characters plus the terminator, so 16 bytes are
                // enough.
                char code[16];
                // The cast shows a negative status as its bit pattern: -1 becomes 0xFFFFFFFF.
                std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
                text = std::string("Unknown status code ") + code;
            }
            // The length is assumed, not passed in: the caller must provide
            // KX7468K_ERROR_MESSAGE_LEN bytes. Longer text is cut to fit.
            copy_text(text, message, KX7468K_ERROR_MESSAGE_LEN);
            return VI_SUCCESS;
        },
        [&](std::vector<std::string>& args) { args.push_back(out("message", arg(message))); });
}

ViStatus kx7468k_revision_query(ViSession session, ViChar driverRevision[],
                                ViChar firmwareRevision[])
{
    return observed(
        "kx7468k_revision_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                if (!driverRevision) return KX7468K_ERROR_PARAMETER2;
                if (!firmwareRevision) return KX7468K_ERROR_PARAMETER3;
                // Asks the instrument each time; the model recorded in Sessions is neither used
                // nor updated here.
                const std::string asked = query_of(Command::identify);
                std::string reply;
                KX_TRY(link.query(asked, reply));
                // The firmware is the fourth field, and the limit of 4 keeps it whole even if it
                // contains commas: "a,b,c,1.2,3" gives "1.2,3".
                const auto fields = split_fields(reply, 4);
                // Checked before either copy, so a short reply leaves both of the caller's buffers
                // unchanged.
                if (fields.size() < 4)
                    return link.invalid_response(asked, "no firmware field in " + shown(reply));
                // Both buffers must hold KX7468K_REVISION_LEN bytes; a longer firmware text is
                // cut.
                copy_text(driver_revision, driverRevision, KX7468K_REVISION_LEN);
                copy_text(trim(fields[3]), firmwareRevision, KX7468K_REVISION_LEN);
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out("driverRevision", arg(driverRevision)));
            args.push_back(out("firmwareRevision", arg(firmwareRevision)));
        });
}

ViStatus kx7468k_query_instrument_data(ViSession session, ViConstString command, ViChar reply[],
                                       ViInt32 size)
{
    return observed(
        "kx7468k_query_instrument_data", {arg(session), arg(command), arg(size)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // A null command becomes an empty view, so it ends in the same parameter error as
                // an empty one.
                std::string_view text = command ? std::string_view(command) : std::string_view{};
                // Line ends supplied by the caller are taken off: "*IDN?\r\n" is sent as "*IDN?",
                // and a command made of nothing but line ends counts as empty.
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.remove_suffix(1);
                if (text.empty()) return KX7468K_ERROR_PARAMETER2;
                if (!reply) return KX7468K_ERROR_PARAMETER3;
                // The size is signed, so this must come before the casts to size_t below, where -1
                // would turn into a huge capacity. A size of 1 is allowed and has room only for
                // the terminator.
                if (size < 1) return KX7468K_ERROR_PARAMETER4;
                // Only a query is answered; waiting for a reply to a plain
                // command would just run into the timeout.
                std::string answer;
                // A question mark anywhere makes it a query, not just at the end, so a message
                // with a setting followed by a query is read back too.
                if (text.find('?') != std::string_view::npos) {
                    KX_TRY(link.query(text, answer));
                } else {
                    KX_TRY(link.write(text));
                }
                // For a plain command the answer is still empty, so the caller gets an empty
                // string and not the old contents of the buffer.
                copy_text(answer, reply, static_cast<std::size_t>(size));
                // The terminator needs a byte, hence the strict comparison. With size 5, "1234"
                // fits and gives VI_SUCCESS, while "12345" is stored as "1234" with
                // VI_SUCCESS_MAX_CNT, a positive status that tells the caller the text was cut.
                return answer.size() < static_cast<std::size_t>(size) ? VI_SUCCESS
                                                                      : VI_SUCCESS_MAX_CNT;
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out("reply", arg(reply))); });
}

ViStatus kx7468k_output(ViSession session, ViUInt16 state)
{
    // Only 0 and 1 are accepted; other nonzero values are not treated as "on" but give a parameter
    // error.
    return observed_set_integer("kx7468k_output", session, state, 0, 1, Command::output);
}

ViStatus kx7468k_query_output(ViSession session, ViInt16* state)
{
    // Uses the same command as the setter and passes the setter's range, 0 to 1, on to
    // get_integer.
    return observed_query_integer("kx7468k_query_output", session, state, "state", Command::output,
                                  0, 1);
}

ViStatus kx7468k_change_mode(ViSession session, ViUInt16 mode)
{
    return observed_set_integer("kx7468k_change_mode", session, mode, 0, 1,
                                Command::instrument_mode);
}

ViStatus kx7468k_format_instrument(ViSession session, ViInt16 format)
{
    // The text "format mode" must stay exactly as it is, because require_newer_model compares it
    // to choose lacks_format_mode.
    return observed_set_integer("kx7468k_format_instrument", session, format, 0, 1,
                                Command::format_mode, "format mode");
}

ViStatus kx7468k_query_format_instrument(ViSession session, ViInt16* format)
{
    // Needs the same exact "format mode" text as the setter, so that both refuse the same models.
    return observed_query_integer("kx7468k_query_format_instrument", session, format, "format",
                                  Command::format_mode, 0, 1, "format mode");
}

ViStatus kx7468k_set_active_channel(ViSession session, ViInt16 channel)
{
    // Channels are numbered from 1, so 0 is refused.
    return observed_set_integer("kx7468k_set_active_channel", session, channel, 1, 2,
                                Command::active_channel);
}

ViStatus kx7468k_query_active_channel(ViSession session, ViInt16* channel)
{
    return observed_query_integer("kx7468k_query_active_channel", session, channel, "channel",
                                  Command::active_channel, 1, 2);
}

ViStatus kx7468k_select_waveform_mode(ViSession session, ViInt16 mode)
{
    return observed(
        "kx7468k_select_waveform_mode", {arg(session), arg(mode)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // The table lookup serves as the range check: a mode without a name is a bad
                // parameter. It also makes sure that the name used in the text below is not empty.
                if (name_of(function_modes, mode).empty()) return KX7468K_ERROR_PARAMETER2;
                // Modes below 4 skip the model check and so never cause an identity query. The
                // text built for the others differs from "format mode", so is_older_model decides.
                if (mode >= 4)  // modulation, digital pulse, half cycle, counter
                    KX_TRY(require_newer_model(
                        link, "function mode " + std::string(name_of(function_modes, mode))));
                return link.set_name(function_modes, mode);
            });
        },
        no_outputs);
}

ViStatus kx7468k_mode_query(ViSession session, ViInt16* mode, ViInt16* waveform)
{
    return observed(
        "kx7468k_mode_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                if (!mode) return KX7468K_ERROR_PARAMETER2;
                if (!waveform) return KX7468K_ERROR_PARAMETER3;
                // Both names are fetched before either output is written. If the shape query
                // fails, the caller's mode is left unchanged as well.
                ViInt16 m = 0, w = 0;
                KX_TRY(link.get_name(function_modes, m));
                KX_TRY(link.get_name(shapes, w, true));
                *mode = m;
                *waveform = w;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out("mode", arg(*mode)));
            args.push_back(out("waveform", arg(*waveform)));
        });
}

ViStatus kx7468k_query_modulation_type(ViSession session, ViInt16* type)
{
    return observed(
        "kx7468k_query_modulation_type", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                if (!type) return KX7468K_ERROR_PARAMETER2;
                // Filled first and copied out only on success, as in the other queries.
                ViInt16 t = 0;
                KX_TRY(link.get_name(modulation_types, t));
                *type = t;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out("type", arg(*type))); });
}

// ---------------------------------------------------------------------------
// Frequency, amplitude, offset, filter

ViStatus kx7468k_status_query(ViSession session, ViReal64* amplitude, ViReal64* frequency,
                              ViReal64* offset, ViInt16* filter)
{
    return observed(
        "kx7468k_status_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // The amplitude comes before the frequency here, the reverse of the waveform
                // functions, so error position 2 means the amplitude.
                if (!amplitude) return KX7468K_ERROR_PARAMETER2;
                if (!frequency) return KX7468K_ERROR_PARAMETER3;
                if (!offset) return KX7468K_ERROR_PARAMETER4;
                if (!filter) return KX7468K_ERROR_PARAMETER5;
                // Four separate queries fill these locals, and the outputs are written only when
                // all have succeeded. A failure halfway leaves all four of the caller's variables
                // as they were.
                double a = 0, f = 0, o = 0;
                ViInt16 filt = 0;
                KX_TRY(link.get_real(Command::amplitude, a));
                KX_TRY(link.get_real(Command::frequency, f));
                KX_TRY(link.get_real(Command::offset, o));
                // The same 0 to 3 range that kx7468k_filter accepts.
                KX_TRY(link.get_integer(Command::filter, filt, 0, 3));
                *amplitude = a;
                *frequency = f;
                *offset = o;
                *filter = filt;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out("amplitude", arg(*amplitude)));
            args.push_back(out("frequency", arg(*frequency)));
            args.push_back(out("offset", arg(*offset)));
            args.push_back(out("filter", arg(*filter)));
        });
}

ViStatus kx7468k_set_frequency(ViSession session, ViReal64 frequency)
{
    // Changes this one setting only; the selected shape and the other carrier settings are not
    // sent again.
    return observed_set_real("kx7468k_set_frequency", session, frequency, Command::frequency);
}

ViStatus kx7468k_set_amplitude(ViSession session, ViReal64 amplitude)
{
    return observed_set_real("kx7468k_set_amplitude", session, amplitude, Command::amplitude);
}

ViStatus kx7468k_set_offset(ViSession session, ViReal64 offset)
{
    return observed_set_real("kx7468k_set_offset", session, offset, Command::offset);
}

ViStatus kx7468k_query_amplitude(ViSession session, ViReal64* amplitude)
{
    return observed_query_real("kx7468k_query_amplitude", session, amplitude, "amplitude",
                               Command::amplitude);
}

ViStatus kx7468k_query_offset(ViSession session, ViReal64* offset)
{
    return observed_query_real("kx7468k_query_offset", session, offset, "offset", Command::offset);
}

ViStatus kx7468k_filter(ViSession session, ViInt16 filter)
{
    return observed_set_integer("kx7468k_filter", session, filter, 0, 3, Command::filter);
}

// ---------------------------------------------------------------------------
// Standard waveforms

ViStatus kx7468k_sine_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 phase, ViInt16 power)
{
    // The list order is the order of sending and of recording: phase, then power, then the sine
    // shape.
    return observed_shape("kx7468k_sine_wave", session, frequency, amplitude, offset,
                          {{Command::sine_phase, phase}, {Command::sine_power, power}}, shape_sine);
}

ViStatus kx7468k_triangular_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                 ViReal64 offset, ViInt16 phase, ViInt16 power)
{
    return observed_shape("kx7468k_triangular_wave", session, frequency, amplitude, offset,
                          {{Command::triangle_phase, phase}, {Command::triangle_power, power}},
                          shape_triangle);
}

ViStatus kx7468k_square_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                             ViReal64 offset, ViInt16 dutyCycle)
{
    return observed_shape("kx7468k_square_wave", session, frequency, amplitude, offset,
                          {{Command::square_duty_cycle, dutyCycle}}, shape_square);
}

ViStatus kx7468k_pulse_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                            ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 high,
                            ViReal64 fall)
{
    // Does not use observed_shape, which sends ViInt16 parameters one at a time; these times are
    // real numbers and have to share one message.
    return observed(
        "kx7468k_pulse_wave",
        {arg(session), arg(frequency), arg(amplitude), arg(offset), arg(delay), arg(rise),
         arg(high), arg(fall)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // All seven values are tested before the first is sent, so a bad fall time cannot
                // leave the carrier half programmed. The positions follow the public signature.
                KX_TRY(require_finite({{frequency, 2},
                                       {amplitude, 3},
                                       {offset, 4},
                                       {delay, 5},
                                       {rise, 6},
                                       {high, 7},
                                       {fall, 8}}));
                KX_TRY(program_carrier(link, frequency, amplitude, offset));
                // Sent as one message of four settings joined by three semicolons, in the order
                // delay, rise, high, fall.
                KX_TRY(program_times(link, {{Command::pulse_delay, delay},
                                            {Command::pulse_rise, rise},
                                            {Command::pulse_high, high},
                                            {Command::pulse_fall, fall}}));
                // Comes last, so the pulse shape is selected only after the carrier and the times
                // have succeeded.
                return link.set_name(shapes, shape_pulse);
            });
        },
        no_outputs);
}

ViStatus kx7468k_ramp_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 fall)
{
    return observed(
        "kx7468k_ramp_wave",
        {arg(session), arg(frequency), arg(amplitude), arg(offset), arg(delay), arg(rise),
         arg(fall)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // There is no high time in this signature, so the fall time is at position 7 here,
                // not 8 as in kx7468k_pulse_wave.
                KX_TRY(require_finite({{frequency, 2},
                                       {amplitude, 3},
                                       {offset, 4},
                                       {delay, 5},
                                       {rise, 6},
                                       {fall, 7}}));
                KX_TRY(program_carrier(link, frequency, amplitude, offset));
                // Three settings in one message, for the same reason as the pulse times.
                KX_TRY(program_times(link, {{Command::ramp_delay, delay},
                                            {Command::ramp_rise, rise},
                                            {Command::ramp_fall, fall}}));
                return link.set_name(shapes, shape_ramp);
            });
        },
        no_outputs);
}

ViStatus kx7468k_sinc_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 cycles)
{
    return observed_shape("kx7468k_sinc_wave", session, frequency, amplitude, offset,
                          {{Command::sinc_cycles, cycles}}, shape_sinc);
}

ViStatus kx7468k_gaussian_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                               ViReal64 offset, ViInt16 exponent)
{
    return observed_shape("kx7468k_gaussian_wave", session, frequency, amplitude, offset,
                          {{Command::gauss_exponent, exponent}}, shape_gauss);
}

ViStatus kx7468k_exponential_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                  ViReal64 offset, ViInt16 exponent)
{
    return observed_shape("kx7468k_exponential_wave", session, frequency, amplitude, offset,
                          {{Command::exp_exponent, exponent}}, shape_exponential);
}

ViStatus kx7468k_dc_signal(ViSession session, ViInt16 percent)
{
    return observed(
        "kx7468k_dc_signal", {arg(session), arg(percent)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // No frequency, amplitude or offset is sent for DC. The percentage goes first, so
                // if it fails the shape is not switched.
                KX_TRY(link.set_integer(Command::dc_percent, percent));
                return link.set_name(shapes, shape_dc);
            });
        },
        no_outputs);
}

ViStatus kx7468k_set_dc_level(ViSession session, ViReal64 level)
{
    // Sets the level without selecting the DC shape. "DC level" leads require_newer_model to
    // is_older_model and also appears in the refusal text.
    return observed_set_real("kx7468k_set_dc_level", session, level, Command::dc_level, "DC level");
}

ViStatus kx7468k_sine_phase_query(ViSession session, ViInt16* phase)
{
    // No range is given, so the default applies and the reply may be anything that fits a ViInt16.
    // The other integer parameter queries below do the same.
    return observed_query_integer("kx7468k_sine_phase_query", session, phase, "phase",
                                  Command::sine_phase);
}

ViStatus kx7468k_sine_power_query(ViSession session, ViInt16* power)
{
    return observed_query_integer("kx7468k_sine_power_query", session, power, "power",
                                  Command::sine_power);
}

ViStatus kx7468k_triangle_phase_query(ViSession session, ViInt16* phase)
{
    return observed_query_integer("kx7468k_triangle_phase_query", session, phase, "phase",
                                  Command::triangle_phase);
}

ViStatus kx7468k_triangle_power_query(ViSession session, ViInt16* power)
{
    return observed_query_integer("kx7468k_triangle_power_query", session, power, "power",
                                  Command::triangle_power);
}

ViStatus kx7468k_square_dcycle_query(ViSession session, ViInt16* dutyCycle)
{
    return observed_query_integer("kx7468k_square_dcycle_query", session, dutyCycle, "dutyCycle",
                                  Command::square_duty_cycle);
}

ViStatus kx7468k_sinc_ncycle_query(ViSession session, ViInt16* cycles)
{
    return observed_query_integer("kx7468k_sinc_ncycle_query", session, cycles, "cycles",
                                  Command::sinc_cycles);
}

ViStatus kx7468k_gauss_exp_query(ViSession session, ViInt16* exponent)
{
    return observed_query_integer("kx7468k_gauss_exp_query", session, exponent, "exponent",
                                  Command::gauss_exponent);
}

ViStatus kx7468k_dc_amplitude_query(ViSession session, ViInt16* percent)
{
    return observed_query_integer("kx7468k_dc_amplitude_query", session, percent, "percent",
                                  Command::dc_percent);
}

ViStatus kx7468k_exponential_exp_query(ViSession session, ViReal64* exponent)
{
    // The output is a ViReal64, so this goes through get_real, although kx7468k_exponential_wave
    // takes the exponent as a ViInt16.
    return observed_query_real("kx7468k_exponential_exp_query", session, exponent, "exponent",
                               Command::exp_exponent);
}

ViStatus kx7468k_query_dc_level(ViSession session, ViReal64* level)
{
    // Carries the same "DC level" condition as the setter, so both are refused on the same models.
    return observed_query_real("kx7468k_query_dc_level", session, level, "level", Command::dc_level,
                               "DC level");
}

ViStatus kx7468k_pulse_data_query(ViSession session, ViReal64* delay, ViReal64* high,
                                  ViReal64* rise, ViReal64* fall)
{
    return observed(
        "kx7468k_pulse_data_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // The order is delay, high, rise, fall, while kx7468k_pulse_wave takes delay,
                // rise, high, fall. Position 3 is therefore the high time here and the arguments
                // cannot be passed across in the same order.
                if (!delay) return KX7468K_ERROR_PARAMETER2;
                if (!high) return KX7468K_ERROR_PARAMETER3;
                if (!rise) return KX7468K_ERROR_PARAMETER4;
                if (!fall) return KX7468K_ERROR_PARAMETER5;
                // The four times are asked for one by one, and the caller's variables are written
                // only after the last reply is in.
                double d = 0, h = 0, r = 0, f = 0;
                KX_TRY(link.get_real(Command::pulse_delay, d));
                KX_TRY(link.get_real(Command::pulse_high, h));
                KX_TRY(link.get_real(Command::pulse_rise, r));
                KX_TRY(link.get_real(Command::pulse_fall, f));
                *delay = d;
                *high = h;
                *rise = r;
                *fall = f;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            // Recorded in the order of this function's signature, with high before rise.
            args.push_back(out("delay", arg(*delay)));
            args.push_back(out("high", arg(*high)));
            args.push_back(out("rise", arg(*rise)));
            args.push_back(out("fall", arg(*fall)));
        });
}

ViStatus kx7468k_ramp_data_query(ViSession session, ViReal64* delay, ViReal64* rise, ViReal64* fall)
{
    return observed(
        "kx7468k_ramp_data_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // Here the order, delay, rise, fall, is the same as in kx7468k_ramp_wave.
                if (!delay) return KX7468K_ERROR_PARAMETER2;
                if (!rise) return KX7468K_ERROR_PARAMETER3;
                if (!fall) return KX7468K_ERROR_PARAMETER4;
                // As in the pulse query, a failure in any of the three reads leaves all outputs
                // unwritten.
                double d = 0, r = 0, f = 0;
                KX_TRY(link.get_real(Command::ramp_delay, d));
                KX_TRY(link.get_real(Command::ramp_rise, r));
                KX_TRY(link.get_real(Command::ramp_fall, f));
                *delay = d;
                *rise = r;
                *fall = f;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out("delay", arg(*delay)));
            args.push_back(out("rise", arg(*rise)));
            args.push_back(out("fall", arg(*fall)));
        });
}
