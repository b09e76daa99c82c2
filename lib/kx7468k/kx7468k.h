// Instrument driver of the 7468 family of VXI arbitrary waveform generators.
//
// Conventions: the session comes first; inputs follow, then outputs as
// pointers; every function returns a signed status: negative = failure,
// 0 = success, positive = success with a warning.  The session is also a
// VISA session (viGetAttribute works on it).  Commands: docs/protocol.md.
#pragma once

#include "visa.h"

// ---------------------------------------------------------------------------
// Driver status codes (besides the VISA statuses, which pass through)
inline constexpr ViStatus KX7468K_WARN_NSUP_ID_QUERY = 0x3FFC0101;  // identity not recognised
inline constexpr ViStatus KX7468K_ERROR_PARAMETER1 = vi_error(0xBFFC0001u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER2 = vi_error(0xBFFC0002u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER3 = vi_error(0xBFFC0003u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER4 = vi_error(0xBFFC0004u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER5 = vi_error(0xBFFC0005u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER6 = vi_error(0xBFFC0006u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER7 = vi_error(0xBFFC0007u);
inline constexpr ViStatus KX7468K_ERROR_PARAMETER8 = vi_error(0xBFFC0008u);
inline constexpr ViStatus KX7468K_ERROR_FAIL_ID_QUERY = vi_error(0xBFFC0011u);
inline constexpr ViStatus KX7468K_ERROR_INV_RESPONSE = vi_error(0xBFFC0012u);
inline constexpr ViStatus KX7468K_ERROR_INSTRUMENT =
    vi_error(0xBFFA4000u);  // error queue not empty
inline constexpr ViStatus KX7468K_ERROR_INVALID_SESSION = vi_error(0xBFFA4001u);
inline constexpr ViStatus KX7468K_ERROR_NOT_SUPPORTED = vi_error(0xBFFA4002u);  // model lacks it
inline constexpr ViStatus KX7468K_ERROR_FILE_OPEN = vi_error(0xBFFA4010u);
inline constexpr ViStatus KX7468K_ERROR_FILE_FORMAT = vi_error(0xBFFA4011u);

// Longest texts the driver writes (terminating zero included).
inline constexpr int KX7468K_ERROR_MESSAGE_LEN = 512;
inline constexpr int KX7468K_REVISION_LEN = 32;
// Texts the trigger-source and sync-source queries write (terminating zero included).
inline constexpr int KX7468K_SOURCE_LEN = 512;

// The functions have C linkage: a C program (the trace's "Export as C") links
// them under their own names.
extern "C" {

// ---------------------------------------------------------------------------
// Session and instrument as a whole
ViStatus kx7468k_init(ViConstRsrc descriptor, ViBoolean idQuery, ViBoolean reset,
                      ViSession* session);
ViStatus kx7468k_close(ViSession session);
ViStatus kx7468k_reset(ViSession session);
// Text of a status (driver and VISA statuses), at most 511 characters.  Works
// with session 0, before any session exists.
ViStatus kx7468k_error_message(ViSession session, ViStatus status, ViChar message[]);
// Each text at most KX7468K_REVISION_LEN characters, terminating zero included.
ViStatus kx7468k_revision_query(ViSession session, ViChar driverRevision[],
                                ViChar firmwareRevision[]);
// Sends `command` and returns the reply (at most size-1 characters, always
// terminated; VI_SUCCESS_MAX_CNT when it was cut).  Only a text holding '?'
// is answered: for any other the reply is empty.
ViStatus kx7468k_query_instrument_data(ViSession session, ViConstString command, ViChar reply[],
                                       ViInt32 size);
// Raw I/O: sends `message` as given (a line feed added, no error-queue
// check) and, when it holds '?', reads the whole reply: a text up to its line
// feed, or a definite-length block (#<n><length><bytes>, its header as the
// driver writes it).  `count` gets the reply's length in bytes; `reply` its
// first `size` bytes (VI_SUCCESS_MAX_CNT when cut), then a zero when there is
// room.  The trace shows the reply's first 64 bytes.
ViStatus kx7468k_raw_command(ViSession session, ViConstString message, ViChar reply[], ViInt32 size,
                             ViInt32* count);

ViStatus kx7468k_output(ViSession session, ViUInt16 state);
ViStatus kx7468k_query_output(ViSession session, ViInt16* state);
ViStatus kx7468k_change_mode(ViSession session, ViUInt16 mode);
ViStatus kx7468k_format_instrument(ViSession session, ViInt16 format);
ViStatus kx7468k_query_format_instrument(ViSession session, ViInt16* format);
ViStatus kx7468k_set_active_channel(ViSession session, ViInt16 channel);
ViStatus kx7468k_query_active_channel(ViSession session, ViInt16* channel);

// Function mode: 0 standard, 1 arbitrary, 2 sweep, 3 sequence, 4 modulation,
// 5 digital pulse, 6 half cycle, 7 counter.
ViStatus kx7468k_select_waveform_mode(ViSession session, ViInt16 mode);
// waveform: 1 sine … 9 DC, or -1 outside the standard function mode.
ViStatus kx7468k_mode_query(ViSession session, ViInt16* mode, ViInt16* waveform);
// 0 off, 1 AM, 2 FM, 3 sweep, 4 FSK, 5 ASK, 6 PSK, 7 FHOP, 8 AHOP, 9 3D, 10 arbitrary AM
ViStatus kx7468k_query_modulation_type(ViSession session, ViInt16* type);

// ---------------------------------------------------------------------------
// Frequency, amplitude, offset, filter
ViStatus kx7468k_status_query(ViSession session, ViReal64* amplitude, ViReal64* frequency,
                              ViReal64* offset, ViInt16* filter);
ViStatus kx7468k_set_frequency(ViSession session, ViReal64 frequency);
ViStatus kx7468k_set_amplitude(ViSession session, ViReal64 amplitude);
ViStatus kx7468k_set_offset(ViSession session, ViReal64 offset);
ViStatus kx7468k_query_amplitude(ViSession session, ViReal64* amplitude);
ViStatus kx7468k_query_offset(ViSession session, ViReal64* offset);
// 0 none, 1 25 MHz, 2 50 MHz, 3 all (elliptic and Bessel)
ViStatus kx7468k_filter(ViSession session, ViInt16 filter);

// ---------------------------------------------------------------------------
// Standard waveforms
ViStatus kx7468k_sine_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 phase, ViInt16 power);
ViStatus kx7468k_triangular_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                 ViReal64 offset, ViInt16 phase, ViInt16 power);
ViStatus kx7468k_square_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                             ViReal64 offset, ViInt16 dutyCycle);
ViStatus kx7468k_pulse_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                            ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 high,
                            ViReal64 fall);
ViStatus kx7468k_ramp_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViReal64 delay, ViReal64 rise, ViReal64 fall);
ViStatus kx7468k_sinc_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                           ViReal64 offset, ViInt16 cycles);
ViStatus kx7468k_gaussian_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                               ViReal64 offset, ViInt16 exponent);
ViStatus kx7468k_exponential_wave(ViSession session, ViReal64 frequency, ViReal64 amplitude,
                                  ViReal64 offset, ViInt16 exponent);
