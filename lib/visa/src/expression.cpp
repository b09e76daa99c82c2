/*
 * Compiles a resource expression into a tree of nodes and tests whole strings against it, ignoring
 * the case of ASCII letters. Expression::compile runs the recursive-descent Parser once over the
 * text, and a syntax error discards the tree. Expression::matches then walks the tree with
 * advance(), handing each node the set of positions reached so far; the string matches when its
 * end is in the final set. The parser keeps characters in the case they were written, and
 * accepts() evens out the case at each comparison. A compiled expression holds no reference to the
 * text it came from.
 */
#include "expression.h"

#include <utility>

namespace visa::sim::detail {
namespace {

using Node = Expression::Node;
using Kind = Node::Kind;

// ASCII only: resource names are ASCII and the result must not depend on
// the process locale.
unsigned char lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}
unsigned char upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

constexpr int max_depth = 32;  // bounds the recursion of nested groups

// One method per level of the grammar: alternation calls sequence, which calls atom, which calls
// alternation again for a group. Each leaves pos_ at the first character it did not use. A false
// return ends the whole parse, so nothing is rewound.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool parse(Node& out)
    {
        if (text_.empty()) return false;
        if (!alternation(out, 0)) return false;
        return pos_ == text_.size();  // an unmatched ')' stops short
    }

private:
    bool more() const { return pos_ < text_.size(); }
    char peek() const { return text_[pos_]; }

    bool alternation(Node& out, int depth)
    {
        // The top level has depth 0 and each group adds one, so 32 nested groups are accepted and
        // a 33rd is refused.
        if (depth > max_depth) return false;
        Node first;
        if (!sequence(first, depth)) return false;
        // Without a '|' the sequence is passed up as it is, so an alternation node has at least
        // two children.
        if (!more() || peek() != '|') {
            out = std::move(first);
            return true;
        }
        Node alt;
        alt.kind = Kind::alternation;
        alt.children.push_back(std::move(first));
        while (more() && peek() == '|') {
            ++pos_;
            Node next;
            if (!sequence(next, depth)) return false;
            alt.children.push_back(std::move(next));
        }
        out = std::move(alt);
        return true;
    }

    bool sequence(Node& out, int depth)
    {
        Node seq;
        seq.kind = Kind::sequence;
        while (more() && peek() != '|' && peek() != ')') {
            Node item;
            if (!atom(item, depth)) return false;
            // A repeat binds to the last atom only: "ab*" repeats just the b. Further signs wrap
            // the result again, so "a*+" becomes a plus around a star around a.
            while (more() && (peek() == '*' || peek() == '+')) {
                Node repeat;
                repeat.kind = peek() == '*' ? Kind::star : Kind::plus;
                repeat.children.push_back(std::move(item));
                item = std::move(repeat);
                ++pos_;
            }
            seq.children.push_back(std::move(item));
        }
        if (seq.children.empty()) return false;  // "", "a||b", "()"
        if (seq.children.size() == 1)
            out = std::move(seq.children.front());
        else
            out = std::move(seq);
        return true;
    }

    bool atom(Node& out, int depth)
    {
        // The caller has checked that a character is left and that it is neither '|' nor ')'. A
        // ']' or '^' outside a set falls through to the default case and is an ordinary literal.
        const char c = text_[pos_++];
        switch (c) {
        case '?': out.kind = Kind::any; return true;
        case '*':
        case '+':  // nothing before it to repeat
        case '{':
        case '}':  // attribute expressions are not supported
            return false;
        case '(':
            if (!alternation(out, depth + 1)) return false;
            if (!more() || peek() != ')') return false;
            ++pos_;
            return true;
        case '[': return set(out);
        case '\\':
            if (!more()) return false;
            out.kind = Kind::literal;
            out.ch = text_[pos_++];
            return true;
        default:
            out.kind = Kind::literal;
            out.ch = c;
            return true;
        }
    }

    bool set_char(unsigned char& c)
    {
        if (!more()) return false;
        char ch = text_[pos_++];
        if (ch == '\\') {
            if (!more()) return false;
            ch = text_[pos_++];
        }
        c = static_cast<unsigned char>(ch);
        return true;
    }

