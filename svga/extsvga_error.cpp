#include "svga/extsvga_error.h"

#include <cstdio>

#include "platform/machine.h"

void Error(const char* message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
    pc::terminate(1);
}
