// Splits one message into commands and their parameters.  ';' and ','
// separate only outside quoted strings and binary blocks, so a block's bytes
// and a string's text may hold anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simgen::detail {

// A parameter's characters.  Text and strings own theirs; a block's bytes
// are a view into the message, which outlives its tokens, so a block of
// megabytes is not copied to be read.
class ParameterValue {
public:
    ParameterValue() = default;
    ParameterValue(std::string text) : own_(std::move(text)) {}
    static ParameterValue view_of(std::string_view bytes)
    {
        ParameterValue v;
        v.viewed_ = bytes;
        v.is_view_ = true;
        return v;
    }

    std::string_view view() const { return is_view_ ? viewed_ : std::string_view(own_); }
    operator std::string_view() const { return view(); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    char operator[](std::size_t i) const { return data()[i]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }

    friend bool operator==(const ParameterValue& a, const ParameterValue& b)
    {
        return a.view() == b.view();
    }
    friend bool operator==(const ParameterValue& a, std::string_view b) { return a.view() == b; }

private:
    std::string own_;
    std::string_view viewed_;
    bool is_view_ = false;
};

struct Parameter {
    enum class Kind { text, string, block };
    Kind kind = Kind::text;
    // text: as sent, blanks around it removed; string: between the quotes,
    // doubled quotes made single; block: the bytes after the block header.
    ParameterValue value;

    bool operator==(const Parameter&) const = default;
};

// The views of a command (its text, a block's bytes) point into the
// message it was read from.
struct Command {
    std::string_view text;  // the command as sent, blanks around it removed
    std::string header;     // up to the first blank, '?' included
    std::vector<Parameter> parameters;

    bool operator==(const Command&) const = default;
};

struct Tokens {
    std::vector<Command> commands;
    // When the message breaks off: -161 (a malformed block) or -151 (an
    // unterminated string), and the command it broke off in.  `commands`
    // holds those before it.
    int error = 0;
    std::string broken_command;
};

// Blocks are definite length, #<n><length><bytes>; one opens a parameter
// with '#'.  Strings are "..." or '...' with the quote doubled inside.
Tokens tokenize(std::string_view message);

// How an error entry names a command that carries blocks: as sent, each
// block told by its length instead of its bytes ("TRAC:DATA <block of 4
// bytes>"); nullopt for a command without blocks (its text as sent).
std::optional<std::string> named_without_blocks(const Command& command);
// How an error entry names the command a message broke off in: a malformed
// block by its command's header alone ("TRAC:DATA <malformed block>").
std::string named_broken_command(const Tokens& tokens);

}  // namespace simgen::detail
