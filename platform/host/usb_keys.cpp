/*
 * Turns key presses and releases, numbered by USB usage, into the bytes that a PC keyboard sends.
 * kWindowKeys ties usages to scan codes, build_table expands its rows once into ready press and
 * release sequences, and usb_key_bytes looks them up. HeldKeys::change appends the right sequence
 * to the caller's vector and remembers which keys are down, so that release_all can later let go
 * of those still held.
 */
#include "platform/host/usb_keys.h"

#include <array>
#include <string_view>

#include "platform/scancodes.h"

namespace pc {
namespace {

// The USB usages of the keys below (page 7, keyboard).
namespace usb {
// The constants stand in the order of the rows of kWindowKeys, not by value. The letters' values
// follow the alphabet, from a = 0x04 to z = 0x1D.
inline constexpr int escape = 0x29;
inline constexpr int n1 = 0x1E;
inline constexpr int n2 = 0x1F;
inline constexpr int n3 = 0x20;
inline constexpr int n4 = 0x21;
inline constexpr int n5 = 0x22;
inline constexpr int n6 = 0x23;
inline constexpr int n7 = 0x24;
inline constexpr int n8 = 0x25;
inline constexpr int n9 = 0x26;
// The digit 0 comes after 9 in value, so a digit's usage is not 0x1E plus the digit.
inline constexpr int n0 = 0x27;
inline constexpr int minus = 0x2D;
inline constexpr int equals = 0x2E;
inline constexpr int backspace = 0x2A;
inline constexpr int tab = 0x2B;
inline constexpr int q = 0x14;
inline constexpr int w = 0x1A;
inline constexpr int e = 0x08;
inline constexpr int r = 0x15;
inline constexpr int t = 0x17;
inline constexpr int y = 0x1C;
inline constexpr int u = 0x18;
inline constexpr int i = 0x0C;
inline constexpr int o = 0x12;
inline constexpr int p = 0x13;
inline constexpr int leftbracket = 0x2F;
inline constexpr int rightbracket = 0x30;
inline constexpr int enter = 0x28;
inline constexpr int lctrl = 0xE0;
inline constexpr int a = 0x04;
inline constexpr int s = 0x16;
inline constexpr int d = 0x07;
inline constexpr int f = 0x09;
inline constexpr int g = 0x0A;
inline constexpr int h = 0x0B;
inline constexpr int j = 0x0D;
inline constexpr int k = 0x0E;
inline constexpr int l = 0x0F;
inline constexpr int semicolon = 0x33;
inline constexpr int apostrophe = 0x34;
inline constexpr int grave = 0x35;
inline constexpr int lshift = 0xE1;
inline constexpr int backslash = 0x31;
inline constexpr int z = 0x1D;
inline constexpr int x = 0x1B;
inline constexpr int c = 0x06;
inline constexpr int v = 0x19;
inline constexpr int b = 0x05;
inline constexpr int n = 0x11;
inline constexpr int m = 0x10;
inline constexpr int comma = 0x36;
inline constexpr int period = 0x37;
inline constexpr int slash = 0x38;
inline constexpr int rshift = 0xE5;
inline constexpr int kp_multiply = 0x55;
inline constexpr int lalt = 0xE2;
inline constexpr int space = 0x2C;
inline constexpr int capslock = 0x39;
inline constexpr int f1 = 0x3A;
inline constexpr int f2 = 0x3B;
inline constexpr int f3 = 0x3C;
inline constexpr int f4 = 0x3D;
inline constexpr int f5 = 0x3E;
inline constexpr int f6 = 0x3F;
inline constexpr int f7 = 0x40;
inline constexpr int f8 = 0x41;
inline constexpr int f9 = 0x42;
inline constexpr int f10 = 0x43;
inline constexpr int numlockclear = 0x53;
inline constexpr int scrolllock = 0x47;
// The keypad has usages of its own, apart from the grey keys: keypad 7 is 0x5F while the grey Home
// key is 0x4A, so the two can send different codes.
inline constexpr int kp_7 = 0x5F;
inline constexpr int kp_8 = 0x60;
inline constexpr int kp_9 = 0x61;
inline constexpr int kp_minus = 0x56;
inline constexpr int kp_4 = 0x5C;
inline constexpr int kp_5 = 0x5D;
inline constexpr int kp_6 = 0x5E;
inline constexpr int kp_plus = 0x57;
inline constexpr int kp_1 = 0x59;
inline constexpr int kp_2 = 0x5A;
inline constexpr int kp_3 = 0x5B;
inline constexpr int kp_0 = 0x62;
inline constexpr int kp_period = 0x63;
inline constexpr int nonusbackslash = 0x64;
inline constexpr int f11 = 0x44;
inline constexpr int f12 = 0x45;
inline constexpr int up = 0x52;
inline constexpr int down = 0x51;
inline constexpr int left = 0x50;
inline constexpr int right = 0x4F;
inline constexpr int insert = 0x49;
// The plain word delete is a C++ keyword and cannot be a name.
inline constexpr int delete_key = 0x4C;
inline constexpr int home = 0x4A;
inline constexpr int end = 0x4D;
inline constexpr int pageup = 0x4B;
inline constexpr int pagedown = 0x4E;
inline constexpr int rctrl = 0xE4;
inline constexpr int ralt = 0xE6;
inline constexpr int kp_enter = 0x58;
inline constexpr int kp_divide = 0x54;
inline constexpr int lgui = 0xE3;
// The highest usage in the list. build_table uses usages as indices without a check, so kUsbUsages
// must be greater than 0xE7.
inline constexpr int rgui = 0xE7;
inline constexpr int application = 0x65;
inline constexpr int pause = 0x48;
inline constexpr int printscreen = 0x46;
} // namespace usb

// A key of the window: by its key-flag name, or by its own code where the
// key has no flag (keypad signs, locks, the grey block beside the arrows).
struct WindowKey {
    int usage;
    // Must be a name that scan_key_for knows, since build_table takes the value of its result with
    // no fallback.
    std::string_view name; // empty: use `code`
    ScanKey code;
};

// A usage may have one row only, because build_table appends: a second row would add its bytes
// behind the first row's. Pause and Print Screen have no row here, as build_table writes their
// sequences out in full.
constexpr WindowKey kWindowKeys[] = {
    {usb::escape, "esc", {}},
    {usb::n1, "_N1", {}},
    {usb::n2, "_N2", {}},
    {usb::n3, "_N3", {}},
    {usb::n4, "_N4", {}},
    {usb::n5, "_N5", {}},
    {usb::n6, "_N6", {}},
    {usb::n7, "_N7", {}},
    {usb::n8, "_N8", {}},
    {usb::n9, "_N9", {}},
    {usb::n0, "_N0", {}},
    {usb::minus, "minus", {}},
    {usb::equals, "plus", {}},
    {usb::backspace, "backspace", {}},
    {usb::tab, "tab", {}},
    {usb::q, "_q", {}},
    {usb::w, "_w", {}},
    {usb::e, "_e", {}},
    {usb::r, "_r", {}},
    {usb::t, "_t", {}},
    {usb::y, "_y", {}},
    {usb::u, "_u", {}},
    {usb::i, "_i", {}},
    {usb::o, "_o", {}},
    {usb::p, "_p", {}},
    {usb::leftbracket, "sp_open", {}},
    {usb::rightbracket, "sp_close", {}},
    {usb::enter, "enter", {}},
    {usb::lctrl, "ctrl", {}},
    {usb::a, "_a", {}},
    {usb::s, "_s", {}},
    {usb::d, "_d", {}},
    {usb::f, "_f", {}},
    {usb::g, "_g", {}},
    {usb::h, "_h", {}},
    {usb::j, "_j", {}},
    {usb::k, "_k", {}},
    {usb::l, "_l", {}},
    {usb::semicolon, "sp_colon", {}},
    {usb::apostrophe, "sp_acct", {}},
    {usb::grave, "acc", {}},
    {usb::lshift, "l_shift", {}},
    {usb::backslash, "backslash", {}},
    {usb::z, "_z", {}},
    {usb::x, "_x", {}},
    {usb::c, "_c", {}},
    {usb::v, "_v", {}},
    {usb::b, "_b", {}},
    {usb::n, "_n", {}},
    {usb::m, "_m", {}},
    {usb::comma, "sp_and", {}},
    {usb::period, "sp_end", {}},
    {usb::slash, "sp_slash", {}},
    {usb::rshift, "r_shift", {}},
    {usb::kp_multiply, {}, {0x37}},
    {usb::lalt, "alt", {}},
    {usb::space, "space", {}},
    {usb::capslock, "cap", {}},
    {usb::f1, "f1", {}},
    {usb::f2, "f2", {}},
    {usb::f3, "f3", {}},
    {usb::f4, "f4", {}},
    {usb::f5, "f5", {}},
    {usb::f6, "f6", {}},
    {usb::f7, "f7", {}},
    {usb::f8, "f8", {}},
    {usb::f9, "f9", {}},
    {usb::f10, "f10", {}},
    {usb::numlockclear, {}, {0x45}},
    {usb::scrolllock, {}, {0x46}},
    // The numeric keypad (Num Lock off: these are the cursor keys).
    {usb::kp_7, "home", {}},
    {usb::kp_8, "up", {}},
    {usb::kp_9, "pgup", {}},
    {usb::kp_minus, {}, {0x4A}},
    {usb::kp_4, "left", {}},
    {usb::kp_5, {}, {0x4C}},
    {usb::kp_6, "right", {}},
    {usb::kp_plus, {}, {0x4E}},
    {usb::kp_1, "end", {}},
    {usb::kp_2, "down", {}},
    {usb::kp_3, "pgdn", {}},
    {usb::kp_0, "ins", {}},
    {usb::kp_period, "del", {}},
    {usb::nonusbackslash, {}, {0x56}},
    {usb::f11, "f11", {}},
    {usb::f12, "f12", {}},
    // The grey keys: 0xE0 before the code of their keypad twin.
    {usb::up, "grey_up", {}},
    {usb::down, "grey_down", {}},
    {usb::left, "grey_left", {}},
    {usb::right, "grey_right", {}},
    {usb::insert, {}, {0x52, true}},
    {usb::delete_key, {}, {0x53, true}},
    {usb::home, {}, {0x47, true}},
    {usb::end, {}, {0x4F, true}},
    {usb::pageup, {}, {0x49, true}},
    {usb::pagedown, {}, {0x51, true}},
    {usb::rctrl, {}, {0x1D, true}},
    {usb::ralt, {}, {0x38, true}},
    {usb::kp_enter, {}, {0x1C, true}},
    {usb::kp_divide, {}, {0x35, true}},
    {usb::lgui, {}, {0x5B, true}},
    {usb::rgui, {}, {0x5C, true}},
    {usb::application, {}, {0x5D, true}},
};

// Appends the bytes `b` to `to`, which holds `count` so far.
void append(std::uint8_t* to, std::uint8_t& count, ScanBytes b)
{
    // The bytes go behind those already there, and count moves on with them. The caller must make
    // sure that the array has room for them.
    for (std::size_t i = 0; i < b.count; ++i) {
        to[count++] = b.bytes[i];
    }
}

using KeyTable = std::array<KeyBytes, kUsbUsages>;

// The bytes of every key, by USB usage.
KeyTable build_table()
{
    // Every entry starts with both counts at 0, and a make_count still at 0 afterwards marks a
    // usage that has no key.
    KeyTable table {};
    for (const WindowKey& k : kWindowKeys) {
        const ScanKey code = k.name.empty() ? k.code : scan_key_for(k.name).value();
        KeyBytes& bytes = table[static_cast<std::size_t>(k.usage)];
        append(bytes.make, bytes.make_count, make_bytes(code));
        append(bytes.release, bytes.release_count, break_bytes(code));
    }
    // Pause sends its whole sequence on the press and nothing on release;
    // Print Screen wraps its code in the grey keys' extra Shift codes.
    table[static_cast<std::size_t>(usb::pause)]
        = KeyBytes {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, {}, 0};
    // The release undoes the press in reverse order, each code with bit 7 set: 0x37 comes back as
    // 0xB7, then 0x2A as 0xAA, with 0xE0 before each.
    table[static_cast<std::size_t>(usb::printscreen)]
        = KeyBytes {{0xE0, 0x2A, 0xE0, 0x37}, 4, {0xE0, 0xB7, 0xE0, 0xAA}, 4};
    return table;
}

} // namespace

// The table is built on the first call and then stays for the life of the program, so the returned
// pointer does not expire. Null means a usage out of range or without a key.
const KeyBytes* usb_key_bytes(int usage)
{
    static const KeyTable table = build_table();
    // The range tests must stand first, as they guard the index in the last one.
    if (usage < 0 || usage >= kUsbUsages
        || table[static_cast<std::size_t>(usage)].make_count == 0) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(usage)];
}

void HeldKeys::change(int usage, bool down, std::vector<std::uint8_t>& out)
{
    const KeyBytes* key = usb_key_bytes(usage);
    if (key == nullptr) {
        return;
    }
    const auto at = static_cast<std::size_t>(usage);
    // A press is passed on even when the key is already down, so repeated presses from the window
    // come out as repeated press codes, as on a keyboard that repeats a held key.
    if (down) {
        down_.set(at);
        out.insert(out.end(), key->make, key->make + key->make_count);
    } else if (down_.test(at)) {
        down_.reset(at);
        out.insert(out.end(), key->release, key->release + key->release_count);
    }
}

// Goes through change, which also clears each bit, so a second call appends nothing. Keys come out
// by rising usage, not in the order they were pressed: with A (0x04) and left Shift (0xE1) held, A
// is released first.
void HeldKeys::release_all(std::vector<std::uint8_t>& out)
{
    for (int usage = 0; usage < kUsbUsages; ++usage) {
        if (down_.test(static_cast<std::size_t>(usage))) {
            change(usage, false, out);
        }
    }
}

} // namespace pc
