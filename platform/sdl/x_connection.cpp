#include "platform/sdl/x_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"

namespace pc {
namespace {

char g_program[64] = "celkit";
XErrorHandler g_next_error_handler = nullptr;
bool g_errors_watched = false;
// The X window watched for its destruction; 0 for none.  Read by the error
// handler on whichever thread made the request.
std::atomic<Window> g_window {0};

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

// Whether `error` is a request about the watched window that failed because
// the window is no longer there.
bool about_lost_window(const XErrorEvent& error)
{
    const Window watched = g_window.load();
    return watched != 0 && error.resourceid == watched
        && (error.error_code == BadWindow || error.error_code == BadDrawable);
}

// Xlib's handler for a failed request.  A wake-up SDL sends to its window
// from the program's thread can reach the server after the window has
// closed; that one is harmless and passes.  A request about the watched
// window that is no longer there means it was destroyed from outside: the
// end of the display for the program.  Every other error goes on to the
// handler that was there before (SDL's, or Xlib's, which ends the process).
int on_request_failed(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    if (about_lost_window(*error)) {
        on_connection_lost(display);
    }
    return g_next_error_handler != nullptr ? g_next_error_handler(display, error) : 0;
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
    // Once, before SDL's video starts: SDL puts its own handler in front of
    // this one and hands it back when it ends, so it stays to the last
    // request.
    if (!g_errors_watched) {
        g_errors_watched = true;
        g_next_error_handler = XSetErrorHandler(on_request_failed);
    }
}

void watch_x_window(SDL_Window* window)
{
    if (window == nullptr) {
        g_window.store(0);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    g_window.store(info.info.x11.window);
}

void check_x_event(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr
        || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    const Window watched = g_window.load();
    if (watched != 0 && x.type == DestroyNotify && x.xdestroywindow.window == watched) {
        on_connection_lost(x.xdestroywindow.display);
    }
}

} // namespace pc
