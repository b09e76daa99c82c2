// Panel resource file loader.  The file is JSON; every check names the place
// of the fault (line and column for syntax, panel and control otherwise), so
// a slip in the file is found at build time by the identifier generator.
#include "toolkit_internal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace userint {

using json = nlohmann::json;

// Scans the list in order and gives null for an unknown id. The pointer goes into the panel's own
// control list, so it must not be kept past a change to that list or the end of the panel.
// read_panel refuses a second control with the same id, so for a loaded panel at most one entry
// can match.
const CtrlDesc* PanelDesc::control(int ctrlId) const
{
    for (const auto& c : controls)
        if (c.id == ctrlId) return &c;
    return nullptr;
}

// The same scan by exact, case-sensitive name, with the same lifetime for the pointer. The name is
// the full one with the panel's prefix, as read_control insists on it.
const CtrlDesc* PanelDesc::control(const std::string& ctrlName) const
{
    for (const auto& c : controls)
        if (c.name == ctrlName) return &c;
    return nullptr;
}

// Panel ids are unique in a loaded file, but control ids are only unique within their panel, so a
// control is looked up by finding its panel here first and then calling control on it.
const PanelDesc* ResourceFile::panel(int resourceId) const
{
    for (const auto& p : panels)
        if (p.id == resourceId) return &p;
    return nullptr;
}

// The words match the keys of kinds(), so a kind prints as it is written in the file. The switch
// has no default; the "?" after it is for a value outside the enumerators.
const char* kind_name(CtrlKind kind)
{
    switch (kind) {
    case CtrlKind::Numeric: return "numeric";
    case CtrlKind::Text: return "text";
    case CtrlKind::Ring: return "ring";
    case CtrlKind::List: return "list";
    case CtrlKind::Switch: return "switch";
    case CtrlKind::Toggle: return "toggle";
    case CtrlKind::Button: return "button";
    case CtrlKind::Indicator: return "indicator";
    case CtrlKind::Progress: return "progress";
    case CtrlKind::Label: return "label";
    }
    return "?";
}

// The reverse of types(); the words must stay the same in both, as error messages print them next
// to what the user typed.
const char* type_name(int dataType)
{
    switch (dataType) {
    case VAL_CHAR: return "char";
    case VAL_SHORT_INTEGER: return "short";
    case VAL_INTEGER: return "int";
    case VAL_UNSIGNED_SHORT_INTEGER: return "ushort";
    case VAL_UNSIGNED_INTEGER: return "uint";
    case VAL_DOUBLE: return "double";
    case VAL_STRING: return "string";
    default: return "?";
    }
}

// Bounds are inclusive. They are held as doubles, which represent 32-bit limits such as 4294967295
// exactly, so check_in_type can compare without rounding at the edges.
TypeRange type_range(int dataType)
{
    switch (dataType) {
    case VAL_CHAR: return {-128.0, 127.0, true};
    case VAL_SHORT_INTEGER: return {-32768.0, 32767.0, true};
    case VAL_INTEGER: return {-2147483648.0, 2147483647.0, true};
    case VAL_UNSIGNED_SHORT_INTEGER: return {0.0, 65535.0, true};
    case VAL_UNSIGNED_INTEGER: return {0.0, 4294967295.0, true};
    // Takes VAL_STRING as well as VAL_DOUBLE. The false flag is what makes read_control refuse
    // both for the kinds that must hold an integer.
    default:
        return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};
    }
}

