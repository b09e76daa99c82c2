// KX7468_VXI11: which generators are reached through a VXI-11 gateway and
// under what names.  Guide: docs/real-instruments.md.

#include "vxi11.h"

#include "resource_name.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace visa::vxi11 {
namespace {

constexpr const char* variable = "KX7468_VXI11";
constexpr const char* known_keys = "host, device, port, manf, code, slot, la";

// The gateways in force, with the mutex that guards them. set_gateways and gateways are the two
// functions that touch the entries.
struct Table {
    std::mutex mutex;
    std::vector<Gateway> entries;
};

Table& table()
{
    // Made on first use, so it is ready even when another file's static initialization asks for
    // the gateways.
    static Table t;
    return t;
}

// Splits at the separator outside double quotes.  open_quote: the part in
// which a '"' opened and never closed (it holds the rest of the text), or -1.
std::vector<std::string> split(std::string_view text, char separator, long& open_quote)
{
    // Begins with one empty part, so the result is never empty, and parse_entry may call front()
    // without a check.
    std::vector<std::string> parts(1);
    bool quoted = false;
    open_quote = -1;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            // Remembers where the latest quote opened. The value goes stale when that quote
            // closes, which is why it is reset after the loop.
            if (quoted) open_quote = static_cast<long>(parts.size()) - 1;
        }
        // A separator inside quotes is ordinary text, and the quotes themselves stay in the part:
        // a,"b,c" split at ',' gives a and "b,c".
        if (c == separator && !quoted) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    if (!quoted) open_quote = -1;
    return parts;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// Takes plain digits within lo and hi and leaves out alone otherwise. The test of the first
// character keeps out a minus sign, which from_chars would accept.
bool whole_number(const std::string& text, long lo, long hi, long& out)
{
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" leaves end short of the
    // text and is refused; a number too large for long sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

bool looks_like_resource(const std::string& name)
{
    // The length test also protects the substr below, where size() - 5 would wrap around for a
    // shorter name.
    if (name.find("::") == std::string::npos || name.size() < 5) return false;
    if (name.find_first_of(" \t\"") != std::string::npos) return false;
    // The name with its terminator must fit a VISA descriptor buffer, otherwise viFindRsrc would
    // hand out a cut name.
    if (name.size() >= static_cast<std::size_t>(VI_FIND_BUFLEN)) return false;
    return lower(name.substr(name.size() - 5)) == "instr";
}

// The number in "GPIB-VXI0::24::INSTR" is the logical address.
void logical_address_from(const std::string& resource, Gateway& entry)
{
    // Relies on the "::" that looks_like_resource has made sure of. In "GPIB-VXI0::24::INSTR"
    // first is 9 and end is 13, so the 2 characters from 11 on, "24", are read.
    const std::size_t first = resource.find("::");
    const std::size_t end = resource.find("::", first + 2);
    if (end == std::string::npos) return;
    long la = 0;
    if (whole_number(resource.substr(first + 2, end - first - 2), 0, 255, la))
        entry.logical_address = static_cast<ViUInt16>(la);
}

// One entry; the reason when it is bad.
bool parse_entry(const std::string& text, Gateway& entry, std::string& why)
{
    // The result is not looked at here: parse_gateway_setting has already refused a setting with
    // an unclosed quote.
    long open_quote = -1;
    const std::vector<std::string> fields = split(text, ',', open_quote);
    entry.resource = trim(fields.front());
    if (!looks_like_resource(entry.resource)) {
        why = "\"" + entry.resource + "\" is not a VISA instrument resource (…::…INSTR)";
        return false;
    }
    // A VXI, GPIB-VXI or GPIB name carries an address: it must be in range.
    visa::detail::ResourceName parsed;
    std::string bad;
    if (visa::detail::names_an_address(entry.resource) &&
        !visa::detail::parse_resource_name(entry.resource, parsed, bad)) {
        why = "\"" + entry.resource + "\": " + bad;
        return false;
    }
    // Comes before the fields, so that an explicit la= replaces the number taken from the name.
    logical_address_from(entry.resource, entry);
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string field = trim(fields[i]);
        // The first '=' divides key from value, so a value may hold further ones.
        const std::size_t eq = field.find('=');
        if (field.empty()) {
            why = "empty field";
            return false;
        }
        if (eq == std::string::npos) {
            why = "field \"" + field + "\" has no '='";
            return false;
        }
        const std::string key = lower(trim(field.substr(0, eq)));
        std::string value = trim(field.substr(eq + 1));
        // Needs two characters, so a lone quote is not taken for a pair. An empty pair of quotes
        // ends up empty and is refused next.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.empty()) {
            why = "empty value for " + key;
            return false;
        }
        // Keys are compared in lower case, so Host= and host= in one entry count as the same key.
        for (const std::string& k : seen)
            if (k == key) {
                why = key + " given twice";
                return false;
            }
        seen.push_back(key);
        long number = 0;
        // On success the number is left in number; on failure why already holds the message, so
        // the branches below just return false.
        auto number_in = [&](long lo, long hi) {
            if (whole_number(value, lo, hi, number)) return true;
            why = key + " must be a whole number from " + std::to_string(lo) + " to " +
                  std::to_string(hi) + ", not \"" + value + "\"";
            return false;
        };
        if (key == "host") {
            if (value.find_first_of(" \t") != std::string::npos) {
                why = "host \"" + value + "\" holds a blank";
                return false;
            }
            entry.host = value;
        } else if (key == "device") {
            entry.device = value;
        } else if (key == "port") {
            if (!number_in(1, 65535)) return false;
            entry.port = static_cast<unsigned>(number);
        } else if (key == "manf") {
            if (!number_in(0, 65535)) return false;
            entry.manufacturer = static_cast<ViUInt16>(number);
        } else if (key == "code") {
            if (!number_in(0, 65535)) return false;
            entry.model_code = static_cast<ViUInt16>(number);
        } else if (key == "slot") {
            if (!number_in(0, 255)) return false;
            entry.slot = static_cast<ViInt16>(number);
        } else if (key == "la") {
            if (!number_in(0, 255)) return false;
            entry.logical_address = static_cast<ViUInt16>(number);
        } else {
            why = "unknown key \"" + key + "\" (known: " + known_keys + ")";
            return false;
        }
    }
    // The host is the only key that must be given; the others keep the defaults of Gateway.
    if (entry.host.empty()) {
        why = "host missing";
        return false;
    }
    return true;
}

}  // namespace

