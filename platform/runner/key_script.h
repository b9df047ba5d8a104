// The key script of the headless runner: one command a line.
//
//   tap KEY        press KEY, wait until the program has taken it, release
//                  it, wait again
//   hold KEY MS [DELAY [RATE]]
//                  hold KEY down for MS milliseconds with the keyboard's
//                  typematic repeat: the make code again after DELAY ms
//                  (default 500), then RATE times a second (default 10),
//                  each taken before the next; then release it
//   press KEY      hold KEY down (its make code, no repeat)
//   release KEY    let KEY go (its break code)
//   type TEXT      wait until the program reads the console, then type TEXT
//                  (the rest of the line, US layout) one key at a time
//   send 0xNN ...  raw scan-code bytes
//   wait MS        pause MS milliseconds
//   shot FILE.png  the screen as a PNG, at a quiet point
//   dump FILE      page 0 and the colour table raw, at a quiet point
//
// Every command but `wait` and `type` first waits until the program has
// settled, so keys reach a program that is ready for them and the bytes of
// one command arrive together, before its loop runs again.  "Taken" and
// "settled" mean: it sleeps in its polling loop's
// idle routine after a whole turn with the key, or waits for console input
// with every key read, or has ended.  So a script gives the same screens on
// every run, however loaded the machine.
//
// KEY is a key name of platform/scancodes.h.  `#` starts a comment that runs
// to the line end, except in the text of `type`, which is the whole rest of
// the line (so `#` can be typed).  Blank lines are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scancodes.h"

namespace runner {

enum class Op { tap, hold, press, release, type, send, wait, shot, dump };

inline constexpr long kDefaultRepeatDelay_ms = 500;
inline constexpr long kDefaultRepeatRate_hz = 10;

struct Command {
    Op op = Op::wait;
    int line = 0; // 1-based, for messages
    pc::ScanKey key; // tap, press, release
    std::vector<std::uint8_t> bytes; // send
    std::string text; // type: the text; shot, dump: the file
    long wait_ms = 0; // wait; hold: how long the key is held
    long repeat_delay_ms = kDefaultRepeatDelay_ms; // hold
    long repeat_rate_hz = kDefaultRepeatRate_hz; // hold
};

// The make codes a `hold` of `cmd` sends after the first: one at the repeat
// delay, then one each 1000 / rate ms, while the time is below the hold's.
long repeat_count(const Command& cmd);

// The longest key script read: scripts are a few hundred bytes.
inline constexpr std::size_t kMaxScriptBytes = 1u << 20;

// Reads the script `path` (at most kMaxScriptBytes; a folder, a device or a
// FIFO with no writer is refused without waiting).  On a bad line or an
// unreadable file, returns false with `error` naming the file, the line and
// what is wrong (quoting at most a short, escaped part of it).
bool load_script(const std::string& path, std::vector<Command>& commands, std::string& error);

// Parses the script text `text` read from `name` (as load_script does).
bool parse_script(const std::string& name, const std::string& text, std::vector<Command>& commands,
    std::string& error);

} // namespace runner