namespace {

// Carries a failed check from Reader::error up to parse_resource_text, which turns it into the
// caller's error string. Its text already holds the path and the place.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new kind needs an entry here and in kind_name, kind_fields and kind_rule, and a word in the
// "unknown kind" message of read_control. Reader::known_field also walks this map to learn which
// fields exist at all.
const std::map<std::string, CtrlKind>& kinds()
{
    static const std::map<std::string, CtrlKind> k{
        {"numeric", CtrlKind::Numeric}, {"text", CtrlKind::Text},
        {"ring", CtrlKind::Ring},       {"list", CtrlKind::List},
        {"switch", CtrlKind::Switch},   {"toggle", CtrlKind::Toggle},
        {"button", CtrlKind::Button},   {"indicator", CtrlKind::Indicator},
        {"label", CtrlKind::Label},     {"progress", CtrlKind::Progress}};
    return k;
}

const std::map<std::string, int>& types()
{
    static const std::map<std::string, int> t{{"char", VAL_CHAR},
                                              {"short", VAL_SHORT_INTEGER},
                                              {"int", VAL_INTEGER},
                                              {"ushort", VAL_UNSIGNED_SHORT_INTEGER},
                                              {"uint", VAL_UNSIGNED_INTEGER},
                                              {"double", VAL_DOUBLE},
                                              {"string", VAL_STRING}};
    return t;
}

// Fields a control of each kind may carry beyond the common ones.
const std::set<std::string>& kind_fields(CtrlKind kind)
{
    static const std::set<std::string> numeric{"min",       "max",     "step",
                                               "precision", "default", "unit"};
    static const std::set<std::string> indicator{"min", "max", "precision", "default", "unit"};
    static const std::set<std::string> progress{"min", "max", "default"};
    static const std::set<std::string> text{"default"};
    static const std::set<std::string> items{"items", "default"};
    static const std::set<std::string> binary{"on", "off", "default"};
    // Buttons and labels take no "default" either, which is why their rows in kind_rule use
    // DefaultRule::None.
    static const std::set<std::string> none{};
    switch (kind) {
    case CtrlKind::Numeric: return numeric;
    case CtrlKind::Indicator: return indicator;
    case CtrlKind::Progress: return progress;
    case CtrlKind::Text: return text;
    case CtrlKind::Ring:
    case CtrlKind::List: return items;
    case CtrlKind::Switch:
    case CtrlKind::Toggle: return binary;
    case CtrlKind::Button:
    case CtrlKind::Label: return none;
    }
    return none;
}

// "type" and "callback" are allowed for every kind here although some kinds refuse them. The
// refusal comes later from kind_rule, with a message that gives the reason instead of a bare "does
// not apply".
const std::set<std::string> common_fields{"id",    "name",     "kind",   "type",   "label",
                                          "group", "callback", "dimmed", "visible"};
const std::set<std::string> panel_fields{"id", "name", "title", "columns", "controls"};

// Compares character ranges itself, so the result does not depend on the locale. "SINE_2" passes;
// "", "2SINE", "_SINE" and "Sine" do not.
bool is_constant_name(const std::string& s)
{
    if (s.empty() || !(s[0] >= 'A' && s[0] <= 'Z')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool is_identifier(const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// The classic locale keeps a point as the decimal sign and adds no digit grouping, whatever the
// program's global locale. With 15 digits 4294967295 prints in full, where the stream's default of
// 6 would give 4.29497e+09, and 0.1 still prints as 0.1.
std::string number_text(double v)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(15);
    os << v;
    return os.str();
}

// "panel "SINE" (29)" as far as the entry tells.
std::string place_of(const json& j, const char* what, std::size_t index)
{
    std::string name;
    std::string id;
    // Runs for entries that have failed a check, so nothing about their shape may be assumed. An
    // entry with only an id gives "panel with id 29"; one with neither name nor id, or one that is
    // no object, gives its position counted from 1, so index 0 is "panel number 1".
    if (j.is_object()) {
        auto n = j.find("name");
        if (n != j.end() && n->is_string()) name = n->get<std::string>();
        auto i = j.find("id");
        if (i != j.end() && i->is_number_integer()) id = i->dump();
    }
    std::string s = what;
    if (!name.empty())
        s += " " + in_quotes(name) + (id.empty() ? "" : " (" + id + ")");
    else if (!id.empty())
        s += " with id " + id;
    else
        s += " number " + std::to_string(index + 1);
    return s;
}

// A place in the file: the file, a panel of it, a control of that panel.
// Its text is only made when a check fails: a file that loads pays nothing
// for it.
struct Place {
    // The path is a reference and the entries are pointers, so both the string and the parsed JSON
    // tree must outlive the Place and any copy of it, including the one inside a Reader.
    const std::string& path;
    const json* panel = nullptr;
    std::size_t panelIndex = 0;
    const json* control = nullptr;
    std::size_t controlIndex = 0;

    std::string text() const
    {
        std::string s = path;
        if (panel) s += ": " + place_of(*panel, "panel", panelIndex);
        if (control) s += ", " + place_of(*control, "control", controlIndex);
        return s;
    }
};

// Typed access to the fields of one JSON object, with failures reported at one Place. An absent
// optional field gives an empty result, while a field of the wrong type throws even when it is
// optional. With required set to true the result always holds a value, so callers dereference it
// directly.
class Reader {
public:
    explicit Reader(const Place& where) : where_(where) {}

    // Never returns, and the callers count on it: the lines after a failed check use the value as
    // if the check had passed.
    [[noreturn]] void error(const std::string& what) const
    {
        throw LoadError(where_.text() + ": " + what);
    }

    // The object must have been checked with is_object before, as key() only works on object
    // members. Passing kindText splits the refusal in two: "step" on an indicator is a known field
    // that does not apply there, while "stepp" is an unknown field.
    void check_fields(const json& obj, const std::set<std::string>& allowed,
                      const std::set<std::string>& extra = {}, const char* kindText = nullptr) const
    {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (allowed.count(it.key()) || extra.count(it.key())) continue;
            if (kindText && known_field(it.key()))
                error(in_quotes(it.key()) + " does not apply to a " + kindText + " control");
            error("unknown field " + in_quotes(it.key()));
        }
    }

    std::optional<std::string> string(const json& obj, const char* key, bool required) const
    {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) error(std::string("missing ") + in_quotes(key));
            return std::nullopt;
        }
        if (!it->is_string()) error(in_quotes(key) + " must be a string, not " + it->type_name());
        return it->get<std::string>();
    }

