// The front door every program shares: `--help` and `--version` given as
// the only argument.  Answered before a program's own main runs, so it never
// sets a display mode or reads a file.
#pragma once

#include <optional>
#include <string_view>

namespace celkit {

// One program's short help: its command line, what it does, the files it
// reads and writes and its exit statuses.
struct ProgramHelp {
    const char* name;
    const char* text; // ends with a line end
};

// The help of program `name`, or nullptr when there is none.
const ProgramHelp* find_help(std::string_view name);

// The version of this build, e.g. "0.1.0".
const char* version();

// Where argv asks the front door (exactly one argument, "--help" or
// "--version"), prints the help or "<name> (celkit) <version>" on standard
// output and returns the status 0; otherwise returns nothing and the
// program runs as usual.  Either way `name` becomes the program's name in
// the library's warnings.
std::optional<int> answer_front_door(const char* name, int argc, char** argv);

} // namespace celkit
