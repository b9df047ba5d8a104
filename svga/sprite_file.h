// Reading sprite records (the sprite file, and each frame of an animation
// file): the two sizes, what keeps a record from being loaded, and the
// words of the refusals.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

class InFile;

struct SpriteSizes {
    std::int16_t xsize = 0;
    std::int16_t ysize = 0;
    // xsize x ysize at full width (sizes not negative).
    std::uint32_t bytes() const
    {
        return static_cast<std::uint32_t>(xsize) * static_cast<std::uint32_t>(ysize);
    }
};

// Reads a little-endian 16-bit value at `offset` of `file` into `value`.
// Fails saying why not ("ends at byte N, before ...", or errno's reason);
// `what` names the value for the message.
celkit::Result read_le16(
    const InFile& file, std::uint64_t offset, const char* what, std::int16_t& value);

// Reads the two sizes at `offset`; fails saying why not.
celkit::Result read_sprite_sizes(const InFile& file, std::uint64_t offset, SpriteSizes& sizes);

// Whether a record of `sizes` can be held: no size negative, at most
// `most_bytes` pixels.
inline bool sprite_sizes_fit(SpriteSizes sizes, std::uint32_t most_bytes)
{
    return sizes.xsize >= 0 && sizes.ysize >= 0 && sizes.bytes() <= most_bytes;
}

// Why a record of `sizes` cannot be held: a negative size, or more than
// `most_bytes` pixels.  A success when it can.
celkit::Result sprite_size_fault(SpriteSizes sizes, std::uint32_t most_bytes);

// Reads the two sizes at `offset` (read_sprite_sizes) and tests that a
// record of them can be held (sprite_size_fault); fails with the first
// problem found.
celkit::Result read_held_sizes(
    const InFile& file, std::uint64_t offset, std::uint32_t most_bytes, SpriteSizes& sizes);

// "shorter than its header promises: M of its W x H = N pixel bytes missing"
std::string missing_pixels_text(std::uint32_t missing, SpriteSizes sizes);

// Reads the record's `sizes.bytes()` pixel bytes at `offset` into `pixels`.
// Fails unless every byte was there, saying why (missing_pixels_text or
// errno's reason); bytes not read are left as they were.
celkit::Result read_sprite_pixels(
    const InFile& file, std::uint64_t offset, SpriteSizes sizes, std::uint8_t* pixels);
