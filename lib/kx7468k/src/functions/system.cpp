// Sessions, reset, texts of statuses, revisions, raw queries, and the
// settings of the instrument as a whole: output, instrument and format mode,
// channel, function mode, modulation type.
#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace kx7468k::detail;

namespace {

// Handed out by kx7468k_revision_query as it stands; the instrument is not asked for it.
constexpr std::string_view driver_revision = "1.0.0";
// VISA counts VI_ATTR_TMO_VALUE in milliseconds, so 2000 is two seconds. open_session sets it on
// each session it opens.
constexpr ViUInt32 io_timeout_ms = 2000;

}  // namespace

// ---------------------------------------------------------------------------
// Session and instrument as a whole

namespace {

// Arguments are checked first, then the resource is opened, registered and set up. A failure in
// the setup undoes both the registration and the open, so the caller gets either a ready session
// or VI_NULL.
ViStatus open_session(ViConstRsrc descriptor, ViBoolean idQuery, ViBoolean reset,
                      ViSession* session)
{
    if (session) *session = VI_NULL;  // whatever fails below, no session is left behind
    if (!descriptor || !*descriptor) return KX7468K_ERROR_PARAMETER1;
    // ViBoolean is an unsigned integer type, so a caller can pass 2 or more. Those values are
    // refused instead of being taken as true.
    if (idQuery > 1) return KX7468K_ERROR_PARAMETER2;
    if (reset > 1) return KX7468K_ERROR_PARAMETER3;
    // Tested last so that errors come in parameter order; the write at the top has its own null
    // test. Past this point *session can be written freely.
    if (!session) return KX7468K_ERROR_PARAMETER4;
    // A failed init leaves its text under VI_NULL, so an older text is dropped here before this
    // attempt can fail. A call refused for its arguments returns earlier and leaves that text
    // alone.
    Sessions::clear_failure(VI_NULL);

    ViSession rm = VI_NULL;
    KX_TRY(resource_manager(rm));
    ViSession vi = VI_NULL;
    ViStatus status = viOpen(rm, descriptor, VI_NO_LOCK, VI_TMO_IMMEDIATE, &vi);
    if (status == VI_ERROR_INV_OBJECT) {  // the resource manager was closed under us
        KX_TRY(resource_manager(rm, true));
        // One retry, with the resource manager just fetched again. If this fails too, the test
        // below returns its status.
        status = viOpen(rm, descriptor, VI_NO_LOCK, VI_TMO_IMMEDIATE, &vi);
    }
    // VISA errors are negative and warnings positive, so an open that completes with a warning
    // carries on. Nothing has been registered yet, so there is nothing to undo.
    if (status < VI_SUCCESS) return status;

    Sessions::add(vi);
    status = on_session(vi, [&](Link& link) -> ViStatus {
        // Set before the first exchange, so that the identification and the reset already run
        // under this timeout.
        KX_TRY(viSetAttribute(vi, VI_ATTR_TMO_VALUE, io_timeout_ms));
        if (idQuery) KX_TRY(identify(link, true));
        // The error queue is read after both writes, so a complaint found there fails the whole
        // init and the session is closed again.
        if (reset) {
            KX_TRY(link.write(cmd::reset.header));
            KX_TRY(link.write(cmd::clear_status.header));
            KX_TRY(link.check_error_queue());
        }
        return VI_SUCCESS;
    });
    if (status < VI_SUCCESS) {
        // No session survives a failed init; its failure text stays with
        // session VI_NULL, which is what the caller holds now.
        Sessions::move_failure(vi, VI_NULL);
        // Comes after move_failure, which still needs the entry's text, and before viClose, so the
        // table never lists a handle VISA has already closed. The result of viClose is dropped;
        // the caller gets the status that made init fail.
        Sessions::remove(vi);
        viClose(vi);
        return status;
    }
    *session = vi;
    return VI_SUCCESS;
}

}  // namespace

// The last lambda reads *session, which is valid whenever open_session succeeds, because a null
// pointer is refused there.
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
            // A session that was closed before, or never opened through this driver, is turned
            // away here and does not reach viClose.
            if (!Sessions::contains(session)) return KX7468K_ERROR_INVALID_SESSION;
            // Forgotten before the close, so even if viClose reports an error the driver no longer
            // accepts this session.
            Sessions::remove(session);
            return viClose(session);
        },
        no_outputs);
}