ViStatus kx7468k_dc_signal(ViSession session, ViInt16 percent);
ViStatus kx7468k_set_dc_level(ViSession session, ViReal64 level);

ViStatus kx7468k_sine_phase_query(ViSession session, ViInt16* phase);
ViStatus kx7468k_sine_power_query(ViSession session, ViInt16* power);
ViStatus kx7468k_triangle_phase_query(ViSession session, ViInt16* phase);
ViStatus kx7468k_triangle_power_query(ViSession session, ViInt16* power);
ViStatus kx7468k_square_dcycle_query(ViSession session, ViInt16* dutyCycle);
ViStatus kx7468k_sinc_ncycle_query(ViSession session, ViInt16* cycles);
ViStatus kx7468k_gauss_exp_query(ViSession session, ViInt16* exponent);
ViStatus kx7468k_dc_amplitude_query(ViSession session, ViInt16* percent);
ViStatus kx7468k_exponential_exp_query(ViSession session, ViReal64* exponent);
ViStatus kx7468k_query_dc_level(ViSession session, ViReal64* level);
// Note the order: delay, high, rise, fall.
ViStatus kx7468k_pulse_data_query(ViSession session, ViReal64* delay, ViReal64* high,
                                  ViReal64* rise, ViReal64* fall);
ViStatus kx7468k_ramp_data_query(ViSession session, ViReal64* delay, ViReal64* rise,
                                 ViReal64* fall);

