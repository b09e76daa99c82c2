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
