/*
 * Reads a message once, left to right, with a single cursor, and cuts it into commands with their
 * parameters. The command loop hands the cursor down to the parameter, string and block readers,
 * and each leaves it where its caller goes on, so the order of these calls matters. The first
 * fault ends the reading: a false return climbs back to the loop, which keeps the commands already
 * finished. Two helpers then put a command, whole or broken, into words for an error entry.
 */
#include "tokenizer.h"

#include "simgen_internal.h"

namespace simgen::detail {
namespace {

constexpr int invalid_block = -161;
constexpr int invalid_string = -151;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Holds views into the message, never a copy, so the message must outlive the block parameters and
// command texts read from it. pos_ never passes text_.size(), which keeps the subtractions from
// the size from wrapping.
class Reader {
public:
    explicit Reader(std::string_view message) : text_(message) {}

    Tokens run()
    {
        Tokens out;
        while (pos_ < text_.size()) {
            skip_blanks();
            if (at_end()) break;
            if (text_[pos_] == ';') {  // "A;;B" and a trailing ';'
                ++pos_;
                continue;
            }
            Command command;
            // A command that fails is not added to the list. Its text runs from start_, set by
            // read_command, to the ';' found from where the fault left pos_.
            if (!read_command(command)) {
                out.error = error_;
                out.broken_command = trim(text_.substr(start_, broken_end()));
                return out;
            }
            out.commands.push_back(std::move(command));
        }
        return out;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void skip_blanks()
    {
        while (!at_end() && is_blank(peek()))
            ++pos_;
    }
    bool fail(int code)
    {
        error_ = code;
        return false;
    }
    // The broken command as far as the next ';' after the fault.
    std::size_t broken_end() const
    {
        const std::size_t semicolon = text_.find(';', pos_);
        return (semicolon == std::string_view::npos ? text_.size() : semicolon) - start_;
    }

    bool read_command(Command& command)
    {
        start_ = pos_;
        // Only a space, a tab or ';' ends the header. Other blanks, such as a line end, are taken
        // into it, which is why the branch without parameters trims it.
        while (!at_end() && peek() != ' ' && peek() != '\t' && peek() != ';')
            ++pos_;
        command.header = std::string(text_.substr(start_, pos_ - start_));
        if (!at_end() && peek() != ';') {
            skip_blanks();
            // Blanks alone after a header make no parameter, but a ',' always promises one: "A 1,"
            // gives "1" and an empty text.
            if (!at_end() && peek() != ';') {
                for (;;) {
                    Parameter parameter;
                    if (!read_parameter(parameter)) return false;
                    command.parameters.push_back(std::move(parameter));
                    if (at_end() || peek() == ';') break;
                    ++pos_;  // the ','
                }
            }
        } else {
            command.header = trim(command.header);
        }
        // Cut before the ';' is stepped over, so that the separator stays out of the text.
        command.text = trimmed(text_.substr(start_, pos_ - start_));
        if (!at_end()) ++pos_;  // the ';'
        return true;
    }

    // Leaves pos_ on the ',' or ';' after the parameter, or at the end.
    bool read_parameter(Parameter& parameter)
    {
        skip_blanks();
        if (!at_end() && peek() == '#') {
            parameter.kind = Parameter::Kind::block;
            std::string_view bytes;
            if (!read_block(bytes)) return false;
            parameter.value = ParameterValue::view_of(bytes);
            skip_blanks();
            // Only blanks may stand between a block and its separator: "#12abc" takes "ab" as the
            // block and fails on the "c".
            if (!at_end() && peek() != ',' && peek() != ';') return fail(invalid_block);
            return true;
        }
        const std::size_t begin = pos_;
        int strings = 0;
        while (!at_end() && peek() != ',' && peek() != ';') {
            if (peek() == '"' || peek() == '\'') {
                if (!skip_string()) return false;
                ++strings;
            } else {
                ++pos_;
            }
        }
        const std::string_view raw = trimmed(text_.substr(begin, pos_ - begin));
        // Exactly one quoted string: its text.
        if (strings == 1 && raw.size() >= 2 && raw.front() == raw.back() &&
            (raw.front() == '"' || raw.front() == '\'')) {
            const char quote = raw.front();
            std::string unquoted;
            for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
                unquoted += raw[i];
                if (raw[i] == quote) ++i;  // the second of a doubled quote
            }
            parameter.kind = Parameter::Kind::string;
            parameter.value = std::move(unquoted);
        } else {
            parameter.value = std::string(raw);
        }
        return true;
    }