// Sends the same two commands and the same queue check as the reset option of kx7468k_init. Here a
// failure is just returned, and the session stays open.
ViStatus kx7468k_reset(ViSession session)
{
    return observed(
        "kx7468k_reset", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                KX_TRY(link.write(cmd::reset.header));
                KX_TRY(link.write(cmd::clear_status.header));
                return link.check_error_queue();
            });
        },
        no_outputs);
}

// Does not go through on_session, so it also works with VI_NULL. That matters after a failed init,
// when VI_NULL is all the caller holds and the failure text is kept under it.
ViStatus kx7468k_error_message(ViSession session, ViStatus status, ViChar message[])
{
    return observed(
        "kx7468k_error_message", {arg(session), arg(status)},
        [&]() -> ViStatus {
            if (!message) return KX7468K_ERROR_PARAMETER3;
            std::string text;
            // The most specific text wins: first the one recorded for this session and status,
            // then the general text of the status, and last the bare code.
            if (const auto failure = Sessions::failure_text(session, status)) {
                text = *failure;
            } else if (const auto generic = status_text(status)) {
                text = *generic;
            } else {
                // "0x", eight digits and the terminator take 11 of the 16 bytes. The cast prints
                // negative codes as their bit pattern: -1 becomes 0xFFFFFFFF.
                char code[16];
                std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
                text = std::string("Unknown status code ") + code;
            }
            // The caller's buffer must have room for KX7468K_ERROR_MESSAGE_LEN characters; its
            // real size cannot be checked here.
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
                // Both buffers are checked before anything is sent, so a bad pointer costs no
                // exchange with the instrument.
                if (!driverRevision) return KX7468K_ERROR_PARAMETER2;
                if (!firmwareRevision) return KX7468K_ERROR_PARAMETER3;
                const std::string asked = query_of(cmd::identify);
                std::string reply;
                KX_TRY(link.query(asked, reply));
                // The firmware revision is the fourth field, index 3. A reply with three fields
                // counts as an invalid response, and neither buffer has been written by then, not
                // even with the driver's own revision.
                const auto fields = split_fields(reply, 4);
                if (fields.size() < 4)
                    return link.invalid_response(asked, "no firmware field in " + shown(reply));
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
                // A null command becomes an empty view and so ends in the same parameter error as
                // an empty string.
                std::string_view text = command ? std::string_view(command) : std::string_view{};
                // Line ends typed by the caller are cut off: "*RST\r\n" becomes "*RST", and a lone
                // "\n" becomes empty and is refused below.
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.remove_suffix(1);
                if (text.empty()) return KX7468K_ERROR_PARAMETER2;
                if (!reply) return KX7468K_ERROR_PARAMETER3;
                if (size < 1) return KX7468K_ERROR_PARAMETER4;
                // Only a query is answered; waiting for a reply to a plain
                // command would just run into the timeout.
                std::string answer;
                // A question mark anywhere in the text marks it as a query, even inside a quoted
                // argument.
                if (text.find('?') != std::string_view::npos) {
                    KX_TRY(link.query(text, answer));
                } else {
                    KX_TRY(link.write(text));
                }
                // For a plain command the answer is still empty, so the caller's buffer gets an
                // empty text rather than keeping old content.
                copy_text(answer, reply, static_cast<std::size_t>(size));
                // The strict comparison leaves a place for the terminator. With size 10, nine
                // characters succeed, while ten return VI_SUCCESS_MAX_CNT.
                return answer.size() < static_cast<std::size_t>(size) ? VI_SUCCESS
                                                                      : VI_SUCCESS_MAX_CNT;
            });
        },
        [&](std::vector<std::string>& args) { args.push_back(out("reply", arg(reply))); });
}

