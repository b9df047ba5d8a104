// kbc: the keyboard handler of the polling programs.
#include "common/kbc.h"

namespace kbc {

KeyFlag key;

KeyFlag N1, N2, N3, N4, N5, N6, N7, N8, N9, N0;
KeyFlag sp_open, sp_close, sp_colon, sp_acct, sp_and, sp_end, sp_slash;
KeyFlag acc, backslash, minus, plus;
KeyFlag up, down, right, left;
KeyFlag alt, ctrl, esc, space, backspace, enter, tab, del, cap, ins;
KeyFlag home, pgup, pgdn, end, l_shift, r_shift;
KeyFlag f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12;
KeyFlag _a, _b, _c, _d, _e, _f, _g, _h, _i, _j, _k, _l, _m;
KeyFlag _n, _o, _p, _q, _r, _s, _t, _u, _v, _w, _x, _y, _z;

InterruptRoutine old_int9 = nullptr;

namespace {

constexpr std::uint8_t kDataPort = 0x60;
constexpr std::uint8_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint8_t kBreakBit = 0x80;
constexpr std::uint8_t kLastMake = 0x58;

// The flag of each make code of scan code set 1 (US legends); nullptr for the
// keys that have none (keypad * - + 5, Num Lock, Scroll Lock, 0x54 to 0x56).
KeyFlag* const kTable[kLastMake + 1] = {
    nullptr, &esc, &N1, &N2, &N3, &N4, &N5, &N6, &N7, &N8, &N9, &N0, // 0x00-0x0B
    &minus, &plus, &backspace, &tab, // 0x0C-0x0F
    &_q, &_w, &_e, &_r, &_t, &_y, &_u, &_i, &_o, &_p, // 0x10-0x19
    &sp_open, &sp_close, &enter, &ctrl, // 0x1A-0x1D
    &_a, &_s, &_d, &_f, &_g, &_h, &_j, &_k, &_l, // 0x1E-0x26
    &sp_colon, &sp_acct, &acc, &l_shift, &backslash, // 0x27-0x2B
    &_z, &_x, &_c, &_v, &_b, &_n, &_m, // 0x2C-0x32
    &sp_and, &sp_end, &sp_slash, &r_shift, nullptr, &alt, &space, &cap, // 0x33-0x3A
    &f1, &f2, &f3, &f4, &f5, &f6, &f7, &f8, &f9, &f10, // 0x3B-0x44
    nullptr, nullptr, &home, &up, &pgup, nullptr, // 0x45-0x4A
    &left, nullptr, &right, nullptr, &end, // 0x4B-0x4F
    &down, &pgdn, &ins, &del, nullptr, nullptr, nullptr, &f11, &f12, // 0x50-0x58
};

bool g_installed = false;

} // namespace

void set_new_int9()
{
    // Whichever way the program ends (a normal return, Error, the window
    // closing), vector 9 goes back to its owner.
    rtl::atexit(clear_new_int9);
    old_int9 = getvect(9);
    setvect(9, new_int9);
    g_installed = true;
}

void clear_new_int9()
{
    if (!g_installed) {
        return;
    }
    setvect(9, old_int9);
    g_installed = false;
}

void new_int9()
{
    const std::uint8_t byte = inportb(kDataPort);
    key = byte;
    const std::uint8_t make = byte & static_cast<std::uint8_t>(~kBreakBit);
    if (byte != 0 && make <= kLastMake && kTable[make] != nullptr) {
        *kTable[make] = (byte & kBreakBit) == 0 ? 1 : 0;
    }
    disable();
    outportb(kPicCommandPort, kEndOfInterrupt);
    enable();
}

void idle_until_key()
{
    halt_until_interrupt();
}

} // namespace kbc
