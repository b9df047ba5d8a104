// The keys of a modern keyboard as scan codes of set 1, by their USB usage
// (page 7): the physical key, the same on every layout.  SDL's scancodes are
// these numbers, and the page turns the browser's key codes into them.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace pc {

// What one key sends: its make bytes on every press and typematic repeat,
// its break bytes on release (Pause has none).
struct KeyBytes {
    std::uint8_t make[6] = {};
    std::uint8_t make_count = 0;
    std::uint8_t release[6] = {};
    std::uint8_t release_count = 0;
};

// The number of usages a key can have here (SDL's count of scancodes).
inline constexpr int kUsbUsages = 512;

// The bytes of the key with USB usage `usage`, or nullptr for a key the PC
// keyboard does not have (or a number out of range).
const KeyBytes* usb_key_bytes(int usage);

// Which keys of a host are down, and the bytes each change sends.
class HeldKeys {
public:
    // The key with USB usage `usage` went down (also a typematic repeat:
    // its make bytes again) or up (its break bytes, only when it was down).
    // Appends what to send to `out`.
    void change(int usage, bool down, std::vector<std::uint8_t>& out);
    // The host lost the keyboard: appends the break bytes of every key
    // still down, which are then up.
    void release_all(std::vector<std::uint8_t>& out);

private:
    std::bitset<kUsbUsages> down_;
};

} // namespace pc
