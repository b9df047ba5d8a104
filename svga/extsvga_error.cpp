#include "svga/extsvga_error.h"

#include <cstdio>
#include <cstring>

#include "platform/runtime.h"
#include "platform/svgakit.h"

namespace {
const char* g_program_name = "celkit";
} // namespace

void Error(const char* message)
{
    if (pc::graphics_mode()) {
        // On the graphics screen, where the program's user looks, and on
        // standard error for whoever started it from a terminal: the window
        // closes as the program ends.
        rtl::printf("%s", message);
        const std::size_t length = std::strlen(message);
        std::fprintf(
            stderr, "%s%s", message, length > 0 && message[length - 1] == '\n' ? "" : "\n");
    } else {
        std::fputs(message, stdout);
    }
    std::fflush(stdout);
    rtl::exit(1);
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
