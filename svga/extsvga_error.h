// Error: the one message-and-exit helper of the library, and its warnings.
#pragma once

#include <string>

// Writes `message` to the console as it stands (no line end added) and ends
// the program with status 1.  In the graphics mode the console is the
// graphics screen, and the message also goes to standard error (with a line
// end), since a window closes as the program ends.  It does not restore the
// text mode; the
// emulated PC closes its window and stops its threads on the way out.
[[noreturn]] void Error(const char* message);

// Names the program in warnings ("celkit" until set).  `name` must outlive
// the program's run.
void set_program_name(const char* name);

// Writes "<program>: <file>: warning: <what>" and a line end on standard
// error: the file was read as the original tools read it, but the result is
// likely not what its author meant.  Changes no output and no status.
void warn_about(const std::string& file, const std::string& what);
