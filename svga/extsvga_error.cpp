#include "svga/extsvga_error.h"

#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"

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
    pc::terminate(1);
}