// ---------------------------------------------------------------------------
// Run mode and trigger (per channel).  Run mode: 0 continuous, 1 triggered,
// 2 gated, 3 burst.  Trigger source: 0 external, 1 bus, 2 internal timer,
// 3 TTL trigger lines, 4 ECL trigger lines.  Slope: 0 negative, 1 positive.
ViStatus kx7468k_operating_mode(ViSession session, ViInt16 mode);
ViStatus kx7468k_query_operating_mode(ViSession session, ViInt16* mode);
ViStatus kx7468k_trigger_source(ViSession session, ViInt16 source);
ViStatus kx7468k_trigger_source_adv_query(ViSession session, ViInt16* source);
// Period of the internal trigger timer in seconds.
ViStatus kx7468k_trigger_rate(ViSession session, ViReal64 period);
ViStatus kx7468k_trigger_rate_query(ViSession session, ViReal64* period);
ViStatus kx7468k_set_burst_count(ViSession session, ViInt32 count);
ViStatus kx7468k_burst_count_query(ViSession session, ViInt32* count);
ViStatus kx7468k_set_trigger_level(ViSession session, ViReal64 level);
ViStatus kx7468k_trigger_level_query(ViSession session, ViReal64* level);
// Delay in sample clock periods; its switch turns it on (1) or off (0).
ViStatus kx7468k_trigger_delay(ViSession session, ViInt32 delay);
ViStatus kx7468k_trigger_delay_query(ViSession session, ViInt32* delay);
ViStatus kx7468k_trig_delay_state(ViSession session, ViUInt16 state);
ViStatus kx7468k_trig_delay_state_query(ViSession session, ViInt16* state);
ViStatus kx7468k_trigger_slope(ViSession session, ViInt16 slope);
ViStatus kx7468k_trigger_slope_query(ViSession session, ViInt16* slope);
// Output trigger source: 0 INT, 1 EXT, 2 BIT, 3 LCOM.  The query gives the
// generator's name for it (at most KX7468K_SOURCE_LEN characters).
ViStatus kx7468k_set_output_trigger_source(ViSession session, ViInt16 source);
ViStatus kx7468k_trigger_source_query(ViSession session, ViChar source[]);
// Gate mode (0 asynchronous, 1 synchronous) and re-trigger: not on the 7468,
// 7468H and 7467H (KX7468K_ERROR_NOT_SUPPORTED).
ViStatus kx7468k_set_gate_mode(ViSession session, ViInt16 mode);
ViStatus kx7468k_query_gate_mode(ViSession session, ViInt16* mode);
ViStatus kx7468k_set_re_trigger_time(ViSession session, ViReal64 time);
ViStatus kx7468k_query_re_trigger_time(ViSession session, ViReal64* time);
ViStatus kx7468k_set_re_trigger_delay_state(ViSession session, ViUInt16 state);
ViStatus kx7468k_query_re_trigger_delay_state(ViSession session, ViInt16* state);

// VXI trigger lines: 1 drives the line, 0 releases it.
ViStatus kx7468k_set_TTLT0_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT1_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT2_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT3_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT4_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT5_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT6_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_set_TTLT7_On_Off(ViSession session, ViUInt16 state);
ViStatus kx7468k_output_eclt(ViSession session, ViUInt16 state);  // ECLT0
ViStatus kx7468k_output_ECLT1(ViSession session, ViUInt16 state);
ViStatus kx7468k_query_TTLT0_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT1_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT2_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT3_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT4_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT5_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT6_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_TTLT7_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_output_eclt(ViSession session, ViInt16* state);  // ECLT0
ViStatus kx7468k_query_output_ECLT1(ViSession session, ViInt16* state);