    // Accepts integers as well as fractions, so "min": 5 arrives as 5.0. Whether a fraction is
    // allowed is decided later by check_in_type.
    std::optional<double> number(const json& obj, const char* key) const
    {
        auto it = obj.find(key);
        if (it == obj.end()) return std::nullopt;
        if (!it->is_number()) error(in_quotes(key) + " must be a number, not " + it->type_name());
        return it->get<double>();
    }

    std::optional<long long> integer(const json& obj, const char* key, bool required) const
    {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) error(std::string("missing ") + in_quotes(key));
            return std::nullopt;
        }
        return integer_value(*it, in_quotes(key));
    }

    long long integer_value(const json& v, const std::string& what) const
    {
        // The JSON library keeps 3.0 as a floating-point number, so it is refused here although
        // its value is whole. The message shows a wrong number itself, but only the type name of
        // anything else.
        if (!v.is_number_integer())
            error(what + " must be an integer, not " +
                  (v.is_number() ? v.dump() : std::string(v.type_name())));
        // The library parses non-negative integers as unsigned 64-bit. One above
        // 9223372036854775807 would not survive the conversion to long long, so it is refused
        // before the cast.
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                error(what + " is out of range: " + v.dump());
            return static_cast<long long>(u);
        }
        return v.get<long long>();
    }

    // Takes only true and false. The 0 and 1 allowed as the "default" of a switch or toggle are
    // handled in read_control.
    std::optional<bool> boolean(const json& obj, const char* key) const
    {
        auto it = obj.find(key);
        if (it == obj.end()) return std::nullopt;
        if (!it->is_boolean()) error(in_quotes(key) + " must be true or false, not " + it->dump());
        return it->get<bool>();
    }

private:
    static bool known_field(const std::string& key)
    {
        if (common_fields.count(key)) return true;
        for (const auto& [name, kind] : kinds())
            if (kind_fields(kind).count(key)) return true;
        return false;
    }

    Place where_;
};

// The range is checked on the long long, before narrowing: 4294967297 cast straight to a 32-bit
// int would typically turn into 1 and pass for a valid id. Zero is refused too.
int positive_id(const Reader& r, const json& obj)
{
    const long long id = *r.integer(obj, "id", true);
    if (id < 1 || id > std::numeric_limits<int>::max())
        r.error("\"id\" must be a positive integer, not " + std::to_string(id));
    return static_cast<int>(id);
}

// Needs c.dataType to be set already. For a ushort control 2.5 fails the whole-number test and -1
// fails the range 0 to 65535; for a double control neither test refuses a finite value.
void check_in_type(const Reader& r, const CtrlDesc& c, const char* what, double v)
{
    const TypeRange range = type_range(c.dataType);
    if (range.integer && v != std::floor(v))
        r.error(std::string(what) + " " + number_text(v) +
                " is not an integer, but the control's type is " + type_name(c.dataType));
    if (v < range.lo || v > range.hi)
        r.error(std::string(what) + " " + number_text(v) + " does not fit the control's type " +
                type_name(c.dataType));
}

