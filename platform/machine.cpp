#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {
Host* g_host = nullptr;
} // namespace

void set_host(Host* h)
{
    g_host = h;
}

Host* host()
{
    return g_host;
}

void terminate(int status)
{
    std::fflush(stdout);
    if (g_host != nullptr) {
        g_host->on_terminate(status);
    }
    std::exit(status);
}

void flush_stdout_if_free()
{
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
}

} // namespace pc
