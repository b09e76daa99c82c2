/*
 * Builds the preview's description of the output from the program's current settings, in two
 * variants: as applied, and as it would be if the open dialog were applied now. Both end in
 * setup_from_settings, which reads the shared current_ variables. The entered variant therefore
 * stores the dialog's values in those variables for a moment and lets a SettingsSnapshot put the
 * old ones back on return. A record kept for the life of the program remembers which file went to
 * which segment, and is brought up to date whenever either variant is asked for.
 */
#include "preview_setup.h"

#include "applied_sequence.h"
#include "binding.h"
#include "connection.h"
#include "file_names.h"
#include "model.h"
#include "model_groups.h"
#include "open_dialog.h"
#include "settings.h"
#include "setup_file.h"
#include "userint.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace fp::workbench {
namespace {

// by_segment is keyed by segment number, counted from 1. The two names serve only to detect a
// change of file since the last look.
struct SegmentFiles {
    std::map<int, preview::SegmentSource> by_segment;
    std::string ascii, lumetra;  // the names seen last
};

SegmentFiles& files()
{
    static SegmentFiles f;
    return f;
}

// A file name newly applied in one of the arbitrary panels' settings is the
// data of the segment it went to.
void note_file(SegmentFiles& f, std::string& seen, const char* applied,
               preview::SegmentSource::Kind kind, std::size_t points)
{
    // Without this test each call would credit the last file to whichever segment is selected by
    // then. Example: a file noted while segment 2 is current stays with 2 when the user moves to
    // segment 3, because the name has not changed.
    if (seen == applied) return;
    seen = applied;
    // A cleared name is remembered as seen but leaves the segment's entry alone; applying the same
    // file again afterwards then counts as new.
    if (!seen.empty()) f.by_segment[current_segment_number] = {kind, seen, points, {}};
}

void note_segment_files(SegmentFiles& f)
{
    // The count is raised to at least 0 before the conversion, since -1 as a std::size_t would be
    // an enormous number of points. When both names have changed, the second call below overwrites
    // this one's entry for the segment.
    note_file(f, f.ascii, current_ascii_filename, preview::SegmentSource::Kind::ascii,
              static_cast<std::size_t>(std::max<ViInt32>(0, current_ascii_num_points)));
    note_file(f, f.lumetra, current_lumetra_filename, preview::SegmentSource::Kind::wave, 0);
}

// Every setting and the applied sequence as they are now, put back when the
// snapshot goes: the entered values are stored only to build the setup from
// them.
class SettingsSnapshot {
public:
    // Copies the pending edits as well as the values, because a dialog's record step runs while
    // the snapshot is alive.
    SettingsSnapshot() : sequence_(pending_sequence_edits())
    {
        values_.reserve(setting_rows().size());
        for (const SettingRow& row : setting_rows())
            values_.push_back(value_of(row.setting));
    }
    // Values are matched to settings by index alone, so setting_rows() must keep its order and
    // length between construction and destruction.
    ~SettingsSnapshot()
    {
        for (std::size_t i = 0; i < values_.size(); ++i)
            store(setting_rows()[i].setting, values_[i]);
        pending_sequence_edits() = std::move(sequence_);
    }
    // A copy would write the old values back a second time, at the end of its own life.
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

private:
    std::vector<SettingValue> values_;
    std::optional<AppliedSteps> sequence_;
};

// Only reads the settings, so the caller decides whether they hold applied or entered values. On
// older models an amplitude of 4 with a DC setting of 50 percent gives 4 / 2 * 50 / 100 = 1 volt.
preview::Setup setup_from_settings(const std::map<int, preview::SegmentSource>& segment_files)
{
    preview::Setup s;
    s.function_mode = current_function_mode;
    s.waveform = current_waveform;
    s.frequency = current_freq;
    s.amplitude = current_ampl;
    s.offset = current_offset;
    s.sine_phase = current_sine_phase;
    s.sine_power = current_sine_power;
    s.triangle_phase = current_triangle_phase;
    s.triangle_power = current_triangle_power;
    s.square_duty = current_square_dcycle;
    s.pulse_delay = current_pulse_delay;
    s.pulse_rise = current_pulse_rise;
    s.pulse_high = current_pulse_high;
    s.pulse_fall = current_pulse_fall;
    s.ramp_delay = current_ramp_delay;
    s.ramp_rise = current_ramp_rise;
    s.ramp_fall = current_ramp_fall;
    s.sinc_cycles = current_sinc_ncycle;
    s.gauss_exponent = current_gauss_exponent;
    s.exponential_exponent = current_exponent_exponent;
    // The older models set the DC level as a percentage of the amplitude.
    s.dc_volts =
        is_older_model() ? current_ampl / 2 * current_dc_voltage / 100.0 : current_dc_level;

    s.run_mode = current_trigger_mode;
    s.trigger_source = current_trigger_source;
    s.trigger_timer = current_trigger_timer;
    s.burst_count = current_burst_count;
    s.trigger_delay = current_trigger_delay;
    s.trigger_delay_on = current_trigger_delay_state != 0;

    s.sample_clock = current_sclock;
    s.segment = current_segment_number;
    s.resolution = static_cast<int>(current_ascii_resolution);
    s.segments = segment_files;
    // The size table counts from 0 and segments from 1. With a size of 1000 at index 2 and no file
    // noted for segment 3, that segment is listed as unknown with 1000 points; a segment with a
    // noted file keeps its entry.
    for (int n = 1; n <= TABLE_ENTRIES; ++n) {
        const ViInt32 size = segment_table_size[n - 1];
        if (size > 0 && !s.segments.count(n))
            s.segments[n] = {preview::SegmentSource::Kind::unknown, "", std::size_t(size), {}};
    }
    // The steps the generator was given, not the panel's edits since.
    for (const AppliedStep& step : applied_sequence())
        s.steps.push_back({step.segment, step.repeat});

    // The values of every modulation type are copied, whichever one modulation_type selects.
    s.modulation_type = current_modulation_type;
    s.carrier_frequency = current_carrier_frequency;
    s.am_depth = current_AM_percent;
    s.am_frequency = current_AM_frequency;
    s.am_wave = current_AM_wave;
    s.arb_am_depth = current_ARB_AM_percent;
    s.arb_am_frequency = current_ARB_AM_frequency;
    s.arb_carrier_frequency = current_ARB_carrier_frequency;
    s.arb_am_wave = current_ARB_AM_wave;
    s.fm_deviation = current_FM_deviation;
    s.fm_wave = current_FM_wave;
    s.fm_frequency = current_FM_frequency;
    s.fm_sample_clock = current_FM_sclock;
    s.fm_marker = current_FM_marker;
    s.fm_file = current_fm_filename;
    s.fsk_shift = current_FSK_shift_freq;
    s.fsk_baud = current_FSK_baud;
    s.fsk_marker = current_FSK_marker;
    s.fsk_file = current_fsk_filename;
    s.ask_start = current_ASK_start_ampl;
    s.ask_shift = current_ASK_shift_ampl;
    s.ask_baud = current_ASK_baud;
    s.ask_marker = current_ASK_marker;
    s.ask_file = current_ask_filename;
    s.psk_start = current_PSK_phase_start;
    s.psk_shift = current_PSK_phase_shift;
    s.psk_rate = current_PSK_rate;
    s.psk_marker = current_PSK_marker;
    s.psk_file = current_psk_filename;
    s.fhop_dwell_mode = current_FHOP_dwell_mode;
    s.fhop_dwell = current_FHOP_dwell_time;
    s.fhop_file = current_fhop_filename;
    s.ahop_dwell_mode = current_AHOP_dwell_mode;
    s.ahop_dwell = current_AHOP_dwell_time;
    s.ahop_file = current_ahop_filename;
    s.mod3d_marker = current_3D_marker;
    s.mod3d_raster = current_3D_raster;

    s.sweep_function = current_sweep_function;
    s.sweep_direction = current_sweep_direction;
    s.sweep_spacing = current_sweep_spac;
    s.sweep_time = current_sweep_time;
    s.sweep_start = current_sweep_start_freq;
    s.sweep_stop = current_sweep_stop_freq;
    s.sweep_marker = current_sweep_marker;

    s.half_shape = current_half_shape;
    s.half_delay = current_half_delay;
    s.half_duty = current_half_dcycle;
    s.half_frequency = current_half_frequency;
    s.half_phase = current_half_phase;

    s.pulse_start = current_dpulse_delay;
    s.double_pulse = current_dpulse_double_state != 0;
    s.double_delay = current_dpulse_double_delay;
    s.high_level = current_dpulse_level_high;
    s.low_level = current_dpulse_level_low;
    s.pulse_width = current_dpulse_high;
    s.pulse_period = current_dpulse_period;
    s.rise_time = current_dpulse_rise_time;
    s.fall_time = current_dpulse_fall_time;
    s.polarity = current_dpulse_polarity;
    return s;
}

}  // namespace