// What each kind of control holds and takes, one row per kind.
enum class ValueRule { Any, Text, Number, Integer, None };
// None belongs to kinds whose kind_fields set lacks "default". Keep the two in step: a kind that
// allowed the field but kept None would have its default silently ignored.
enum class DefaultRule { Text, Number, OnOff, Item, None };
struct KindRule {
    int dataType;            // without a "type"
    ValueRule value;         // what its "type" may be
    const char* refusal;     // why another type is refused; %s: the kind as written
    const char* noCallback;  // why it takes no "callback", or nullptr when it takes one
    DefaultRule initial;     // how its "default" is read
};

const KindRule& kind_rule(CtrlKind kind)
{
    using V = ValueRule;
    using D = DefaultRule;
    static const KindRule numeric{
        VAL_DOUBLE, V::Number, "a numeric control cannot be of type \"string\"; use kind \"text\"",
        nullptr, D::Number};
    static const KindRule text{VAL_STRING, V::Text,
                               "a %s control holds text, so its type must be \"string\"", nullptr,
                               D::Text};
    // This text and the one for switches end in "not a " because read_control appends the type's
    // name, giving "a ring control holds an integer, not a double".
    static const KindRule items{VAL_INTEGER, V::Integer, "a %s control holds an integer, not a ",
                                nullptr, D::Item};
    static const KindRule binary{VAL_INTEGER, V::Integer, "a %s control holds an integer, not a ",
                                 nullptr, D::OnOff};
    // With V::None a "type" that is written down is refused whatever it is, but the descriptor
    // still gets VAL_INTEGER as its data type.
    static const KindRule button{VAL_INTEGER, V::None, "a button has no value, so no \"type\"",
                                 nullptr, D::None};
    // The one kind that may be either number or text. The refusal is empty because V::Any refuses
    // nothing; a type of "string" changes how read_control treats "min", "max" and "default".
    static const KindRule indicator{VAL_DOUBLE, V::Any, "",
                                    "an indicator sends no events, so it takes no \"callback\"",
                                    D::Number};
    static const KindRule progress{
        VAL_DOUBLE, V::Number, "a progress bar shows a number, so it cannot be of type \"string\"",
        "a progress bar sends no events, so it takes no \"callback\"", D::Number};
    static const KindRule label{VAL_STRING, V::Text,
                                "a %s control holds text, so its type must be \"string\"",
                                "a label sends no events, so it takes no \"callback\"", D::None};
    switch (kind) {
    case CtrlKind::Numeric: return numeric;
    case CtrlKind::Text: return text;
    case CtrlKind::Ring:
    case CtrlKind::List: return items;
    case CtrlKind::Switch:
    case CtrlKind::Toggle: return binary;
    case CtrlKind::Button: return button;
    case CtrlKind::Indicator: return indicator;
    case CtrlKind::Progress: return progress;
    case CtrlKind::Label: return label;
    }
    return label;
}

// The refusal of a row, with the kind as written in place of %s.
std::string refusal_text(const KindRule& rule, const std::string& kindText)
{
    // Replaces the first %s only, by plain search and not by a format function. A row without one
    // comes back unchanged, so callers need not know which rows have it.
    std::string text = rule.refusal;
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, kindText);
    return text;
}