    bool set(Node& out)
    {
        out.kind = Kind::set;
        if (more() && peek() == '^') {
            out.negated = true;
            ++pos_;
        }
        bool first = true;
        for (;;) {
            if (!more()) return false;  // unterminated
            // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a', while "[]"
            // is unterminated and fails.
            if (peek() == ']' && !first) {
                ++pos_;
                break;
            }
            first = false;
            unsigned char lo = 0;
            if (!set_char(lo)) return false;
            unsigned char hi = lo;
            // A '-' makes a range only when a character other than the closing ']' follows. "[a-]"
            // therefore holds 'a' and '-', and "[z-a]" is refused below because its end lies
            // before its start.
            if (pos_ + 1 < text_.size() && peek() == '-' && text_[pos_ + 1] != ']') {
                ++pos_;
                if (!set_char(hi)) return false;
                if (hi < lo) return false;
            }
            out.ranges.emplace_back(lo, hi);
        }
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The matcher works on sets of positions: advance() takes every position
// where the node may start and returns every position where it may end.
// Repeats iterate to a fixed point, so no pattern can loop or blow up.
using Reach = std::vector<char>;

bool accepts(const Node& n, unsigned char c)
{
    switch (n.kind) {
    case Kind::any: return true;
    case Kind::literal: return lower(c) == lower(static_cast<unsigned char>(n.ch));
    case Kind::set: {
        auto in = [&](unsigned char x) {
            for (const auto& [lo, hi] : n.ranges)
                if (x >= lo && x <= hi) return true;
            return false;
        };
        // Both cases are tried before negation is applied, so "[^a]" turns down 'A' as well as
        // 'a'. Negating each test by itself would let 'A' through.
        const bool hit = in(c) || in(lower(c)) || in(upper(c));
        return hit != n.negated;
    }
    default: return false;
    }
}

bool empty(const Reach& r)
{
    for (char v : r)
        if (v) return false;
    return true;
}

Reach advance(const Node& n, const Reach& from, std::string_view s);

// Starts from the positions already reached, so zero repeats count. Only newly found positions are
// tried in the next round, and each round but the last adds at least one, so even a child that
// matches nothing, as in "(a*)*", comes to an end.
Reach repeat(const Node& child, Reach reached, std::string_view s)
{
    Reach frontier = reached;
    for (;;) {
        const Reach next = advance(child, frontier, s);
        Reach fresh(reached.size(), 0);
        bool grew = false;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i] && !reached[i]) {
                reached[i] = fresh[i] = 1;
                grew = true;
            }
        }
        if (!grew) return reached;
        frontier = std::move(fresh);
    }
}

Reach advance(const Node& n, const Reach& from, std::string_view s)
{
    // Index i means "before s[i]" and s.size() means the end, hence one entry more than there are
    // characters.
    Reach to(s.size() + 1, 0);
    if (empty(from)) return to;
    switch (n.kind) {
    case Kind::literal:
    case Kind::any:
    case Kind::set:
        for (std::size_t i = 0; i < s.size(); ++i)
            if (from[i] && accepts(n, static_cast<unsigned char>(s[i]))) to[i + 1] = 1;
        return to;
    case Kind::sequence: {
        Reach cur = from;
        for (const Node& child : n.children)
            cur = advance(child, cur, s);
        return cur;
    }
    case Kind::alternation:
        for (const Node& child : n.children) {
            const Reach r = advance(child, from, s);
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i]) to[i] = 1;
        }
        return to;
    case Kind::star: return repeat(n.children.front(), from, s);
    // One compulsory pass, then any number more. For "a+" on "aab", the first pass gives {1} and
    // repeat adds 2; the end, 3, is not reached, so there is no match.
    case Kind::plus: return repeat(n.children.front(), advance(n.children.front(), from, s), s);
    }
    return to;
}

}  // namespace

std::optional<Expression> Expression::compile(std::string_view text)
{
    Expression e;
    Parser parser(text);
    if (!parser.parse(e.root_)) return std::nullopt;
    return e;
}

bool Expression::matches(std::string_view resource) const
{
    Reach start(resource.size() + 1, 0);
    // Matching starts at position 0 alone and must finish at the end, so a match inside a longer
    // string does not count. For an empty string both are index 0: "a*" matches it, "a" does not.
    start[0] = 1;
    return advance(root_, start, resource)[resource.size()] != 0;
}

}  // namespace visa::sim::detail
