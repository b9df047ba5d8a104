// What celkit's programs called in the compiler's run-time library, served by
// the emulated PC: interrupt vectors, port I/O, the interrupt mask and the
// console.  Program code (svga/, common/, tools/) reaches the machine through
// this header and platform/svgakit.h only; hosts use platform/keyboard.h.
#pragma once

#include <cstdint>

// The interrupt vector table: vector 9 holds a routine of the program (the
// keyboard interrupt); the others hold far addresses in the emulated first
// megabyte (platform/real_memory.h), read and set through interrupt 21h.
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

// Register blocks of a software interrupt.  The byte registers overlay the
// low and high bytes of the word registers (a little-endian machine; GCC and
// Clang define reading the other member of the union).
struct WORDREGS {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, cflag = 0, flags = 0;
};
struct BYTEREGS {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    WORDREGS x {};
    BYTEREGS h;
};
struct SREGS {
    std::uint16_t es = 0, cs = 0, ss = 0, ds = 0;
};

// Raises software interrupt `intno` with the registers `in` (and the segment
// registers `segs`, which the call may change) and stores the registers it
// returns in `out`; returns out->x.ax.  Served: 21h functions 25h (set the
// far vector AL to DS:DX) and 35h (ES:BX = far vector AL); 67h, the
// expanded-memory manager, when vector 67h leads to it.  Any other call
// returns the registers unchanged, as a vector leading to an IRET would.
int int86(int intno, REGS* in, REGS* out);
int int86x(int intno, REGS* in, REGS* out, SREGS* segs);

// The far pointer segment:offset, a pointer into the emulated first megabyte.
void* MK_FP(std::uint16_t segment, std::uint16_t offset);

// Registers `routine` to run when the program ends through the run-time's
// exit (Error), last registered first, before the process ends; a routine
// registered again still runs once.  What a program gives back to the
// machine on its way out (the keyboard vector, expanded memory) is given
// back here on every path.
void add_exit_routine(void (*routine)());
