// The browser host: runs a program of the page with its screen in the
// page's canvas.  The page's side (web/celkit.js) reaches it through the
// functions exported below, called on the browser's main thread while the
// program runs on a worker thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Runs `main` on this thread (the module's program thread) under the page:
// starts the keyboard, tells the page of mode changes, waits and the end,
// and returns the program's status after its exit hooks ran.  An end
// through Error (rtl::exit) ends the module there with its status.
int run_in_page(int (*main)(int, char**), int argc, char** argv);

} // namespace pc

// What the page calls (exported unmangled; the browser's main thread).
extern "C" {
// Queues `count` scan-code bytes: a key's make bytes (`after_turn` 0), or
// its break bytes, which wait until a polling program ran a turn with the
// make (`after_turn` 1), as the window's do.
void celkit_web_send(const std::uint8_t* bytes, int count, int after_turn);
// The page's key with USB usage `usage` went down (`down` 1: its make
// bytes, again on each repeat) or up (0: its break bytes, after the
// program's turn); a key the PC has not is ignored.
void celkit_web_usb(int usage, int down);
// The page lost the keyboard: every key still down goes up.
void celkit_web_release_all();
// Presses (`down` 1) or releases (0) the key called `name` (a key name of
// the key scripts: esc, _a or a, grey_up, ...), as a key script's press and
// release do; 0 when no key has that name.
int celkit_web_key(const char* name, int down);
// The program's view was left or closed: Esc goes down and stays down, as
// the window's close button does.
void celkit_web_close();
// 1 when every byte sent was taken and the program waits (keyboard
// settling, as the runner's scripts wait for it); never blocks.
int celkit_web_settled();
// 1 while the graphics mode is set.
int celkit_web_graphics();
// Page 0 of video memory (640 x 480 indices) while the graphics mode has
// been set, else null.
const std::uint8_t* celkit_web_page();
// Copies the colour table (768 bytes of 6-bit values) to `out`.
void celkit_web_colours(std::uint8_t* out);
// Writes the screen as `celkit-run --shot` does (a 640 x 480 PNG through the
// colour table) to `path`; 1 on success.
int celkit_web_shot(const char* path);
}
