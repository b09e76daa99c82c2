// The message tokenizer: separators inside strings and blocks belong to them.

#include "tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using simgen::detail::Command;
using simgen::detail::Parameter;
using simgen::detail::tokenize;
using Kind = Parameter::Kind;

// These three build the parameters a test expects. The kind counts as well as the value: 5 as
// plain text is not the same parameter as "5" in quotes.
Parameter text(std::string v) { return {Kind::text, std::move(v)}; }
Parameter str(std::string v) { return {Kind::string, std::move(v)}; }
Parameter block(std::string v) { return {Kind::block, std::move(v)}; }

struct Expected {
    std::string header;
    std::vector<Parameter> parameters;
};

struct Case {
    const char* name;
    // A std::string and not a char pointer, because a message may contain zero bytes within a
    // block.
    std::string message;
    std::vector<Expected> commands;
};

// A message that breaks off: the commands before the fault, the code and the
// command it broke off in.
struct Broken {
    // Also becomes part of the test's name through row_name, so it must be unique within its table
    // and consist of letters, digits or underscores.
    const char* name;
    std::string message;
    std::vector<Expected> commands;
    int error;
    std::string broken;
};

// Turns kind and value into one printable string, for example text[1e6]. Comparing these strings
// makes a failure readable even when a block holds control characters.
std::string describe(const Parameter& p)
{
    // Indexed by the enumerator's number, so the order here must follow that of Kind.
    const char* kinds[] = {"text", "string", "block"};
    std::string out = std::string(kinds[static_cast<int>(p.kind)]) + "[";
    for (char c : p.value)
        out += (c >= 0x20 && c <= 0x7E) ? std::string(1, c) : "\\x" + std::to_string(int(c));
    return out + "]";
}

void expect_commands(const simgen::detail::Tokens& tokens, const std::vector<Expected>& expected)
{
    // The counts must agree before anything is indexed. ASSERT leaves this function alone, not the
    // calling test, so the caller's checks of the error code still run.
    ASSERT_EQ(tokens.commands.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Command& got = tokens.commands[i];
        EXPECT_EQ(got.header, expected[i].header) << "command " << i;
        ASSERT_EQ(got.parameters.size(), expected[i].parameters.size()) << "command " << i;
        for (std::size_t j = 0; j < got.parameters.size(); ++j)
            EXPECT_EQ(describe(got.parameters[j]), describe(expected[i].parameters[j]))
                << "command " << i << " parameter " << j;
    }
}

