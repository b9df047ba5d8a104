// The run-time library's exit functions, on the emulated PC's life cycle.
#include "platform/machine.h"
#include "platform/runtime.h"

namespace rtl {

int atexit(void (*func)())
{
    pc::at_program_end(func);
    return 0;
}

void exit(int status)
{
    pc::terminate(status);
}

} // namespace rtl
