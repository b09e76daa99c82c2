/*
 * Turns the settings into JSON text and back, and holds the table that ties each setting's name to
 * its variable, type and subsystem. Reading takes two passes over the same text: Placer checks
 * syntax and limits and notes where each value starts, then the parsed tree goes to Checker, which
 * tests names, types and ranges. The two meet in the JSON pointer: Checker names a value by it and
 * finds the line and column in Placer's map. Reading yields a Setup and leaves the variables
 * alone; they change when store is called. The table is built once, on first use, and the writing,
 * checking and model tests all look settings up in it.
 */
#include "setup_file.h"

#include "model_groups.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace fp::workbench {

namespace {

using nlohmann::json;

// Subsystems by the first letters of their settings' names; the first match
// counts, so longer prefixes come first.
struct GroupRule {
    // Compared with the start of a name, case included, so a full name such as "burst_count" also
    // takes in longer names that begin with it.
    const char* prefix;
    const char* group;
};
// Matching is at the start only: "sweep_sclock" falls under "sweep_", while plain "sclock" is
// shorter than "sclock_source" and matches nothing. The group texts are compared with
// OLDER_LACK_GROUPS, so a group renamed here must be renamed there, or the older models no longer
// count as lacking it.
constexpr GroupRule GROUP_RULES[] = {
    {"sync_", "Sync output"},
    {"sweep_", "Sweep"},
    {"trigger_", "Run mode and trigger"},
    {"retrigger_", "Run mode and trigger"},
    {"burst_count", "Run mode and trigger"},
    {"output_trig_source", "Run mode and trigger"},
    {"TTLT", "Run mode and trigger"},
    {"ECLT", "Run mode and trigger"},
    {"sine_", "Standard waveforms"},
    {"triangle_", "Standard waveforms"},
    {"square_", "Standard waveforms"},
    {"exponent_", "Standard waveforms"},
    {"gauss_", "Standard waveforms"},
    {"pulse_", "Standard waveforms"},
    {"ramp_", "Standard waveforms"},
    {"sinc_", "Standard waveforms"},
    {"dc_", "Standard waveforms"},
    {"sclock_source", "Arbitrary waveforms"},
    {"ascii_", "Arbitrary waveforms"},
    {"lumetra_", "Arbitrary waveforms"},
    {"segment_", "Arbitrary waveforms"},
    {"shared_flag_state", "Arbitrary waveforms"},
    {"pll_state", "Phase lock loop"},
    {"coarse_phase", "Phase lock loop"},
    {"ext_freq", "Phase lock loop"},
    {"fine_phase", "Phase lock loop"},
    {"seq_", "Sequences"},
    {"active_sequence", "Sequences"},
    {"half_", "Half cycle"},
    {"dpulse_", "Digital pulse"},
    {"counter_", "Counter"},
    {"carrier_frequency", "Modulation carrier"},
    {"baseline", "Modulation carrier"},
    {"AM_", "AM"},
    {"ARB_", "Arbitrary AM"},
    {"FM_", "FM"},
    {"fm_", "FM"},
    {"FSK_", "FSK"},
    {"fsk_", "FSK"},
    {"ASK_", "ASK"},
    {"ask_", "ASK"},
    {"PSK_", "PSK"},
    {"psk_", "PSK"},
    {"FHOP_", "Frequency hopping"},
    {"fhop_", "Frequency hopping"},
    {"AHOP_", "Amplitude hopping"},
    {"ahop_", "Amplitude hopping"},
    {"3D_", "3D modulation"},
};

// Never null: a name without a rule, such as "freq", belongs to the main panel's group.
const char* group_of(const char* name)
{
    for (const GroupRule& r : GROUP_RULES)
        if (std::strncmp(name, r.prefix, std::strlen(r.prefix)) == 0) return r.group;
    return "Output and main panel";
}

// What the older models lack (model_groups.h): single settings, and whole
// function modes and modulation types.
constexpr const char* OLDER_LACK_SETTINGS[] = {
    "format_mode",       "ascii_resolution", "lumetra_resolution", "shared_flag_state", "dc_level",
    "trigger_gate_mode", "retrigger_delay",  "retrigger_state",    "seq_sync_type"};
// Spelled exactly as in GROUP_RULES, since model_lacks compares the texts.
constexpr const char* OLDER_LACK_GROUPS[] = {
    "Half cycle", "Digital pulse", "Counter",           "Arbitrary AM",      "FM",           "FSK",
    "ASK",        "PSK",           "Frequency hopping", "Amplitude hopping", "3D modulation"};

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// An iterator over the text that tells how far the parser has read, so each
// value can be placed (the library reports places only for syntax errors).
struct ReadingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    const char* at = nullptr;
    // Shared by all copies of the iterator: the parser works on copies of its own, and their
    // progress has to reach Placer.
    const char** furthest = nullptr;
    reference operator*() const { return *at; }
    ReadingIterator& operator++()
    {
        ++at;
        // Moves forward only, so a copy that lags behind does not set the mark back.
        if (furthest && at > *furthest) *furthest = at;
        return *this;
    }
    ReadingIterator operator++(int)
    {
        ReadingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const ReadingIterator& o) const { return at == o.at; }
    bool operator!=(const ReadingIterator& o) const { return at != o.at; }
};

