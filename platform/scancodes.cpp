#include "platform/scancodes.h"

#include <array>
#include <string>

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

// The US layout's characters of make codes 0x00 to 0x39, without and with
// Shift, as the BIOS puts them in the key buffer; 0 marks a modifier or a
// key that gives an extended code (Shift+Tab).
constexpr char kPlain[] = "\0\x1b"
                          "1234567890-=\b\t"
                          "qwertyuiop[]\r\0"
                          "asdfghjkl;'`\0"
                          "\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[] = "\0\x1b"
                            "!@#$%^&*()_+\b\0"
                            "QWERTYUIOP{}\r\0"
                            "ASDFGHJKL:\"~\0"
                            "|ZXCVBNM<>?\0*\0 ";
constexpr std::uint8_t kLegendCodes = 0x3A;
static_assert(sizeof kPlain == kLegendCodes + 1 && sizeof kShifted == kLegendCodes + 1);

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
    // The plain names of the letter and digit keys: "a" is `_a`, "1" `_N1`.
    std::string flag_name;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        flag_name = std::string("_") + name[0];
    } else if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        flag_name = std::string("_N") + name[0];
    }
    if (!flag_name.empty()) {
        name = flag_name;
    }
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

char us_character(std::uint8_t make, bool shift)
{
    if (make >= kLegendCodes) {
        return 0;
    }
    return shift ? kShifted[make] : kPlain[make];
}

std::optional<TypedKey> key_for_char(char c)
{
    // Printable ASCII, Enter and Tab only: the control characters the BIOS
    // would give for Esc and Backspace are not text.
    if (c == '\n') {
        c = '\r';
    } else if (c != '\t' && (c < ' ' || c > '~')) {
        return std::nullopt;
    }
    // Lowest code first, so '*' is Shift+8 rather than the keypad's key.
    for (std::uint8_t make = 1; make < kLegendCodes; ++make) {
        if (kPlain[make] == c) {
            return TypedKey {ScanKey {make}, false};
        }
        if (kShifted[make] == c) {
            return TypedKey {ScanKey {make}, true};
        }
    }
    return std::nullopt;
}

} // namespace pc
