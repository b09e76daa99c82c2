// VISA resource expressions (the search pattern of viFindRsrc), compiled once
// and matched against whole resource strings, ignoring case.
//
//   ?        any one character
//   [list]   one character of the list; ranges a-z; [^list] negates
//   \c       the character c itself
//   x*       zero or more repeats of x (a character, a class or a group)
//   x+       one or more repeats of x
//   a|b      either side
//   (...)    grouping
//
// The attribute part of the standard's expressions ("{VI_ATTR_... == ...}")
// is not supported and makes the expression invalid.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace visa::sim::detail {

class Expression {
public:
    // nullopt when the text is not a well-formed expression.
    static std::optional<Expression> compile(std::string_view text);
    bool matches(std::string_view resource) const;

    struct Node {
        enum class Kind { literal, any, set, sequence, alternation, star, plus };
        Kind kind = Kind::literal;
        char ch = 0;
        bool negated = false;
        std::vector<std::pair<unsigned char, unsigned char>> ranges;  // for sets
        std::vector<Node> children;
    };

private:
    Node root_;
};

}  // namespace visa::sim::detail