// First pass: the syntax, the limits (depth, text length, numbers a double
// holds) and where each value ends, by JSON pointer.
class Placer final : public nlohmann::json_sax<json> {
public:
    // Keeps a view and a pointer, not copies: the text and the reading mark must outlive the
    // parse.
    Placer(std::string_view text, const char* const* furthest) : text_(text), furthest_(furthest) {}

    // The root has the empty pointer; the first setting's value is "/settings/0/value".
    std::map<std::string, std::size_t> place;  // JSON pointer -> offset of the value's start
    std::optional<std::pair<std::size_t, std::string>> error;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t v, const string_t& text) override
    {
        if (!std::isfinite(v))
            return fail("the number " + text + " is outside what a setting can hold", start());
        return value();
    }
    bool string(string_t& s) override
    {
        // The length is in bytes of the decoded text, after escapes such as \n have become single
        // characters.
        if (s.size() > SETUP_MAX_TEXT)
            return fail("a text of " + std::to_string(s.size()) + " characters; at most " +
                            std::to_string(SETUP_MAX_TEXT) + " are taken",
                        start());
        return value();
    }
    bool binary(binary_t&) override { return fail("binary data is not JSON text", start()); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override
    {
        if (k.size() > SETUP_MAX_TEXT)
            return fail("a name of " + std::to_string(k.size()) + " characters", start());
        // Kept in the innermost frame so that pointer() can name the value that follows. Moving
        // lastEnd_ past the name makes start() skip the colon and land on that value, not on the
        // name.
        frames_.back().key = k;
        lastEnd_ = offset();
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& ex) override
    {
        if (ex.id == 406)  // a number no double holds
            return fail("the number " + token + " is outside what a setting can hold", start());
        std::string what = ex.what();
        // The library's own place ("... line 1, column 5: ") is replaced by ours.
        if (const auto colon = what.find(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        // The library counts the characters read, so the one at fault is one before that count; 0
        // is kept as it is to avoid wrapping below zero.
        error.emplace(position > 0 ? position - 1 : 0, "not JSON: " + what);
        return false;
    }

private:
    // One open list or object. A list uses index, an object uses key.
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string key;
    };
    // How far the parser has read, which can be one character beyond the token it just reported.
    std::size_t offset() const { return static_cast<std::size_t>(*furthest_ - text_.data()); }
    // Where the value just reported starts: after what the tokens before it
    // took, past blanks and separators (the parser reads one character
    // beyond a number, so the end alone does not place a value).
    std::size_t start() const
    {
        // For {"a": 12} the name ends at offset 4; skipping the colon and the blank gives 6, where
        // 12 starts. Reading 12 also takes in the closing brace, which is why closing brackets are
        // among the characters skipped for later values.
        std::size_t at = lastEnd_;
        while (at < text_.size() && std::strchr(" \t\r\n,:}]", text_[at]) != nullptr)
            ++at;
        return at;
    }
    std::string pointer() const
    {
        std::string p;
        for (const Frame& f : frames_) {
            p += '/';
            if (f.array) {
                p += std::to_string(f.index);
            } else {
                // JSON pointers separate names with a slash, so one inside a name is escaped:
                // "a/b" becomes "/a~1b". The tilde is escaped as well, to keep the two apart.
                for (char c : f.key)
                    p += c == '~'   ? std::string("~0")
                         : c == '/' ? std::string("~1")
                                    : std::string(1, c);
            }
        }
        return p;
    }
    bool value()
    {
        // The place is noted before the index moves on, so the first element of a list gets 0.
        place[pointer()] = start();
        lastEnd_ = offset();
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return true;
    }
    bool open(bool array)
    {
        // Tested before the frame is added, so exactly SETUP_MAX_DEPTH levels may be open at once.
        // This also bounds the nesting that the second pass meets.
        if (static_cast<int>(frames_.size()) >= SETUP_MAX_DEPTH)
            return fail("nested deeper than " + std::to_string(SETUP_MAX_DEPTH) + " levels",
                        start());
        // Noted before the frame is pushed, so that the pointer names the list or object itself
        // and not something inside it.
        place[pointer()] = start();
        lastEnd_ = offset();
        frames_.push_back({array, 0, {}});
        return true;
    }
    bool close()
    {
        frames_.pop_back();
        // A list or object inside a list counts as one element, and the parent's index moves on
        // only when it ends; until then its contents keep the right pointer.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        lastEnd_ = offset();
        return true;
    }
    bool fail(std::string what, std::size_t at)
    {
        // The first error stays, and returning false tells the parser to stop.
        if (!error) error.emplace(at, std::move(what));
        return false;
    }

    std::string_view text_;
    // Offset after what the last reported token took; start() searches from here.
    std::size_t lastEnd_ = 0;
    const char* const* furthest_;
    std::vector<Frame> frames_;
};

std::string json_kind(const json& v)
{
    if (v.is_string()) return "text";
    if (v.is_boolean()) return "true or false";
    if (v.is_null()) return "null";
    // Asked before is_number, which is true for whole numbers too.
    if (v.is_number_integer() || v.is_number_unsigned()) return "a whole number";
    if (v.is_number()) return "a number";
    if (v.is_array()) return "a list";
    return "an object";
}

// Checks the parsed tree and stops at the first fault by throwing a SetupError, which read_setup
// catches. It keeps references to the text and the map, so both must outlive it.
class Checker {
public:
    Checker(std::string_view text, const std::map<std::string, std::size_t>& place)
        : text_(text), place_(place)
    {
    }

    [[noreturn]] void fail(const std::string& pointer, std::string what) const
    {
        SetupError e;
        auto it = place_.find(pointer);
        // A pointer without a noted place leaves line and column as SetupError starts them; text()
        // leaves the place out when the line is 0.
        if (it != place_.end()) std::tie(e.line, e.column) = line_and_column(text_, it->second);
        e.what = std::move(what);
        throw e;
    }

    // Fetches an entry that must be there and of the right kind. A missing entry has no place of
    // its own, so the error points at the object around it; a wrong kind is reported at the value.
    // The result refers into the tree and is valid as long as that is.
    const json& member(const json& obj, const std::string& at, const char* key,
                       bool (json::*is)() const, const char* kind) const
    {
        auto it = obj.find(key);
        if (it == obj.end()) fail(at, std::string("\"") + key + "\" is missing");
        if (!((*it).*is)())
            fail(at + "/" + key,
                 std::string("\"") + key + "\" is " + json_kind(*it) + ", not " + kind);
        return *it;
    }

    ViInt16 small(const json& obj, const std::string& at, const char* key,
                  std::initializer_list<int> allowed) const
    {
        const json& v = member(obj, at, key, &json::is_number_integer, "a whole number");
        // Compared at full width and narrowed only after a match. Narrowed first, 65537 would
        // become 1 and pass.
        const auto n = v.get<long long>();
        for (int a : allowed)
            if (n == a) return static_cast<ViInt16>(n);
        std::string list;
        for (int a : allowed)
            list += (list.empty() ? "" : " or ") + std::to_string(a);
        fail(at + "/" + key,
             std::string("\"") + key + "\" is " + std::to_string(n) + ", not " + list);
    }

    Setup check(const json& root) const
    {
        if (!root.is_object())
            fail("", "the file holds " + json_kind(root) + ", not a setup object");
        // Must list each entry that write_setup puts at the top level, or files saved by this
        // program would be refused.
        static const std::set<std::string> known{"format",      "version", "model",   "firmware",
                                                 "format_mode", "channel", "settings"};
        for (const auto& [key, v] : root.items())
            if (!known.count(key)) fail("/" + key, "unknown entry \"" + key + "\"");
        const std::string format =
            member(root, "", "format", &json::is_string, "text").get<std::string>();
        if (format != SETUP_FORMAT)
            fail("/format", "the format is \"" + format + "\", not \"" + SETUP_FORMAT +
                                "\": this is not a setup file of this program");
        const json& version =
            member(root, "", "version", &json::is_number_integer, "a whole number");
        if (version.get<long long>() != SETUP_VERSION)
            fail("/version", "version " + std::to_string(version.get<long long>()) +
                                 " of the setup format; this program reads version " +
                                 std::to_string(SETUP_VERSION));
        Setup s;
        s.model = member(root, "", "model", &json::is_string, "text").get<std::string>();
        s.firmware = member(root, "", "firmware", &json::is_string, "text").get<std::string>();
        s.formatMode = small(root, "", "format_mode", {0, 1});
        s.channel = small(root, "", "channel", {1, 2});
        const json& list = member(root, "", "settings", &json::is_array, "a list");
        // Shared by all entries, so that a setting named twice is caught wherever the second one
        // stands.
        std::set<std::string> seen;
        // The pointer is built the way Placer counts list elements, from 0, which is what lets an
        // error inside a setting find its line.
        for (std::size_t i = 0; i < list.size(); ++i)
            s.settings.push_back(entry(list[i], "/settings/" + std::to_string(i), seen));
        return s;
    }

private:
    Setup::Entry entry(const json& e, const std::string& at, std::set<std::string>& seen) const
    {
        if (!e.is_object())
            fail(at, "a setting is " + json_kind(e) + ", not {\"name\", \"type\", \"value\"}");
        for (const auto& [key, v] : e.items())
            if (key != "name" && key != "type" && key != "value")
                fail(at + "/" + key, "unknown entry \"" + key + "\" in a setting");
        const std::string name = member(e, at, "name", &json::is_string, "text").get<std::string>();
        const SettingRow* row = find_setting(name);
        if (!row) fail(at + "/name", "unknown setting \"" + name + "\"");
        if (!seen.insert(name).second)
            fail(at + "/name", "setting \"" + name + "\" is given twice");
        // The type written in the file is compared with the table's, so a setting whose type has
        // changed since the file was saved is refused and not converted.
        const std::string type = member(e, at, "type", &json::is_string, "text").get<std::string>();
        const char* expected = setting_type(row->setting);
        if (type != expected)
            fail(at + "/type", "setting \"" + name + "\" is of type " + expected + ", not " + type);
        auto it = e.find("value");
        if (it == e.end()) fail(at, "setting \"" + name + "\" has no \"value\"");
        const json& v = *it;
        const std::string vat = at + "/value";
        // Does not return, since fail throws; the code after each use relies on the kind being
        // right.
        auto wrong = [&](const char* kind) {
            fail(vat, "setting \"" + name + "\" (" + expected + ") holds " + json_kind(v) +
                          ", not " + kind);
        };
        // The unsigned case comes first because a huge number wraps when read as signed:
        // 18446744073709551615 would turn into -1 and pass as an int16. For an int16, 40000 is
        // refused as above 32767. A number written as 5.0 is not whole to the library and is
        // refused too.
        auto whole = [&](long long lo, long long hi) -> long long {
            if (!v.is_number_integer()) wrong("a whole number");
            if (v.is_number_unsigned() &&
                v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
                fail(vat, "setting \"" + name + "\": " + v.dump() + " is outside " +
                              std::to_string(lo) + " to " + std::to_string(hi));
            const long long n = v.get<long long>();
            if (n < lo || n > hi)
                fail(vat, "setting \"" + name + "\": " + std::to_string(n) + " is outside " +
                              std::to_string(lo) + " to " + std::to_string(hi));
            return n;
        };
        Setup::Entry out{name, {}};
        // The setting's variable is visited just for its type; nothing is written through the
        // pointer here.
        std::visit(
            [&](auto* target) {
                using T = std::remove_pointer_t<decltype(target)>;
                if constexpr (std::is_same_v<T, ViInt16>) {
                    out.value = static_cast<ViInt16>(whole(std::numeric_limits<ViInt16>::min(),
                                                           std::numeric_limits<ViInt16>::max()));
                } else if constexpr (std::is_same_v<T, ViInt32>) {
                    out.value = static_cast<ViInt32>(whole(std::numeric_limits<ViInt32>::min(),
                                                           std::numeric_limits<ViInt32>::max()));
                } else if constexpr (std::is_same_v<T, ViReal64>) {
                    // Whole numbers are taken as well, so 5 is good for a double.
                    if (!v.is_number()) wrong("a number");
                    out.value = v.get<double>();
                } else {
                    if (!v.is_string()) wrong("text");
                    const std::string t = v.get<std::string>();
                    // Settings hold zero-terminated text, so whatever followed such a character
                    // would be lost once stored.
                    if (t.find('\0') != std::string::npos)
                        fail(vat, "setting \"" + name + "\": the text holds a zero character");
                    out.value = t;
                }
            },
            row->setting.target);
        return out;
    }

    std::string_view text_;
    const std::map<std::string, std::size_t>& place_;
};

}  // namespace

const std::vector<SettingRow>& setting_rows()
{
    static const std::vector<SettingRow> rows = [] {
        std::vector<SettingRow> r;
// The name in the file is the variable's name without current_, so renaming a variable also
// renames its setting, and files with the former name are refused as unknown. The group is filled
// in after all rows are made.
#define FP_ROW(type, name, start, rule) r.push_back({#name, SettingRef(current_##name), nullptr});
#define FP_TEXT_ROW(name, start, rule) r.push_back({#name, SettingRef(current_##name), nullptr});
        FP_SETTINGS(FP_ROW, FP_TEXT_ROW)
#undef FP_ROW
#undef FP_TEXT_ROW
        for (SettingRow& row : r)
            row.group = group_of(row.name);
        return r;
    }();
    return rows;
}

// The pointer leads into the static table and stays valid; null means there is no such setting.
const SettingRow* find_setting(std::string_view name)
{
    for (const SettingRow& row : setting_rows())
        if (name == row.name) return &row;
    return nullptr;
}

const char* setting_type(const SettingRef& setting)
{
    // The cases follow the order of the types in SettingRef's target. These words are also written
    // to the file and compared on reading, so changing one makes saved files unreadable.
    switch (setting.target.index()) {
    case 0: return "int16";
    case 1: return "int32";
    case 2: return "double";
    default: return "text";
    }
}

SettingValue value_of(const SettingRef& setting)
{
    return std::visit(
        [](auto* target) -> SettingValue {
            using T = std::remove_pointer_t<decltype(target)>;
            // Text is taken up to its first zero, or the full length if there is none, so it never
            // reads past the array.
            if constexpr (std::is_same_v<T, SettingText>)
                return std::string(*target, strnlen(*target, SETTING_TEXT_LEN));
            else
                return *target;
        },
        setting.target);
}

// The value must be of the setting's own type, as Checker makes sure for values from a file;
// otherwise std::get throws.
void store(const SettingRef& setting, const SettingValue& value)
{
    std::visit(
        [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, SettingText>) {
                const std::string& t = std::get<std::string>(value);
                // Text too long for the setting is cut, leaving one byte for the closing zero.
                const std::size_t n =
                    std::min(t.size(), static_cast<std::size_t>(SETTING_TEXT_LEN - 1));
                std::memcpy(*target, t.data(), n);
                (*target)[n] = '\0';
            } else {
                *target = std::get<T>(value);
            }
        },
        setting.target);
}