// Also clears the names last seen, so a file name still present in the settings is noted afresh at
// the next look, against the segment current at that time.
void forget_segment_files() { files() = {}; }

preview::Setup applied_preview_setup()
{
    note_segment_files(files());
    return setup_from_settings(files().by_segment);
}

std::optional<preview::Setup> entered_preview_setup()
{
    const OpenDialog open = open_dialog_panel();
    const userint::Panel* panel = userint::Toolkit::instance().panel(open.panel);
    // No preview of entered values exists unless a known dialog is open and its panel is on
    // display.
    if (!open.dialog || !panel || !panel->displayed) return std::nullopt;
    const DialogPanel& dialog = *open.dialog;
    // Has to run before the entered values are stored, so that the shared record takes in applied
    // file names only.
    note_segment_files(files());

    EnteredValues entered;
    read_controls(open.panel, dialog.rows, entered);
    std::string file_name;
    if (dialog.file) {
        char text[SETTING_TEXT_LEN] = "";
        GetCtrlVal(open.panel, dialog.file->box, text, sizeof text);
        file_name = text;
    }
    // What the apply would store and record, and no more: no checks, no
    // driver calls, and every setting as it was afterwards.
    const SettingsSnapshot applied;
    // A dialog whose rule is not Always stores nothing while its file box is empty, and the setup
    // then shows the applied values for it.
    if (dialog.store == StoreRule::Always || !file_name.empty()) {
        store_entered(dialog.rows, entered);
        if (dialog.file) remember_file_name(*dialog.file, file_name);
    }
    // Runs after the store, and also when the store was skipped; a dialog without a record step
    // passes over it.
    if (dialog.record) dialog.record(Applied{open.panel, entered, file_name});
    // Works on a copy, so a file name that is merely typed in reaches this preview but not the
    // lasting record.
    SegmentFiles segments = files();
    note_segment_files(segments);
    // The result is complete before the local snapshot is destroyed, so it carries the entered
    // values although the settings are back to the old ones when the caller gets it.
    return setup_from_settings(segments.by_segment);
}

std::string preview_caption()
{
    // An empty model name becomes "generator"; with two channels, the second active, in
    // demonstration mode, the caption reads "generator, channel 2 (demonstration)".
    std::string caption = instrument_model[0] ? instrument_model : "generator";
    if (channel_count > 1) caption += ", channel " + std::to_string(current_active_channel);
    caption += demo_mode ? " (demonstration)" : " (connected)";
    return caption;
}

}  // namespace fp::workbench
