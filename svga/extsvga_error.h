// Error: the one message-and-exit helper of the library.
#pragma once

// Writes `message` to the console as it stands (no line end added) and ends
// the program with status 1.  In the graphics mode the console is the
// graphics screen, and the message also goes to standard error (with a line
// end), since a window closes as the program ends.  It does not restore the text mode; the
// emulated PC closes its window and stops its threads on the way out.
[[noreturn]] void Error(const char* message);
