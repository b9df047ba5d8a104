// The window's keys as scan codes of set 1.
#pragma once

#include <cstdint>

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

} // namespace pc
