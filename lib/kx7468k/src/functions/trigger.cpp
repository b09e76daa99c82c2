// Run mode and trigger, the VXI trigger lines, the sync output and the
// phase lock loop.
#include "driver.h"

#include <array>
#include <cstdint>

using namespace kx7468k::detail;

namespace {

// A switch of the generator: 0 or 1, checked by the driver.
In switch_in(const Command& c, ViUInt16 state) { return integer_in(c, state, 0, 1); }

// The generator's name of a setting, handed over as text: the program turns
// it into its own code.
ViStatus query_name_text(const char* name, ViSession session, const char* outName, ViChar* text,
                         const Command& c)
{
    // Shared by the two queries that return a name as text. It sends the query form of the
    // command, trims the reply and copies it out, without looking it up in a table as choice_out
    // callers do.
    return observed(
        name, {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // The text is the second parameter of both callers, after the session, which is
                // why the number is fixed. A new caller with another order would report the wrong
                // parameter.
                if (!text) return parameter_error(2);
                const std::string asked = query_of(c);
                std::string reply;
                KX_TRY(link.query(asked, reply));
                // A view does not own its characters, so reply must stay alive and unchanged until
                // copy_text has run.
                const std::string_view got = trim(reply);
                // A reply of nothing but blanks is an error; otherwise the caller would receive an
                // empty name together with a success status.
                if (got.empty()) return link.invalid_response(asked, "empty reply");
                // Callers must supply a buffer of KX7468K_SOURCE_LEN characters, as no size is
                // passed in.
                copy_text(got, text, KX7468K_SOURCE_LEN);
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out(outName, arg(static_cast<const char*>(text))));
        });
}

}  // namespace

// ---------------------------------------------------------------------------
// Run mode and trigger

ViStatus kx7468k_operating_mode(ViSession session, ViInt16 mode)
{
    return set_values("kx7468k_operating_mode", session, {choice_in(run_modes, mode)});
}

ViStatus kx7468k_query_operating_mode(ViSession session, ViInt16* mode)
{
    return query_values("kx7468k_query_operating_mode", session,
                        {choice_out("mode", mode, run_modes)});
}

ViStatus kx7468k_trigger_source(ViSession session, ViInt16 source)
{
    return set_values("kx7468k_trigger_source", session, {choice_in(trigger_sources, source)});
}

// This is the read-back of kx7468k_trigger_source. The similarly named
// kx7468k_trigger_source_query reads the output trigger source instead.
ViStatus kx7468k_trigger_source_adv_query(ViSession session, ViInt16* source)
{
    return query_values("kx7468k_trigger_source_adv_query", session,
                        {choice_out("source", source, trigger_sources)});
}

// The argument is a period written to the trigger timer, so a larger value means fewer triggers,
// whatever the function name suggests.
ViStatus kx7468k_trigger_rate(ViSession session, ViReal64 period)
{
    return set_values("kx7468k_trigger_rate", session, {real_in(cmd::trigger_timer, period)});
}

ViStatus kx7468k_trigger_rate_query(ViSession session, ViReal64* period)
{
    return query_values("kx7468k_trigger_rate_query", session,
                        {real_out("period", period, cmd::trigger_timer)});
}

// The count is a ViInt32, so it goes through int32_in and is read with query_int32, not through
// the integer_in and integer_out pair used for the 16-bit values.
ViStatus kx7468k_set_burst_count(ViSession session, ViInt32 count)
{
    return set_values("kx7468k_set_burst_count", session, {int32_in(cmd::burst_count, count)});
}

ViStatus kx7468k_burst_count_query(ViSession session, ViInt32* count)
{
    return query_int32("kx7468k_burst_count_query", session, "count", count, cmd::burst_count);
}

ViStatus kx7468k_set_trigger_level(ViSession session, ViReal64 level)
{
    return set_values("kx7468k_set_trigger_level", session, {real_in(cmd::trigger_level, level)});
}

ViStatus kx7468k_trigger_level_query(ViSession session, ViReal64* level)
{
    return query_values("kx7468k_trigger_level_query", session,
                        {real_out("level", level, cmd::trigger_level)});
}

// Writes the delay value alone. Whether the delay is in use is a separate setting, written by
// kx7468k_trig_delay_state.
ViStatus kx7468k_trigger_delay(ViSession session, ViInt32 delay)
{
    return set_values("kx7468k_trigger_delay", session, {int32_in(cmd::trigger_delay, delay)});
}

ViStatus kx7468k_trigger_delay_query(ViSession session, ViInt32* delay)
{
    return query_int32("kx7468k_trigger_delay_query", session, "delay", delay, cmd::trigger_delay);
}

