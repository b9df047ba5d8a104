// The end of a window's X connection (the X server ended, the client was
// killed, the window destroyed from outside).
#pragma once

struct SDL_Window;
union SDL_Event;

namespace pc {

// From now on, when the connection to the X server is lost, the process
// says so on standard error ("<program>: lost the connection to the X
// display; stopped") and ends at once with status 1, whatever its threads
// are doing.  A wake-up event that reaches the window after it closed (a
// failed X_SendEvent with BadWindow) is let pass; any other failed request
// is handled as before.  Does nothing when SDL's video runs on another
// driver than X.  Call it first before SDL's video starts.
void watch_x_connection(const char* program);

// From now on, `window` destroyed from outside (an event says so, or a
// request about it fails as about no window) ends the process as a lost
// connection does; turns on SDL's system events, which check_x_event reads.
// Null stops watching (before the program closes the window itself).
// Nothing when the window is not on X.  Main thread, after
// watch_x_connection.
void watch_x_window(SDL_Window* window);

// Ends the process as a lost connection does when `event` (any event of
// SDL's queue) tells that the watched window was destroyed.
void check_x_event(const SDL_Event& event);

} // namespace pc
