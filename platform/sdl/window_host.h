// The window backend: runs a graphical program with its screen in an SDL
// window.  The only part of celkit that includes SDL.
#pragma once

namespace pc {

// Runs `main` on a thread of its own while this (the main) thread shows its
// screen and turns key presses into scan codes.  The window opens when the
// program sets the graphics mode, so a program that ends before (a usage
// text) never touches the display.  Returns or exits with the program's
// status; with no display to open, says so and exits with 1.
int run_in_window(int (*main)(int, char**), int argc, char** argv);

} // namespace pc