// The order of steps matters: the kind decides which fields are allowed, the type must be known
// before any number is checked against it, and range and items must be read before the default
// that has to agree with them. Clashes with other controls are left to read_panel and read_file,
// which know the neighbours.
CtrlDesc read_control(const Reader& r, const json& j, const std::string& panelName)
{
    if (!j.is_object()) r.error(std::string("must be an object, not ") + j.type_name());
    CtrlDesc c;
    c.id = positive_id(r, j);
    c.name = *r.string(j, "name", true);
    if (!is_constant_name(c.name))
        r.error("name " + in_quotes(c.name) +
                " must be an upper-case constant name (A-Z, 0-9 and _, starting with a letter)");
    // rfind with position 0 can only match at the very start, so this is a prefix test. In panel
    // "SINE" the name "SINE_FREQ" passes and "SINEFREQ" does not, as the underscore is part of the
    // prefix.
    if (c.name.rfind(panelName + "_", 0) != 0)
        r.error("name " + in_quotes(c.name) + " does not start with its panel's name " +
                in_quotes(panelName + "_"));

    const std::string kindText = *r.string(j, "kind", true);
    auto kind = kinds().find(kindText);
    if (kind == kinds().end())
        r.error(
            "unknown kind " + in_quotes(kindText) +
            " (numeric, text, ring, list, switch, toggle, button, indicator, progress or label)");
    c.kind = kind->second;
    // From here on a field found in the object is known to suit the kind, so the reads below need
    // no check of their own for, say, "step" on a text control; there the field is simply absent.
    r.check_fields(j, common_fields, kind_fields(c.kind), kindText.c_str());

    const KindRule& rule = kind_rule(c.kind);
    if (auto t = r.string(j, "type", false)) {
        auto type = types().find(*t);
        if (type == types().end())
            r.error("unknown type " + in_quotes(*t) +
                    " (char, short, int, ushort, uint, double or string)");
        c.dataType = type->second;
        if (rule.value == ValueRule::None) r.error(rule.refusal);
    } else {
        c.dataType = rule.dataType;
    }
    // True for text and label controls and for an indicator with type "string".
    const bool isText = c.dataType == VAL_STRING;
    switch (rule.value) {
    case ValueRule::Text:
        if (!isText) r.error(refusal_text(rule, kindText));
        break;
    case ValueRule::Number:
        if (isText) r.error(refusal_text(rule, kindText));
        break;
    case ValueRule::Integer:
        if (!type_range(c.dataType).integer)
            r.error(refusal_text(rule, kindText) + type_name(c.dataType));
        break;
    case ValueRule::Any:
    case ValueRule::None: break;
    }

    c.label = r.string(j, "label", false).value_or("");
    c.group = r.string(j, "group", false).value_or("");
    c.unit = r.string(j, "unit", false).value_or("");
    if (auto cb = r.string(j, "callback", false)) {
        if (rule.noCallback) r.error(rule.noCallback);
        if (!is_identifier(*cb))
            r.error("callback name " + in_quotes(*cb) + " is not a function name");
        c.callback = *cb;
    }
    c.onText = r.string(j, "on", false).value_or("On");
    c.offText = r.string(j, "off", false).value_or("Off");
    c.dimmed = r.boolean(j, "dimmed").value_or(false);
    c.visible = r.boolean(j, "visible").value_or(true);

    if (auto p = r.integer(j, "precision", false)) {
        if (*p < 0 || *p > 15) r.error("\"precision\" must be 0 to 15, not " + std::to_string(*p));
        c.precision = static_cast<int>(*p);
    }
    if (auto s = r.number(j, "step")) {
        if (!(*s > 0)) r.error("\"step\" must be above 0, not " + number_text(*s));
        c.step = *s;
    }
    c.min = r.number(j, "min");
    c.max = r.number(j, "max");
    // Only an indicator can get here with text and a limit: the text and label kinds do not allow
    // these fields, and the other kinds that do cannot be of type string.
    if ((c.min || c.max) && isText) r.error("a text indicator has no \"min\" or \"max\"");
    if (c.min) check_in_type(r, c, "\"min\"", *c.min);
    if (c.max) check_in_type(r, c, "\"max\"", *c.max);
    // Equal limits are accepted; they leave a single allowed value.
    if (c.min && c.max && *c.min > *c.max)
        r.error("\"min\" " + number_text(*c.min) + " is above \"max\" " + number_text(*c.max));

    if (auto it = j.find("items"); it != j.end()) {
        if (!it->is_array())
            r.error(std::string("\"items\" must be an array of [label, value] pairs, not ") +
                    it->type_name());
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& item = (*it)[i];
            const std::string what = "item " + std::to_string(i + 1);
            if (!item.is_array() || item.size() != 2 || !item[0].is_string())
                r.error(what + " must be a [label, value] pair, not " + item.dump());
            if (!item[1].is_number_integer())
                r.error(what + " " + in_quotes(item[0].get<std::string>()) +
                        ": value must be an integer, not " + item[1].dump());
            const long long v = r.integer_value(item[1], what);
            // Two limits apply, since a value is stored as an int but must also fit the control's
            // type. For a uint control 3000000000 fits the type and fails here; for a char control
            // 200 passes here and fails the type check below.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                r.error(what + " value " + std::to_string(v) + " does not fit an int");
            check_in_type(r, c, (what + " value").c_str(), static_cast<double>(v));
            ListItem li{item[0].get<std::string>(), static_cast<int>(v)};
            // Only values must differ, because the default is matched to an item by value; two
            // items may share a label.
            for (const auto& other : c.items)
                if (other.value == li.value)
                    r.error(what + " " + in_quotes(li.label) + " has the same value " +
                            std::to_string(li.value) + " as item " + in_quotes(other.label));
            c.items.push_back(std::move(li));
        }
    }

    if (auto it = j.find("default"); it != j.end()) {
        switch (rule.initial) {
        case DefaultRule::Text: c.defaultText = *r.string(j, "default", true); break;
        case DefaultRule::Number:
            if (isText) {
                c.defaultText = *r.string(j, "default", true);
                break;
            }
            c.defaultNumber = *r.number(j, "default");
            check_in_type(r, c, "\"default\"", c.defaultNumber);
            // A missing limit is left blank in the message, so a default of -1 with only a minimum
            // of 0 reads "is outside [0, ]".
            if ((c.min && c.defaultNumber < *c.min) || (c.max && c.defaultNumber > *c.max))
                r.error("\"default\" " + number_text(c.defaultNumber) + " is outside [" +
                        (c.min ? number_text(*c.min) : "") + ", " +
                        (c.max ? number_text(*c.max) : "") + "]");
            break;
        case DefaultRule::OnOff:
            // Both spellings end up as the number 1.0 or 0.0. A default of 1.0 in the file is
            // refused, as integer_value takes no floating-point number.
            if (it->is_boolean()) {
                c.defaultNumber = it->get<bool>() ? 1.0 : 0.0;
            } else {
                const long long v = r.integer_value(*it, "\"default\"");
                if (v != 0 && v != 1)
                    r.error("\"default\" of a " + kindText + " must be 0, 1, true or false, not " +
                            std::to_string(v));
                c.defaultNumber = static_cast<double>(v);
            }
            break;
        case DefaultRule::Item: {
            const long long v = r.integer_value(*it, "\"default\"");
            check_in_type(r, c, "\"default\"", static_cast<double>(v));
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                r.error("\"default\" " + std::to_string(v) + " does not fit an int");
            c.defaultItem = static_cast<int>(v);
            c.defaultNumber = static_cast<double>(v);
            // A ring or list without items in the file skips this test and keeps any default that
            // fits its type and an int. With items 1, 2 and 5 a default of 3 is refused.
            if (!c.items.empty() &&
                std::none_of(c.items.begin(), c.items.end(),
                             [&](const ListItem& li) { return li.value == c.defaultItem; }))
                r.error("\"default\" " + std::to_string(v) + " is the value of none of the items");
            break;
        }
        case DefaultRule::None: break;  // refused by check_fields
        }
    } else if (rule.initial == DefaultRule::Number && !isText) {
        // Without a default a control starts at the nearest value its range allows.
        if (c.min && c.defaultNumber < *c.min) c.defaultNumber = *c.min;
        // The limits are known to be in order, so at most one of the two lines changes the value:
        // a starting value of 0 becomes 10 in a range of 10 to 20, and -5 in a range of -20 to -5.
        if (c.max && c.defaultNumber > *c.max) c.defaultNumber = *c.max;
    }
    return c;
}

