// The sweep: its function, time, step, direction, spacing and frequencies,
// and the register read the front panel waits on after a mode change.
#include "driver.h"

using namespace kx7468k::detail;

// The argument is paired with the sweep_functions table, and kx7468k_sweep_func_query reads back
// through the same table. A change to that table therefore alters both what callers may pass and
// what they get back.
ViStatus kx7468k_sweep_function(ViSession session, ViInt16 function)
{
    return set_values("kx7468k_sweep_function", session, {choice_in(sweep_functions, function)});
}

// The pointer is handed on without a test or a write here, so what a caller sees for a null
// pointer or a failed read is settled inside query_values.
ViStatus kx7468k_sweep_func_query(ViSession session, ViInt16* function)
{
    return query_values("kx7468k_sweep_func_query", session,
                        {choice_out("function", function, sweep_functions)});
}

// A plain number rather than a table choice. No limits are given at this call, in contrast to the
// 0 and 255 spelled out in kx7468k_read_SRE.
ViStatus kx7468k_set_sweep_time(ViSession session, ViReal64 time)
{
    return set_values("kx7468k_set_sweep_time", session, {real_in(cmd::sweep_time, time)});
}

ViStatus kx7468k_query_sweep_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_sweep_time", session,
                        {real_out("time", time, cmd::sweep_time)});
}

// The step travels as a ViInt16, so a caller cannot express more than 32767 through this
// signature. Widening it would also mean changing the query's pointer type.
ViStatus kx7468k_set_sweep_step(ViSession session, ViInt16 step)
{
    return set_values("kx7468k_set_sweep_step", session, {integer_in(cmd::sweep_step, step)});
}

ViStatus kx7468k_query_sweep_step(ViSession session, ViInt16* step)
{
    return query_values("kx7468k_query_sweep_step", session,
                        {integer_out("step", step, cmd::sweep_step)});
}

// Uses sweep_directions in both directions, so the code set here and the code read back share one
// numbering.
ViStatus kx7468k_set_sweep_direction(ViSession session, ViInt16 direction)
{
    return set_values("kx7468k_set_sweep_direction", session,
                      {choice_in(sweep_directions, direction)});
}

ViStatus kx7468k_query_sweep_direction(ViSession session, ViInt16* direction)
{
    return query_values("kx7468k_query_sweep_direction", session,
                        {choice_out("direction", direction, sweep_directions)});
}

ViStatus kx7468k_set_sweep_spacing(ViSession session, ViInt16 spacing)
{
    return set_values("kx7468k_set_sweep_spacing", session, {choice_in(sweep_spacings, spacing)});
}

ViStatus kx7468k_query_sweep_spacing(ViSession session, ViInt16* spacing)
{
    return query_values("kx7468k_query_sweep_spacing", session,
                        {choice_out("spacing", spacing, sweep_spacings)});
}

// Start and stop are sent by separate calls, and neither call compares its value with the other
// end of the sweep.
ViStatus kx7468k_set_sweep_freq_start(ViSession session, ViReal64 frequency)
{
    return set_values("kx7468k_set_sweep_freq_start", session,
                      {real_in(cmd::sweep_start, frequency)});
}

ViStatus kx7468k_query_sweep_freq_start(ViSession session, ViReal64* frequency)
{
    return query_values("kx7468k_query_sweep_freq_start", session,
                        {real_out("frequency", frequency, cmd::sweep_start)});
}

ViStatus kx7468k_set_sweep_freq_stop(ViSession session, ViReal64 frequency)
{
    return set_values("kx7468k_set_sweep_freq_stop", session,
                      {real_in(cmd::sweep_stop, frequency)});
}

ViStatus kx7468k_query_sweep_freq_stop(ViSession session, ViReal64* frequency)
{
    return query_values("kx7468k_query_sweep_freq_stop", session,
                        {real_out("frequency", frequency, cmd::sweep_stop)});
}

// The value goes to the sweep_raster row, although the parameter is called sampleClock. The query
// reports its output under that same name, so rename both together.
ViStatus kx7468k_set_sweep_freq_raster(ViSession session, ViReal64 sampleClock)
{
    return set_values("kx7468k_set_sweep_freq_raster", session,
                      {real_in(cmd::sweep_raster, sampleClock)});
}

ViStatus kx7468k_query_sweep_freq_raster(ViSession session, ViReal64* sampleClock)
{
    return query_values("kx7468k_query_sweep_freq_raster", session,
                        {real_out("sampleClock", sampleClock, cmd::sweep_raster)});
}

ViStatus kx7468k_set_sweep_freq_marker(ViSession session, ViReal64 frequency)
{
    return set_values("kx7468k_set_sweep_freq_marker", session,
                      {real_in(cmd::sweep_marker, frequency)});
}

ViStatus kx7468k_query_sweep_freq_marker(ViSession session, ViReal64* frequency)
{
    return query_values("kx7468k_query_sweep_freq_marker", session,
                        {real_out("frequency", frequency, cmd::sweep_marker)});
}

// Reads the register without changing it. The limits 0 and 255 are the range of an eight-bit
// register, which a ViInt16 holds without touching its sign.
ViStatus kx7468k_read_SRE(ViSession session, ViInt16* value)
{
    return query_values("kx7468k_read_SRE", session,
                        {integer_out("value", value, cmd::service_request_enable, 0, 255)});
}