std::string value_text(const SettingValue& value)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + v + "\"";
            } else if constexpr (std::is_same_v<T, ViReal64>) {
                // Whole numbers as a person writes them (1000000, not 1e+06).
                char buf[64];
                // Whole numbers below 1e15 are written out in full, negative ones too; 1e15 and
                // above, and fractions such as 0.5, take the shortest form that reads back as the
                // same number. The bound keeps the fixed form well within the buffer.
                const auto r =
                    std::fabs(v) < 1e15 && v == std::floor(v)
                        ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                        : std::to_chars(buf, buf + sizeof buf, v);
                return std::string(buf, r.ptr);
            } else {
                char buf[64];
                const auto r = std::to_chars(buf, buf + sizeof buf, v);
                // to_chars writes no closing zero, so the end has to come from r.ptr.
                return std::string(buf, r.ptr);
            }
        },
        value);
}

// Copies the variables as they stand and asks the instrument nothing. All rows are included, also
// those the present model lacks.
Setup present_setup(const std::string& model, const std::string& firmware)
{
    Setup s;
    s.model = model;
    s.firmware = firmware;
    s.formatMode = current_format_mode;
    s.channel = current_active_channel;
    for (const SettingRow& row : setting_rows())
        s.settings.push_back({row.name, value_of(row.setting)});
    return s;
}

