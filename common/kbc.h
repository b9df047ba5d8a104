// kbc: the keyboard handler of the polling programs.
//
// While installed, the routine on interrupt vector 9 turns each byte of scan
// code set 1 into one flag byte per key: 1 while the key is held, 0 after its
// break code.  The program polls the flags in its loop and clears a flag
// itself after acting on a press; it never sets one.  `key` holds the last
// byte read from port 0x60, whatever it was.
//
// Names: the flags keep the handler's names inside namespace kbc, except the
// digits, whose names (underscore and a capital) C++ reserves everywhere:
// `_N1` ... `_N0` are `N1` ... `N0` here.  `_a` ... `_z` are fine inside a
// namespace.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/runtime.h"

namespace kbc {

// One flag byte.  Every read is a fresh load from memory and every store a
// single byte store (relaxed atomics: the handler on the delivery thread and
// the program thread share them without a lock, as the original shared them
// with its interrupt routine).
class KeyFlag {
public:
    constexpr KeyFlag() = default;
    KeyFlag(const KeyFlag&) = delete;
    KeyFlag& operator=(const KeyFlag&) = delete;

    operator std::uint8_t() const { return value_.load(std::memory_order_relaxed); }
    KeyFlag& operator=(std::uint8_t v)
    {
        value_.store(v, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<std::uint8_t> value_ {0};
};

extern KeyFlag key;

// The 79 key flags, in the handler's order.
extern KeyFlag N1, N2, N3, N4, N5, N6, N7, N8, N9, N0;
extern KeyFlag sp_open, sp_close, sp_colon, sp_acct, sp_and, sp_end, sp_slash;
extern KeyFlag acc, backslash, minus, plus;
extern KeyFlag up, down, right, left;
extern KeyFlag alt, ctrl, esc, space, backspace, enter, tab, del, cap, ins;
extern KeyFlag home, pgup, pgdn, end, l_shift, r_shift;
extern KeyFlag f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12;
extern KeyFlag _a, _b, _c, _d, _e, _f, _g, _h, _i, _j, _k, _l, _m;
extern KeyFlag _n, _o, _p, _q, _r, _s, _t, _u, _v, _w, _x, _y, _z;

// The routine that owned vector 9 when set_new_int9 was called.
extern InterruptRoutine old_int9;

// Saves vector 9's routine in old_int9 and installs new_int9.  Must not be
// called while the handler is installed (calls alternate with
// clear_new_int9).  The first call also registers an exit hook, so the
// handler never outlives the program, whichever way it ends.
void set_new_int9();
// Gives vector 9 back to old_int9.  Does nothing when not installed.
void clear_new_int9();
// The interrupt routine: reads port 0x60 into `key`, sets the flag of a make
// code, clears it on the break code (make + 0x80), ignores every other byte,
// then ends the interrupt (disable, EOI to port 0x20, enable).
void new_int9();

// The end of one turn of a polling loop, after drawing: returns at once when
// a key byte arrived since the last call, otherwise sleeps until the next
// one arrives.  Nothing changes on the screen without a key, so a loop that
// calls it behaves as one that polls without pause, at no cost while idle.
void idle_until_key();

} // namespace kbc
