#pragma once

#include <optional>
#include <string>

// What the command line asks for before any window exists: the version or
// the usage, printed to standard output, with the exit code. Empty when the
// game should start; Qt's own options pass through untouched.
struct CommandLineAnswer {
    std::string text;
    int exitCode = 0;
};

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv);