// All or nothing: entries are gathered in a local list and reach out only when the whole setting
// is good. After a failure out is empty and error names the entry.
bool parse_gateway_setting(const std::string& text, std::vector<Gateway>& out, std::string& error)
{
    out.clear();
    error.clear();
    std::vector<Gateway> entries;
    long open_quote = -1;
    const std::vector<std::string> parts = split(text, ';', open_quote);
    auto refuse = [&](std::size_t i, const std::string& why) {
        // Entries are counted from 1 for the reader, and empty ones count too: in "a;;b" the entry
        // b is number 3.
        error = std::string(variable) + " entry " + std::to_string(i + 1) + " (\"" +
                trim(parts[i]) + "\"): " + why;
        return false;
    };
    // An unclosed quote would swallow every entry after it.
    if (open_quote >= 0)
        return refuse(static_cast<std::size_t>(open_quote),
                      "a '\"' is not closed (it would take in the rest of the setting)");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string entry_text = trim(parts[i]);
        // Empty parts are skipped, so a ';' at the end does no harm.
        if (entry_text.empty()) continue;
        Gateway entry;
        std::string why;
        bool ok = parse_entry(entry_text, entry, why);
        for (const Gateway& other : entries)
            if (ok && lower(other.resource) == lower(entry.resource)) {
                why = entry.resource + " is given twice";
                ok = false;
            }
        if (!ok) return refuse(i, why);
        entries.push_back(std::move(entry));
    }
    out = std::move(entries);
    return true;
}

// A missing or empty variable is no error and installs an empty table. A bad setting returns
// before set_gateways, so the table in force stays as it was.
bool install_gateways_from_environment(std::string& error)
{
    error.clear();
    const char* text = std::getenv(variable);
    std::vector<Gateway> entries;
    if (text && *text && !parse_gateway_setting(text, entries, error)) return false;
    set_gateways(std::move(entries));
    return true;
}

void set_gateways(std::vector<Gateway> gateways)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.entries = std::move(gateways);
}

// Returns a copy, so callers walk it without the lock and are not disturbed by a set_gateways in
// between.
std::vector<Gateway> gateways()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries;
}

}  // namespace visa::vxi11
