// The table of celkit's programs, for the headless runner and the tests.
#pragma once

#include <span>
#include <string_view>

namespace celkit {

using ProgramMain = int (*)(int argc, char** argv);

struct ProgramInfo {
    const char* name;
    ProgramMain main;
    bool graphical; // sets the display mode and reads keys
};

// Every program built into this tree, in a fixed order.
std::span<const ProgramInfo> programs();
// The program called `name`, or nullptr.
const ProgramInfo* find_program(std::string_view name);

} // namespace celkit
