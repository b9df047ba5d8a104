// The keyboard path of the emulated PC, host side: what the window and the
// runner use to feed key bytes in and follow the program's reading.  What a
// program calls (vectors, ports, getch) is in platform/runtime.h.
//
// Key events enter as bytes of scan code set 1 (make, break, 0xE0 prefixes)
// from the window or a key script.  One delivery thread takes them from a
// queue one byte at a time, latches each in the data port (inportb(0x60)) and
// calls the routine installed on interrupt vector 9, never nested.  While no
// program routine owns vector 9 the BIOS routine translates the bytes (US
// layout, Shift) into the key buffer that getch reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pc {

// Starts and stops the delivery thread.  Only hosts call these; a program
// with no host has no keyboard.
void keyboard_start();
void keyboard_stop();

// Queues scan-code bytes for delivery; never blocks, safe from any thread.
void keyboard_send(const std::uint8_t* bytes, std::size_t count);

// Queues bytes (a key's break code) that wait, before delivery, until a
// polling program has run a whole turn with the bytes before them: so a
// press and release that come back to back from the window are still seen.
// They go at once while the BIOS owns vector 9 (its buffer keeps the press),
// and after one second at the latest.
void keyboard_send_after_turn(const std::uint8_t* bytes, std::size_t count);

// Waits until every byte queued so far has gone through the vector 9 routine
// and every key it put in the BIOS buffer has been read by the program.
// Returns false when `timeout` passed first; true at once once the keyboard
// is stopped.
bool keyboard_wait_consumed(std::chrono::milliseconds timeout);

// Waits until the program has settled: every byte queued so far has been
// delivered, and the program either sleeps in its polling loop's idle
// routine (halt_until_interrupt) after a whole turn with all of them, or
// blocks in console input with the key buffer empty.  Returns false when
// `timeout` passed first (the program runs, or has ended); true at once once
// the keyboard is stopped.
bool keyboard_wait_settled(std::chrono::milliseconds timeout);

// True while a polling program sleeps in its idle routine with nothing new.
bool program_idle();

// True while the program is blocked in getch with an empty key buffer.
bool console_waiting();

// Makes a getch that is waiting (or the next one) return at once with 0x1B,
// as Esc would.
void console_interrupt();

// The display was closed (the window's close button): from now on Esc counts
// as held down.  Every console wait ends at once (getch gives 0x1B, console
// scanf reads no word), and while a program routine owns vector 9 each turn
// of its loop gets an Esc make code, as the key's repeat would send.  Reset
// by keyboard_start.
void keyboard_close();
bool keyboard_closed();

} // namespace pc
