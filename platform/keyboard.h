// The keyboard path of the emulated PC.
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

// Waits until every byte queued so far has gone through the vector 9 routine
// and every key it put in the BIOS buffer has been read by the program.
// Returns false when `timeout` passed first.
bool keyboard_wait_consumed(std::chrono::milliseconds timeout);

// True while the program is blocked in getch with an empty key buffer.
bool console_waiting();

// Makes a getch that is waiting (or the next one) return at once with 0x1B,
// as Esc would: used when the window is closed.
void console_interrupt();

} // namespace pc

// The interrupt vector table (only vector 9 is served).
using InterruptRoutine = void (*)();
InterruptRoutine getvect(int vector);
void setvect(int vector, InterruptRoutine routine);

// Port I/O: 0x60 (keyboard data, read), 0x20 (interrupt controller, EOI
// writes are accepted), 0x3C8 / 0x3C9 (colour table, see dac.h).
std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);
// Masks and unmasks the keyboard interrupt (the delivery thread waits).
void disable();
void enable();

// Console input: waits for one key from the BIOS buffer, no echo.  Extended
// keys give 0 first, then their scan code.
int getch();
// 1 when a key is waiting in the BIOS buffer.
int kbhit();