// Unlike kx7468k_query_instrument_data, this treats the reply as bytes: it copies them unchanged,
// reports their number in count, and adds a terminator if there is room.
ViStatus kx7468k_raw_command(ViSession session, ViConstString message, ViChar reply[], ViInt32 size,
                             ViInt32* count)
{
    // Kept outside the lambdas because the last one needs it too: the reply may hold zero bytes or
    // lack a terminator, so its length cannot be found from the buffer.
    std::size_t length = 0;
    return observed(
        "kx7468k_raw_command", {arg(session), arg(message), arg(size)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                std::string_view text = message ? std::string_view(message) : std::string_view{};
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                    text.remove_suffix(1);
                if (text.empty()) return KX7468K_ERROR_PARAMETER2;
                if (!reply) return KX7468K_ERROR_PARAMETER3;
                if (size < 1) return KX7468K_ERROR_PARAMETER4;
                if (!count) return KX7468K_ERROR_PARAMETER5;
                std::string answer;
                KX_TRY(link.write(text));
                if (text.find('?') != std::string_view::npos) KX_TRY(link.read_any(text, answer));
                // The full length of the answer, before any cut to size. A caller that finds count
                // larger than size knows how much was lost.
                length = answer.size();
                const std::size_t room = static_cast<std::size_t>(size);
                std::memcpy(reply, answer.data(), std::min(length, room));
                // With size 10, a 4-byte answer gets its terminator at reply[4]. A 10-byte answer
                // fills the buffer and gets none, so callers must go by count.
                if (length < room) reply[length] = '\0';
                *count = static_cast<ViInt32>(length);
                // An exact fit is a success here, because no place is reserved for a terminator.
                // With size 10, ten bytes return VI_SUCCESS, and twelve return VI_SUCCESS_MAX_CNT
                // with count 12.
                return length <= room ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
            });
        },
        [&](std::vector<std::string>& args) {
            constexpr std::size_t shown_bytes = 64;
            // Bounded by size as well as length, since length may exceed what was copied. For 200
            // bytes into a buffer of 100, kept is 100 and first takes 64 of them.
            const std::size_t kept = std::min<std::size_t>(length, static_cast<std::size_t>(size));
            std::string first(reply, std::min(kept, shown_bytes));
            std::string text = quoted(first);
            // Compared with the full length, so the dots appear both when the 64-byte limit cuts
            // the text and when the caller's buffer was too small.
            if (length > first.size()) text += "...";
            args.push_back(out("reply", text));
            args.push_back(out("count", arg(*count)));
        });
}

// The setter takes an unsigned state while the query returns a signed one. With the limits 0 and
// 1, both types hold the same values.
ViStatus kx7468k_output(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_output", session, {integer_in(cmd::output, state, 0, 1)});
}

ViStatus kx7468k_query_output(ViSession session, ViInt16* state)
{
    return query_values("kx7468k_query_output", session,
                        {integer_out("state", state, cmd::output, 0, 1)});
}

// Passes the number itself with limits 0 and 1, not a table choice as kx7468k_select_waveform_mode
// does. The two write different settings.
ViStatus kx7468k_change_mode(ViSession session, ViUInt16 mode)
{
    return set_values("kx7468k_change_mode", session,
                      {integer_in(cmd::instrument_mode, mode, 0, 1)});
}

ViStatus kx7468k_format_instrument(ViSession session, ViInt16 format)
{
    return set_values("kx7468k_format_instrument", session,
                      {integer_in(cmd::format_mode, format, 0, 1)});
}

ViStatus kx7468k_query_format_instrument(ViSession session, ViInt16* format)
{
    return query_values("kx7468k_query_format_instrument", session,
                        {integer_out("format", format, cmd::format_mode, 0, 1)});
}

// Channels count from 1, so 0 lies outside the limits given here. The query uses the same 1 and 2.
ViStatus kx7468k_set_active_channel(ViSession session, ViInt16 channel)
{
    return set_values("kx7468k_set_active_channel", session,
                      {integer_in(cmd::active_channel, channel, 1, 2)});
}

ViStatus kx7468k_query_active_channel(ViSession session, ViInt16* channel)
{
    return query_values("kx7468k_query_active_channel", session,
                        {integer_out("channel", channel, cmd::active_channel, 1, 2)});
}

ViStatus kx7468k_select_waveform_mode(ViSession session, ViInt16 mode)
{
    return set_values("kx7468k_select_waveform_mode", session, {choice_in(function_modes, mode)});
}

// Reads two settings in one call. The list keeps the order of the parameters, mode and then
// waveform, and each is decoded through its own table.
ViStatus kx7468k_mode_query(ViSession session, ViInt16* mode, ViInt16* waveform)
{
    return query_values(
        "kx7468k_mode_query", session,
        {choice_out("mode", mode, function_modes), choice_out("waveform", waveform, shapes, true)});
}

ViStatus kx7468k_query_modulation_type(ViSession session, ViInt16* type)
{
    return query_values("kx7468k_query_modulation_type", session,
                        {choice_out("type", type, modulation_types)});
}
