// The command line as the parser reads it: what each line asks for, the
// variables it sets, and why a bad one is refused.
#include "options.h"
#include "version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Action = fp::CommandLine::Action;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Puts a program name ahead of the arguments, so that even an empty args gives a one-element list
// and each case below lists only what a user would type after the name.
fp::CommandLine parse(const std::vector<std::string>& args)
{
    QStringList list{QStringLiteral("kx7468fp")};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    return fp::parse_command_line(list);
}

const std::string bus = "VXI0::3::INSTR,model=7468K,fw=2.0,slot=3,la=24";
// The quoted device value holds a comma of its own, so this line also covers a comma that does not
// start a new key. The test expects the whole text in the setting unchanged, quotes included.
const std::string gateway = "GPIB-VXI0::24::INSTR,host=10.0.0.7,device=\"gpib0,3\",slot=4";

// The trace option is refused when its file cannot be opened for appending, so the folder has to
// exist before the path is handed to the parser.
std::string scratch_trace()
{
    const char* out = std::getenv("FP_TEST_OUTPUT");
    const std::filesystem::path dir = out ? out : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(dir);
    return (dir / "app_tests.trace").string();
}

TEST(CommandLine, GoodLinesSetTheirVariablesInOrder)
{
    const std::string trace = scratch_trace();
    struct Case {
        std::vector<std::string> args;
        Settings settings;
    };
    // Settings are compared as an ordered list. The last row types trace, library, gateway,
    // simulate but expects simulate, gateway, library, trace: the order is fixed by the parser,
    // not by the command line.
    const Case cases[] = {
        {{}, {}},
        {{"--simulate", bus}, {{"KX7468_SIMBUS", bus}}},
        {{"--simulate=" + bus}, {{"KX7468_SIMBUS", bus}}},
        // Empty: no simulated generators and no gateways, whatever the variables say.
        {{"--simulate="}, {{"KX7468_SIMBUS", ""}}},
        {{"--gateway="}, {{"KX7468_VXI11", ""}}},
        {{"--gateway", gateway}, {{"KX7468_VXI11", gateway}}},
        {{"--visa-library", "own"}, {{"KX7468_VISA_LIBRARY", "own"}}},
        // A bare name is left to the loader's search.
        {{"--visa-library", "libvisa.so"}, {{"KX7468_VISA_LIBRARY", "libvisa.so"}}},
        {{"--trace", trace}, {{"KX7468K_TRACE", trace}}},
        // The last of a repeated option counts.
        {{"--simulate", "VXI0::9::INSTR,model=7400", "--simulate", bus}, {{"KX7468_SIMBUS", bus}}},
        {{"--trace", trace, "--visa-library=own", "--gateway", gateway, "--simulate", bus},
         {{"KX7468_SIMBUS", bus},
          {"KX7468_VXI11", gateway},
          {"KX7468_VISA_LIBRARY", "own"},
          {"KX7468K_TRACE", trace}}},
    };
    for (const Case& c : cases) {
        const fp::CommandLine line = parse(c.args);
        // front() on an empty vector is undefined, so the row without arguments needs a label of
        // its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(line.action, Action::Run) << line.text;
        EXPECT_EQ(line.settings, c.settings);
    }
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElseThatParses)
{
    // Only the first element spells out the type, and the others take it from there. The third
    // line carries slot=x, which is refused on its own, so help has to win before option values
    // are judged.
    for (const auto& args : {std::vector<std::string>{"--help"},
                             {"-h"},
                             {"--simulate", "VXI0::3::INSTR,slot=x", "--help"}}) {
        const fp::CommandLine line = parse(args);
        EXPECT_EQ(line.action, Action::Help);
        // Help has to name each option together with the variable it sets, so a new option belongs
        // in this list too.
        for (const char* option : {"--help", "--version", "--simulate <SPEC>", "--gateway <SPEC>",
                                   "--visa-library <PATH|own>", "--trace <FILE>", "KX7468_SIMBUS",
                                   "KX7468_VXI11", "KX7468_VISA_LIBRARY", "KX7468K_TRACE"})
            EXPECT_NE(line.text.find(option), std::string::npos) << option;
        // rfind with position 0 can match only at the start, which makes this a "begins with"
        // check.
        EXPECT_EQ(line.text.rfind("Usage: kx7468fp [options]", 0), 0u) << line.text;
    }
    for (const auto& args : {std::vector<std::string>{"--version"}, {"-v"}}) {
        const fp::CommandLine line = parse(args);
        EXPECT_EQ(line.action, Action::Version);
        // The whole text is compared, final newline included, so it can be printed as it stands.
        EXPECT_EQ(line.text, std::string("kx7468fp ") + fp::program_version() + "\n");
    }
}

TEST(CommandLine, BadLinesAreRefusedSayingWhy)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // An unknown option is refused even beside --help, unlike a bad value. Entries are separated
    // by semicolons and counted from 1: in the row built from bus, the second entry repeats
    // VXI0::3::INSTR with another model and is refused, because the resource alone decides what a
    // duplicate is.
    const Case cases[] = {
        {{"--frobnicate"}, "Unknown option 'frobnicate'"},
        {{"-simulate"}, "Missing value after '-simulate'"},
        {{"--help", "--nope"}, "Unknown option 'nope'"},
        {{"--trace"}, "Missing value after '--trace'"},
        {{"demo"}, "unexpected argument \"demo\""},
        {{"--simulate", "VXI0::3::INSTR,model=7468K,slot=x"},
         "--simulate entry 1 (\"VXI0::3::INSTR,model=7468K,slot=x\"): slot must be a whole number"},
        {{"--simulate", bus + ";VXI0::3::INSTR,model=7400"},
         "--simulate entry 2 (\"VXI0::3::INSTR,model=7400\"): resource VXI0::3::INSTR is already "
         "given in entry 1"},
        {{"--gateway", "GPIB-VXI0::24::INSTR,host=10.0.0.7,port=0"},
         "--gateway entry 1 (\"GPIB-VXI0::24::INSTR,host=10.0.0.7,port=0\"): port must be a whole "
         "number"},
        {{"--visa-library="}, "--visa-library needs a library file or \"own\""},
        {{"--visa-library", "/nonexistent/libvisa.so"},
         "--visa-library: \"/nonexistent/libvisa.so\" is not a file"},
        {{"--trace="}, "--trace needs a file name"},
        {{"--trace", "/nonexistent/kx7468k.trace"},
         "--trace: cannot open \"/nonexistent/kx7468k.trace\" for appending: No such file"},
        {{"--trace", std::filesystem::temp_directory_path().string()}, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        const fp::CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, Action::Refuse) << c.args.front();
        // Only a part of the text has to match, so the refusal may say more around the reason.
        EXPECT_NE(line.text.find(c.says), std::string::npos)
            << "expected \"" << c.says << "\" in \"" << line.text << "\"";
    }
}

TEST(CommandLine, SettingProblemsNameTheOptionOnlyWhenOneWasGiven)
{
    const std::string problem = "KX7468_VXI11 entry 1 (\"x\"): host is missing";
    EXPECT_EQ(fp::name_the_option(problem, parse({})), problem);
    EXPECT_EQ(fp::name_the_option(problem, parse({"--simulate", bus})), problem);
    // An option with an empty value still counts as given, so the variable's name is replaced by
    // the option's. With no option, or only --simulate, the variable must have come from elsewhere
    // and its name stays.
    EXPECT_EQ(fp::name_the_option(problem, parse({"--gateway="})),
              "--gateway entry 1 (\"x\"): host is missing");
}

}  // namespace
