/*
 * Checks the search expressions of the simulated bus through match_expression and
 * valid_expression. A table of expression, resource and expected answer drives one parameterised
 * test, so each row passes or fails on its own. A second test feeds malformed expressions to both
 * functions, which must agree: what is not valid matches nothing.
 */
#include "simbus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using visa::sim::match_expression;
using visa::sim::valid_expression;

struct MatchCase {
    const char* expression;
    const char* resource;
    bool matches;
};

class ExpressionMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ExpressionMatch, WholeStringIgnoringCase)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(match_expression(c.expression, c.resource), c.matches)
        << c.expression << " against " << c.resource;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionMatch,
    ::testing::Values(
        // The two searches of discovery
        MatchCase{"VXI?*INSTR", "VXI0::1::INSTR", true},
        MatchCase{"VXI?*INSTR", "GPIB-VXI0::9::INSTR", false},
        MatchCase{"GPIB-VXI?*INSTR", "GPIB-VXI0::9::INSTR", true},
        MatchCase{"GPIB-VXI?*INSTR", "VXI0::1::INSTR", false},
        MatchCase{"vxi?*instr", "VXI0::1::INSTR", true},
        MatchCase{"VXI?*INSTR", "vxi0::1::instr", true},
        MatchCase{"VXI?*INSTR", "VXI0::1::INSTR::X", false},  // anchored at the end
        MatchCase{"VXI?*INSTR", "VXIINSTR", true},            // "?*" is any number of any character
        MatchCase{"VXI?INSTR", "VXIINSTR", false},            // '?' alone is exactly one
        MatchCase{"VXI?*INSTR", "VXI0::1::MEMACC", false},
        // '*' repeats what precedes it, zero or more times
        MatchCase{"AB*", "A", true}, MatchCase{"AB*", "ABBB", true}, MatchCase{"AB*", "ABA", false},
        MatchCase{"?*", "anything at all", true}, MatchCase{"?*", "", true},
        // Classes, '+', groups, alternatives, escapes
        MatchCase{"VXI0::[0-9]::INSTR", "VXI0::7::INSTR", true},
        MatchCase{"VXI0::[0-9]::INSTR", "VXI0::12::INSTR", false},
        MatchCase{"VXI0::[0-9]+::INSTR", "VXI0::12::INSTR", true},
        MatchCase{"VXI0::[^1]::INSTR", "VXI0::1::INSTR", false},
        MatchCase{"VXI0::[^1]::INSTR", "VXI0::2::INSTR", true},
        MatchCase{"[a-z]XI?*", "VXI0::1::INSTR", true},  // classes ignore case too
        MatchCase{"(GPIB-)*VXI?*INSTR", "GPIB-VXI0::9::INSTR", true},
        MatchCase{"(GPIB-)*VXI?*INSTR", "VXI0::1::INSTR", true},
        MatchCase{"VXI?*|GPIB?*", "GPIB0::1::INSTR", true},
        MatchCase{"VXI?*|GPIB?*", "ASRL1::INSTR", false}, MatchCase{"A\\*B", "A*B", true},
        MatchCase{"A\\*B", "AB", false},
        // Nested repeats must neither loop nor take exponential time
        MatchCase{"(A*)*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAC", false},
        MatchCase{"(A*)*B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB",
                  true}));

TEST(Expression, MalformedExpressionsAreInvalidAndMatchNothing)
{
    // Each entry breaks one rule, such as a repeat with nothing before it, an unclosed bracket, an
    // empty alternative, a reversed range or a trailing escape. Matching must answer false for
    // these, not throw.
    for (const char* bad : {"", "*VXI", "+VXI", "VXI[0-9", "(VXI", "VXI)", "A||B", "|A", "()",
                            "[9-0]", "VXI\\", "VXI?*INSTR{VI_ATTR_SLOT==1}"}) {
        EXPECT_FALSE(valid_expression(bad)) << '"' << bad << '"';
        EXPECT_FALSE(match_expression(bad, "VXI0::1::INSTR")) << '"' << bad << '"';
    }
    // Were the first ']' taken as the end, the class would be empty; here it holds ']' and 'A'.
    EXPECT_TRUE(valid_expression("[]A]"));  // ']' first in a class is a member
    EXPECT_TRUE(match_expression("[]A]", "]"));
}

}  // namespace