// Checks what can be judged within one panel. The panel's name must be read before its controls,
// because read_control tests their names against it. "controls" must be present but may be an
// empty array.
PanelDesc read_panel(const std::string& path, const json& j, std::size_t index)
{
    const Reader r(Place{path, &j, index});
    if (!j.is_object()) r.error(std::string("must be an object, not ") + j.type_name());
    r.check_fields(j, panel_fields);
    PanelDesc p;
    p.id = positive_id(r, j);
    p.name = *r.string(j, "name", true);
    if (!is_constant_name(p.name))
        r.error("name " + in_quotes(p.name) +
                " must be an upper-case constant name (A-Z, 0-9 and _, starting with a letter)");
    p.title = r.string(j, "title", false).value_or("");
    if (auto cols = r.integer(j, "columns", false)) {
        if (*cols < 1 || *cols > 8)
            r.error("\"columns\" must be 1 to 8, not " + std::to_string(*cols));
        p.columns = static_cast<int>(*cols);
    }
    auto controls = j.find("controls");
    if (controls == j.end()) r.error("missing \"controls\"");
    if (!controls->is_array())
        r.error(std::string("\"controls\" must be an array, not ") + controls->type_name());
    p.controls.reserve(controls->size());
    for (std::size_t i = 0; i < controls->size(); ++i) {
        const json& cj = (*controls)[i];
        // A reader of its own for the control, so that messages name both the panel and the
        // control. It copies the Place, so the temporary may go.
        const Reader cr(Place{path, &j, index, &cj, i});
        CtrlDesc c = read_control(cr, cj, p.name);
        // Compares with the controls already read, so the later of two clashing entries is the one
        // reported and the message names the earlier one.
        for (const auto& other : p.controls) {
            if (other.id == c.id)
                cr.error("id " + std::to_string(c.id) + " is already used by control " +
                         in_quotes(other.name));
            if (other.name == c.name)
                cr.error("name " + in_quotes(c.name) + " is already used by the control with id " +
                         std::to_string(other.id));
        }
        p.controls.push_back(std::move(c));
    }
    return p;
}

