// Frequency, amplitude, offset, filter, and the standard waveforms with
// their parameters.
#include "driver.h"

using namespace kx7468k::detail;

namespace {

// These numbers are looked up in the shapes table through fixed_choice. Renumbering either side
// alone would make a call select another waveform without any error from the compiler.
constexpr int shape_sine = 1, shape_triangle = 2, shape_square = 3, shape_pulse = 4, shape_ramp = 5,
              shape_sinc = 6, shape_gauss = 7, shape_exponential = 8, shape_dc = 9;

// Every waveform call starts with frequency, amplitude and offset.
In frequency_in(double value) { return real_in(cmd::frequency, value); }
// Used by kx7468k_set_amplitude as well as by the waveform calls, so a change to the command or
// its handling reaches both.
In amplitude_in(double value) { return real_in(cmd::amplitude, value); }
In offset_in(double value) { return real_in(cmd::offset, value); }

}  // namespace

// ---------------------------------------------------------------------------
// Frequency, amplitude, offset, filter

ViStatus kx7468k_status_query(ViSession session, ViReal64* amplitude, ViReal64* frequency,
                              ViReal64* offset, ViInt16* filter)
{
    // Amplitude comes before frequency here, the reverse of the waveform calls. The first three
    // pointers have the same type, so a caller who swaps them gets no compiler error, only
    // exchanged results.
    return query_values("kx7468k_status_query", session,
                        {real_out("amplitude", amplitude, cmd::amplitude),
                         real_out("frequency", frequency, cmd::frequency),
                         real_out("offset", offset, cmd::offset),
                         integer_out("filter", filter, cmd::filter, 0, 3)});
}

ViStatus kx7468k_set_frequency(ViSession session, ViReal64 frequency)
{
    // Sends the frequency alone and leaves the shape and its parameters as they are.
    return set_values("kx7468k_set_frequency", session, {frequency_in(frequency)});
}

ViStatus kx7468k_set_amplitude(ViSession session, ViReal64 amplitude)
{
    return set_values("kx7468k_set_amplitude", session, {amplitude_in(amplitude)});
}

ViStatus kx7468k_set_offset(ViSession session, ViReal64 offset)
{
    return set_values("kx7468k_set_offset", session, {offset_in(offset)});
}

ViStatus kx7468k_query_amplitude(ViSession session, ViReal64* amplitude)
{
    return query_values("kx7468k_query_amplitude", session,
                        {real_out("amplitude", amplitude, cmd::amplitude)});
}

ViStatus kx7468k_query_offset(ViSession session, ViReal64* offset)
{
    return query_values("kx7468k_query_offset", session, {real_out("offset", offset, cmd::offset)});
}

ViStatus kx7468k_filter(ViSession session, ViInt16 filter)
{
    // The limits 0 to 3 appear again in kx7468k_status_query, which reads the filter back; keep
    // the two alike.
    return set_values("kx7468k_filter", session, {integer_in(cmd::filter, filter, 0, 3)});
}

// ---------------------------------------------------------------------------
// Standard waveforms: the carrier, the shape's parameters, then the shape.

ViStatus kx7468k_sine_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 phase, ViInt16 power)
{
    // The shape is chosen last, so that its phase and power are already in place when the
    // generator changes over to it. Choosing it first would bring up the sine with whatever
    // parameters were left from before.
    return set_values("kx7468k_sine_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::sine_phase, phase), integer_in(cmd::sine_power, power),
                       fixed_choice(shapes, shape_sine)});
}

ViStatus kx7468k_triangular_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                 ViReal64 offset, ViInt16 phase, ViInt16 power)
{
    // Phase and power have commands of their own for the triangle. Values given to
    // kx7468k_sine_wave do not carry over.
    return set_values("kx7468k_triangular_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::triangle_phase, phase),
                       integer_in(cmd::triangle_power, power),
                       fixed_choice(shapes, shape_triangle)});
}

