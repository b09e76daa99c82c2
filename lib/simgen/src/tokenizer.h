// Splits one message into commands and their parameters.  ';' and ','
// separate only outside quoted strings and binary blocks, so a block's bytes
// and a string's text may hold anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace simgen::detail {

struct Parameter {
    enum class Kind { text, string, block };
    Kind kind = Kind::text;
    // text: as sent, blanks around it removed; string: between the quotes,
    // doubled quotes made single; block: the bytes after the block header.
    std::string value;

    bool operator==(const Parameter&) const = default;
};

struct Command {
    std::string text;    // the command as sent, blanks around it removed
    std::string header;  // up to the first blank, '?' included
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

}  // namespace simgen::detail
