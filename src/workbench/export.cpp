/*
 * Turns traced driver calls into a form that can be run again: export_c writes a C program, and
 * export_commands writes a list of the messages with their binary blocks in separate files. For
 * the program, read_driver_functions parses the driver's header into parameter lists, and export_c
 * pairs the traced inputs of each row with them, writing the values as C through c_number, c_array
 * and c_string_literal. Both exporters give up at the first row they cannot express and name it in
 * `error`.
 */
#include "export.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

namespace fp::workbench {

// extern is needed, because a const at namespace scope is otherwise private to its own source.
// Both texts must end in a zero byte, as they are turned into string views without a length.
extern const char driver_header_text[];  // generated from the driver's header
extern const char visa_header_text[];    // generated from our VISA header

namespace {

// Returns a view into the caller's text, so that text has to outlive the result. The casts matter
// because isspace is undefined for negative values.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Works from the right: brackets, then the name, then one star, and what remains is the type.
// "const ViReal64 data[]" gives a const array `data` of ViReal64. Whatever does not fit this
// pattern is refused, so a declaration is never half understood.
std::optional<DriverParameter> read_parameter(std::string_view text)
{
    DriverParameter p;
    text = trim(text);
    if (text.starts_with("const ")) {
        p.is_const = true;
        text = trim(text.substr(6));
    }
    if (text.ends_with("[]")) {
        p.array = true;
        text = trim(text.substr(0, text.size() - 2));
    }
    std::size_t end = text.size();
    std::size_t start = end;
    while (start > 0 && identifier_char(text[start - 1]))
        --start;
    // No name at the end, as with a function pointer's closing bracket.
    if (start == end) return std::nullopt;
    p.name = std::string(text.substr(start));
    std::string_view type = trim(text.substr(0, start));
    if (type.ends_with('*')) {
        p.pointer = true;
        type = trim(type.substr(0, type.size() - 1));
    }
    // A lone "void" ends here: it was taken as the name and leaves no type. A second star or a
    // type of two words fails the character test.
    if (type.empty() || !std::all_of(type.begin(), type.end(), identifier_char))
        return std::nullopt;
    p.type = std::string(type);
    return p;
}

// Limits the export to types whose typedefs the program can carry. The std::less<> lets a string
// view be looked up without making a string of it.
bool known_c_type(std::string_view type)
{
    static const std::set<std::string, std::less<>> types = {
        "ViUInt32",  "ViInt32",  "ViUInt16",      "ViInt16",  "ViUInt8",    "ViInt8",
        "ViChar",    "ViByte",   "ViBoolean",     "ViReal64", "ViStatus",   "ViObject",
        "ViSession", "ViString", "ViConstString", "ViRsrc",   "ViConstRsrc"};
    return types.contains(type);
}

// The typedefs of the known C types, one a line, as our VISA header has them.
const std::string& c_typedefs()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string text = [] {
        std::string out;
        const std::string_view header = visa_header_text;
        for (std::size_t at = 0; at < header.size();) {
            std::size_t end = header.find('\n', at);
            if (end == std::string_view::npos) end = header.size();
            const std::string_view line = trim(header.substr(at, end - at));
            at = end + 1;
            // Only a typedef that stands complete on one line is taken.
            if (!line.starts_with("typedef ") || !line.ends_with(';')) continue;
            // Starts at the semicolon and moves back over the name: in "typedef int32_t ViInt32;"
            // it stops at the V of ViInt32. The order of the header is kept, so a typedef built on
            // an earlier one still follows it.
            std::size_t name = line.size() - 1;
            while (name > 0 && identifier_char(line[name - 1]))
                --name;
            if (!known_c_type(line.substr(name, line.size() - 1 - name))) continue;
            out += line;
            out += '\n';
        }
        return out;
    }();
    return text;
}

// A traced number as a C expression; nullopt for anything else.
std::optional<std::string> c_number(std::string_view traced)
{
    // C has no literal for these values, so they become the macros of math.h, which the program
    // includes.
    if (traced == "nan" || traced == "-nan") return std::string("NAN");
    if (traced == "inf") return std::string("INFINITY");
    if (traced == "-inf") return std::string("(-INFINITY)");
    if (traced.empty() || traced.size() > 40) return std::nullopt;
    bool digit = false;
    for (const char c : traced) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    // "-1.5e+3" passes. "+5" and ".5" are refused for their first character, and "-" for having no
    // digit.
    if (!digit || !(std::isdigit(static_cast<unsigned char>(traced[0])) || traced[0] == '-'))
        return std::nullopt;
    return std::string(traced);
}

// "[1,2,3]" as a C compound literal of `type`; nullopt when cut ("...") or malformed.
std::optional<std::string> c_array(std::string_view traced, const std::string& type)
{
    // A null pointer was traced, and it is passed on as one.
    if (traced == "NULL") return std::string("NULL");
    if (traced.size() < 2 || traced.front() != '[' || traced.back() != ']') return std::nullopt;
    std::string_view inside = traced.substr(1, traced.size() - 2);
    std::string out = "(const " + type + "[]){";
    // An empty initializer list is not valid in C before C23, so an empty array gets a single zero
    // element.
    if (inside.empty()) return out + "0}";
    std::size_t i = 0;
    while (true) {
        const std::size_t comma = inside.find(',', i);
        const std::string_view item =
            inside.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
        const auto number = c_number(item);
        // A cut array holds an item "...", which has no digit and fails here. Fractions and
        // exponents are refused too. "[1,2,3]" of ViInt16 becomes (const ViInt16[]){1, 2, 3}.
        if (!number || item.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
        if (i > 0) out += ", ";
        out += *number;
        if (comma == std::string_view::npos) break;
        i = comma + 1;
    }
    return out + "}";
}

std::string row_name(const TraceRow& row)
{
    return "row " + std::to_string(row.number) + " (" + row.name + ")";
}

}  // namespace

// Puts the parts found by read_parameter back together, for the prototypes in the exported
// program.
std::string DriverParameter::declaration() const
{
    std::string text = is_const ? "const " : "";
    text += type;
    text += pointer ? "* " : " ";
    text += name;
    if (array) text += "[]";
    return text;
}

// A function gets into the map only if its whole parameter list was understood; export_c then
// reports a call to any other as not in the header.
std::map<std::string, DriverFunction> read_driver_functions(std::string_view header)
{
    // Comments out first: they may hold anything.
    std::string code;
    code.reserve(header.size());
    for (std::size_t i = 0; i < header.size();) {
        if (header.compare(i, 2, "//") == 0) {
            // Stops at the line break and not after it, so the next pass copies the break and the
            // lines stay apart.
            i = header.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (header.compare(i, 2, "/*") == 0) {
            i = header.find("*/", i);
            if (i == std::string_view::npos) break;
            i += 2;
        } else {
            code += header[i++];
        }
    }
    std::map<std::string, DriverFunction> functions;
    constexpr std::string_view start = "ViStatus kx7468k_";
    for (std::size_t at = code.find(start); at != std::string::npos;
         at = code.find(start, at + 1)) {
        const std::size_t open = code.find('(', at);
        const std::size_t close = code.find(')', at);
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        DriverFunction f;
        // "ViStatus " is 9 characters long, so the name starts at at + 9, with the prefix kx7468k_
        // kept.
        f.name = std::string(trim(std::string_view(code).substr(at + 9, open - at - 9)));
        // Text between the match and the bracket that is not one plain name is no declaration; the
        // search goes on from the next character.
        if (!std::all_of(f.name.begin(), f.name.end(), identifier_char)) continue;
        const std::string_view list = std::string_view(code).substr(open + 1, close - open - 1);
        bool good = true;
        // The <= gives an empty list one pass and makes a comma at the end yield an empty, refused
        // parameter.
        for (std::size_t i = 0; i <= list.size();) {
            std::size_t comma = list.find(',', i);
            if (comma == std::string_view::npos) comma = list.size();
            const auto p = read_parameter(list.substr(i, comma - i));
            if (!p) {
                // A blank list is not an error in itself, but it leaves no parameters, and the
                // condition below then drops the function. Otherwise one unreadable parameter
                // rejects the whole list.
                good = !trim(list).empty() ? false : good;
                break;
            }
            f.parameters.push_back(*p);
            i = comma + 1;
        }
        if (good && !f.parameters.empty()) functions[f.name] = std::move(f);
    }
    return functions;
}

// The header is parsed once, on first use, and the map then lives until the program ends.
const std::map<std::string, DriverFunction>& driver_functions()
{
    static const auto functions = read_driver_functions(driver_header_text);
    return functions;
}

// Undoes the quoting of a traced text. On false, `text` may hold the part read so far, so callers
// must not use it.
bool unquote_traced(std::string_view traced, std::string& text)
{
    text.clear();
    if (traced.size() < 2 || traced.front() != '"' || traced.back() != '"') return false;
    traced = traced.substr(1, traced.size() - 2);
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < traced.size(); ++i) {
        const char c = traced[i];
        // A quote inside the text must be escaped; a bare one means that this is not a single
        // quoted text.
        if (c == '"') return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= traced.size()) return false;
        switch (traced[i]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // Both digits must still be inside the text. For \x41 they are 4 and 1, so 4 * 16 + 1
            // = 65, the letter A.
            if (i + 2 >= traced.size()) return false;
            const int high = hex(traced[i + 1]), low = hex(traced[i + 2]);
            if (high < 0 || low < 0) return false;
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string c_string_literal(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '?': out += "\\?"; break;  // no trigraph can form
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Byte 0xE9 is 233: 233 >> 6 is 3, the middle digit is 5 and the last is 1, so it
            // becomes \351. A hex escape would also swallow any hex digits that follow it.
            if (byte < 0x20 || byte >= 0x7F) {
                // Three octal digits always: the next character cannot join it.
                const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                      static_cast<char>('0' + ((byte >> 3) & 7)),
                                      static_cast<char>('0' + (byte & 7)), '\0'};
                out += octal;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Returns an empty string and sets `error` at the first row that cannot be repeated, so the caller
// never gets a partial program.
std::string export_c(const std::vector<TraceRow>& rows, const std::string& resource,
                     std::string& error)
{
    const auto& functions = driver_functions();
    constexpr long long smallest_text = 65536;
    constexpr long long largest_text = 64ll * 1024 * 1024 + 64;
    // A set, so each function is declared once however often it was called.
    std::set<std::string> used;
    std::map<std::string, int> outputs_of_type;  // most outputs of a type in one call
    int text_outputs = 0;
    // All text outputs share one size: at least 65536 bytes, or the largest `size` argument met. A
    // size of 500 changes nothing, while 100000 raises it.
    long long text_size = smallest_text;
    bool opens = false;
    std::string body;
    for (const TraceRow& row : rows) {
        const auto found = functions.find(row.name);
        if (found == functions.end()) {
            error = row_name(row) + ": not a function of the driver's header";
            return {};
        }
        const DriverFunction& f = found->second;
        std::vector<std::string_view> inputs;
        // Traced arguments that start with a star are outputs; the program supplies its own
        // variables for them, so only inputs are kept. The views point into `rows`.
        for (const auto& a : row.args)
            if (!a.starts_with('*')) inputs.push_back(a);
        std::size_t input_count = 0;
        for (const auto& p : f.parameters)
            if (!p.output()) ++input_count;
        // Inputs are paired by position, so a different count would put values into the wrong
        // parameters. Passing this test also keeps `in` within range below.
        if (inputs.size() != input_count) {
            error = row_name(row) + ": " + std::to_string(inputs.size()) +
                    " traced inputs, the driver's header has " + std::to_string(input_count);
            return {};
        }
        // Repeating a close here would end the session that later calls still use, so only a note
        // is left in its place.
        if (row.name == "kx7468k_close") {
            body += "    /* " + std::to_string(row.number) +
                    ": kx7468k_close, made once at the end */\n";
            continue;
        }
        std::string call = row.name + "(";
        std::size_t in = 0;
        std::map<std::string, int> outputs_here;
        int texts_here = 0;
        for (std::size_t k = 0; k < f.parameters.size(); ++k) {
            const DriverParameter& p = f.parameters[k];
            if (k) call += ", ";
            if (!known_c_type(p.type)) {
                error = row_name(row) + ": parameter " + p.name + " of type " + p.type +
                        " has no C form here";
                return {};
            }
            if (p.output()) {
                // The new session goes into the program's own `vi`, which the calls after it pass
                // on.
                if (p.type == "ViSession" && p.pointer) {
                    call += "&vi";
                } else if (p.array) {
                    call += "text[" + std::to_string(texts_here++) + "]";
                } else {
                    // Outputs of one type in the same call get elements of their own. A call with
                    // one ViUInt16* and three ViReal64* outputs uses out_ViUInt16[0] and
                    // out_ViReal64[0] to [2].
                    const int n = outputs_here[p.type]++;
                    call += "&out_" + p.type + "[" + std::to_string(n) + "]";
                }
                continue;
            }
            const std::string_view traced = inputs[in++];
            if (p.type == "ViSession" && !p.array) {
                // The traced handle belonged to the traced run, so the program's own session takes
                // its place; only 0 is kept, as VI_NULL.
                call += traced == "0" ? "VI_NULL" : "vi";
            } else if (p.array) {
                const auto array = c_array(traced, p.type);
                if (!array) {
                    error = row_name(row) + ": " + p.name + " " + std::string(traced) +
                            (traced.find("...") != std::string_view::npos
                                 ? " was cut short in the trace; the call cannot be repeated"
                                 : " is not an array of whole numbers");
                    return {};
                }
                call += *array;
            } else if (p.type == "ViConstString" || p.type == "ViConstRsrc" ||
                       p.type == "ViString" || p.type == "ViRsrc") {
                std::string text;
                if (traced == "NULL") {
                    call += "NULL";
                } else if (unquote_traced(traced, text)) {
                    // Decoded to bytes first and then quoted again, since the trace's \x escapes
                    // are not written the way C needs them.
                    call += c_string_literal(text);
                } else {
                    error = row_name(row) + ": " + p.name + " is not a traced text";
                    return {};
                }
            } else {
                const auto number = c_number(traced);
                if (!number) {
                    error = row_name(row) + ": " + p.name + " is not a number";
                    return {};
                }
                call += *number;
                // A parameter of this name tells how much a reply may hold, so the text buffers
                // must be at least as large.
                if (p.name == "size") {
                    char* end = nullptr;
                    const long long size = std::strtoll(number->c_str(), &end, 10);
                    if (size > largest_text) {
                        error = row_name(row) + ": a reply of " + *number + " bytes is too large";
                        return {};
                    }
                    text_size = std::max(text_size, size);
                }
            }
        }
        call += ")";
        // The largest count of any one call is enough, because later calls write over the same
        // variables.
        for (const auto& [type, n] : outputs_here)
            outputs_of_type[type] = std::max(outputs_of_type[type], n);
        text_outputs = std::max(text_outputs, texts_here);
        used.insert(row.name);
        if (row.name == "kx7468k_init") opens = true;
        // Passed to the generated check, which then accepts a failure that the trace had as well
        // and goes on.
        const bool failed = row.status < 0;
        body += "    /* " + std::to_string(row.number) + " */\n";
        body += "    if (check(" + call + ", \"" + row.name + "\", " + (failed ? "1" : "0") +
                ")) return stop();\n";
    }
    // The frame of the program calls these even if no row did. Their prototypes are fetched with
    // at(), which throws if the driver's header did not yield them.
    used.insert("kx7468k_close");
    used.insert("kx7468k_error_message");
    if (!opens) used.insert("kx7468k_init");

    std::string c;
    c += "/* Driver calls repeated from the kx7468fp trace, in the order traced.\n";
    c += "   Each status is checked: a failure the trace did not have ends the program\n";
    c += "   (exit status 1); a call that failed in the trace may fail again.\n";
    c += "   Build: cc this.c -o this <the driver library and what it needs> -lm */\n";
    c += "#include <math.h>\n#include <stdint.h>\n#include <stdio.h>\n\n";
    c += c_typedefs();
    c += "#define VI_NULL 0\n\n";
    // The program declares the functions itself, so it builds without the driver's header.
    for (const std::string& name : used) {
        const DriverFunction& f = functions.at(name);
        c += "ViStatus " + name + "(";
        for (std::size_t k = 0; k < f.parameters.size(); ++k) {
            if (k) c += ", ";
            c += f.parameters[k].declaration();
        }
        c += ");\n";
    }
    c += "\nstatic ViSession vi = VI_NULL;\n";
    // Left out when there is no text output, since C does not allow an array of size 0. Static
    // storage keeps large buffers off the stack.
    if (text_outputs > 0)
        c += "static ViChar text[" + std::to_string(text_outputs) + "][" +
             std::to_string(text_size) + "];\n";
    for (const auto& [type, n] : outputs_of_type)
        c += "static " + type + " out_" + type + "[" + std::to_string(n) + "];\n";
    // In this C text, check returns 1 only for a failure that the trace did not have, and each
    // call then leaves through stop, which closes the session. Statuses of 0 and above count as
    // success.
    c += R"(
/* A status as the trace had it (failed: 1 when the call failed there). */
static int check(ViStatus status, const char* call, int failed)
{
    static ViChar message[512];
    if (status >= 0) {
        if (failed) printf("%s succeeded; it failed in the trace\n", call);
        return 0;
    }
    message[0] = '\0';
    kx7468k_error_message(vi, status, message);
    fprintf(failed ? stdout : stderr, "%s failed (%ld): %s\n", call, (long)status, message);
    return !failed;
}

static int stop(void)
{
    if (vi != VI_NULL) kx7468k_close(vi);
    return 1;
}

int main(void)
{
)";
    // Without a traced kx7468k_init the session has to be opened here, before the body uses it. A
    // failure returns at once and not through stop.
    if (!opens)
        c += "    if (check(kx7468k_init(" + c_string_literal(resource) +
             ", 1, 0, &vi), \"kx7468k_init\", 0)) return 1;\n";
    c += body;
    // The one close for the whole run; it is skipped if no session was opened.
    c += "    if (vi != VI_NULL && kx7468k_close(vi) < 0) return 1;\n";
    c += "    return 0;\n}\n";
    return c;
}

namespace {

// Where the block starting at `at` ('#') ends, or npos when none starts there.
std::size_t block_end(std::string_view message, std::size_t at, std::size_t& data)
{
    // A block is '#', one digit n, n digits of length, and then the data. "#15HELLO" at 0 has n =
    // 1 and length 5, so `data` becomes 3 and the result is 8.
    if (at + 1 >= message.size()) return std::string_view::npos;
    const char n = message[at + 1];
    if (n < '1' || n > '9') return std::string_view::npos;
    const std::size_t digits = static_cast<std::size_t>(n - '0');
    if (at + 2 + digits > message.size()) return std::string_view::npos;
    std::size_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char d = message[at + 2 + i];
        if (d < '0' || d > '9') return std::string_view::npos;
        // At most nine digits are read, so the length stays below 1,000,000,000 and cannot
        // overflow.
        length = length * 10 + static_cast<std::size_t>(d - '0');
    }
    data = at + 2 + digits;
    // Written as a subtraction so that no sum can overflow. A block longer than the rest of the
    // message counts as none.
    if (length > message.size() - data) return std::string_view::npos;
    return data + length;
}

}  // namespace

// Works in two stages: all messages are turned into lines and blocks first, and files are written
// only when every row has passed.
bool export_commands(const std::vector<TraceRow>& rows, const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    // The name without its directory: block files lie beside the list, and the list refers to them
    // by name alone.
    const std::string base = fs::path(path).filename().string();
    std::string list;
    // The bytes are views into the messages of `rows` and not copies, so `rows` must stay
    // unchanged until they are written.
    std::vector<std::pair<std::string, std::string_view>> blocks;  // file path, bytes
    for (const TraceRow& row : rows) {
        for (const std::string& message : row.messages) {
            std::string line;
            bool quoted = false;
            for (std::size_t i = 0; i < message.size(); ++i) {
                const char c = message[i];
                // A '#' within quotes is plain text. A doubled quote flips the state twice and so
                // leaves it as it was.
                if (c == '"') quoted = !quoted;
                std::size_t data = 0;
                const std::size_t end =
                    (!quoted && c == '#') ? block_end(message, i, data) : std::string_view::npos;
                if (end != std::string_view::npos) {
                    // The number runs on over all rows: the third block for "run.txt" is
                    // "run.txt.3.bin", and the list shows @run.txt.3.bin.
                    const std::string name =
                        base + "." + std::to_string(blocks.size() + 1) + ".bin";
                    // Only the data goes into the file; the header with '#' and the length is left
                    // out.
                    blocks.emplace_back((fs::path(path).parent_path() / name).string(),
                                        std::string_view(message).substr(data, end - data));
                    line += "@" + name;
                    // Continues behind the block, as the loop adds 1 to i. Quotes and line breaks
                    // among the binary bytes are thus never looked at.
                    i = end - 1;
                    continue;
                }
                // Each message is one line of the list, so a break here would split it into two
                // commands.
                if (c == '\n' || c == '\r') {
                    error = row_name(row) + ": a message with a line break outside a block";
                    return false;
                }
                line += c;
            }
            list += line;
            list += '\n';
        }
    }
    const auto write = [&](const std::string& file, std::string_view bytes) {
        // Binary mode keeps line-break bytes as they are, which the blocks depend on.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the last test, because buffered bytes may fail to reach the disk only now.
        if (out) out.close();
        if (!out) {
            error = "Cannot write \"" + file + "\": " + std::strerror(errno);
            return false;
        }
        return true;
    };
    // The list is written before its blocks, so when a block fails, the files written before it
    // remain.
    if (!write(path, list)) return false;
    for (const auto& [file, bytes] : blocks)
        if (!write(file, bytes)) return false;
    return true;
}

}  // namespace fp::workbench
