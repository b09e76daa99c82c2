/*
 * Saves the instrument's settings to a JSON file and recalls them from one. Saving collects the
 * present values into text and writes it out. Recalling works in stages: the file is read and
 * checked, a plan is drawn up by comparing it with the present settings, the plan is shown for
 * confirmation, and then the values are taken. Up to that confirmation the settings are only read,
 * so each early return leaves them as they were. In the demonstration the values go straight into
 * memory; otherwise program_recalled_setup gets them through a callback that stores them.
 */
#include "setup_commands.h"

#include "check.h"
#include "connection.h"
#include "kx7468fp.h"
#include "kx7468k.h"
#include "main_panel.h"
#include "menubar.h"
#include "model_limits.h"
#include "setup_file.h"
#include "setup_program.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>
#include <variant>

namespace fp::workbench {

namespace {

namespace fs = std::filesystem;

// A failed query gives an empty string, not an error: the save goes on with it, and describe_plan
// later shows such a firmware as "unknown".
std::string firmware_revision()
{
    if (demo_mode) return "Demo";
    char driverRevision[100] = "";
    char firmwareRevision[100] = "";
    SetWaitCursor(1);
    const bool failed =
        check(kx7468k_revision_query(instrument_session, driverRevision, firmwareRevision),
              "Revision Query Error", "reading firmware revision", LEAVE_OFF);
    SetWaitCursor(0);
    // Ends the text inside the buffer even when all 100 characters were filled, so building the
    // string below cannot run past it.
    firmwareRevision[sizeof firmwareRevision - 1] = '\0';
    return failed ? std::string() : std::string(firmwareRevision);
}

void error_popup(const std::string& text)
{
    userint::next_popup_tone(userint::PopupTone::Error);
    MessagePopup(RECALL_TITLE, text.c_str());
}

// The data files a setup names, and the subsystem each belongs to.
bool is_file_name(const char* setting)
{
    // The suffix has 9 characters and the name must be longer: for "ab_filename", 11 characters,
    // the comparison starts at 2 and matches, while a bare "_filename" does not count.
    const std::string n = setting;
    return n.size() > 9 && n.compare(n.size() - 9, 9, "_filename") == 0;
}

// What a recall would do, worked out before anything is touched. Settings in lacking and
// missingFiles are left out and reported, while a single entry in outOfRange stops the whole
// recall. The row pointers lead into the static settings table, so they stay valid.
struct Plan {
    std::vector<std::pair<const SettingRow*, SettingValue>> apply;  // in the table's order
    std::vector<std::string> changes;                               // "name: now → file"
    std::set<std::string> changed;                                  // their names
    std::map<std::string, std::vector<std::string>> lacking;        // group -> settings
    std::vector<std::string> missingFiles;                          // "name: path"
    std::set<std::string> skippedGroups;
    std::vector<std::string> outOfRange;  // refuse the recall
    // Stays false for models without a format mode; fileFormat has a meaning only when this is
    // true.
    bool formatMode = false;              // the file's format mode is taken
    ViInt16 fileFormat = 0;
};

// Frequencies, sample clocks and segments against what the
// driver's model table gives this model.
void check_model_ranges(const std::string& model, const std::map<std::string, SettingValue>& file,
                        std::vector<std::string>& outOfRange)
{
    // A model without known limits is not checked here at all.
    const auto limits = kx7468k::model_limits(model);
    if (!limits) return;
    struct Range {
        const char* name;
        double lo, hi;
        const char* what;
    };
    // Both ends of a range are allowed. With a lower end of 1, segment_number 1 passes and 0 is
    // refused.
    const Range ranges[] = {
        {"freq", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"carrier_frequency", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"ARB_carrier_frequency", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"sweep_start_freq", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"sweep_stop_freq", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"sweep_marker", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"FM_marker", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"FSK_shift_freq", limits->min_frequency, limits->max_frequency, "frequencies"},
        {"sclock", 0, limits->max_sample_clock, "sample clocks"},
        {"sweep_sclock", 0, limits->max_sample_clock, "sample clocks"},
        {"3D_raster", 0, limits->max_sample_clock, "sample clocks"},
        {"segment_number", 1, static_cast<double>(limits->segments), "segments"},
    };
    for (const Range& r : ranges) {
        const auto it = file.find(r.name);
        // A setting the model lacks is never sent, so its value is no reason to refuse the file.
        if (it == file.end() || model_lacks(model, r.name)) continue;
        const double v = std::visit(
            [](const auto& x) -> double {
                // The branch must be chosen at compile time, since the lambda is also built for
                // std::string, which has no conversion to double.
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(x)>>)
                    return static_cast<double>(x);
                else
                    return 0.0;
            },
            it->second);
        if (v < r.lo || v > r.hi)
            outOfRange.push_back(std::string(r.name) + " " + value_text(it->second) + ": " +
                                 r.what + " of the " + model + " are " +
                                 value_text(ViReal64{r.lo}) + " to " + value_text(ViReal64{r.hi}));
    }
}

// Compares the file with the present settings and changes neither. The range checks at the end
// look at all of the file's values, including unchanged ones and those of skipped subsystems, so a
// bad value there still refuses the recall.
Plan plan_recall(const Setup& setup)
{
    Plan plan;
    std::map<std::string, SettingValue> fromFile;
    for (const Setup::Entry& e : setup.settings)
        fromFile[e.name] = e.value;
    const std::string model = instrument_model;
    // Data files first: a missing one skips its subsystem.
    for (const auto& [name, value] : fromFile) {
        // Used without a null test: read_setup has already refused names that are not in the
        // table. A Setup built some other way must keep to that too.
        const SettingRow* row = find_setting(name);
        if (!is_file_name(row->name) || model_lacks(model, name)) continue;
        const std::string& path = std::get<std::string>(value);
        // With the error code, exists does not throw; a path that cannot be examined counts as not
        // found. An empty path means no file is named and skips nothing.
        std::error_code ec;
        if (!path.empty() && !fs::exists(path, ec)) {
            plan.missingFiles.push_back(name + ": \"" + path + "\"");
            plan.skippedGroups.insert(row->group);
        }
    }
    // Goes through the table and not the file, so that values are applied in the table's order
    // whatever order the file lists them in.
    for (const SettingRow& row : setting_rows()) {
        auto it = fromFile.find(row.name);
        if (it == fromFile.end()) continue;
        if (model_lacks(model, row.name)) {
            plan.lacking[row.group].push_back(row.name);
            continue;
        }
        // The whole subsystem is left out, not just its file name, so its other settings are not
        // changed without the data they belong to.
        if (plan.skippedGroups.count(row.group)) continue;
        if (value_of(row.setting) != it->second) {
            plan.changed.insert(row.name);
            plan.changes.push_back(std::string(row.name) + ": " +
                                   value_text(value_of(row.setting)) + " \u2192 " +
                                   value_text(it->second));
        }
        // Unchanged values are planned too; changed holds the names of those that differ.
        plan.apply.emplace_back(&row, it->second);
    }
    // Codes the main panel's lists hold, and what the model offers of them.
    const bool older = model_lacks(model, "format_mode");
    // Tests a code first against the full range, then against what an older model offers. A
    // function_mode of 5 is within 0 to 7 but above 3, so only an older model refuses it; 9 is
    // refused on both. std::get throws unless the setting is a 16-bit one.
    auto code = [&](const char* name, int lo, int hi, int olderHi, const char* what) {
        auto it = fromFile.find(name);
        if (it == fromFile.end()) return;
        const int v = std::get<ViInt16>(it->second);
        if (v < lo || v > hi)
            plan.outOfRange.push_back(std::string(name) + " " + std::to_string(v) + ": " + what +
                                      " are " + std::to_string(lo) + " to " + std::to_string(hi));
        else if (older && v > olderHi)
            plan.outOfRange.push_back(std::string(name) + " " + std::to_string(v) +
                                      ": not offered on the " + model);
    };
    // The last number is the older models' highest code. For waveform it equals the general one,
    // so the models do not differ there.
    code("function_mode", 0, 7, 3, "function modes");
    code("waveform", 1, 9, 9, "standard waveforms");
    code("modulation_type", 0, 10, 1, "modulation types");
    check_model_ranges(model, fromFile, plan.outOfRange);
    // An older model gets no format mode. It is reported as lacking if the file has a mode other
    // than 0; a 0 passes without a word.
    if (older) {
        if (setup.formatMode != 0) plan.lacking["Output and main panel"].push_back("format mode");
    } else {
        plan.formatMode = true;
        plan.fileFormat = setup.formatMode;
        // This goes into changes but not into changed, as the format mode is handed on separately.
        // A file that differs in nothing else therefore still counts as a change and is offered
        // for recall.
        if (setup.formatMode != current_format_mode)
            plan.changes.push_back("format mode: " + std::to_string(current_format_mode) +
                                   " \u2192 " + std::to_string(setup.formatMode));
    }
    return plan;
}

// Builds the text for the confirmation. Out-of-range values do not appear in it, because the
// recall has been refused before this is called.
std::string describe_plan(const std::string& path, const Setup& setup, const Plan& plan)
{
    std::ostringstream out;
    out << "Setup \"" << fs::path(path).filename().string() << "\", saved from a " << setup.model
        << " (firmware " << (setup.firmware.empty() ? "unknown" : setup.firmware) << ").\n\n";
    if (plan.changes.empty()) {
        out << "Nothing changes: every setting is as the file has it.\n";
    } else {
        out << "Changes (setting: now \u2192 from file):\n";
        for (const std::string& c : plan.changes)
            out << "  " << c << "\n";
    }
    if (!plan.lacking.empty()) {
        out << "\nNot on the " << instrument_model << ", nothing is sent for them:\n";
        for (const auto& [group, names] : plan.lacking) {
            out << "  " << group << ":";
            for (const std::string& n : names)
                out << " " << n;
            out << "\n";
        }
    }
    if (!plan.missingFiles.empty()) {
        out << "\nData files not found; their subsystems are skipped:\n";
        for (const std::string& m : plan.missingFiles)
            out << "  " << m << "\n";
    }
    return out.str();
}

// The demonstration takes the values into the in-memory settings.
void recall_in_memory(const Plan& plan)
{
    // Stores unchanged values as well, which has no effect on them.
    for (const auto& [row, value] : plan.apply)
        store(row->setting, value);
    if (plan.formatMode) current_format_mode = plan.fileFormat;
}

}  // namespace

