// The in-memory copy of the generator's settings, the sequence and segment
// tables.
//
// Every setting is a pair current_<name> / default_<name> of one type with
// the same start value.  Panels show and change current_<name>; the
// demonstration reset copies default_<name> back for the settings marked
// RESTORED.  KEPT settings have a default that the reset leaves unused;
// NO_DEFAULT settings have none.
#pragma once

#include "visa.h"

#include <cstdint>

// Size of each text setting with its terminator, so a text holds at most 511 characters.
// read_file_name takes its buffer as a reference to an array of exactly 512, so this value and
// that parameter have to change together. Its scratch buffer is one character larger, which lets
// it accept a name of 511 characters and refuse one of 512 instead of cutting it.
inline constexpr int SETTING_TEXT_LEN = 512;

// SETTING(type, name, start value, reset rule)
// TEXT_SETTING(name, start value, reset rule)
#define FP_SETTINGS(SETTING, TEXT_SETTING) \
    /* Output, mode and main panel */ \
    SETTING(ViInt16, active_channel, 1, KEPT) \
    SETTING(ViReal64, freq, 1000000, RESTORED) \
    SETTING(ViReal64, ampl, 5, RESTORED) \
    SETTING(ViReal64, offset, 0, RESTORED) \
    SETTING(ViReal64, sclock, 1000000, RESTORED) \
    SETTING(ViInt16, function_mode, 0, RESTORED) \
    SETTING(ViInt16, waveform, 1, RESTORED) \
    SETTING(ViInt16, output_state, 0, RESTORED) \
    SETTING(ViInt16, modulation_type, 0, RESTORED) \
    SETTING(ViInt16, filter_type, 0, RESTORED) \
    SETTING(ViInt16, instrument_mode, 0, RESTORED) \
    SETTING(ViInt16, format_mode, 0, KEPT) \
    /* Standard waveform shapes */ \
    SETTING(ViInt16, sine_phase, 0, RESTORED) \
    SETTING(ViInt16, sine_power, 1, RESTORED) \
    SETTING(ViInt16, triangle_phase, 0, RESTORED) \
    SETTING(ViInt16, triangle_power, 1, RESTORED) \
    SETTING(ViInt16, square_dcycle, 50, RESTORED) \
    SETTING(ViReal64, exponent_exponent, -10, RESTORED) \
    SETTING(ViInt16, gauss_exponent, 10, RESTORED) \
    SETTING(ViReal64, pulse_delay, 10, RESTORED) \
    SETTING(ViReal64, pulse_rise, 10, RESTORED) \
    SETTING(ViReal64, pulse_fall, 10, RESTORED) \
    SETTING(ViReal64, pulse_high, 10, RESTORED) \
    SETTING(ViReal64, ramp_delay, 10, RESTORED) \
    SETTING(ViReal64, ramp_rise, 10, RESTORED) \
    SETTING(ViReal64, ramp_fall, 10, RESTORED) \
    SETTING(ViInt16, sinc_ncycle, 10, RESTORED) \
    SETTING(ViInt16, dc_voltage, 100, RESTORED) \
    SETTING(ViReal64, dc_level, 5, RESTORED) \
    /* Sync output */ \
    SETTING(ViInt32, sync_state, 0, RESTORED) \
    SETTING(ViInt32, sync_position, 2, RESTORED) \
    SETTING(ViInt32, sync_width, 2, RESTORED) \
    SETTING(ViInt16, sync_source, 1, RESTORED) \
    /* Run mode and trigger */ \
    SETTING(ViInt16, trigger_mode, 0, RESTORED) \
    SETTING(ViInt16, trigger_source, 1, RESTORED) \
    SETTING(ViInt32, burst_count, 1, RESTORED) \
    SETTING(ViReal64, trigger_level, 0, RESTORED) \
    SETTING(ViReal64, trigger_timer, 1.5e-5, RESTORED) \
    SETTING(ViInt32, trigger_delay, 0, RESTORED) \
    SETTING(ViInt16, trigger_delay_state, 0, RESTORED) \
    SETTING(ViInt16, trigger_slope, 1, RESTORED) \
    SETTING(ViReal64, retrigger_delay, 1e-7, RESTORED) \
    SETTING(ViInt16, retrigger_state, 0, RESTORED) \
    SETTING(ViInt16, trigger_gate_mode, 0, KEPT) \
    SETTING(ViInt16, output_trig_source, 2, RESTORED) \
    SETTING(ViInt16, TTLT0_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT1_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT2_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT3_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT4_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT5_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT6_state, 0, RESTORED) \
    SETTING(ViInt16, TTLT7_state, 0, RESTORED) \
    SETTING(ViInt16, ECLT0_state, 0, RESTORED) \
    SETTING(ViInt16, ECLT1_state, 0, RESTORED) \
    /* Sweep */ \
    SETTING(ViInt16, sweep_function, 1, RESTORED) \
    SETTING(ViInt16, sweep_direction, 0, RESTORED) \
    SETTING(ViInt16, sweep_spac, 0, RESTORED) \
    SETTING(ViReal64, sweep_time, 0.001, RESTORED) \
    SETTING(ViInt16, sweep_step, 20, RESTORED) \
    SETTING(ViReal64, sweep_start_freq, 10000, RESTORED) \
    SETTING(ViReal64, sweep_stop_freq, 1000000, RESTORED) \
    SETTING(ViReal64, sweep_sclock, 1000000, RESTORED) \
    SETTING(ViReal64, sweep_marker, 505000, RESTORED) \
    /* Arbitrary waveforms and segments */ \
    SETTING(ViInt16, sclock_source, 0, RESTORED) \
    TEXT_SETTING(ascii_filename, "", NO_DEFAULT) \
    TEXT_SETTING(lumetra_filename, "", NO_DEFAULT) \
    SETTING(ViInt16, segment_number, 1, KEPT) \
    SETTING(ViInt32, ascii_num_points, 10, NO_DEFAULT) \
    SETTING(ViInt32, ascii_resolution, 0, KEPT) \
    SETTING(ViInt32, lumetra_resolution, 0, KEPT) \
    SETTING(ViInt16, segment_max_segment, 1, KEPT) \
    SETTING(ViInt16, shared_flag_state, 1, RESTORED) \
    /* Phase lock loop */ \
    SETTING(ViInt16, pll_state, 0, KEPT) \
    SETTING(ViReal64, coarse_phase, 0, KEPT) \
    SETTING(ViReal64, ext_freq, 0, KEPT) \
    SETTING(ViReal64, fine_phase, 0, KEPT) \
    /* Sequences */ \
    SETTING(ViInt16, seq_advance_mode, 0, RESTORED) \
    SETTING(ViInt16, seq_sync_type, 0, RESTORED) \
    SETTING(ViInt32, seq_max_step, 1, KEPT) \
    SETTING(ViInt16, active_sequence, 1, RESTORED) \
    /* Half cycle */ \
    SETTING(ViReal64, half_delay, 1e-6, RESTORED) \
    SETTING(ViReal64, half_dcycle, 50, RESTORED) \
    SETTING(ViReal64, half_frequency, 1000000, RESTORED) \
    SETTING(ViReal64, half_phase, 0, RESTORED) \
    SETTING(ViInt16, half_shape, 0, RESTORED) \
    /* Digital pulse */ \
    SETTING(ViReal64, dpulse_delay, 0, RESTORED) \
    SETTING(ViInt16, dpulse_double_state, 0, RESTORED) \
    SETTING(ViReal64, dpulse_double_delay, 0.001, RESTORED) \
    SETTING(ViReal64, dpulse_level_high, 5, RESTORED) \
    SETTING(ViReal64, dpulse_level_low, 0, RESTORED) \
    SETTING(ViReal64, dpulse_high, 0.001, RESTORED) \
    SETTING(ViInt16, dpulse_polarity, 0, RESTORED) \
    SETTING(ViReal64, dpulse_period, 0.01, RESTORED) \
    SETTING(ViReal64, dpulse_rise_time, 0.001, RESTORED) \
    SETTING(ViReal64, dpulse_fall_time, 0.001, RESTORED) \
    /* Counter */ \
    SETTING(ViInt16, counter_function, 0, RESTORED) \
    SETTING(ViInt16, counter_display_mode, 0, RESTORED) \
    SETTING(ViReal64, counter_gate_time, 1, RESTORED) \
    /* Modulation carrier */ \
    SETTING(ViReal64, carrier_frequency, 1000000, RESTORED) \
    SETTING(ViInt16, baseline, 0, RESTORED) \
    /* AM and arbitrary AM */ \
    SETTING(ViInt16, AM_percent, 50, RESTORED) \
    SETTING(ViInt32, AM_frequency, 100, RESTORED) \
    SETTING(ViInt16, AM_wave, 0, RESTORED) \
    SETTING(ViInt16, ARB_AM_percent, 100, RESTORED) \
    SETTING(ViReal64, ARB_AM_frequency, 10000, RESTORED) \
    SETTING(ViReal64, ARB_carrier_frequency, 1000000, RESTORED) \
    SETTING(ViInt16, ARB_AM_wave, 0, RESTORED) \
    /* FM */ \
    SETTING(ViReal64, FM_deviation, 100000, RESTORED) \
    SETTING(ViInt16, FM_wave, 0, RESTORED) \
    SETTING(ViReal64, FM_frequency, 10000, RESTORED) \
    SETTING(ViReal64, FM_sclock, 1000000, RESTORED) \
    SETTING(ViReal64, FM_marker, 1000000, RESTORED) \
    TEXT_SETTING(fm_filename, "", NO_DEFAULT) \
    /* FSK, ASK and PSK */ \
    SETTING(ViReal64, FSK_shift_freq, 100000, RESTORED) \
    SETTING(ViReal64, FSK_baud, 10000, RESTORED) \
    SETTING(ViInt16, FSK_marker, 1, RESTORED) \
    TEXT_SETTING(fsk_filename, "", NO_DEFAULT) \
    SETTING(ViReal64, ASK_start_ampl, 5, RESTORED) \
    SETTING(ViReal64, ASK_shift_ampl, 1, RESTORED) \
    SETTING(ViReal64, ASK_baud, 10000, RESTORED) \
    SETTING(ViInt16, ASK_marker, 1, RESTORED) \
    TEXT_SETTING(ask_filename, "", NO_DEFAULT) \
    SETTING(ViReal64, PSK_phase_start, 0, RESTORED) \
    SETTING(ViReal64, PSK_phase_shift, 180, RESTORED) \
    SETTING(ViReal64, PSK_rate, 10000, RESTORED) \
    SETTING(ViInt16, PSK_marker, 1, RESTORED) \
    TEXT_SETTING(psk_filename, "", NO_DEFAULT) \
    /* Frequency and amplitude hopping */ \
    SETTING(ViInt16, FHOP_dwell_mode, 0, RESTORED) \
    SETTING(ViReal64, FHOP_dwell_time, 2e-7, RESTORED) \
    SETTING(ViInt16, FHOP_marker, 1, RESTORED) \
    TEXT_SETTING(fhop_filename, "", NO_DEFAULT) \
    SETTING(ViInt16, AHOP_dwell_mode, 0, RESTORED) \
    SETTING(ViReal64, AHOP_dwell_time, 2e-7, RESTORED) \
    SETTING(ViInt16, AHOP_marker, 1, RESTORED) \
    TEXT_SETTING(ahop_filename, "", NO_DEFAULT) \
    /* 3D modulation */ \
    SETTING(ViInt32, 3D_marker, 1, RESTORED) \
    SETTING(ViReal64, 3D_raster, 1000000, RESTORED)

