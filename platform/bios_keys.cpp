// The BIOS translation of scan code set 1 into the key buffer.
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/keyboard_internal.h"
#include "platform/runtime.h"
#include "platform/scancodes.h"

namespace pc {
namespace {

// The keypad 0x47 to 0x53 with Shift (Num Lock is never on).
constexpr char kKeypadShifted[] = "789-456+1230.";

constexpr std::uint8_t kCtrl = 0x1D, kLeftShift = 0x2A, kRightShift = 0x36, kAlt = 0x38;

// Held only on the delivery thread, the one caller of the routine.
struct ShiftState {
    bool left_shift = false;
    bool right_shift = false;
    bool ctrl = false;
    bool alt = false;
    bool after_e0 = false; // the byte before was 0xE0
    int skip_after_e1 = 0; // bytes of a Pause sequence still to skip
};
ShiftState g_state;

bool shifted()
{
    return g_state.left_shift || g_state.right_shift;
}

// Modifier make and break codes; true when `code` was one.
bool track_modifier(std::uint8_t code, bool grey)
{
    const bool make = (code & 0x80) == 0;
    switch (code & 0x7F) {
    case kCtrl:
        g_state.ctrl = make;
        return true;
    case kAlt:
        g_state.alt = make;
        return true;
    case kLeftShift:
    case kRightShift:
        // The shift codes keyboards send around grey keys are not presses.
        if (!grey) {
            ((code & 0x7F) == kLeftShift ? g_state.left_shift : g_state.right_shift) = make;
        }
        return true;
    default:
        return false;
    }
}

void push_extended(std::uint8_t scan)
{
    bios_buffer_push(0, scan);
}

void function_key(std::uint8_t code)
{
    const bool low = code <= 0x44; // F1 to F10; F11, F12 are 0x57, 0x58
    if (shifted()) {
        push_extended(static_cast<std::uint8_t>(low ? code + 0x19 : code + 0x30));
    } else {
        push_extended(static_cast<std::uint8_t>(low ? code : code + 0x2E));
    }
}

void character_key(std::uint8_t code)
{
    const char c = us_character(code, shifted());
    if (c == 0) {
        if (code == 0x0F) {
            push_extended(code); // Shift+Tab
        }
        return;
    }
    if (g_state.alt) {
        push_extended(code);
    } else if (g_state.ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        bios_buffer_push(static_cast<std::uint8_t>(c & 0x1F), code);
    } else {
        bios_buffer_push(static_cast<std::uint8_t>(c), code);
    }
}

void keypad_key(std::uint8_t code, bool grey)
{
    if (code == 0x4A || code == 0x4E) {
        bios_buffer_push(code == 0x4A ? '-' : '+', code);
    } else if (!grey && shifted()) {
        bios_buffer_push(static_cast<std::uint8_t>(kKeypadShifted[code - 0x47]), code);
    } else if (code != 0x4C) {
        push_extended(code); // Home, arrows, PgUp, End, PgDn, Ins, Del
    }
}

void grey_key(std::uint8_t code)
{
    if (code == 0x1C) {
        bios_buffer_push('\r', code); // keypad Enter
    } else if (code == 0x35) {
        bios_buffer_push('/', code); // keypad slash
    } else if (code >= 0x47 && code <= 0x53) {
        keypad_key(code, true);
    }
    // Print Screen and the rest of the 0xE0 keys give nothing.
}

void translate(std::uint8_t code)
{
    const bool grey = g_state.after_e0;
    g_state.after_e0 = false;
    if (track_modifier(code, grey) || (code & 0x80) != 0) {
        return; // breaks of ordinary keys give nothing
    }
    if (grey) {
        grey_key(code);
    } else if (code < 0x3A) {
        character_key(code);
    } else if ((code >= 0x3B && code <= 0x44) || code == 0x57 || code == 0x58) {
        function_key(code);
    } else if (code >= 0x47 && code <= 0x53) {
        keypad_key(code, false);
    }
}

} // namespace

void bios_int9()
{
    const std::uint8_t code = inportb(0x60);
    if (g_state.skip_after_e1 > 0) {
        --g_state.skip_after_e1;
    } else if (code == 0xE0) {
        g_state.after_e0 = true;
    } else if (code == 0xE1) {
        g_state.skip_after_e1 = 2;
    } else if (code != 0x00 && code != 0xFA && code != 0xFE && code != 0xFF) {
        translate(code);
    }
    outportb(0x20, 0x20);
}

} // namespace pc
