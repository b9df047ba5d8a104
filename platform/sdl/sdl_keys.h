// The window's keys as scan codes of set 1.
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

// The bytes of the key with SDL scancode `sdl_scancode` (a physical key
// position, the same on every layout), or nullptr for a key the PC keyboard
// does not have.
const KeyBytes* sdl_key_bytes(int sdl_scancode);

// The number of SDL scancodes.
inline constexpr int kSdlScancodes = 512;

// Which keys of the window are down, and the bytes each change sends.
class HeldKeys {
public:
    // The key with SDL scancode `sdl` went down (also a typematic repeat:
    // its make bytes again) or up (its break bytes, only when it was down).
    // Appends what to send to `out`.
    void change(int sdl, bool down, std::vector<std::uint8_t>& out);
    // The window lost the keyboard: appends the break bytes of every key
    // still down, which are then up.
    void release_all(std::vector<std::uint8_t>& out);

private:
    std::bitset<kSdlScancodes> down_;
};

} // namespace pc