// Sync output (per channel).  Source: 1 BIT, 2 LCOM, 3 SSYN, 4 HCL, 5 PULS,
// 6 ZERO; position and width in waveform points.  `output` names the sync
// output; the family has one, number 1.  The source query gives the
// generator's name (at most 511 characters, always terminated).
ViStatus kx7468k_output_sync_setup(ViSession session, ViInt16 source, ViInt32 position,
                                   ViInt32 width, ViInt32 output);
ViStatus kx7468k_output_sync_enable(ViSession session, ViUInt16 state);
ViStatus kx7468k_output_sync_query(ViSession session, ViInt16* state);
ViStatus kx7468k_sync_pos_query(ViSession session, ViInt32* position);
ViStatus kx7468k_sync_width_query(ViSession session, ViInt32* width);
ViStatus kx7468k_sync_source_query(ViSession session, ViChar source[]);

// Phase lock loop: on (1) or off (0), coarse and fine phase offsets in
// degrees; the query also gives the external frequency the loop measures
// (0 while the loop is off or no reference is present).
ViStatus kx7468k_phase_lock_loop(ViSession session, ViUInt16 state);
ViStatus kx7468k_pll_phase(ViSession session, ViReal64 coarse);
ViStatus kx7468k_pll_fine_phase(ViSession session, ViReal64 fine);
ViStatus kx7468k_pll_query(ViSession session, ViUInt16* state, ViReal64* coarse, ViReal64* fine,
                           ViReal64* externalFrequency);
// Half cycle, digital pulse and counter function modes (not on 7468, 7468H,
// 7467H).  Times in seconds, levels in volts, frequency in Hz, phase in
// degrees, duty cycle in percent; codes as docs/protocol.md lists them.
ViStatus kx7468k_set_half_cycle_waveform(ViSession session, ViInt16 shape);
ViStatus kx7468k_set_half_cycle_delay(ViSession session, ViReal64 delay);
ViStatus kx7468k_set_half_cycle_duty_cycle(ViSession session, ViReal64 dutyCycle);
ViStatus kx7468k_set_half_cycle_frequency(ViSession session, ViReal64 frequency);
ViStatus kx7468k_set_half_cycle_phase(ViSession session, ViReal64 phase);
ViStatus kx7468k_query_half_cycle_waveform(ViSession session, ViInt16* shape);
ViStatus kx7468k_query_half_cycle_delay(ViSession session, ViReal64* delay);
ViStatus kx7468k_query_half_cycle_duty_cycle(ViSession session, ViReal64* dutyCycle);
ViStatus kx7468k_query_half_cycle_frequency(ViSession session, ViReal64* frequency);
ViStatus kx7468k_query_half_cycle_phase(ViSession session, ViReal64* phase);

ViStatus kx7468k_set_pulse_delay(ViSession session, ViReal64 delay);
ViStatus kx7468k_set_double_pulse_delay(ViSession session, ViReal64 delay);
ViStatus kx7468k_set_pulse_high_level(ViSession session, ViReal64 level);
ViStatus kx7468k_set_pulse_low_level(ViSession session, ViReal64 level);
ViStatus kx7468k_set_pulse_high_time(ViSession session, ViReal64 time);
ViStatus kx7468k_set_pulse_period(ViSession session, ViReal64 period);
ViStatus kx7468k_set_pulse_rise_time(ViSession session, ViReal64 time);
ViStatus kx7468k_set_pulse_fall_time(ViSession session, ViReal64 time);
ViStatus kx7468k_set_pulse_polarity(ViSession session, ViInt16 polarity);
// 0 off, 1 on
ViStatus kx7468k_set_double_pulse_state(ViSession session, ViUInt16 state);
ViStatus kx7468k_query_pulse_delay(ViSession session, ViReal64* delay);
ViStatus kx7468k_query_double_pulse_delay(ViSession session, ViReal64* delay);
ViStatus kx7468k_query_pulse_high_level(ViSession session, ViReal64* level);
ViStatus kx7468k_query_pulse_low_level(ViSession session, ViReal64* level);
ViStatus kx7468k_query_pulse_high_time(ViSession session, ViReal64* time);
ViStatus kx7468k_query_pulse_period(ViSession session, ViReal64* period);
ViStatus kx7468k_query_pulse_rise_time(ViSession session, ViReal64* time);
ViStatus kx7468k_query_pulse_fall_time(ViSession session, ViReal64* time);
ViStatus kx7468k_query_double_pulse_state(ViSession session, ViInt16* state);
ViStatus kx7468k_query_pulse_polarity(ViSession session, ViInt16* polarity);

