// The console's last line on a modern terminal.  The programs print their
// last line without a line end, as on the PC, where the prompt came on a new
// line anyway; on a terminal that would put the shell's prompt behind it.
#pragma once

namespace pc {

// Where standard output is a terminal, routes it through a stream that
// remembers the last byte written and, at the end of the process, adds a
// line end when that byte was not one.  Output to a file or a pipe is left
// alone, byte for byte.  Call once, before anything is printed.
void end_terminal_line_at_exit();

// Adds that line end now (flushing standard output first) unless another
// thread holds standard output; for paths that end the process without the
// exit handlers.  Does nothing when standard output is not a terminal.
void end_terminal_line();

} // namespace pc
