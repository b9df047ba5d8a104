// What celkit's programs called in the compiler's run-time library, served by
// the emulated PC: interrupt vectors, port I/O, the interrupt mask and the
// console.  Program code (svga/, common/, tools/) reaches the machine through
// this header and platform/svgakit.h only; hosts use platform/keyboard.h.
#pragma once

#include <cstdint>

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
