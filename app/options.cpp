/*
 * Turns the command line into a CommandLine value that says what to do: run, print a text, or
 * refuse with a reason. One table of settings drives the help, the parser and the checks, and ties
 * each option to the environment variable it stands for. Parsing checks each given value and
 * records it under its variable, but leaves setting the environment to the caller. Problem texts
 * that begin with a variable's name are reworded to name the option when the value came from
 * there.
 */
#include "options.h"

#include "simgen.h"
#include "version.h"
#include "vxi11.h"

#include <QCommandLineParser>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fp {
namespace {

struct Setting {
    const char* option;
    const char* variable;
    const char* value_name;
    const char* description;
};

// Row order is the order of the help and of the checks, so with two bad values the earlier row's
// problem is the one reported. A new row also needs a branch in check_value, which matches on the
// option's name; without one, any value is accepted.
constexpr Setting settings[] = {
    {"simulate", "KX7468_SIMBUS", "SPEC",
     "Put simulated generators on the bus: entries \"resource,key=value,...\" separated by ';' "
     "(docs/simulated-bus.md). The same as KX7468_SIMBUS."},
    {"gateway", "KX7468_VXI11", "SPEC",
     "Search VXI-11 gateways for generators: entries \"name,host=...,device=...,slot=...\" "
     "separated by ';' (docs/real-instruments.md). The same as KX7468_VXI11."},
    {"visa-library", "KX7468_VISA_LIBRARY", "PATH|own",
     "Use the VISA library PATH, or \"own\" for the program's own VISA layer. The same as "
     "KX7468_VISA_LIBRARY."},
    {"trace", "KX7468K_TRACE", "FILE",
     "Append a line for every driver call to FILE. The same as KX7468K_TRACE."},
};

const char* const description =
    "Front panel for the 7468 family of VXI arbitrary waveform generators.\n"
    "Each option wins over its environment variable. With no generator found the\n"
    "program offers a demonstration.";

void describe_options(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QString::fromUtf8(description));
    // Reads -trace as --trace; Qt's default would take it as a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{"h", "help"}, "Show this help and exit."});
    parser.addOption({{"v", "version"}, "Show the program's version and exit."});
    for (const Setting& s : settings)
        parser.addOption({s.option, QString::fromUtf8(s.description), s.value_name});
}

// Starts from a fresh CommandLine, so a refused line carries no settings.
CommandLine refuse(std::string why)
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.text = std::move(why);
    return line;
}

// The value's problem, empty when it is good.
std::string check_value(const Setting& s, const std::string& value)
{
    const std::string option = std::string("--") + s.option;
    std::string error;
    if (std::strcmp(s.option, "simulate") == 0) {
        // Empty: no simulated generators, whatever the variable says.
        std::vector<simgen::Config> configs;
        // The parsed configs are dropped: this run only finds out whether the text is well formed.
        if (!value.empty() && !simgen::parse_bus_setting(value, configs, error)) return error;
    } else if (std::strcmp(s.option, "gateway") == 0) {
        std::vector<visa::vxi11::Gateway> gateways;
        if (!value.empty() && !visa::vxi11::parse_gateway_setting(value, gateways, error))
            return error;
    } else if (std::strcmp(s.option, "visa-library") == 0) {
        if (value.empty()) return option + " needs a library file or \"own\"";
        // A bare name is left to the dynamic loader's search.
        std::error_code ec;
        // "libvisa.so" passes unchecked, while "./libvisa.so" must exist as a regular file. With
        // the error code overload a failed lookup counts as not a file instead of throwing.
        if (value != "own" && value.find('/') != std::string::npos &&
            !std::filesystem::is_regular_file(value, ec))
            return option + ": \"" + value + "\" is not a file";
    } else if (std::strcmp(s.option, "trace") == 0) {
        if (value.empty()) return option + " needs a file name";
        std::error_code ec;
        if (std::filesystem::is_directory(value, ec))
            return option + ": \"" + value + "\" is a folder, not a file";
        // Append mode keeps what an existing file holds, and creates the file when there is none.
        std::FILE* file = std::fopen(value.c_str(), "a");
        if (!file) {
            // Saved first, since building the message allocates and may change errno.
            const int why = errno;
            return option + ": cannot open \"" + value + "\" for appending: " + std::strerror(why);
        }
        std::fclose(file);
    }
    return {};
}

}  // namespace

std::string help_text()
{
    QCommandLineParser parser;
    describe_options(parser);
    std::string text = parser.helpText().toStdString();
    // Without an application object Qt cannot name the program itself.
    if (const auto at = text.find("<executable_name>"); at != std::string::npos)
        text.replace(at, std::strlen("<executable_name>"), "kx7468fp");
    text += "\nEnvironment:\n"
            "  KX7468_SIMBUS, KX7468_VXI11, KX7468_VISA_LIBRARY, KX7468K_TRACE\n"
            "                     as the options above, when the option is not given.\n"
            "\nExit status: 0 when the program ends normally; 2 for a bad command line or\n"
            "setting, or no display (nothing is opened then); 1 when the main panel\n"
            "cannot be loaded.\n";
    return text;
}

CommandLine parse_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe_options(parser);
    // parse() only reports errors, where process() would print and exit by itself. These two
    // refusals come before help is looked at, so "--help extra" is refused.
    if (!parser.parse(arguments)) return refuse(parser.errorText().toStdString());
    if (!parser.positionalArguments().isEmpty())
        return refuse("unexpected argument \"" +
                      parser.positionalArguments().constFirst().toStdString() +
                      "\" (every setting is an option: --simulate SPEC, ...)");

    CommandLine line;
    if (parser.isSet("help")) {
        line.action = CommandLine::Action::Help;
        line.text = help_text();
        return line;
    }
    if (parser.isSet("version")) {
        line.action = CommandLine::Action::Version;
        line.text = std::string("kx7468fp ") + program_version() + "\n";
        return line;
    }
    for (const Setting& s : settings) {
        if (!parser.isSet(s.option)) continue;
        const std::string value = parser.value(s.option).toStdString();  // the last one given
        // Recorded before the check because name_the_option searches line.settings; otherwise the
        // problem would keep the variable's name.
        line.settings.emplace_back(s.variable, value);
        if (std::string problem = check_value(s, value); !problem.empty())
            return refuse(name_the_option(problem, line));
    }
    return line;
}

std::string name_the_option(const std::string& problem, const CommandLine& line)
{
    for (const Setting& s : settings) {
        const std::string variable = s.variable;
        // A problem shorter than the variable's name simply compares unequal.
        if (problem.compare(0, variable.size(), variable) != 0) continue;
        // A variable set only in the environment is not found here, so its problem is returned
        // unchanged.
        for (const auto& [name, value] : line.settings)
            if (name == variable)
                return "--" + std::string(s.option) + problem.substr(variable.size());
    }
    return problem;
}

}  // namespace fp