ViStatus kx7468k_set_counter_function(ViSession session, ViInt16 function);
ViStatus kx7468k_set_counter_display_mode(ViSession session, ViInt16 mode);
ViStatus kx7468k_set_counter_gate_time(ViSession session, ViReal64 time);
ViStatus kx7468k_query_counter_function(ViSession session, ViInt16* function);
ViStatus kx7468k_query_counter_display_mode(ViSession session, ViInt16* mode);
ViStatus kx7468k_query_counter_gate_time(ViSession session, ViReal64* time);
ViStatus kx7468k_reset_counter(ViSession session);
// Arbitrary waveforms: sample clock, segments and waveform files
// (docs/data-files.md).  Sample clock source: 0 internal, 1 external; wave
// resolution: 0 14-bit, 1 12-bit, 2 10-bit, 3 8-bit.
ViStatus kx7468k_query_sampling_freq(ViSession session, ViReal64* sampleClock);
ViStatus kx7468k_sclk_source_query(ViSession session, ViInt16* source);
ViStatus kx7468k_query_active_segment(ViSession session, ViInt16* segment);
ViStatus kx7468k_query_wave_resolution(ViSession session, ViInt16* resolution);
ViStatus kx7468k_query_shared_flag(ViSession session, ViInt16* state);
ViStatus kx7468k_set_wave_resolution(ViSession session, ViInt16 resolution);
ViStatus kx7468k_set_shared_flag_on_off(ViSession session, ViUInt16 state);
// Defines `segment` with `points` points (zeros until loaded).
ViStatus kx7468k_define_arb_segment(ViSession session, ViInt16 segment, ViInt32 points);
// Reads exactly `points` values from an ASCII waveform file into the defined
// `segment`; a bad file sends nothing.
ViStatus kx7468k_load_ascii_file(ViSession session, ViInt16 segment, ViConstString fileName,
                                 ViInt32 points);
// Counts the values of an ASCII waveform file as kx7468k_load_ascii_file
// reads them, up to the end of the file (no range check: the load checks).
// Reads the file only, never the generator: `session` is not used and may
// be VI_NULL.  A file that is no list of numbers, or longer than a segment
// can be, gives KX7468K_ERROR_FILE_FORMAT; one that cannot be opened
// KX7468K_ERROR_FILE_OPEN.
ViStatus kx7468k_count_ascii_points(ViSession session, ViConstString fileName, ViInt32* points);
// Defines `segment` with the length of a WAV file and loads its samples
// (the first channel of a multi-channel file); a bad file sends nothing.
ViStatus kx7468k_load_lumetra_wave_file(ViSession session, ViInt16 segment, ViConstString fileName);
// Plays `segment`: selects it, then sets sample clock, amplitude, offset
// and sample clock source.
ViStatus kx7468k_output_arb_waveform(ViSession session, ViInt16 segment, ViReal64 sampleClock,
                                     ViReal64 amplitude, ViReal64 offset, ViInt16 source);