std::string write_setup(const Setup& setup)
{
    // ordered_json: the file reads in the table's order.
    nlohmann::ordered_json root;
    root["format"] = SETUP_FORMAT;
    root["version"] = SETUP_VERSION;
    root["model"] = setup.model;
    root["firmware"] = setup.firmware;
    root["format_mode"] = setup.formatMode;
    root["channel"] = setup.channel;
    auto& list = root["settings"] = nlohmann::ordered_json::array();
    for (const Setup::Entry& e : setup.settings) {
        // An entry that is not in the table is still written, with the type "?", but read_setup
        // refuses its name.
        const SettingRow* row = find_setting(e.name);
        nlohmann::ordered_json item;
        item["name"] = e.name;
        item["type"] = row ? setting_type(row->setting) : "?";
        std::visit([&](const auto& v) { item["value"] = v; }, e.value);
        list.push_back(std::move(item));
    }
    // Two blanks of indent, and characters beyond ASCII stay as they are. Bytes that are not valid
    // UTF-8 are written as the replacement character, where the library's default would throw.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string SetupError::text() const
{
    if (line == 0) return what;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

// Gives either a setup or an error: setup is filled in only once the whole text has passed. Faults
// in the text come back in the result and not as exceptions.
SetupRead read_setup(std::string_view text)
{
    SetupRead out;
    if (text.size() > SETUP_MAX_BYTES) {
        out.error.what = "the file has " + std::to_string(text.size()) +
                         " bytes; a setup has at most " + std::to_string(SETUP_MAX_BYTES);
        return out;
    }
    // The iterators move this mark and Placer reads it during the same parse, so it has to be one
    // variable that both point to.
    const char* furthest = text.data();
    Placer placer(text, &furthest);
    const bool parsed =
        json::sax_parse(ReadingIterator{text.data(), &furthest},
                        ReadingIterator{text.data() + text.size(), &furthest}, &placer);
    // The fallback text covers a parse that fails without Placer having noted why.
    if (!parsed || placer.error) {
        const auto [offset, what] =
            placer.error ? *placer.error : std::pair<std::size_t, std::string>{0, "not JSON"};
        std::tie(out.error.line, out.error.column) = line_and_column(text, offset);
        out.error.what = what;
        return out;
    }
    try {
        // Parses the text again, now into a tree; the syntax and the limits have been tested by
        // the first pass.
        const json root = json::parse(text.begin(), text.end());
        out.setup = Checker(text, placer.place).check(root);
    } catch (const SetupError& e) {
        out.error = e;
    } catch (const json::exception& e) {
        out.error.what = std::string("not a setup: ") + e.what();
    }
    return out;
}

// Newer models lack nothing. For older ones the single names come first, so "format_mode" is found
// without a look at the table. After that the group decides: "FM_marker" is in "FM" and lacking,
// "sweep_marker" is in "Sweep" and present. "dc_level" is listed singly because the rest of its
// group stays available.
bool model_lacks(const std::string& model, const std::string& setting)
{
    if (!is_older_model(model.c_str())) return false;
    for (const char* s : OLDER_LACK_SETTINGS)
        if (setting == s) return true;
    const SettingRow* row = find_setting(setting);
    // A name that is in neither the list nor the table counts as present.
    if (!row) return false;
    for (const char* g : OLDER_LACK_GROUPS)
        if (std::strcmp(row->group, g) == 0) return true;
    return false;
}

}  // namespace fp::workbench
