// KX7468_SIMBUS: which simulated generators sit on the bus, so the connected
// path can be tried without hardware.  Guide: docs/simulated-bus.md.

#include "simgen.h"

#include "simgen_internal.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace simgen {
namespace {

using detail::same_text;
using detail::trim;

// Both the name looked up in the environment and the start of the error messages.
constexpr const char* variable = "KX7468_SIMBUS";
// Text for the unknown key message alone. The if chain in parse_bus_setting decides what is
// accepted, so a new key has to be added in both places.
constexpr const char* known_keys = "model, fw, slot, la, manf, code, serial, maker, ref, delay";

// The phase lock loop's reference: "none", or a frequency in Hz, plainly
// written (1e7 and 10000000 alike), above 0 and at most 100 MHz.
constexpr double max_reference = 100e6;
// "none" is stored as 0, which is why a typed 0 is refused below. On failure out keeps its value.
bool reference_value(const std::string& text, double& out)
{
    if (same_text(text, "none")) {
        out = 0;
        return true;
    }
    // from_chars would also take a minus sign, "inf" and "nan"; asking for a leading digit or
    // point keeps these out.
    if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.'))
        return false;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "10MHz" is refused at the M instead of being read
    // as 10.
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0) ||
        value > max_reference)
        return false;
    out = value;
    return true;
}

// Gives one part more than there are separators, empty parts included: "a,,b" gives three and an
// empty text gives one, so front() on the result is valid. The parts are views into text, which
// must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Changes ASCII letters alone and ignores the locale; 32 is the distance from 'A' to 'a'.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// A plain decimal number within [lo, hi].
bool whole_number(const std::string& text, int lo, int hi, int& out)
{
    // from_chars would accept "-5", so the first character must be a digit. Then the whole text
    // must be used, which refuses "1e3", and an overflow arrives as an error code. Leading zeros
    // pass: "007" is 7.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

// A text value; double quotes keep blanks at its ends (model=" 7400-1-2 ").
std::string text_value(const std::string& trimmed)
{
    // Size 2 is the least that holds a pair, so a lone quote stays as it is. Quotes do not protect
    // separators: the text has already been split at ';' and ',' by now.
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
        return trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

// The number in "VXI0::24::INSTR" is the logical address.
void logical_address_from(const std::string& resource, Config& config)
{
    // In the example the first "::" is at 4, the number starts at 6 and the next "::" is at 8,
    // leaving "24". Without a second "::", or with a part that is no number from 0 to 255, the
    // config keeps its default.
    const std::size_t first = resource.find("::");
    if (first == std::string::npos) return;
    const std::size_t start = first + 2;
    const std::size_t end = resource.find("::", start);
    if (end == std::string::npos) return;
    int la = 0;
    if (whole_number(resource.substr(start, end - start), 0, 255, la)) config.logical_address = la;
}

}  // namespace

// All or nothing: out is cleared at the start and filled after the last entry has passed, so a
// false return leaves it empty with the reason in error. A text of nothing but blank entries
// succeeds with no configs.
bool parse_bus_setting(const std::string& text, std::vector<Config>& out, std::string& error)
{
    out.clear();
    error.clear();
    std::vector<Config> configs;
    std::vector<std::size_t> entry_of;  // entry number of each config

    const std::vector<std::string_view> entries = split(text, ';');
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string entry = trim(entries[index]);
        if (entry.empty()) continue;  // "a;b;" and "a;;b"
        // Blank entries are skipped but still counted, so in "a;;b" the b is entry 3. That is why
        // entry_of runs beside configs for the duplicate message.
        const std::size_t number = index + 1;
        // Returns false so that a check can set the message and leave in one statement.
        auto refuse = [&](const std::string& why) {
            error = std::string(variable) + " entry " + std::to_string(number) + " (\"" + entry +
                    "\"): " + why;
            return false;
        };

        const std::vector<std::string_view> fields = split(entry, ',');
        Config config;
        config.resource = trim(fields.front());
        if (!detail::looks_like_instr_resource(config.resource))
            return refuse("\"" + config.resource +
                          "\" is not a VISA INSTR resource (expected a form like VXI0::3::INSTR)");
        for (std::size_t i = 0; i < configs.size(); ++i)
            if (same_text(configs[i].resource, config.resource))
                return refuse("resource " + config.resource + " is already given in entry " +
                              std::to_string(entry_of[i]));
        // Runs before the keys are read, so an explicit la= overrides the address taken from the
        // resource.
        logical_address_from(config.resource, config);

        std::vector<std::string> seen;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::string field = trim(fields[f]);
            if (field.empty()) return refuse("empty field after a ','");
            // Splits at the first '=', so a value may itself contain one.
            const std::size_t eq = field.find('=');
            if (eq == std::string::npos) return refuse("field \"" + field + "\" is not key=value");
            // Lowered before the duplicate check, so "FW" and "fw" count as the same key.
            const std::string key = lower(trim(std::string_view(field).substr(0, eq)));
            const std::string value = trim(std::string_view(field).substr(eq + 1));
            for (const std::string& k : seen)
                if (k == key) return refuse("key " + key + " is given twice");
            seen.push_back(key);
            if (value.empty()) return refuse("key " + key + " has no value");

            // On failure refuse has already written the message, so the callers below just return
            // false.
            auto number_in = [&](int lo, int hi, int& target) {
                if (whole_number(value, lo, hi, target)) return true;
                refuse(key + " must be a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", not \"" + value + "\"");
                return false;
            };
            if (key == "model") {
                config.model = text_value(value);
            } else if (key == "fw") {
                config.firmware = text_value(value);
            } else if (key == "serial") {
                config.serial = text_value(value);
            } else if (key == "maker") {
                config.maker = text_value(value);
            } else if (key == "slot") {
                if (!number_in(0, 255, config.slot)) return false;
            } else if (key == "la") {
                if (!number_in(0, 255, config.logical_address)) return false;
            } else if (key == "manf") {
                if (!number_in(0, 65535, config.manufacturer_id)) return false;
            } else if (key == "code") {
                if (!number_in(0, 65535, config.model_code)) return false;
            } else if (key == "ref") {
                if (!reference_value(value, config.reference_frequency))
                    return refuse("ref must be none or a frequency in Hz above 0 and at most "
                                  "100000000, not \"" +
                                  value + "\"");
            } else if (key == "delay") {  // a slow generator: milliseconds before each reply
                if (!number_in(0, detail::max_reply_delay_ms, config.reply_delay_ms)) return false;
            } else {
                return refuse("unknown key \"" + key + "\" (known keys: " + known_keys + ")");
            }
        }
        // Checked once all fields are in, because keys may come in any order. An empty string
        // means no problem.
        const std::string problem = detail::config_problem(config);
        if (!problem.empty()) return refuse(problem);
        configs.push_back(std::move(config));
        entry_of.push_back(number);
    }
    out = std::move(configs);
    return true;
}