ViStatus kx7468k_square_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                             ViReal64 offset, ViInt16 dutyCycle)
{
    // The duty cycle is an integer, so a caller cannot ask for 12.5 here.
    return set_values("kx7468k_square_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::square_duty_cycle, dutyCycle),
                       fixed_choice(shapes, shape_square)});
}

// The generator checks the sum of the times after a whole message, so the
// times are joined in one.
ViStatus kx7468k_pulse_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                            ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 high,
                            ViReal64 fall)
{
    // The delay is not marked as joined because it opens the message; rise, high and fall are
    // attached to it. Sent one by one, a valid change could fail halfway: from rise 10 and high 80
    // to rise 50 and high 40 the sum is 90 before and after, but 130 once only the rise has
    // changed. The shape stays outside the joined group and still comes last.
    return set_values("kx7468k_pulse_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       real_in(cmd::pulse_delay, delay), joined(real_in(cmd::pulse_rise, rise)),
                       joined(real_in(cmd::pulse_high, high)),
                       joined(real_in(cmd::pulse_fall, fall)), fixed_choice(shapes, shape_pulse)});
}

ViStatus kx7468k_ramp_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 fall)
{
    // Works like the pulse: the delay opens the message and rise and fall join it, so the
    // generator sees the three times together. The ramp has no high time.
    return set_values("kx7468k_ramp_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       real_in(cmd::ramp_delay, delay), joined(real_in(cmd::ramp_rise, rise)),
                       joined(real_in(cmd::ramp_fall, fall)), fixed_choice(shapes, shape_ramp)});
}

ViStatus kx7468k_sinc_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 cycles)
{
    // The cycle count is sent without limits of its own and before the shape, like the parameters
    // of the other waveforms.
    return set_values("kx7468k_sinc_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::sinc_cycles, cycles), fixed_choice(shapes, shape_sinc)});
}

ViStatus kx7468k_gaussian_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                               ViReal64 offset, ViInt16 exponent)
{
    // The exponent belongs to the Gaussian shape alone; the exponential waveform below has a
    // separate command for its own.
    return set_values("kx7468k_gaussian_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::gauss_exponent, exponent),
                       fixed_choice(shapes, shape_gauss)});
}

ViStatus kx7468k_exponential_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                  ViReal64 offset, ViInt16 exponent)
{
    // Takes the exponent as an integer, although kx7468k_exponential_exp_query returns the same
    // setting as a real.
    return set_values("kx7468k_exponential_wave", session,
                      {frequency_in(frequency), amplitude_in(amplitude), offset_in(offset),
                       integer_in(cmd::exp_exponent, exponent),
                       fixed_choice(shapes, shape_exponential)});
}

ViStatus kx7468k_dc_signal(ViSession session, ViInt16 percent)
{
    // The one waveform call without the carrier: a DC signal needs no frequency, and the amplitude
    // and offset set earlier are not sent again. The percentage goes first, then the shape.
    return set_values("kx7468k_dc_signal", session,
                      {integer_in(cmd::dc_percent, percent), fixed_choice(shapes, shape_dc)});
}

ViStatus kx7468k_set_dc_level(ViSession session, ViReal64 level)
{
    // Does not select the DC shape and does not touch the percentage of kx7468k_dc_signal; the
    // level is a setting of its own, in real numbers.
    return set_values("kx7468k_set_dc_level", session, {real_in(cmd::dc_level, level)});
}

// ---------------------------------------------------------------------------
// Queries of the waveform parameters

ViStatus kx7468k_sine_phase_query(ViSession session, ViInt16* phase)
{
    // Reads the stored sine parameter without choosing the sine shape. The other parameter queries
    // below likewise leave the selected waveform alone.
    return query_values("kx7468k_sine_phase_query", session,
                        {integer_out("phase", phase, cmd::sine_phase)});
}