ViStatus kx7468k_trig_delay_state(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_trig_delay_state", session,
                      {switch_in(cmd::trigger_delay_state, state)});
}

ViStatus kx7468k_trig_delay_state_query(ViSession session, ViInt16* state)
{
    return query_values("kx7468k_trig_delay_state_query", session,
                        {integer_out("state", state, cmd::trigger_delay_state, 0, 1)});
}

ViStatus kx7468k_trigger_slope(ViSession session, ViInt16 slope)
{
    return set_values("kx7468k_trigger_slope", session, {choice_in(trigger_slopes, slope)});
}

ViStatus kx7468k_trigger_slope_query(ViSession session, ViInt16* slope)
{
    return query_values("kx7468k_trigger_slope_query", session,
                        {choice_out("slope", slope, trigger_slopes)});
}

// Takes a code from output_trigger_sources, but kx7468k_trigger_source_query returns the setting
// as text, so the value read back cannot be passed in here directly.
ViStatus kx7468k_set_output_trigger_source(ViSession session, ViInt16 source)
{
    return set_values("kx7468k_set_output_trigger_source", session,
                      {choice_in(output_trigger_sources, source)});
}

// Reads cmd::output_trigger_source, not the source that kx7468k_trigger_source sets.
ViStatus kx7468k_trigger_source_query(ViSession session, ViChar source[])
{
    return query_name_text("kx7468k_trigger_source_query", session, "source", source,
                           cmd::output_trigger_source);
}

ViStatus kx7468k_set_gate_mode(ViSession session, ViInt16 mode)
{
    return set_values("kx7468k_set_gate_mode", session, {choice_in(gate_modes, mode)});
}

ViStatus kx7468k_query_gate_mode(ViSession session, ViInt16* mode)
{
    return query_values("kx7468k_query_gate_mode", session, {choice_out("mode", mode, gate_modes)});
}

// As with the trigger delay, the time and its switch are two settings; this call leaves the switch
// in kx7468k_set_re_trigger_delay_state untouched.
ViStatus kx7468k_set_re_trigger_time(ViSession session, ViReal64 time)
{
    return set_values("kx7468k_set_re_trigger_time", session, {real_in(cmd::retrigger_time, time)});
}

ViStatus kx7468k_query_re_trigger_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_re_trigger_time", session,
                        {real_out("time", time, cmd::retrigger_time)});
}

ViStatus kx7468k_set_re_trigger_delay_state(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_set_re_trigger_delay_state", session,
                      {switch_in(cmd::retrigger_state, state)});
}

ViStatus kx7468k_query_re_trigger_delay_state(ViSession session, ViInt16* state)
{
    return query_values("kx7468k_query_re_trigger_delay_state", session,
                        {integer_out("state", state, cmd::retrigger_state, 0, 1)});
}

// ---------------------------------------------------------------------------
// Trigger lines: ten alike, told apart by their command row.