    // From an opening quote to past its closing one.
    bool skip_string()
    {
        const char quote = peek();
        ++pos_;
        for (;;) {
            const std::size_t at = text_.find(quote, pos_);
            if (at == std::string_view::npos) {
                // Without a closing quote no later ';' can be told from the string's text, so the
                // broken command takes the rest of the message.
                pos_ = text_.size();
                return fail(invalid_string);
            }
            pos_ = at + 1;
            if (at_end() || peek() != quote) return true;
            ++pos_;  // a doubled quote stays inside
        }
    }

    bool read_block(std::string_view& bytes)
    {
        ++pos_;  // '#'
        // The digit after '#' says how many length digits follow: "#14abcd" has one, the 4, then
        // four bytes. "#0" and "#H1F" are therefore refused as blocks.
        if (at_end() || peek() < '1' || peek() > '9') return fail(invalid_block);
        const std::size_t digits = static_cast<std::size_t>(peek() - '0');
        ++pos_;
        // Checked before the loop, whose peek() does not test for the end. With at most nine
        // digits the length stays below 1000000000.
        if (text_.size() - pos_ < digits) return fail(invalid_block);
        std::size_t length = 0;
        for (std::size_t i = 0; i < digits; ++i, ++pos_) {
            if (!is_digit(peek())) return fail(invalid_block);
            length = length * 10 + static_cast<std::size_t>(peek() - '0');
        }
        if (text_.size() - pos_ < length) {
            // The bytes that did arrive may hold a ';', so the search for the end of the broken
            // command must not start among them.
            pos_ = text_.size();
            return fail(invalid_block);
        }
        bytes = text_.substr(pos_, length);
        pos_ += length;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;  // of the command being read
    int error_ = 0;
};

}  // namespace

Tokens tokenize(std::string_view message) { return Reader(message).run(); }

std::optional<std::string> named_without_blocks(const Command& command)
{
    // A block's place is found by subtracting pointers, which needs the text and the block's bytes
    // to be views into the same message.
    const std::string_view text = command.text;
    std::optional<std::string> named;
    std::size_t done = 0;  // of `text`, copied or left out
    for (const Parameter& p : command.parameters) {
        if (p.kind != Parameter::Kind::block) continue;
        // The bytes lie inside the command's text, after their "#<n><length>".
        const auto bytes = static_cast<std::size_t>(p.value.data() - text.data());
        const std::size_t hash = text.rfind('#', bytes);
        if (bytes > text.size() || hash == std::string_view::npos || hash < done) continue;
        if (!named) named.emplace();
        named->append(text.substr(done, hash - done));
        *named += "<block of " + std::to_string(p.value.size()) + " bytes>";
        // In "TRAC:DATA #14abcd" the bytes start at 13, so copying goes on at 13 + 4 = 17, behind
        // the block.
        done = bytes + p.value.size();
    }
    if (named && done < text.size()) named->append(text.substr(done));
    return named;
}

std::string named_broken_command(const Tokens& tokens)
{
    // A broken block may have left raw bytes in the text, so it is cut at the first space or tab;
    // with neither, the whole text stays. An unterminated string's command is given unchanged.
    if (tokens.error != invalid_block) return tokens.broken_command;
    const std::string_view text = tokens.broken_command;
    return std::string(text.substr(0, text.find_first_of(" \t"))) + " <malformed block>";
}

}  // namespace simgen::detail