ResourceFile read_file(const json& root, const std::string& path)
{
    const Reader r(Place{path});
    if (!root.is_object())
        r.error(std::string("the file must hold an object, not ") + root.type_name());
    r.check_fields(root, {"format", "version", "panels"});
    const std::string format = *r.string(root, "format", true);
    if (format != "kx7468 panel resources")
        r.error("\"format\" must be \"kx7468 panel resources\", not " + in_quotes(format));
    const long long version = *r.integer(root, "version", true);
    if (version != 1) r.error("version " + std::to_string(version) + " is not supported (only 1)");
    auto panels = root.find("panels");
    if (panels == root.end()) r.error("missing \"panels\"");
    if (!panels->is_array())
        r.error(std::string("\"panels\" must be an array, not ") + panels->type_name());

    ResourceFile file;
    file.path = path;
    // Panel and control names become constants of one header: each name and
    // what uses it (a panel, or a control of a panel).  The names are those
    // of file.panels, which is never reallocated while this map is in use.
    struct User {
        const PanelDesc* panel;
        const CtrlDesc* control;
    };
    // The keys are views of the name strings inside file.panels and own no text themselves.
    std::unordered_map<std::string_view, User> constants;
    const auto used_by = [](const User& u) {
        const std::string panel = "panel " + in_quotes(u.panel->name);
        return u.control ? "control " + in_quotes(u.control->name) + " of " + panel : panel;
    };
    // This keeps the map valid. Without the reserve a growing vector would move its panels,
    // leaving the User pointers dangling, and with them the views of short names that are stored
    // inside the string objects.
    file.panels.reserve(panels->size());
    for (std::size_t i = 0; i < panels->size(); ++i) {
        PanelDesc read = read_panel(path, (*panels)[i], i);
        const Reader pr(Place{path, &(*panels)[i], i});
        for (const auto& other : file.panels) {
            if (other.id == read.id)
                pr.error("resource id " + std::to_string(read.id) + " is already used by panel " +
                         in_quotes(other.name));
            if (other.name == read.name)
                pr.error("name " + in_quotes(read.name) + " is already used by the panel with id " +
                         std::to_string(other.id));
        }
        // The panel is moved to its final place before its names go into the map; taking them from
        // the local object would leave views and pointers to something that is gone after this
        // pass.
        const PanelDesc& p = file.panels.emplace_back(std::move(read));
        // Two panels of the same name were caught above, so this finds a panel named like an
        // earlier panel's control, such as a panel "SINE_FREQ" after a panel "SINE" with a control
        // "SINE_FREQ".
        if (auto [it, fresh] = constants.emplace(p.name, User{&p, nullptr}); !fresh)
            pr.error("name " + in_quotes(p.name) + " is already used by " + used_by(it->second));
        // The prefix rule alone does not keep control names apart between panels: "A_B_C" is a
        // valid control name in panel "A" and in panel "A_B".
        for (const auto& c : p.controls)
            if (auto [it, fresh] = constants.emplace(c.name, User{&p, &c}); !fresh)
                pr.error("control name " + in_quotes(c.name) + " is already used by " +
                         used_by(it->second));
    }
    return file;
}

