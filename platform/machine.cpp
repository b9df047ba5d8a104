#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/runtime.h"

namespace pc {
namespace {
Host* g_host = nullptr;

std::vector<void (*)()>& exit_routines()
{
    static std::vector<void (*)()> routines;
    return routines;
}

// Runs the exit routines, newest first, each once.
void run_exit_routines()
{
    std::vector<void (*)()>& routines = exit_routines();
    while (!routines.empty()) {
        void (*routine)() = routines.back();
        routines.pop_back();
        routine();
    }
}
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
    run_exit_routines();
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

void add_exit_routine(void (*routine)())
{
    std::vector<void (*)()>& routines = pc::exit_routines();
    if (std::find(routines.begin(), routines.end(), routine) == routines.end()) {
        routines.push_back(routine);
    }
}
