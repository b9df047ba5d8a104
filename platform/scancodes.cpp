#include "platform/scancodes.h"

#include <array>

namespace pc {
namespace {

struct NamedKey {
    std::string_view name;
    ScanKey key;
};

// The key flags' make codes (US legends), then the grey arrows.
constexpr NamedKey kKeys[] = {
    {"esc", {0x01}},
    {"_N1", {0x02}},
    {"_N2", {0x03}},
    {"_N3", {0x04}},
    {"_N4", {0x05}},
    {"_N5", {0x06}},
    {"_N6", {0x07}},
    {"_N7", {0x08}},
    {"_N8", {0x09}},
    {"_N9", {0x0A}},
    {"_N0", {0x0B}},
    {"minus", {0x0C}},
    {"plus", {0x0D}},
    {"backspace", {0x0E}},
    {"tab", {0x0F}},
    {"_q", {0x10}},
    {"_w", {0x11}},
    {"_e", {0x12}},
    {"_r", {0x13}},
    {"_t", {0x14}},
    {"_y", {0x15}},
    {"_u", {0x16}},
    {"_i", {0x17}},
    {"_o", {0x18}},
    {"_p", {0x19}},
    {"sp_open", {0x1A}},
    {"sp_close", {0x1B}},
    {"enter", {0x1C}},
    {"ctrl", {0x1D}},
    {"_a", {0x1E}},
    {"_s", {0x1F}},
    {"_d", {0x20}},
    {"_f", {0x21}},
    {"_g", {0x22}},
    {"_h", {0x23}},
    {"_j", {0x24}},
    {"_k", {0x25}},
    {"_l", {0x26}},
    {"sp_colon", {0x27}},
    {"sp_acct", {0x28}},
    {"acc", {0x29}},
    {"l_shift", {0x2A}},
    {"backslash", {0x2B}},
    {"_z", {0x2C}},
    {"_x", {0x2D}},
    {"_c", {0x2E}},
    {"_v", {0x2F}},
    {"_b", {0x30}},
    {"_n", {0x31}},
    {"_m", {0x32}},
    {"sp_and", {0x33}},
    {"sp_end", {0x34}},
    {"sp_slash", {0x35}},
    {"r_shift", {0x36}},
    {"alt", {0x38}},
    {"space", {0x39}},
    {"cap", {0x3A}},
    {"f1", {0x3B}},
    {"f2", {0x3C}},
    {"f3", {0x3D}},
    {"f4", {0x3E}},
    {"f5", {0x3F}},
    {"f6", {0x40}},
    {"f7", {0x41}},
    {"f8", {0x42}},
    {"f9", {0x43}},
    {"f10", {0x44}},
    {"home", {0x47}},
    {"up", {0x48}},
    {"pgup", {0x49}},
    {"left", {0x4B}},
    {"right", {0x4D}},
    {"end", {0x4F}},
    {"down", {0x50}},
    {"pgdn", {0x51}},
    {"ins", {0x52}},
    {"del", {0x53}},
    {"f11", {0x57}},
    {"f12", {0x58}},
    {"grey_up", {0x48, true}},
    {"grey_down", {0x50, true}},
    {"grey_left", {0x4B, true}},
    {"grey_right", {0x4D, true}},
};

// The names column of kKeys.
constexpr auto make_names()
{
    std::array<std::string_view, std::size(kKeys)> names {};
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        names[i] = kKeys[i].name;
    }
    return names;
}
constexpr auto kNames = make_names();

// The US layout's characters by make code: without and with Shift.
struct Legend {
    std::uint8_t make;
    char plain;
    char shifted;
};
constexpr Legend kLegends[] = {
    {0x02, '1', '!'},
    {0x03, '2', '@'},
    {0x04, '3', '#'},
    {0x05, '4', '$'},
    {0x06, '5', '%'},
    {0x07, '6', '^'},
    {0x08, '7', '&'},
    {0x09, '8', '*'},
    {0x0A, '9', '('},
    {0x0B, '0', ')'},
    {0x0C, '-', '_'},
    {0x0D, '=', '+'},
    {0x0F, '\t', 0},
    {0x10, 'q', 'Q'},
    {0x11, 'w', 'W'},
    {0x12, 'e', 'E'},
    {0x13, 'r', 'R'},
    {0x14, 't', 'T'},
    {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'},
    {0x17, 'i', 'I'},
    {0x18, 'o', 'O'},
    {0x19, 'p', 'P'},
    {0x1A, '[', '{'},
    {0x1B, ']', '}'},
    {0x1C, '\n', 0},
    {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'},
    {0x20, 'd', 'D'},
    {0x21, 'f', 'F'},
    {0x22, 'g', 'G'},
    {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},
    {0x25, 'k', 'K'},
    {0x26, 'l', 'L'},
    {0x27, ';', ':'},
    {0x28, '\'', '"'},
    {0x29, '`', '~'},
    {0x2B, '\\', '|'},
    {0x2C, 'z', 'Z'},
    {0x2D, 'x', 'X'},
    {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'},
    {0x30, 'b', 'B'},
    {0x31, 'n', 'N'},
    {0x32, 'm', 'M'},
    {0x33, ',', '<'},
    {0x34, '.', '>'},
    {0x35, '/', '?'},
    {0x39, ' ', 0},
};

// `code` behind the prefix when the key is a grey one.
ScanBytes event_bytes(ScanKey key, std::uint8_t code)
{
    ScanBytes out;
    if (key.extended) {
        out.bytes[out.count++] = kScanPrefix;
    }
    out.bytes[out.count++] = code;
    return out;
}

} // namespace

std::optional<ScanKey> scan_key_for(std::string_view name)
{
    for (const NamedKey& k : kKeys) {
        if (k.name == name) {
            return k.key;
        }
    }
    return std::nullopt;
}

std::span<const std::string_view> scan_key_names()
{
    return kNames;
}

ScanBytes make_bytes(ScanKey key)
{
    return event_bytes(key, key.make);
}

ScanBytes break_bytes(ScanKey key)
{
    return event_bytes(key, static_cast<std::uint8_t>(key.make | kScanBreakBit));
}

std::optional<TypedKey> key_for_char(char c)
{
    if (c == 0) {
        return std::nullopt;
    }
    for (const Legend& l : kLegends) {
        if (l.plain == c) {
            return TypedKey {ScanKey {l.make}, false};
        }
        if (l.shifted == c) {
            return TypedKey {ScanKey {l.make}, true};
        }
    }
    return std::nullopt;
}

} // namespace pc
