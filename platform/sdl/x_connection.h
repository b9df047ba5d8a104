// The end of a window's X connection (the X server ended, the client was
// killed, the window destroyed from outside).
#pragma once

namespace pc {

// From now on, when the connection to the X server is lost, the process
// says so on standard error ("<program>: lost the connection to the X
// display; stopped") and ends at once with status 1, whatever its threads
// are doing.  A wake-up event that reaches the window after it closed (a
// failed X_SendEvent with BadWindow) is let pass; any other failed request
// is handled as before.  Does nothing when SDL's video runs on another
// driver than X.  Call it first before SDL's video starts.
void watch_x_connection(const char* program);

} // namespace pc