#define KX_TRIGGER_LINE(setName, queryName, row) \
    ViStatus setName(ViSession session, ViUInt16 state) \
    { \
        return set_values(#setName, session, {switch_in(cmd::row, state)}); \
    } \
    ViStatus queryName(ViSession session, ViInt16* state) \
    { \
        return query_values(#queryName, session, {integer_out("state", state, cmd::row, 0, 1)}); \
    }

// Each use defines a setter and a query. The first makes kx7468k_set_TTLT0_On_Off and
// kx7468k_query_TTLT0_state, both on cmd::ttlt0, and passes each function's own name as text. A
// wrong third argument would still compile if that row exists, and would switch another line. The
// last two uses break the naming pattern: kx7468k_output_eclt is the one for eclt0.
KX_TRIGGER_LINE(kx7468k_set_TTLT0_On_Off, kx7468k_query_TTLT0_state, ttlt0)
KX_TRIGGER_LINE(kx7468k_set_TTLT1_On_Off, kx7468k_query_TTLT1_state, ttlt1)
KX_TRIGGER_LINE(kx7468k_set_TTLT2_On_Off, kx7468k_query_TTLT2_state, ttlt2)
KX_TRIGGER_LINE(kx7468k_set_TTLT3_On_Off, kx7468k_query_TTLT3_state, ttlt3)
KX_TRIGGER_LINE(kx7468k_set_TTLT4_On_Off, kx7468k_query_TTLT4_state, ttlt4)
KX_TRIGGER_LINE(kx7468k_set_TTLT5_On_Off, kx7468k_query_TTLT5_state, ttlt5)
KX_TRIGGER_LINE(kx7468k_set_TTLT6_On_Off, kx7468k_query_TTLT6_state, ttlt6)
KX_TRIGGER_LINE(kx7468k_set_TTLT7_On_Off, kx7468k_query_TTLT7_state, ttlt7)
KX_TRIGGER_LINE(kx7468k_output_eclt, kx7468k_query_output_eclt, eclt0)
KX_TRIGGER_LINE(kx7468k_output_ECLT1, kx7468k_query_output_ECLT1, eclt1)

#undef KX_TRIGGER_LINE

// ---------------------------------------------------------------------------
// Sync output

ViStatus kx7468k_output_sync_setup(ViSession session, ViInt16 source, ViInt32 position,
                                   ViInt32 width, ViInt32 output)
{
    // Written out with on_session because the call checks an argument it never sends and uses
    // three settings in a fixed order.
    return observed(
        "kx7468k_output_sync_setup",
        {arg(session), arg(source), arg(position), arg(width), arg(output)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // Source and output are both checked before the first write, so a refusal for
                // either leaves the instrument as it was.
                if (!choice_of(sync_sources, source)) return parameter_error(2);
                // Just the value 1 is accepted, and it is not sent on; the parameter serves as a
                // check.
                if (output != 1) return parameter_error(5);
                // Source, position and width go out one after another, and the first failure ends
                // the sequence. If the position is refused, the new source is already set and the
                // width is still the old one.
                KX_TRY(link.set_name(sync_sources, source));
                KX_TRY(link.set_integer(cmd::sync_position, position));
                return link.set_integer(cmd::sync_width, width);
            });
        },
        no_outputs);
}

// kx7468k_output_sync_setup does not touch this switch, so configuring the sync output and turning
// it on take two calls.
ViStatus kx7468k_output_sync_enable(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_output_sync_enable", session, {switch_in(cmd::sync_state, state)});
}

ViStatus kx7468k_output_sync_query(ViSession session, ViInt16* state)
{
    return query_values("kx7468k_output_sync_query", session,
                        {integer_out("state", state, cmd::sync_state, 0, 1)});
}

ViStatus kx7468k_sync_pos_query(ViSession session, ViInt32* position)
{
    return query_int32("kx7468k_sync_pos_query", session, "position", position, cmd::sync_position);
}

ViStatus kx7468k_sync_width_query(ViSession session, ViInt32* width)
{
    return query_int32("kx7468k_sync_width_query", session, "width", width, cmd::sync_width);
}

// Returns the instrument's own name for the source, while kx7468k_output_sync_setup takes a code
// from sync_sources.
ViStatus kx7468k_sync_source_query(ViSession session, ViChar source[])
{
    return query_name_text("kx7468k_sync_source_query", session, "source", source,
                           cmd::sync_source);
}

// ---------------------------------------------------------------------------
// Phase lock loop

ViStatus kx7468k_phase_lock_loop(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_phase_lock_loop", session, {switch_in(cmd::pll_state, state)});
}

// Coarse and fine phase are separate settings, each with its own call; writing one does not resend
// the other.
ViStatus kx7468k_pll_phase(ViSession session, ViReal64 coarse)
{
    return set_values("kx7468k_pll_phase", session, {real_in(cmd::pll_phase, coarse)});
}

ViStatus kx7468k_pll_fine_phase(ViSession session, ViReal64 fine)
{
    return set_values("kx7468k_pll_fine_phase", session, {real_in(cmd::pll_fine_phase, fine)});
}

// Reads four settings in one call. The external frequency can be read here, but no function in
// this group sets it.
ViStatus kx7468k_pll_query(ViSession session, ViUInt16* state, ViReal64* coarse, ViReal64* fine,
                           ViReal64* externalFrequency)
{
    // The state is unsigned here; it is read as the 16-bit switch it is.
    ViInt16 read = 0;
    // A null state is passed on as null instead of being hidden behind the address of read, so it
    // can be reported like the other missing outputs.
    const ViStatus status = query_values(
        "kx7468k_pll_query", session,
        {integer_out("state", state ? &read : nullptr, cmd::pll_state, 0, 1),
         real_out("coarse", coarse, cmd::pll_phase), real_out("fine", fine, cmd::pll_fine_phase),
         real_out("externalFrequency", externalFrequency, cmd::pll_frequency)});
    // Copied on success alone, so after a failure the caller's state keeps its old value. The line
    // depends on query_values returning an error for a null state, since the pointer is not tested
    // again.
    if (status >= VI_SUCCESS) *state = static_cast<ViUInt16>(read);
    return status;
}
