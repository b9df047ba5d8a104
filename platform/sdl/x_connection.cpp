#include "platform/sdl/x_connection.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace pc {
namespace {

char g_program[64] = "celkit";

// Xlib's handler for a lost connection; it must not return (Xlib would end
// the process through exit, whose clean-up may wait on the program's
// thread).
int on_connection_lost(Display*)
{
    char line[160];
    const int n = std::snprintf(
        line, sizeof line, "%s: lost the connection to the X display; stopped\n", g_program);
    if (n > 0 && ::write(STDERR_FILENO, line, static_cast<std::size_t>(n)) < 0) {
        // Nothing more can be said.
    }
    flush_stdout_if_free();
    std::_Exit(1);
}

} // namespace

void watch_x_connection(const char* program)
{
    // Before SDL's video starts there is no driver yet: Xlib's handler is
    // set all the same, and matters only if the X driver is the one used.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") != 0) {
        return;
    }
    std::snprintf(g_program, sizeof g_program, "%s", program);
    XSetIOErrorHandler(on_connection_lost);
}

} // namespace pc
