// The standalone command line: the option definitions with their help texts, the parser and the
// help output. Parsing never exits the process; the entry does that with the returned status.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "standalone/standalone_options.h"

// What the process does instead of running: print `text` to standard output (help, status 0)
// or to standard error (a command-line error, status 2), then exit with `status`.
struct CommandLineExit {
    int status = 0;
    bool to_stdout = true;
    std::string text;
};

using CommandLineResult = std::variant<StandaloneOptions, CommandLineExit>;

// [main thread] args[0] is the program's path; its file name names the program in the usage line.
CommandLineResult parse_command_line(std::span<const char* const> args);

// [any thread] The help texts: short (-h) and long (--help).
std::string short_help(const std::string& program);
std::string long_help(const std::string& program);