// A template so that both row types can use it; it needs nothing from a row but a member called
// name.
template <class Row>
std::string row_name(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

class Tokenizer : public ::testing::TestWithParam<Case> {};

TEST_P(Tokenizer, SplitsCommandsAndParameters)
{
    // The tokens may point into the message, which is why it is taken from the test parameter:
    // that one lives as long as the test does.
    const auto tokens = tokenize(GetParam().message);
    expect_commands(tokens, GetParam().commands);
    EXPECT_EQ(tokens.error, 0) << tokens.broken_command;
}

// In the first row, #18 announces eight bytes, and all of them, from the line feed to the b, are
// data. The s suffix keeps the zero byte and what follows it in the literal. In #210 the 2 says
// that two digits give the length, so ten semicolons are data and the next one ends the command.
// In #11,,5 the first comma is the block and the second is the separator.
INSTANTIATE_TEST_SUITE_P(
    Table, Tokenizer,
    ::testing::Values(
        Case{"BlockBytesAreAnything",
             "TRAC:DATA #18\n;,#\"\0ab;FREQ?"s,
             {{"TRAC:DATA", {block("\n;,#\"\0ab"s)}}, {"FREQ?", {}}}},
        Case{"BlockWithTwoLengthDigitsThenBlanks",
             "TRAC:DATA #210;;;;;;;;;; \t;*OPC?",
             {{"TRAC:DATA", {block(";;;;;;;;;;")}}, {"*OPC?", {}}}},
        Case{"EmptyBlock", "TRAC:DATA #10", {{"TRAC:DATA", {block("")}}}},
        Case{"BlockThenAnotherParameter",
             "TRAC:DATA #11,,5",
             {{"TRAC:DATA", {block(","), text("5")}}}},
        Case{"QuotedStringsKeepSeparatorsAndUndoubleQuotes",
             "MMEM:LOAD \"a,b;c\", 'it''s',\"say \"\"hi\"\"\",''",
             {{"MMEM:LOAD", {str("a,b;c"), str("it's"), str("say \"hi\""), str("")}}}},
        Case{"TheOtherQuoteNeedsNoDoubling",
             "X \"it's\";Y 'a \"b\"'",
             {{"X", {str("it's")}}, {"Y", {str("a \"b\"")}}}},
        Case{
            "AStringInsideTextStaysText", "X a\"b,c\"d,e", {{"X", {text("a\"b,c\"d"), text("e")}}}},
        Case{"PlainParametersAreTrimmed",
             " :FREQ  1e6 , 2 \r",
             {{":FREQ", {text("1e6"), text("2")}}}},
        Case{"EmptyCommandsAndBlanksAfterAHeaderAreSkipped",
             "FREQ? ;;  ;VOLT?\r\n;",
             {{"FREQ?", {}}, {"VOLT?", {}}}},
        Case{"EmptyParametersAreKept", "FREQ 1,", {{"FREQ", {text("1"), text("")}}}},
        Case{"AHashInsideTextIsNoBlock", "X a#1b", {{"X", {text("a#1b")}}}}),
    row_name<Case>);

class BrokenMessages : public ::testing::TestWithParam<Broken> {};

// A fault ends the reading: complete commands before it are still delivered, and nothing after it
// is. The broken command's text shows how far it was taken to reach.
TEST_P(BrokenMessages, StopAtTheFaultKeepingTheCommandsBefore)
{
    const auto tokens = tokenize(GetParam().message);
    expect_commands(tokens, GetParam().commands);
    EXPECT_EQ(tokens.error, GetParam().error);
    EXPECT_EQ(tokens.broken_command, GetParam().broken);
}

// Where the broken text ends depends on the fault. With a bad length, as in #2x1ab, it stops at
// the next semicolon. When the block is too short, it runs to the end of the message: #15 wants
// five bytes, and just the four of ab;c are left. An open quote likewise swallows the semicolon
// and VOLT 1. In 'it'' the last two quotes stand for one quote character, so the string is never
// closed.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenMessages,
    ::testing::Values(
        Broken{"IndefiniteLengthBlock",
               "FREQ 1;TRAC:DATA #0abc;VOLT 1",
               {{"FREQ", {text("1")}}},
               -161,
               "TRAC:DATA #0abc"},
        Broken{"HashAlone", "TRAC:DATA #", {}, -161, "TRAC:DATA #"},
        Broken{"LengthNotDigits", "TRAC:DATA #2x1ab;FREQ?", {}, -161, "TRAC:DATA #2x1ab"},
        Broken{"LengthDigitsMissing", "TRAC:DATA #31", {}, -161, "TRAC:DATA #31"},
        Broken{"FewerBytesThanDeclared", "TRAC:DATA #15ab;c", {}, -161, "TRAC:DATA #15ab;c"},
        Broken{"BytesAfterTheBlock",
               "VOLT?;TRAC:DATA #12abX;FREQ?",
               {{"VOLT?", {}}},
               -161,
               "TRAC:DATA #12abX"},
        Broken{"UnterminatedString",
               "FREQ 1;X \"abc;VOLT 1",
               {{"FREQ", {text("1")}}},
               -151,
               "X \"abc;VOLT 1"},
        Broken{"UnterminatedAfterADoubledQuote", "X 'it''", {}, -151, "X 'it''"}),
    row_name<Broken>);

TEST(Tokenizer, CommandTextNamesTheCommandAsSent)
{
    // The last semicolon is the second byte of the block and not a separator, so it belongs to the
    // text of the third command. Blanks around a command are dropped, while the two blanks inside
    // FREQ  2e6 stay.
    const auto tokens = tokenize("  FREQ  2e6 ;VOLT? ;TRAC:DATA #12a;");
    ASSERT_EQ(tokens.commands.size(), 3u);
    EXPECT_EQ(tokens.commands[0].text, "FREQ  2e6");
    EXPECT_EQ(tokens.commands[1].text, "VOLT?");
    EXPECT_EQ(tokens.commands[2].text, "TRAC:DATA #12a;");
    EXPECT_EQ(tokens.commands[2].parameters, std::vector<Parameter>{block("a;")});
}

// A block's bytes are read where they lie in the message, never copied.
TEST(Tokenizer, BlockBytesAreAViewIntoTheMessage)
{
    // Must be a named string that outlives the tokens; with a temporary, the views would point to
    // freed memory by the time they are checked.
    const std::string message = "TRAC:DATA #14ab;c;FREQ 1";
    const auto tokens = tokenize(message);
    ASSERT_EQ(tokens.commands.size(), 2u);
    const Parameter& p = tokens.commands[0].parameters.at(0);
    EXPECT_EQ(p.kind, Kind::block);
    // Compares addresses, not content: a copy with the same four bytes would fail here.
    EXPECT_EQ(p.value.data(), message.data() + message.find("ab;c"));
    EXPECT_EQ(p.value.size(), 4u);
}

}  // namespace
