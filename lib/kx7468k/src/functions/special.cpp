// The half-cycle, digital-pulse and counter function modes: their settings,
// queries and the counter's reset.  Ranges that depend on the model are left
// to the instrument; the older models have none of these commands.
#include "driver.h"

using namespace kx7468k::detail;

// ---------------------------------------------------------------------------
// Half cycle

ViStatus kx7468k_set_half_cycle_waveform(ViSession session, ViInt16 shape)
{
    // No limits are passed with the value, in contrast to the double-pulse switch further down, so
    // the number is not narrowed to a known set of shapes here.
    return set_values("kx7468k_set_half_cycle_waveform", session,
                      {integer_in(cmd::half_shape, shape)});
}

ViStatus kx7468k_set_half_cycle_delay(ViSession session, ViReal64 delay)
{
    return set_values("kx7468k_set_half_cycle_delay", session, {real_in(cmd::half_delay, delay)});
}

ViStatus kx7468k_set_half_cycle_duty_cycle(ViSession session, ViReal64 dutyCycle)
{
    // The duty cycle is a real number in this mode; kx7468k_square_wave takes its own as an
    // integer, through a different command.
    return set_values("kx7468k_set_half_cycle_duty_cycle", session,
                      {real_in(cmd::half_duty_cycle, dutyCycle)});
}

ViStatus kx7468k_set_half_cycle_frequency(ViSession session, ViReal64 frequency)
{
    // Has a command of its own, separate from the one behind kx7468k_set_frequency. Setting one
    // does not send the other.
    return set_values("kx7468k_set_half_cycle_frequency", session,
                      {real_in(cmd::half_frequency, frequency)});
}

ViStatus kx7468k_set_half_cycle_phase(ViSession session, ViReal64 phase)
{
    return set_values("kx7468k_set_half_cycle_phase", session, {real_in(cmd::half_phase, phase)});
}

ViStatus kx7468k_query_half_cycle_waveform(ViSession session, ViInt16* shape)
{
    // Setter and query name the same command, so the shape number read here uses the numbering
    // that the setter takes. The same pairing holds for the other settings in this group.
    return query_values("kx7468k_query_half_cycle_waveform", session,
                        {integer_out("shape", shape, cmd::half_shape)});
}

ViStatus kx7468k_query_half_cycle_delay(ViSession session, ViReal64* delay)
{
    return query_values("kx7468k_query_half_cycle_delay", session,
                        {real_out("delay", delay, cmd::half_delay)});
}

ViStatus kx7468k_query_half_cycle_duty_cycle(ViSession session, ViReal64* dutyCycle)
{
    // The result is read as a real, matching the setter, so fractions of the duty cycle are kept.
    return query_values("kx7468k_query_half_cycle_duty_cycle", session,
                        {real_out("dutyCycle", dutyCycle, cmd::half_duty_cycle)});
}

ViStatus kx7468k_query_half_cycle_frequency(ViSession session, ViReal64* frequency)
{
    return query_values("kx7468k_query_half_cycle_frequency", session,
                        {real_out("frequency", frequency, cmd::half_frequency)});
}

ViStatus kx7468k_query_half_cycle_phase(ViSession session, ViReal64* phase)
{
    // The quoted name repeats the parameter's name, as in the other queries; rename the two
    // together.
    return query_values("kx7468k_query_half_cycle_phase", session,
                        {real_out("phase", phase, cmd::half_phase)});
}

// ---------------------------------------------------------------------------
// Digital pulse

ViStatus kx7468k_set_pulse_delay(ViSession session, ViReal64 delay)
{
    // Not the delay of kx7468k_pulse_wave: that one goes through cmd::pulse_delay, this one
    // through cmd::dpulse_delay. The queries are split in the same way, so each delay must be read
    // with the query of its own group.
    return set_values("kx7468k_set_pulse_delay", session, {real_in(cmd::dpulse_delay, delay)});
}

ViStatus kx7468k_set_double_pulse_delay(ViSession session, ViReal64 delay)
{
    // Only the delay is sent. Turning the double pulse on or off is a separate call,
    // kx7468k_set_double_pulse_state.
    return set_values("kx7468k_set_double_pulse_delay", session,
                      {real_in(cmd::dpulse_double_delay, delay)});
}

ViStatus kx7468k_set_pulse_high_level(ViSession session, ViReal64 level)
{
    // Sees one level at a time, so it cannot compare it with the low level.
    return set_values("kx7468k_set_pulse_high_level", session,
                      {real_in(cmd::dpulse_high_level, level)});
}

ViStatus kx7468k_set_pulse_low_level(ViSession session, ViReal64 level)
{
    return set_values("kx7468k_set_pulse_low_level", session,
                      {real_in(cmd::dpulse_low_level, level)});
}

ViStatus kx7468k_set_pulse_high_time(ViSession session, ViReal64 time)
{
    // Each time in this group is a call of its own, unlike kx7468k_pulse_wave, which joins its
    // times. A change of several values therefore passes through mixed states: going from high
    // time 1 and period 2 to 5 and 10, sending the high time first leaves 5 with a period of 2
    // until the next call.
    return set_values("kx7468k_set_pulse_high_time", session,
                      {real_in(cmd::dpulse_high_time, time)});
}

ViStatus kx7468k_set_pulse_period(ViSession session, ViReal64 period)
{
    // When both the period and the high time grow, setting the period first keeps the high time
    // below it throughout; when both shrink, the high time should go first.
    return set_values("kx7468k_set_pulse_period", session, {real_in(cmd::dpulse_period, period)});
}

ViStatus kx7468k_set_pulse_rise_time(ViSession session, ViReal64 time)
{
    return set_values("kx7468k_set_pulse_rise_time", session,
                      {real_in(cmd::dpulse_rise_time, time)});
}