// nlohmann's message without its own prefix ("[json.exception...] parse error at ...: ").
std::string parse_error_text(const json::parse_error& e)
{
    // The tag in front spells it "parse_error" with an underscore, so searching for the words with
    // a space skips the tag. The text after the next ": " is the reason itself; a message of
    // another form is returned whole.
    std::string what = e.what();
    auto p = what.find("parse error");
    if (p != std::string::npos) {
        auto colon = what.find(": ", p);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    return what;
}

// "line 3, column 14" of the byte at pos.
std::string line_and_column(const std::string& text, std::size_t pos)
{
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(pos - lineStart + 1);
}

}  // namespace

// Works in two stages, JSON syntax first and then the meaning through read_file, and turns the
// exceptions of both into an empty result with a message in error. On success error is left
// untouched, so test the result and not the string. The path is used for messages and kept in the
// result; nothing is opened here.
std::optional<ResourceFile> parse_resource_text(const std::string& text, const std::string& path,
                                                std::string& error)
{
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        // e.byte is the 1-based position of the last character read.
        const std::size_t pos = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        error = path + ": " + line_and_column(text, pos) + ": " + parse_error_text(e);
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number beyond the range of a double: the library names the
        // number but not its place, so find it.
        const std::string what = e.what();
        const auto open = what.find('\'');
        const auto close = what.rfind('\'');
        std::string where;
        // Requires two different quotes with something between them. Without quotes, or with only
        // one, the place is left out and the message still goes out. The text is looked up by its
        // first occurrence in the file.
        if (open != std::string::npos && close > open + 1) {
            const auto at = text.find(what.substr(open + 1, close - open - 1));
            if (at != std::string::npos) where = line_and_column(text, at) + ": ";
        }
        // Cuts off the library's "[json.exception...] " tag; if there is none, the message is used
        // as it is.
        const auto bracket = what.find("] ");
        error =
            path + ": " + where + (bracket == std::string::npos ? what : what.substr(bracket + 2));
        return std::nullopt;
    }
    try {
        return read_file(root, path);
    } catch (const LoadError& e) {
        // The path and place are already in this text, so unlike in the handler below nothing is
        // put in front.
        error = e.what();
        return std::nullopt;
    } catch (const json::exception& e) {  // not expected: every access is checked first
        error = path + ": " + e.what();
        return std::nullopt;
    }
}

std::optional<ResourceFile> load_resource_file(const std::string& path, std::string& error)
{
    // Binary mode keeps the bytes as they are on disk, so the size from the file system agrees
    // with what read delivers even where text mode would convert line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the panel resource file";
        return std::nullopt;
    }
    // A plain file is read in one piece: a stream copy through a string
    // stream cost about a millisecond at start-up.
    std::string content;
    std::error_code ec;
    // The error_code forms do not throw. A pipe or other special file has no useful size, and a
    // failed size query sets ec; both cases go to the stream copy below.
    const bool plain = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = plain ? std::filesystem::file_size(path, ec) : 0;
    if (plain && !ec) {
        content.resize(static_cast<std::size_t>(size));
        in.read(content.data(), static_cast<std::streamsize>(size));
        // If the file became shorter after its size was taken, fewer bytes arrive; cutting to
        // gcount drops the zero bytes that resize put at the end.
        content.resize(static_cast<std::size_t>(in.gcount()));
    } else {
        std::ostringstream copy;
        copy << in.rdbuf();
        content = copy.str();
    }
    // Only bad() counts as a read error. A short read sets the end and fail flags, which is no
    // error here: the parser judges what was read, and it refuses an empty file as a syntax error.
    if (in.bad()) {
        error = path + ": cannot read the panel resource file";
        return std::nullopt;
    }
    return parse_resource_text(content, path, error);
}

}  // namespace userint