#define FP_DECLARE_SETTING(type, name, start, rule) extern type current_##name;
// A text has no type argument because it is a char array. The size is part of the declaration, so
// sizeof works on the array in other modules and gives 512. No text gets a default_ partner,
// whatever rule its line names: the text macros for defaults and for the demonstration reset
// expand to nothing.
#define FP_DECLARE_TEXT_SETTING(name, start, rule) extern char current_##name[SETTING_TEXT_LEN];
// No semicolon follows because each expanded line brings its own. For the defaults below, the rule
// word is pasted onto a macro name, so a word other than RESTORED, KEPT or NO_DEFAULT does not
// compile. A new rule needs a macro here and in both families of settings.cpp. Those extern
// declarations also matter for linkage: a const at namespace scope is private to its source file
// unless it was declared extern first, so settings.cpp has to include this header before it
// defines the defaults.
FP_SETTINGS(FP_DECLARE_SETTING, FP_DECLARE_TEXT_SETTING)
#undef FP_DECLARE_SETTING
#undef FP_DECLARE_TEXT_SETTING

#define FP_DEFAULT_RESTORED(type, name, start) extern const type default_##name;
#define FP_DEFAULT_KEPT(type, name, start) extern const type default_##name;
#define FP_DEFAULT_NO_DEFAULT(type, name, start)
#define FP_DECLARE_DEFAULT(type, name, start, rule) FP_DEFAULT_##rule(type, name, start)
#define FP_DECLARE_TEXT_DEFAULT(name, start, rule)
FP_SETTINGS(FP_DECLARE_DEFAULT, FP_DECLARE_TEXT_DEFAULT)
#undef FP_DECLARE_DEFAULT
#undef FP_DECLARE_TEXT_DEFAULT