// An unset or blank variable counts as success and leaves the bus alone. Exceptions inside the try
// are turned into an error text and a false return.
bool install_from_environment(std::string& error)
{
    try {
        error.clear();
        const char* setting = std::getenv(variable);
        if (!setting || trim(setting).empty()) return true;

        std::vector<Config> configs;
        if (!parse_bus_setting(setting, configs, error)) return false;

        auto& bus = visa::sim::Bus::instance();
        // Every resource is looked up before any is added, so a clash with one already on the bus
        // needs no undoing.
        for (const Config& config : configs) {
            if (bus.find(config.resource)) {
                error = std::string(variable) + ": " + config.resource +
                        " is already on the simulated bus";
                return false;
            }
        }
        // All generators are built before the first is added, so a constructor that throws leaves
        // the bus unchanged.
        std::vector<std::shared_ptr<Generator>> generators;
        for (const Config& config : configs)
            generators.push_back(std::make_shared<Generator>(config));

        // Records what this call put on the bus, so that undoing a failed add leaves generators
        // from elsewhere in place. The rethrow then reaches the outer handlers, which write the
        // message.
        std::vector<std::string> added;
        try {
            for (std::size_t i = 0; i < configs.size(); ++i) {
                bus.add(configs[i].resource, generators[i]);
                added.push_back(configs[i].resource);
            }
        } catch (...) {
            for (const std::string& resource : added)
                bus.remove(resource);  // all or none
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string(variable) + ": " + e.what();
    } catch (...) {
        error = std::string(variable) + ": the simulated bus could not be set up";
    }
    return false;
}

}  // namespace simgen
