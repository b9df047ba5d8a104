/*
 * Holds the one host and the list of end hooks, and ends the program through them: hooks first,
 * while the host still stands, then output, then the host.
 */
#include "platform/machine.h"

#include "platform/runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pc {
namespace {
Host* g_host = nullptr;
std::vector<void (*)()> g_end_hooks; // program thread only
} // namespace

void at_program_end(void (*hook)())
{
    if (std::find(g_end_hooks.begin(), g_end_hooks.end(), hook) == g_end_hooks.end()) {
        g_end_hooks.push_back(hook);
    }
}

void run_program_end_hooks()
{
    std::vector<void (*)()> hooks;
    // Emptied before the loop, so a hook that registers another or calls terminate cannot disturb
    // it or run twice.
    hooks.swap(g_end_hooks);
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        (*it)();
    }
}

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
    run_program_end_hooks();
    std::fflush(stdout);
    if (g_host != nullptr) {
        g_host->on_terminate(status);
    }
    std::exit(status);
}

void flush_stdout_if_free()
{
    // Zero means the lock was taken, which the unlocked flush needs.
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
}

} // namespace pc