// all 0: deletes `segment`; otherwise every segment.
ViStatus kx7468k_delete_segments(ViSession session, ViInt16 segment, ViUInt16 all);
// Sequences and the segment table
//
// A sequence table goes as parallel arrays of `steps` entries: the segment
// each step plays, how often it repeats it and (advance form only) how the
// step advances.  The step count and every value are checked by the
// generator against the model's limits (docs/protocol.md, "Sequences").
ViStatus kx7468k_define_sequence(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                 const ViInt32 repeats[]);
ViStatus kx7468k_define_sequence_adv(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                     const ViInt32 repeats[], const ViUInt8 modes[]);
// The same table as a binary block; not on the 7468, 7468H and 7467H.
ViStatus kx7468k_load_sequence_binary(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                      const ViInt32 repeats[]);
// sequence: 0 deletes the active sequence, n deletes sequence n.
ViStatus kx7468k_delete_sequence(ViSession session, ViInt16 sequence);
ViStatus kx7468k_set_active_sequence(ViSession session, ViInt16 sequence);
ViStatus kx7468k_query_active_sequence(ViSession session, ViInt16* sequence);
// Plays the sequence: sample clock, amplitude, offset and the sequence's
// advance mode (0 automatic, 1 stepped, 2 single, 3 per step).
ViStatus kx7468k_output_sequence_waveform(ViSession session, ViReal64 sampleClock,
                                          ViReal64 amplitude, ViReal64 offset, ViInt16 advanceMode);
ViStatus kx7468k_sequence_mode_query(ViSession session, ViInt16* advanceMode);
// 0 a pulse at each step, 1 a pulse at the end of the sequence; not on the
// 7468, 7468H and 7467H.
ViStatus kx7468k_set_sequence_sync_type(ViSession session, ViInt16 syncType);
ViStatus kx7468k_query_sequence_sync_type(ViSession session, ViInt16* syncType);
// The segment the arbitrary function mode plays.
ViStatus kx7468k_set_active_segment(ViSession session, ViInt16 segment);
// Defines segments 1 to count with the first count lengths (points), as a
// binary block; the other segments are left as they are.
ViStatus kx7468k_load_segment_binary(ViSession session, ViInt16 count, const ViInt32 lengths[]);
// Modulation: carrier, AM and arbitrary AM, FM, FSK, ASK, PSK.  The older
// models (7468, 7468H, 7467H) have only the AM depth and frequency; the rest
// is refused there with KX7468K_ERROR_NOT_SUPPORTED.  Data files:
// docs/data-files.md.

