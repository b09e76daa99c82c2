// Setup files: every instrument setting the program holds, with the model,
// firmware, format mode and channel, as JSON (docs/setup-files.md).  The
// reader checks everything before anything is used: a bad file is refused
// with what is wrong and where (line and column), and changes nothing.
#pragma once

#include "binding.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fp::workbench {

inline constexpr const char* SETUP_FORMAT = "kx7468fp setup";
inline constexpr int SETUP_VERSION = 1;
// Larger files are refused unread.
inline constexpr std::size_t SETUP_MAX_BYTES = 1 << 20;
inline constexpr int SETUP_MAX_DEPTH = 8;
inline constexpr std::size_t SETUP_MAX_TEXT = SETTING_TEXT_LEN - 1;

// One row of the settings table: its name without "current_", and the setting.
struct SettingRow {
    const char* name;
    SettingRef setting;
    const char* group;  // the subsystem, as the panels name it
};
const std::vector<SettingRow>& setting_rows();
const SettingRow* find_setting(std::string_view name);
// "int16", "int32", "double" or "text".
const char* setting_type(const SettingRef& setting);

using SettingValue = std::variant<ViInt16, ViInt32, ViReal64, std::string>;
SettingValue value_of(const SettingRef& setting);
void store(const SettingRef& setting, const SettingValue& value);
// As the file and the recall's table show it: locale-independent, shortest
// form that reads back the same.
std::string value_text(const SettingValue& value);

struct Setup {
    std::string model;
    std::string firmware;
    ViInt16 formatMode = 0;
    ViInt16 channel = 1;
    struct Entry {
        std::string name;
        SettingValue value;
    };
    std::vector<Entry> settings;  // in the file's order
};

// The program's present settings as a setup.
Setup present_setup(const std::string& model, const std::string& firmware);
std::string write_setup(const Setup& setup);

struct SetupError {
    std::size_t line = 0, column = 0;  // 1-based; 0 when the file as a whole is meant
    std::string what;
    std::string text() const;  // "line 3, column 14: ..."
};
struct SetupRead {
    std::optional<Setup> setup;
    SetupError error;  // when there is no setup
};
SetupRead read_setup(std::string_view text);

// Settings a model does not have, by the model groups (older models lack the
// format mode and the functions told in model_groups.h).
bool model_lacks(const std::string& model, const std::string& setting);

}  // namespace fp::workbench