// Sequence and segment tables: entry n-1 belongs to step or segment n.
inline constexpr int TABLE_ENTRIES = 4096;
// The three seq_table arrays run in parallel: one index means the same step in each of them. Step
// 1 is at index 0 and step 4096 at index 4095, the last one. Code that inserts, moves or removes a
// step has to treat all three alike, or the later steps get each other's values.
extern ViInt32 seq_table_seg[TABLE_ENTRIES];
// Indexed by step like seq_table_seg. The demonstration reset does not touch the tables, as they
// are not in FP_SETTINGS; the start-value function in settings.cpp zeroes them one by one, so a
// table added here needs its own line there.
extern ViInt32 seq_table_repeat[TABLE_ENTRIES];
// The elements are one byte wide, unlike the four-byte ones of the other tables: 4096 bytes in all
// against 16384. A byte count worked out for one of those must not be used here, and a value has
// to fit -128 to 127.
extern ViInt8 seq_table_mode[TABLE_ENTRIES];
// Indexed by segment number minus one, not by step, so an index that suits the seq_table arrays
// means something else here. The type of current_segment_number allows numbers up to 32767, far
// beyond the table, so a number has to be checked against 1 to TABLE_ENTRIES before it is used as
// an index.
extern ViInt32 segment_table_size[TABLE_ENTRIES];

// Status of the last driver call of the counter reset and the sequence deletion.
extern int last_status;

// Copies default_<name> into current_<name> for every RESTORED setting.
void restore_demonstration_defaults();
