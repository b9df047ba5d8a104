/*
 * Turns SDL scancodes into the set 1 bytes that a PC keyboard sends for the same keys. A list of
 * window keys is expanded on the first lookup into an array indexed by SDL scancode, and later
 * lookups only read that array. HeldKeys takes its bytes from the same lookup and keeps one bit
 * per scancode, so that break bytes go out only for a key recorded as down.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>
#include <string_view>

#include "platform/scancodes.h"

namespace pc {
namespace {

// A key of the window: by its key-flag name, or by its own code where the
// key has no flag (keypad signs, locks, the grey block beside the arrows).
struct WindowKey {
    // Must be unique in the list: build_table appends, so a second row for the same scancode would
    // put both keys' bytes into one entry.
    SDL_Scancode sdl;
    std::string_view name; // empty: use `code`
    ScanKey code;
};

// Rows that give `{0x37}` leave `extended` false and send one byte a press; `{0x52, true}` puts
// 0xE0 first. Row order has no effect, as the scancode picks the entry.
constexpr WindowKey kWindowKeys[] = {
    {SDL_SCANCODE_ESCAPE, "esc", {}},
    {SDL_SCANCODE_1, "_N1", {}},
    {SDL_SCANCODE_2, "_N2", {}},
    {SDL_SCANCODE_3, "_N3", {}},
    {SDL_SCANCODE_4, "_N4", {}},
    {SDL_SCANCODE_5, "_N5", {}},
    {SDL_SCANCODE_6, "_N6", {}},
    {SDL_SCANCODE_7, "_N7", {}},
    {SDL_SCANCODE_8, "_N8", {}},
    {SDL_SCANCODE_9, "_N9", {}},
    {SDL_SCANCODE_0, "_N0", {}},
    {SDL_SCANCODE_MINUS, "minus", {}},
    {SDL_SCANCODE_EQUALS, "plus", {}},
    {SDL_SCANCODE_BACKSPACE, "backspace", {}},
    {SDL_SCANCODE_TAB, "tab", {}},
    {SDL_SCANCODE_Q, "_q", {}},
    {SDL_SCANCODE_W, "_w", {}},
    {SDL_SCANCODE_E, "_e", {}},
    {SDL_SCANCODE_R, "_r", {}},
    {SDL_SCANCODE_T, "_t", {}},
    {SDL_SCANCODE_Y, "_y", {}},
    {SDL_SCANCODE_U, "_u", {}},
    {SDL_SCANCODE_I, "_i", {}},
    {SDL_SCANCODE_O, "_o", {}},
    {SDL_SCANCODE_P, "_p", {}},
    {SDL_SCANCODE_LEFTBRACKET, "sp_open", {}},
    {SDL_SCANCODE_RIGHTBRACKET, "sp_close", {}},
    {SDL_SCANCODE_RETURN, "enter", {}},
    {SDL_SCANCODE_LCTRL, "ctrl", {}},
    {SDL_SCANCODE_A, "_a", {}},
    {SDL_SCANCODE_S, "_s", {}},
    {SDL_SCANCODE_D, "_d", {}},
    {SDL_SCANCODE_F, "_f", {}},
    {SDL_SCANCODE_G, "_g", {}},
    {SDL_SCANCODE_H, "_h", {}},
    {SDL_SCANCODE_J, "_j", {}},
    {SDL_SCANCODE_K, "_k", {}},
    {SDL_SCANCODE_L, "_l", {}},
    {SDL_SCANCODE_SEMICOLON, "sp_colon", {}},
    {SDL_SCANCODE_APOSTROPHE, "sp_acct", {}},
    {SDL_SCANCODE_GRAVE, "acc", {}},
    {SDL_SCANCODE_LSHIFT, "l_shift", {}},
    {SDL_SCANCODE_BACKSLASH, "backslash", {}},
    {SDL_SCANCODE_Z, "_z", {}},
    {SDL_SCANCODE_X, "_x", {}},
    {SDL_SCANCODE_C, "_c", {}},
    {SDL_SCANCODE_V, "_v", {}},
    {SDL_SCANCODE_B, "_b", {}},
    {SDL_SCANCODE_N, "_n", {}},
    {SDL_SCANCODE_M, "_m", {}},
    {SDL_SCANCODE_COMMA, "sp_and", {}},
    {SDL_SCANCODE_PERIOD, "sp_end", {}},
    {SDL_SCANCODE_SLASH, "sp_slash", {}},
    {SDL_SCANCODE_RSHIFT, "r_shift", {}},
    {SDL_SCANCODE_KP_MULTIPLY, {}, {0x37}},
    {SDL_SCANCODE_LALT, "alt", {}},
    {SDL_SCANCODE_SPACE, "space", {}},
    {SDL_SCANCODE_CAPSLOCK, "cap", {}},
    {SDL_SCANCODE_F1, "f1", {}},
    {SDL_SCANCODE_F2, "f2", {}},
    {SDL_SCANCODE_F3, "f3", {}},
    {SDL_SCANCODE_F4, "f4", {}},
    {SDL_SCANCODE_F5, "f5", {}},
    {SDL_SCANCODE_F6, "f6", {}},
    {SDL_SCANCODE_F7, "f7", {}},
    {SDL_SCANCODE_F8, "f8", {}},
    {SDL_SCANCODE_F9, "f9", {}},
    {SDL_SCANCODE_F10, "f10", {}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {}, {0x45}},
    {SDL_SCANCODE_SCROLLLOCK, {}, {0x46}},
    // The numeric keypad (Num Lock off: these are the cursor keys).
    {SDL_SCANCODE_KP_7, "home", {}},
    {SDL_SCANCODE_KP_8, "up", {}},
    {SDL_SCANCODE_KP_9, "pgup", {}},
    {SDL_SCANCODE_KP_MINUS, {}, {0x4A}},
    {SDL_SCANCODE_KP_4, "left", {}},
    {SDL_SCANCODE_KP_5, {}, {0x4C}},
    {SDL_SCANCODE_KP_6, "right", {}},
    {SDL_SCANCODE_KP_PLUS, {}, {0x4E}},
    {SDL_SCANCODE_KP_1, "end", {}},
    {SDL_SCANCODE_KP_2, "down", {}},
    {SDL_SCANCODE_KP_3, "pgdn", {}},
    {SDL_SCANCODE_KP_0, "ins", {}},
    {SDL_SCANCODE_KP_PERIOD, "del", {}},
    {SDL_SCANCODE_NONUSBACKSLASH, {}, {0x56}},
    {SDL_SCANCODE_F11, "f11", {}},
    {SDL_SCANCODE_F12, "f12", {}},
    // The grey keys: 0xE0 before the code of their keypad twin.
    {SDL_SCANCODE_UP, "grey_up", {}},
    {SDL_SCANCODE_DOWN, "grey_down", {}},
    {SDL_SCANCODE_LEFT, "grey_left", {}},
    {SDL_SCANCODE_RIGHT, "grey_right", {}},
    {SDL_SCANCODE_INSERT, {}, {0x52, true}},
    {SDL_SCANCODE_DELETE, {}, {0x53, true}},
    {SDL_SCANCODE_HOME, {}, {0x47, true}},
    {SDL_SCANCODE_END, {}, {0x4F, true}},
    {SDL_SCANCODE_PAGEUP, {}, {0x49, true}},
    {SDL_SCANCODE_PAGEDOWN, {}, {0x51, true}},
    {SDL_SCANCODE_RCTRL, {}, {0x1D, true}},
    {SDL_SCANCODE_RALT, {}, {0x38, true}},
    {SDL_SCANCODE_KP_ENTER, {}, {0x1C, true}},
    {SDL_SCANCODE_KP_DIVIDE, {}, {0x35, true}},
    {SDL_SCANCODE_LGUI, {}, {0x5B, true}},
    {SDL_SCANCODE_RGUI, {}, {0x5C, true}},
    {SDL_SCANCODE_APPLICATION, {}, {0x5D, true}},
};

// Appends the bytes `b` to `to`, which holds `count` so far.
void append(std::uint8_t* to, std::uint8_t& count, ScanBytes b)
{
    // `count` is both the next free place and the length so far. Nothing here checks for room: the
    // arrays hold 6 bytes, and one key adds at most 2.
    for (std::size_t i = 0; i < b.count; ++i) {
        to[count++] = b.bytes[i];
    }
}

// The header states the number without including SDL; this check keeps the bits of HeldKeys and
// the table the same size.
static_assert(SDL_NUM_SCANCODES == kSdlScancodes);
using KeyTable = std::array<KeyBytes, SDL_NUM_SCANCODES>;

// The bytes of every window key, by SDL scancode.
KeyTable build_table()
{
    // Zeroed at the start, so a scancode without a row keeps a make_count of 0, which
    // sdl_key_bytes reads as no key.
    KeyTable table {};
    for (const WindowKey& k : kWindowKeys) {
        // A name that scan_key_for does not know makes value() throw, so a misspelt row shows up
        // at the first lookup, whichever key that is for.
        const ScanKey code = k.name.empty() ? k.code : scan_key_for(k.name).value();
        KeyBytes& bytes = table[k.sdl];
        append(bytes.make, bytes.make_count, make_bytes(code));
        // Page Up, {0x49, true}, gets E0 49 as its make bytes and E0 C9 as its break bytes (0x49 +
        // 0x80 = 0xC9).
        append(bytes.release, bytes.release_count, break_bytes(code));
    }
    // Pause sends its whole sequence on the press and nothing on release;
    // Print Screen wraps its code in the grey keys' extra Shift codes.
    table[SDL_SCANCODE_PAUSE] = KeyBytes {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, {}, 0};
    // The release undoes the press in reverse order: 0x37 goes up as 0xB7 before 0x2A goes up as
    // 0xAA.
    table[SDL_SCANCODE_PRINTSCREEN]
        = KeyBytes {{0xE0, 0x2A, 0xE0, 0x37}, 4, {0xE0, 0xB7, 0xE0, 0xAA}, 4};
    return table;
}

} // namespace

const KeyBytes* sdl_key_bytes(int sdl_scancode)
{
    // Built once, even with several threads calling, and not changed afterwards, so the returned
    // pointers stay good between calls.
    static const KeyTable table = build_table();
    if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) {
        return nullptr;
    }
    const KeyBytes& bytes = table[static_cast<std::size_t>(sdl_scancode)];
    return bytes.make_count == 0 ? nullptr : &bytes;
}

void HeldKeys::change(int sdl, bool down, std::vector<std::uint8_t>& out)
{
    const KeyBytes* key = sdl_key_bytes(sdl);
    if (key == nullptr) {
        return;
    }
    // A key that was found has a scancode in range, so the bit operations below cannot throw.
    const auto at = static_cast<std::size_t>(sdl);
    if (down) {
        down_.set(at);
        out.insert(out.end(), key->make, key->make + key->make_count);
    } else if (down_.test(at)) {
        // Clearing the bit makes a second release, or one that comes after release_all, send
        // nothing. Pause passes here too, with no bytes to add.
        down_.reset(at);
        out.insert(out.end(), key->release, key->release + key->release_count);
    }
}

void HeldKeys::release_all(std::vector<std::uint8_t>& out)
{
    // Keys go up in scancode order, not in the order pressed. change() clears each bit as it goes,
    // so a second call adds nothing.
    for (int sdl = 0; sdl < kSdlScancodes; ++sdl) {
        if (down_.test(static_cast<std::size_t>(sdl))) {
            change(sdl, false, out);
        }
    }
}

} // namespace pc