ViStatus kx7468k_sine_power_query(ViSession session, ViInt16* power)
{
    return query_values("kx7468k_sine_power_query", session,
                        {integer_out("power", power, cmd::sine_power)});
}

ViStatus kx7468k_triangle_phase_query(ViSession session, ViInt16* phase)
{
    return query_values("kx7468k_triangle_phase_query", session,
                        {integer_out("phase", phase, cmd::triangle_phase)});
}

ViStatus kx7468k_triangle_power_query(ViSession session, ViInt16* power)
{
    return query_values("kx7468k_triangle_power_query", session,
                        {integer_out("power", power, cmd::triangle_power)});
}

ViStatus kx7468k_square_dcycle_query(ViSession session, ViInt16* dutyCycle)
{
    // Returns an integer, like the parameter of kx7468k_square_wave. The half-cycle duty cycle is
    // a different setting with a real result.
    return query_values("kx7468k_square_dcycle_query", session,
                        {integer_out("dutyCycle", dutyCycle, cmd::square_duty_cycle)});
}

ViStatus kx7468k_sinc_ncycle_query(ViSession session, ViInt16* cycles)
{
    return query_values("kx7468k_sinc_ncycle_query", session,
                        {integer_out("cycles", cycles, cmd::sinc_cycles)});
}

ViStatus kx7468k_gauss_exp_query(ViSession session, ViInt16* exponent)
{
    // Pairs with kx7468k_gaussian_wave. Integer in both directions, unlike the exponent of the
    // exponential waveform.
    return query_values("kx7468k_gauss_exp_query", session,
                        {integer_out("exponent", exponent, cmd::gauss_exponent)});
}

ViStatus kx7468k_dc_amplitude_query(ViSession session, ViInt16* percent)
{
    // Despite its name this returns the percentage that kx7468k_dc_signal sets, not an amplitude
    // and not the level read by kx7468k_query_dc_level.
    return query_values("kx7468k_dc_amplitude_query", session,
                        {integer_out("percent", percent, cmd::dc_percent)});
}

ViStatus kx7468k_exponential_exp_query(ViSession session, ViReal64* exponent)
{
    // The result is a ViReal64, so an exponent set as 20 comes back as 20.0. Callers must not pass
    // the address of a ViInt16 as they do for the Gaussian exponent.
    return query_values("kx7468k_exponential_exp_query", session,
                        {real_out("exponent", exponent, cmd::exp_exponent)});
}

ViStatus kx7468k_query_dc_level(ViSession session, ViReal64* level)
{
    // Counterpart of kx7468k_set_dc_level; the percentage has a query of its own above.
    return query_values("kx7468k_query_dc_level", session,
                        {real_out("level", level, cmd::dc_level)});
}

// Note the order: delay, high, rise, fall.
ViStatus kx7468k_pulse_data_query(ViSession session, ViReal64* delay, ViReal64* high,
                                  ViReal64* rise, ViReal64* fall)
{
    // kx7468k_pulse_wave takes rise before high, so its argument list cannot be reused here. The
    // four pointers share one type and the compiler will not notice a swap; each entry therefore
    // has to keep its name, pointer and command together.
    return query_values(
        "kx7468k_pulse_data_query", session,
        {real_out("delay", delay, cmd::pulse_delay), real_out("high", high, cmd::pulse_high),
         real_out("rise", rise, cmd::pulse_rise), real_out("fall", fall, cmd::pulse_fall)});
}

ViStatus kx7468k_ramp_data_query(ViSession session, ViReal64* delay, ViReal64* rise, ViReal64* fall)
{
    // Here the order is the same as in kx7468k_ramp_wave: delay, rise, fall. Only the pulse query
    // departs from the order of its setter.
    return query_values("kx7468k_ramp_data_query", session,
                        {real_out("delay", delay, cmd::ramp_delay),
                         real_out("rise", rise, cmd::ramp_rise),
                         real_out("fall", fall, cmd::ramp_fall)});
}