ViStatus kx7468k_set_pulse_fall_time(ViSession session, ViReal64 time)
{
    return set_values("kx7468k_set_pulse_fall_time", session,
                      {real_in(cmd::dpulse_fall_time, time)});
}

ViStatus kx7468k_set_pulse_polarity(ViSession session, ViInt16 polarity)
{
    // The number goes on without limits, and the query below reads it back without limits as well.
    return set_values("kx7468k_set_pulse_polarity", session,
                      {integer_in(cmd::dpulse_polarity, polarity)});
}

// A switch: off or on, checked here like the output switch.
ViStatus kx7468k_set_double_pulse_state(ViSession session, ViUInt16 state)
{
    // The parameter is unsigned, so only the upper limit can refuse a value: 0 and 1 pass, 2 does
    // not.
    return set_values("kx7468k_set_double_pulse_state", session,
                      {integer_in(cmd::dpulse_double_state, state, 0, 1)});
}

ViStatus kx7468k_query_pulse_delay(ViSession session, ViReal64* delay)
{
    // Reads the digital pulse's delay; the delay of the standard pulse waveform comes from
    // kx7468k_pulse_data_query.
    return query_values("kx7468k_query_pulse_delay", session,
                        {real_out("delay", delay, cmd::dpulse_delay)});
}

ViStatus kx7468k_query_double_pulse_delay(ViSession session, ViReal64* delay)
{
    return query_values("kx7468k_query_double_pulse_delay", session,
                        {real_out("delay", delay, cmd::dpulse_double_delay)});
}

ViStatus kx7468k_query_pulse_high_level(ViSession session, ViReal64* level)
{
    return query_values("kx7468k_query_pulse_high_level", session,
                        {real_out("level", level, cmd::dpulse_high_level)});
}

ViStatus kx7468k_query_pulse_low_level(ViSession session, ViReal64* level)
{
    return query_values("kx7468k_query_pulse_low_level", session,
                        {real_out("level", level, cmd::dpulse_low_level)});
}

ViStatus kx7468k_query_pulse_high_time(ViSession session, ViReal64* time)
{
    // Reads one value per call. Fetching the high time and the period takes two calls, and a
    // change made between them gives a pair that never belonged together.
    return query_values("kx7468k_query_pulse_high_time", session,
                        {real_out("time", time, cmd::dpulse_high_time)});
}

ViStatus kx7468k_query_pulse_period(ViSession session, ViReal64* period)
{
    return query_values("kx7468k_query_pulse_period", session,
                        {real_out("period", period, cmd::dpulse_period)});
}

ViStatus kx7468k_query_pulse_rise_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_pulse_rise_time", session,
                        {real_out("time", time, cmd::dpulse_rise_time)});
}

ViStatus kx7468k_query_pulse_fall_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_pulse_fall_time", session,
                        {real_out("time", time, cmd::dpulse_fall_time)});
}

ViStatus kx7468k_query_double_pulse_state(ViSession session, ViInt16* state)
{
    // The result is a signed 16-bit integer although the setter takes an unsigned one. With the
    // range limited to 0 and 1 in both directions the values mean the same in either type.
    return query_values("kx7468k_query_double_pulse_state", session,
                        {integer_out("state", state, cmd::dpulse_double_state, 0, 1)});
}

ViStatus kx7468k_query_pulse_polarity(ViSession session, ViInt16* polarity)
{
    return query_values("kx7468k_query_pulse_polarity", session,
                        {integer_out("polarity", polarity, cmd::dpulse_polarity)});
}

// ---------------------------------------------------------------------------
// Counter

ViStatus kx7468k_set_counter_function(ViSession session, ViInt16 function)
{
    // As with the half-cycle shape, no limits are given here, and the query for the function reads
    // the same command without limits.
    return set_values("kx7468k_set_counter_function", session,
                      {integer_in(cmd::counter_function, function)});
}

ViStatus kx7468k_set_counter_display_mode(ViSession session, ViInt16 mode)
{
    return set_values("kx7468k_set_counter_display_mode", session,
                      {integer_in(cmd::counter_display_mode, mode)});
}

ViStatus kx7468k_set_counter_gate_time(ViSession session, ViReal64 time)
{
    // The gate time is the one real value among the counter settings; its query must therefore use
    // real_out, not integer_out.
    return set_values("kx7468k_set_counter_gate_time", session,
                      {real_in(cmd::counter_gate_time, time)});
}

ViStatus kx7468k_query_counter_function(ViSession session, ViInt16* function)
{
    return query_values("kx7468k_query_counter_function", session,
                        {integer_out("function", function, cmd::counter_function)});
}

ViStatus kx7468k_query_counter_display_mode(ViSession session, ViInt16* mode)
{
    return query_values("kx7468k_query_counter_display_mode", session,
                        {integer_out("mode", mode, cmd::counter_display_mode)});
}

ViStatus kx7468k_query_counter_gate_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_counter_gate_time", session,
                        {real_out("time", time, cmd::counter_gate_time)});
}

// A command without a value: refused on a model without the counter, then
// sent and followed by the error-queue check like every setting.
ViStatus kx7468k_reset_counter(ViSession session)
{
    // set_values is built around a list of values and there is none here, so the call goes through
    // observed and on_session directly, in the same way as table_call does for the sequence
    // tables.
    return observed(
        "kx7468k_reset_counter", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // The needs entry is dereferenced without a test, so the command table must keep a
                // capability for counter_reset. The check stands before the send, so a refused
                // reset puts nothing on the wire.
                KX_TRY(require(link, *cmd::counter_reset.needs));
                // Only the header is sent, with no value after it.
                return link.command(std::string(cmd::counter_reset.header));
            });
        },
        no_outputs);
}
