// Error: the one message-and-exit helper of the library.
#pragma once

// Writes `message` to standard output as it stands (no line end added) and
// ends the program with status 1.  It does not restore the text mode; the
// emulated PC closes its window and stops its threads on the way out.
[[noreturn]] void Error(const char* message);
