#include "svga/extsvga_error.h"

#include <cstdio>

#include "platform/machine.h"

namespace {
const char* g_program_name = "celkit";
} // namespace

void Error(const char* message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
    pc::terminate(1);
}

void set_program_name(const char* name)
{
    g_program_name = name;
}

void warn_about(const std::string& file, const std::string& what)
{
    // After what the program has printed so far, so the two read in order
    // where both streams go to one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: warning: %s\n", g_program_name, file.c_str(), what.c_str());
}
