/*
 * Swaps stdout for a stream whose write function passes bytes to the terminal and notes whether
 * the last one ended a line, so that end_terminal_line, called directly or from the exit handler,
 * can close a line left open.
 */
#include "platform/host/terminal_line.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

std::atomic<bool> g_tracking {false};
std::atomic<bool> g_line_open {false}; // the last byte written was not '\n'

ssize_t write_through(void*, const char* data, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(STDOUT_FILENO, data + done, n - done);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    if (done > 0) {
        g_line_open = data[done - 1] != '\n';
    }
    return done > 0 || n == 0 ? static_cast<ssize_t>(done) : -1;
}

void end_line_at_exit()
{
    end_terminal_line();
}

} // namespace

void end_terminal_line_at_exit()
{
    if (g_tracking || ::isatty(STDOUT_FILENO) == 0) {
        return;
    }
    cookie_io_functions_t io {};
    io.write = &write_through;
    std::FILE* tracked = ::fopencookie(nullptr, "w", io);
    if (tracked == nullptr) {
        return;
    }
    // Line-buffered, as the terminal's own stream is.
    std::setvbuf(tracked, nullptr, _IOLBF, BUFSIZ);
    stdout = tracked;
    g_tracking = true;
    std::atexit(&end_line_at_exit);
}

void end_terminal_line()
{
    if (!g_tracking || ftrylockfile(stdout) != 0) {
        return;
    }
    // The flush goes through write_through, which updates g_line_open, so it must come before the
    // test.
    fflush_unlocked(stdout);
    // The exchange clears the flag, so a second call, such as the exit handler's after a direct
    // one, adds no second line end.
    if (g_line_open.exchange(false)) {
        const char newline = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, &newline, 1);
    }
    funlockfile(stdout);
}

} // namespace pc
