// What celkit's programs called in the compiler's run-time library, served by
// the emulated PC: interrupt vectors, port I/O, the interrupt mask and the
// console.  Program code (svga/, common/, tools/) reaches the machine through
// this header and platform/svgakit.h only; hosts use platform/keyboard.h.
#pragma once

#include <cstdint>

// The interrupt vector table: one table of 256 far addresses at 0000:0000
// of the emulated first megabyte, which interrupt 21h functions 25h / 35h
// read and set too (see int86x).  Every routine stands at a far address of
// its own, so a vector read either way can be set back either way: getvect
// gives the routine the vector leads to (nullptr for 0000:0000; for an
// address set through interrupt 21h that holds no routine, a stand-in that
// does nothing when called); setvect(v, nullptr) sets 0000:0000.  Vectors
// outside 0 .. 255 read as nullptr and are not set.  At start vector 9
// leads to the BIOS keyboard routine and the others to 0000:0000, but 67h
// while the expanded-memory manager is installed.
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
// keys give 0 first, then their scan code on the next call (which does not
// wait).  Console line input (rtl::scanf) drops a scan code left behind
// this way: it is never read as a typed character.
int getch();
// 1 when a key is waiting in the BIOS buffer.
int kbhit();

// The processor's halt: sleeps until the next keyboard interrupt has been
// served, and returns at once when one was served since the last call.  With
// no keyboard (no host) it returns at once.  For the idle routine of the
// polling loops (kbc::idle_until_key).
void halt_until_interrupt();

// The console.  While the graphics mode is set, text goes to the graphics
// screen (page 0) at the console cursor, 80 x 30 cells of 8 x 16 pixels, in
// colour kConsoleTextColour on colour 0; console input is read from the key
// buffer and echoed there.  Before the mode is set and after restoreMode the
// terminal is used (standard output and input).
inline constexpr std::uint8_t kConsoleTextColour = 15;
inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 30;

// Moves the console cursor to column `col`, row `row` (1-based); a position
// outside the 80 x 30 cells is ignored.  No effect on the terminal.
void gotoxy(int col, int row);

// The run-time library's formatted console output and input, named apart
// from the C library's: rtl::printf is printf, rtl::scanf is scanf.
namespace rtl {

// As atexit: `func` runs when the program ends, whichever way (a return
// from its main routine, Error, the display closing).  A function
// registered twice runs once.  Returns 0.
int atexit(void (*func)());

// As exit: runs the functions registered with atexit, flushes standard
// output and ends the program with `status` (under a host, the host ends
// it).  Never returns.
[[noreturn]] void exit(int status);

// As printf; on the graphics screen '\n' starts the next row (the screen
// scrolls up one row below the last), '\r' goes to column 1, '\b' one
// column back; a row that is full continues on the next.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As scanf, for formats of `%s` and `%Ns` conversions and white space.  On
// the graphics screen a line is read as typed at the cursor: printable
// characters are echoed (until the end of the cursor's row: further ones are
// not taken), Backspace erases the last one, Enter ends the line; extended
// keys (arrows, function keys) are taken whole and type nothing.  A word is
// read up to white space, leading white space skipped; what is left of a
// line stays for the next call.  Returns the number of words stored, or EOF
// when the console input ended (the display was closed) before the first.
int scanf(const char* format, ...);

} // namespace rtl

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
