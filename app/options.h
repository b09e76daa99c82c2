// The program's command line.  Each setting option stands for one
// environment variable and wins over it; the variables keep working alone.
#pragma once

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace fp {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    // The help or version text to print, or why the line is refused.
    std::string text;
    // Environment variables to set from the options, in the order given.
    std::vector<std::pair<std::string, std::string>> settings;
};

// arguments[0] is the program.  Nothing is opened or changed except that a
// --trace file is opened for appending once, to refuse one that cannot be.
CommandLine parse_command_line(const QStringList& arguments);

// The help text (also the man page's OPTIONS and ENVIRONMENT).
std::string help_text();

// A setting's problem as the operator gave it: "KX7468_SIMBUS entry 1 ..."
// reads "--simulate entry 1 ..." when the value came from that option.
std::string name_the_option(const std::string& problem, const CommandLine& line);

}  // namespace fp