// 0 off, 1 AM, 2 FM, 3 sweep, 4 FSK, 5 ASK, 6 PSK, 7 FHOP, 8 AHOP, 9 3D, 10 arbitrary AM
ViStatus kx7468k_set_modulation_type(ViSession session, ViInt16 type);
ViStatus kx7468k_set_carrier_frequency(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_carrier_frequency(ViSession session, ViReal64* frequency);
// 0 carrier, 1 DC level (what the output holds while no data is keyed)
ViStatus kx7468k_set_carrier_baseline(ViSession session, ViInt16 baseline);
ViStatus kx7468k_query_carrier_baseline(ViSession session, ViInt16* baseline);

// Depth in percent, modulation frequency in whole Hz.
ViStatus kx7468k_amplitude_modulation(ViSession session, ViInt16 percent, ViInt32 frequency);
ViStatus kx7468k_amplitude_modulation_query(ViSession session, ViInt16* percent,
                                            ViInt32* frequency);
// 0 sine, 1 triangle, 2 square, 3 ramp
ViStatus kx7468k_set_AM_modulation_waveform(ViSession session, ViInt16 waveform);
ViStatus kx7468k_query_AM_modulation_waveform(ViSession session, ViInt16* waveform);
// Builds one period of the modulating waveform (0 sine, 1 triangle, 2 square,
// 3 ramp) amplitude-modulating a sine carrier into `segment` at the sample
// clock *sampleClock.  When that clock gives a period shorter than 16 points
// or longer than the model's waveform memory, the clock is moved to the
// nearest one that fits; *sampleClock and *points then say what was used.
ViStatus kx7468k_ArbAmplitudeModulation(ViSession session, ViReal64 percent,
                                        ViReal64 carrierFrequency, ViReal64 modulationFrequency,
                                        ViInt16 segment, ViInt32* points, ViReal64* sampleClock,
                                        ViInt16 waveform);

ViStatus kx7468k_set_FM_frequency_deviation(ViSession session, ViReal64 deviation);
ViStatus kx7468k_query_FM_frequency_deviation(ViSession session, ViReal64* deviation);
// 0 sine, 1 triangle, 2 square, 3 ramp, 4 the loaded FM data
ViStatus kx7468k_set_FM_modulation_waveform(ViSession session, ViInt16 waveform);
ViStatus kx7468k_query_FM_modulation_waveform(ViSession session, ViInt16* waveform);
ViStatus kx7468k_set_FM_modulation_frequency(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_FM_modulation_frequency(ViSession session, ViReal64* frequency);
ViStatus kx7468k_set_FM_modulation_SCLK(ViSession session, ViReal64 sampleClock);
ViStatus kx7468k_query_FM_modulation_SCLK(ViSession session, ViReal64* sampleClock);
// The marker frequency, in Hz.
ViStatus kx7468k_set_FM_marker(ViSession session, ViReal64 marker);
ViStatus kx7468k_query_FM_marker(ViSession session, ViReal64* marker);
ViStatus kx7468k_load_FM_Arb_waveform_from_file(ViSession session, ViConstString fileName);

ViStatus kx7468k_set_FSK_shifted_frequency(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_FSK_shifted_frequency(ViSession session, ViReal64* frequency);
ViStatus kx7468k_set_FSK_baud(ViSession session, ViReal64 baud);
ViStatus kx7468k_query_FSK_baud(ViSession session, ViReal64* baud);
// Markers of the keyed modulations: the symbol (1, 2, ...) at which the
// marker output pulses.
ViStatus kx7468k_set_FSK_marker(ViSession session, ViInt16 marker);
ViStatus kx7468k_query_FSK_marker(ViSession session, ViInt16* marker);
ViStatus kx7468k_load_FSK_data_file(ViSession session, ViConstString fileName);

ViStatus kx7468k_set_ASK_start_amplitude(ViSession session, ViReal64 amplitude);
ViStatus kx7468k_query_ASK_start_amplitude(ViSession session, ViReal64* amplitude);
ViStatus kx7468k_set_ASK_shifted_amplitude(ViSession session, ViReal64 amplitude);
ViStatus kx7468k_query_ASK_shifted_amplitude(ViSession session, ViReal64* amplitude);
ViStatus kx7468k_set_ASK_baud(ViSession session, ViReal64 baud);
ViStatus kx7468k_query_ASK_baud(ViSession session, ViReal64* baud);
ViStatus kx7468k_set_ASK_marker(ViSession session, ViInt16 marker);
ViStatus kx7468k_query_ASK_marker(ViSession session, ViInt16* marker);
ViStatus kx7468k_load_ASK_data_file(ViSession session, ViConstString fileName);

ViStatus kx7468k_set_PSK_start_phase(ViSession session, ViReal64 phase);
ViStatus kx7468k_query_PSK_start_phase(ViSession session, ViReal64* phase);
ViStatus kx7468k_set_PSK_shifted_phase(ViSession session, ViReal64 phase);
ViStatus kx7468k_query_PSK_shifted_phase(ViSession session, ViReal64* phase);
ViStatus kx7468k_set_PSK_rate(ViSession session, ViReal64 rate);
ViStatus kx7468k_query_PSK_rate(ViSession session, ViReal64* rate);
ViStatus kx7468k_set_PSK_marker(ViSession session, ViInt16 marker);
ViStatus kx7468k_query_PSK_marker(ViSession session, ViInt16* marker);
ViStatus kx7468k_load_PSK_data_file(ViSession session, ViConstString fileName);
// Frequency hopping (type 7) and amplitude hopping (type 8): dwell mode 0
// fixed, 1 variable; marker 0 off, 1 at every hop, 2 at the table's first
// hop.  The load reads a hop table file: *.hop / *.ahpv variable (a value
// and a dwell time per hop), *.hpf / *.ahpf fixed (values only), the kind
// chosen by the extension in any case.
ViStatus kx7468k_set_FHOP_dwell_mode(ViSession session, ViInt16 mode);
ViStatus kx7468k_query_FHOP_dwell_mode(ViSession session, ViInt16* mode);
ViStatus kx7468k_set_FHOP_dwell_time(ViSession session, ViReal64 time);
ViStatus kx7468k_query_FHOP_dwell_time(ViSession session, ViReal64* time);
ViStatus kx7468k_set_FHOP_marker(ViSession session, ViInt16 marker);
ViStatus kx7468k_query_FHOP_marker(ViSession session, ViInt16* marker);
ViStatus kx7468k_load_FHOP_data_file(ViSession session, ViConstString fileName);
ViStatus kx7468k_set_AHOP_dwell_mode(ViSession session, ViInt16 mode);
ViStatus kx7468k_query_AHOP_dwell_mode(ViSession session, ViInt16* mode);
ViStatus kx7468k_set_AHOP_dwell_time(ViSession session, ViReal64 time);
ViStatus kx7468k_query_AHOP_dwell_time(ViSession session, ViReal64* time);
ViStatus kx7468k_set_AHOP_marker(ViSession session, ViInt16 marker);
ViStatus kx7468k_query_AHOP_marker(ViSession session, ViInt16* marker);
ViStatus kx7468k_load_AHOP_data_file(ViSession session, ViConstString fileName);
// 3D modulation (type 9): its sample rate and the point its 32-bit marker
// pulses at.
ViStatus kx7468k_set_3D_sample_rate(ViSession session, ViReal64 sampleRate);
ViStatus kx7468k_query_3D_sample_rate(ViSession session, ViReal64* sampleRate);
ViStatus kx7468k_set_3D_marker(ViSession session, ViInt32 marker);
ViStatus kx7468k_query_3D_marker(ViSession session, ViInt32* marker);
// Sweep (function mode 2, modulation type 3)
// function: 1 sine, 2 triangle, 3 square; direction: 0 up, 1 down;
// spacing: 0 linear, 1 logarithmic.  Times in seconds, frequencies in Hz,
// the raster (sample clock) in samples per second.
ViStatus kx7468k_sweep_function(ViSession session, ViInt16 function);
ViStatus kx7468k_sweep_func_query(ViSession session, ViInt16* function);
ViStatus kx7468k_set_sweep_time(ViSession session, ViReal64 time);
ViStatus kx7468k_query_sweep_time(ViSession session, ViReal64* time);
ViStatus kx7468k_set_sweep_step(ViSession session, ViInt16 step);
ViStatus kx7468k_query_sweep_step(ViSession session, ViInt16* step);
ViStatus kx7468k_set_sweep_direction(ViSession session, ViInt16 direction);
ViStatus kx7468k_query_sweep_direction(ViSession session, ViInt16* direction);
ViStatus kx7468k_set_sweep_spacing(ViSession session, ViInt16 spacing);
ViStatus kx7468k_query_sweep_spacing(ViSession session, ViInt16* spacing);
ViStatus kx7468k_set_sweep_freq_start(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_sweep_freq_start(ViSession session, ViReal64* frequency);
ViStatus kx7468k_set_sweep_freq_stop(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_sweep_freq_stop(ViSession session, ViReal64* frequency);
ViStatus kx7468k_set_sweep_freq_raster(ViSession session, ViReal64 sampleClock);
ViStatus kx7468k_query_sweep_freq_raster(ViSession session, ViReal64* sampleClock);
ViStatus kx7468k_set_sweep_freq_marker(ViSession session, ViReal64 frequency);
ViStatus kx7468k_query_sweep_freq_marker(ViSession session, ViReal64* frequency);
// Reads the service-request-enable register (*SRE?, 0 to 255).  Returns once
// the generator has answered, or at the session's I/O timeout: the program
// uses it to wait for a generator busy with a function-mode change.
ViStatus kx7468k_read_SRE(ViSession session, ViInt16* value);

}  // extern "C"