void save_setup_item(int, int, void*, int)
{
    char path[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup("", "setup.json", "*.json", SAVE_TITLE, VAL_OK_BUTTON, 0, 0, 1, 1, path) ==
        VAL_NO_FILE_SELECTED)
        return;
    // Asked after the file is chosen, so a cancelled save does not query the instrument.
    const std::string firmware = firmware_revision();
    const std::string text = write_setup(present_setup(instrument_model, firmware));
    // Binary mode keeps the line ends as write_setup made them, on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test below, since closing writes out what is still buffered; a full disk
    // may show up only here.
    out.close();
    if (!out) {
        userint::next_popup_tone(userint::PopupTone::Error);
        MessagePopup(SAVE_TITLE,
                     (std::string("The setup could not be written to \"") + path + "\".").c_str());
        return;
    }
    SetPanelStatusLine(main_panel, (std::string("Setup saved to ") + path).c_str());
}

void recall_setup_item(int, int, void*, int)
{
    char path[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup("", "*.json", "*.json", RECALL_TITLE, VAL_LOAD_BUTTON, 0, 0, 1, 0, path) !=
        VAL_EXISTING_FILE_SELECTED)
        return;
    std::error_code ec;
    // The size is looked up before reading, so that an oversized file is never loaded into memory.
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error_popup(std::string("\"") + path + "\" could not be read: " + ec.message() + ".");
        return;
    }
    if (size > SETUP_MAX_BYTES) {
        error_popup(std::string("\"") + path + "\" has " + std::to_string(size) +
                    " bytes; a setup file has at most " + std::to_string(SETUP_MAX_BYTES) +
                    ". Nothing was changed.");
        return;
    }
    // A file that fails to open here leaves the text empty, and read_setup refuses that as not
    // JSON.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const SetupRead read = read_setup(text.str());
    if (!read.setup) {
        error_popup(std::string("\"") + path + "\", " + read.error.text() +
                    "\n\nNothing was changed.");
        return;
    }
    const Plan plan = plan_recall(*read.setup);
    if (!plan.outOfRange.empty()) {
        std::string list;
        for (const std::string& o : plan.outOfRange)
            list += "  " + o + "\n";
        error_popup(std::string("\"") + path + "\" holds values this " + instrument_model +
                    " cannot take:\n" + list + "\nNothing was changed.");
        return;
    }
    const std::string summary = describe_plan(path, *read.setup, plan);
    // With nothing to change there is nothing to confirm: the summary is shown, with any lacking
    // settings and missing files, and nothing is programmed.
    if (plan.changes.empty()) {
        MessagePopup(RECALL_TITLE, summary.c_str());
        return;
    }
    userint::next_popup_tone(userint::PopupTone::Destructive);
    if (ConfirmPopup(RECALL_TITLE, (summary + "\nRecall these settings?").c_str()) != 1) return;
    const std::string done = std::string("Setup recalled from ") + path;
    if (demo_mode) {
        // The values come first, then the panel is refreshed from them.
        recall_in_memory(plan);
        set_values_main_panel();
        SetCtrlVal(main_panel, MAIN_FORMAT_MODE, current_format_mode);
        SetPanelStatusLine(main_panel, done.c_str());
        return;
    }
    // The generator is programmed through the panels' applies, which take
    // the settings: the file's values are stored first.
    const bool formatChanges = plan.formatMode && plan.fileFormat != current_format_mode;
    // formatChanges was worked out before this call, while current_format_mode still held the mode
    // from before the recall. The callback refers to the local plan, so it must not be kept beyond
    // the call.
    const ProgramOutcome outcome =
        program_recalled_setup(plan.changed, formatChanges, plan.fileFormat, [&plan] {
            for (const auto& [row, value] : plan.apply)
                store(row->setting, value);
        });
    // Set before the outcome is looked at, so the control agrees with current_format_mode after a
    // failure as well.
    SetCtrlVal(main_panel, MAIN_FORMAT_MODE, current_format_mode);
    if (!outcome.failed.empty()) {
        SetPanelStatusLine(main_panel, "");
        error_popup(describe_outcome(outcome));
        return;
    }
    SetPanelStatusLine(main_panel, done.c_str());
}

}  // namespace fp::workbench
