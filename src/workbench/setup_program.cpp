/*
 * Sends a recalled setup to the generator by running the panels' own applies in a fixed order and
 * stopping at the first one that is not Done. A table ties each subsystem to the name prefixes of
 * its settings and to its apply, and program_recalled_setup walks it with the set of changed names
 * choosing the rows. The applies take no values as arguments, so `store` has to fill the current_
 * settings before the first of them runs. Run collects what was applied and what failed, and
 * describe_outcome turns that into the popup's text.
 */
#include "setup_program.h"

#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "instrument.h"
#include "kx7468fp.h"
#include "main_panel.h"
#include "modulation_panels.h"
#include "sequence_panels.h"
#include "settings.h"
#include "special_panels.h"
#include "standard_panels.h"
#include "sweep.h"
#include "trigger_panels.h"

#include <algorithm>

namespace fp::workbench {

namespace {

// A resource with no registered dialog counts as Refused, so the recall stops there and names the
// subsystem instead of following a null pointer.
SettingsApply apply_registered(int resource)
{
    const DialogPanel* dialog = registered_dialog(resource);
    return dialog ? apply_settings(*dialog) : SettingsApply::Refused;
}

// A subsystem: what the popup calls it, the settings it programs (by the
// start of their names) and its panel's apply.
struct Subsystem {
    // Also the key by which applied and pending subsystems are compared, so it must be unique in
    // the table.
    const char* name;
    // Matched at the start of a setting's name; a whole name works too, as long as no other
    // subsystem's setting begins with it.
    std::vector<const char*> owns;
    SettingsApply (*apply)();
};

// Binds a compile-time code to a function without arguments, which is the form the table's plain
// function pointer needs. apply_panel does the same for a panel resource.
template <int code>
SettingsApply apply_waveform()
{
    return apply_settings(*standard_waveform_dialog(code));
}
template <int resource>
SettingsApply apply_panel()
{
    return apply_registered(resource);
}

// In the order of the panels on the main panel and their applies: the
// output, the standard waveforms, sync, run mode, sweep, the arbitrary
// waveforms, phase lock, sequences, the special modes, the modulations.
const std::vector<Subsystem>& subsystems()
{
    // Built on the first call and kept, so the references and name pointers taken from it stay
    // valid. The row order is the order of sending.
    static const std::vector<Subsystem> rows = {
        {"Frequency, amplitude and offset", {"freq", "ampl", "offset"}, apply_panel<PARAMS>},
        {"Sine waveform", {"sine_"}, apply_waveform<WAVE_SINE>},
        {"Triangle waveform", {"triangle_"}, apply_waveform<WAVE_TRIANGLE>},
        {"Square waveform", {"square_"}, apply_waveform<WAVE_SQUARE>},
        {"Pulse waveform", {"pulse_"}, apply_waveform<WAVE_PULSE>},
        {"Ramp waveform", {"ramp_"}, apply_waveform<WAVE_RAMP>},
        {"Sinc waveform", {"sinc_"}, apply_waveform<WAVE_SINC>},
        {"Gaussian waveform", {"gauss_"}, apply_waveform<WAVE_GAUSSIAN>},
        {"Exponential waveform", {"exponent_"}, apply_waveform<WAVE_EXPONENTIAL>},
        {"DC signal", {"dc_"}, apply_waveform<WAVE_DC>},
        {"Sync output", {"sync_"}, sync_apply_settings},
        {"Run mode and trigger",
         {"trigger_", "retrigger_", "burst_count", "output_trig_source", "TTLT", "ECLT"},
         trigger_apply_settings},
        {"Sweep", {"sweep_"}, sweep_apply_settings},
        {"Arbitrary waveform",
         {"sclock", "ascii_", "segment_", "shared_flag_state"},
         apply_panel<ARB>},
        {"Lumetra waveform",
         {"lumetra_"},
         [] {
             // Without a file the panel has nothing to load.
             return current_lumetra_filename[0] == '\0' ? SettingsApply::Done
                                                        : apply_registered(LUMETRA);
         }},
        {"Phase lock loop",
         {"pll_state", "coarse_phase", "ext_freq", "fine_phase"},
         pll_apply_settings},
        {"Sequences", {"seq_", "active_sequence"}, sequence_apply_settings},
        {"Half cycle", {"half_"}, apply_panel<HALF>},
        {"Digital pulse", {"dpulse_"}, digital_pulse_apply_settings},
        {"Counter", {"counter_"}, apply_panel<COUNTER>},
        {"Modulation carrier", {"carrier_frequency", "baseline"}, apply_panel<OFF>},
        {"AM", {"AM_"}, [] { return apply_settings(am_dialog()); }},
        {"Arbitrary AM", {"ARB_"}, apply_panel<ARB_AM>},
        {"FM", {"FM_", "fm_"}, apply_panel<FM>},
        {"FSK", {"FSK_", "fsk_"}, apply_panel<FSK>},
        {"ASK", {"ASK_", "ask_"}, apply_panel<ASK>},
        {"PSK", {"PSK_", "psk_"}, apply_panel<PSK>},
        {"Frequency hopping", {"FHOP_", "fhop_"}, apply_panel<FHOP>},
        {"Amplitude hopping", {"AHOP_", "ahop_"}, apply_panel<AHOP>},
        {"3D modulation", {"3D_"}, apply_panel<MOD3D>},
    };
    return rows;
}

bool touches(const Subsystem& s, const std::set<std::string>& changed)
{
    // Only a match at position 0 counts, and case matters: "output_trig_source" touches the run
    // mode row, while "output_state" touches no row and is left to the main panel's switches.
    for (const std::string& name : changed)
        for (const char* prefix : s.owns)
            if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The panel whose apply selects the function mode with its waveform or
// modulation type.
SettingsApply select_mode_again(ViInt16 mode, ViInt16 waveform, ViInt16 type)
{
    // The waveform counts only in standard mode and the type only in modulation mode; the other
    // modes ignore both. A mode or type with no case here is Refused, which stops the recall.
    switch (mode) {
    case STANDARD_MODE: {
        // The waveform is a run-time value here, unlike the table's constants, so the lookup is
        // checked for null.
        const DialogPanel* d = standard_waveform_dialog(waveform);
        return d ? apply_settings(*d) : SettingsApply::Refused;
    }
    case ARBITRARY_MODE: return apply_registered(ARB);
    case SWEEP_MODE: return sweep_apply_settings();
    case SEQUENCE_MODE: return sequence_apply_settings();
    case DIGITAL_PULSE_MODE: return digital_pulse_apply_settings();
    case HALF_CYCLE_MODE: return apply_registered(HALF);
    case COUNTER_MODE: return apply_registered(COUNTER);
    // Modulation has no panel of its own: the type picks one in the second switch.
    case MODULATION_MODE: break;
    default: return SettingsApply::Refused;
    }
    switch (type) {
    case TYPE_OFF: return apply_registered(OFF);
    case TYPE_AM: return apply_settings(am_dialog());
    case TYPE_FM: return apply_registered(FM);
    case TYPE_SWEEP: return sweep_apply_settings();
    case TYPE_FSK: return apply_registered(FSK);
    case TYPE_ASK: return apply_registered(ASK);
    case TYPE_PSK: return apply_registered(PSK);
    case TYPE_FHOP: return apply_registered(FHOP);
    case TYPE_AHOP: return apply_registered(AHOP);
    case TYPE_3D: return apply_registered(MOD3D);
    case TYPE_ARB_AM: return apply_registered(ARB_AM);
    default: return SettingsApply::Refused;
    }
}

// A step that stops the recall names itself; those after it are listed.
struct Run {
    ProgramOutcome& out;
    bool stopped = false;

    // The result is computed before this is entered, so step cannot hold an apply back. Callers
    // must test `stopped` first, which also keeps `failed` at the first failure.
    void step(const char* name, SettingsApply result)
    {
        if (result == SettingsApply::Done)
            out.applied.emplace_back(name);
        else {
            out.failed = name;
            stopped = true;
        }
    }
};

}  // namespace

ProgramOutcome program_recalled_setup(const std::set<std::string>& changed, bool formatChanges,
                                      ViInt16 formatMode, const std::function<void()>& store)
{
    ProgramOutcome out;
    Run run{out};
    if (formatChanges) {
        // The control gets the new mode first; the step then runs its callback with the
        // value-changed event.
        SetCtrlVal(main_panel, MAIN_FORMAT_MODE, static_cast<int>(formatMode));
        run.step("Format mode",
                 run_panel_steps(main_panel, {},
                                 {{MAIN_FORMAT_MODE, EVENT_VAL_CHANGED, set_instrument_mode}}));
    }
    // After the format mode, which reads the generator back into the settings.
    if (!run.stopped) store();
    // Copied after `store` and before any apply, because the applies overwrite these three
    // settings.
    const ViInt16 mode = current_function_mode, waveform = current_waveform,
                  type = current_modulation_type;

    std::vector<const char*> pending;
    // Noted up front, in sending order, for the report of a recall that stops; a recall that runs
    // through does not use it.
    for (const Subsystem& s : subsystems())
        if (touches(s, changed)) pending.push_back(s.name);
    // These names match no prefix in the table, nor do the three switches below, so they are
    // looked up one by one.
    const bool modeChanges = changed.count("function_mode") || changed.count("waveform") ||
                             changed.count("modulation_type");
    const bool switches = changed.count("filter_type") || changed.count("output_state") ||
                          changed.count("instrument_mode");

    for (const Subsystem& s : subsystems()) {
        if (run.stopped || !touches(s, changed)) continue;
        run.step(s.name, s.apply());
    }
    // Each apply records its own mode: the setup's is selected last.
    if (!run.stopped && (modeChanges || !out.applied.empty())) {
        // Puts back what the applies overwrote. If a standard sine setup also changes a sweep_
        // setting, the sweep apply leaves its own mode behind, and this returns to standard mode
        // with the sine. A format change alone also leads here, since "Format mode" is then in
        // `applied`.
        current_function_mode = mode;
        current_waveform = waveform;
        current_modulation_type = type;
        run.step("Function mode and waveform", select_mode_again(mode, waveform, type));
    }
    // The output switch goes out only after all the steps above have succeeded; a failure earlier
    // leaves it unsent.
    if (!run.stopped && switches) {
        // All three switches are bound to their settings, but only the changed ones get a step
        // below.
        const Binding rows[] = {{MAIN_FILTER, current_filter_type},
                                {MAIN_OUTPUT, current_output_state},
                                {MAIN_INSTRUMENT_MODE, current_instrument_mode}};
        std::vector<PanelStep> steps;
        if (changed.count("filter_type")) steps.push_back({MAIN_FILTER, EVENT_COMMIT, filter});
        if (changed.count("output_state"))
            steps.push_back({MAIN_OUTPUT, EVENT_VAL_CHANGED, output_switch});
        if (changed.count("instrument_mode"))
            steps.push_back({MAIN_INSTRUMENT_MODE, EVENT_VAL_CHANGED, mode_switch});
        run.step("Main panel switches", run_panel_steps(main_panel, {rows}, steps));
    }

    // `pending` holds every touched subsystem, including those already sent, so the failed one and
    // the applied ones are filtered out. With AM, FM and FSK touched and FM failing, AM is in
    // `applied`, FM is `failed`, and FSK goes to `notApplied` ahead of the function mode.
    if (run.stopped) {
        // Everything after the failed step was never sent.
        if (modeChanges || !pending.empty()) pending.push_back("Function mode and waveform");
        // This name and the function mode's must be spelled exactly as in their run.step calls, or
        // a step that was sent would be listed as not applied.
        if (switches) pending.push_back("Main panel switches");
        for (const char* name : pending)
            if (out.failed != name &&
                std::find(out.applied.begin(), out.applied.end(), name) == out.applied.end())
                out.notApplied.emplace_back(name);
    }
    // Runs after a stop as well, which the last line of describe_outcome relies on.
    refresh_main_panel();
    return out;
}

// Meant for an outcome with `failed` set: the wording always tells of a stop.
std::string describe_outcome(const ProgramOutcome& outcome)
{
    auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names)
            text += "  " + n + "\n";
        // An empty list reads "none", so that neither heading stands without a line under it.
        return text.empty() ? std::string("  none\n") : text;
    };
    return "The recall stopped at " + outcome.failed +
           ": a call failed or its values were refused (told before). Nothing was retried.\n\n"
           "Applied:\n" +
           list(outcome.applied) + "\nNot applied:\n" + list(outcome.notApplied) +
           "\nThe main panel shows what the generator reports.";
}

}  // namespace fp::workbench
