/*
 * Reads a sprite record in two steps, each ending in a Result that is a success or carries the
 * words of the refusal. The header's two sizes come first and are tested against the caller's
 * limit, then the pixel bytes are read. read_sprite_pixels tests no sizes itself, so
 * read_held_sizes has to succeed first, and `pixels` needs room for sizes.bytes() bytes.
 */
#include "svga/sprite_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/infile.h"

celkit::Result read_le16(
    const InFile& file, std::uint64_t offset, const char* what, std::int16_t& value)
{
    unsigned char bytes[2] = {};
    const long got = file.read_at(bytes, sizeof bytes, offset);
    if (got < 0) {
        return celkit::Result::failure(file.error());
    }
    // A short read of 0 or 1 byte: at offset 2 with 1 byte got, the text is "ends at byte 3,
    // before its height".
    if (got < 2) {
        char text[160] = {};
        std::snprintf(text, sizeof text, "ends at byte %llu, before %s",
            static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(got), what);
        return celkit::Result::failure(text);
    }
    // The cast keeps the sign: bytes FD FF make 0xFFFD, which is -3. Negative sizes are refused
    // later, by sprite_size_fault.
    value = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    return {};
}

celkit::Result read_sprite_sizes(const InFile& file, std::uint64_t offset, SpriteSizes& sizes)
{
    celkit::Result width = read_le16(file, offset, "its width", sizes.xsize);
    if (!width.ok()) {
        return width;
    }
    return read_le16(file, offset + 2, "its height", sizes.ysize);
}

celkit::Result sprite_size_fault(SpriteSizes sizes, std::uint32_t most_bytes)
{
    if (sprite_sizes_fit(sizes, most_bytes)) {
        return {};
    }
    char text[160] = {};
    // Tested before the product, which is unsigned: -3 x -2 would come out as a harmless-looking
    // 6.
    if (sizes.xsize < 0 || sizes.ysize < 0) {
        std::snprintf(
            text, sizeof text, "sizes %d x %d: a size is negative", sizes.xsize, sizes.ysize);
    } else if (sizes.bytes() > most_bytes) {
        std::snprintf(text, sizeof text, "%d x %d is %u pixels, more than %u", sizes.xsize,
            sizes.ysize, sizes.bytes(), most_bytes);
    }
    return celkit::Result::failure(text);
}

celkit::Result read_held_sizes(
    const InFile& file, std::uint64_t offset, std::uint32_t most_bytes, SpriteSizes& sizes)
{
    celkit::Result read = read_sprite_sizes(file, offset, sizes);
    if (!read.ok()) {
        return read;
    }
    return sprite_size_fault(sizes, most_bytes);
}

std::string missing_pixels_text(std::uint32_t missing, SpriteSizes sizes)
{
    char text[160] = {};
    std::snprintf(text, sizeof text,
        "shorter than its header promises: %u of its %d x %d = %u pixel bytes missing", missing,
        sizes.xsize, sizes.ysize, sizes.bytes());
    return text;
}

celkit::Result read_sprite_pixels(
    const InFile& file, std::uint64_t offset, SpriteSizes sizes, std::uint8_t* pixels)
{
    const long got = file.read_at(pixels, sizes.bytes(), offset);
    if (got < 0) {
        return celkit::Result::failure(file.error());
    }
    // With 10 of 4 x 4 = 16 bytes read, 6 are reported missing.
    if (static_cast<std::uint32_t>(got) < sizes.bytes()) {
        return celkit::Result::failure(
            missing_pixels_text(sizes.bytes() - static_cast<std::uint32_t>(got), sizes));
    }
    return {};
}
