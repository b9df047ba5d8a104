// Key names and their scan codes of set 1.
//
// The names are the key-flag names of the keyboard handler (`esc`, `space`,
// `_a`, `_N1`, `f1`, ...) plus `grey_up`, `grey_down`, `grey_left` and
// `grey_right` for the arrows of the grey cursor block, which send an 0xE0
// prefix before the keypad's code.  The key scripts of the headless runner
// and the window's key mapping both take their codes from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pc {

inline constexpr std::uint8_t kScanPrefix = 0xE0; // grey keys
inline constexpr std::uint8_t kScanBreakBit = 0x80;

// One key of set 1: its make code, sent after 0xE0 when `extended`.
struct ScanKey {
    std::uint8_t make = 0;
    bool extended = false;
};

// The bytes of one key event (at most two).
struct ScanBytes {
    std::uint8_t bytes[2] = {0, 0};
    std::size_t count = 0;
};

// The key called `name`, or nothing when no key has that name.  Besides the
// table's names, the letter and digit keys answer to their plain names:
// "a" to "z" (`_a` ...) and "0" to "9" (`_N0` ...).
std::optional<ScanKey> scan_key_for(std::string_view name);

// Every key name the table knows, in table order (for messages and tests).
std::span<const std::string_view> scan_key_names();

// The bytes a key sends when pressed (make) or released (break: make + 0x80,
// behind the same prefix).
ScanBytes make_bytes(ScanKey key);
ScanBytes break_bytes(ScanKey key);

// The character the US layout gives make code `make` without or with
// Shift, as the BIOS puts it in the key buffer (Enter '\r', Backspace '\b',
// Tab '\t', Esc 0x1B); 0 for a modifier, Shift+Tab, and codes from 0x3A on.
char us_character(std::uint8_t make, bool shift);

// One character typed on the US layout: the key and whether Shift is held.
struct TypedKey {
    ScanKey key;
    bool shift = false;
};
// The key that types `c` (printable ASCII, '\n' for Enter, '\t' for Tab), or
// nothing when the US layout has no key for it.
std::optional<TypedKey> key_for_char(char c);

} // namespace pc
