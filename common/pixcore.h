// pixcore: the types shared by every module of celkit.
//
// Sizes, positions and counts are 16-bit, as on the original machine; pixel
// values are unsigned bytes.  Where the original read a byte as a signed
// `char` the code says so explicitly with a cast to int8_t.
#pragma once

#include <cstdint>
#include <string>

using uchar = std::uint8_t; // unsigned 8-bit
using ushort = std::uint16_t; // unsigned 16-bit
using uword = std::uint16_t; // the original 16-bit `uint` (renamed: clashes with the C library)
using ulong32 = std::uint32_t; // the original 32-bit `ulong` (renamed likewise)
using bool16 = std::int16_t; // the original 16-bit `bool`: 0 or not 0
using ptr = void*;
using farptr = void*;

// One colour-table entry: 6-bit intensities in the low bits of each byte.
struct Color {
    uchar red = 0;
    uchar green = 0;
    uchar blue = 0;
};

// The 256 colours of a picture: 768 bytes, entry k is the colour of pixel k.
struct Palette {
    Color pal256[256];
};
static_assert(sizeof(Color) == 3);
static_assert(sizeof(Palette) == 768);

inline constexpr std::uint32_t kPictureBufferBytes = 65535; // every picture buffer
inline constexpr std::uint32_t kPaletteBytes = 768;

// How Sprite::Load_Checked went.
struct SpriteLoadReport {
    enum class Status {
        loaded, // the sprite holds the file's picture
        cannot_open, // the file cannot be opened; the sprite is unchanged
        refused, // sizes it cannot hold, or unreadable; the sprite is unchanged
    };
    Status status = Status::cannot_open;
    std::string what; // why it was refused, quoting the value found
    std::uint32_t missing_bytes = 0; // pixel bytes the file lacked; they read as 0
};

// One rectangular picture of palette indices and where it is drawn.
// The object owns `buff` and `Allocated_Page`; copying is not allowed.
class Sprite {
public:
    Sprite() = default;
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Releases what the sprite owns and makes it empty.
    void Clear();
    // Sets the drawing position; draws nothing.
    void Move(int16_t xx, int16_t yy);
    // Reads a sprite file into a new `buff`; ends the program through Error
    // when the file cannot be opened or its sizes cannot be held.
    void Load(const char* filename);
    // As Load, but hands every failure back instead of ending the program.
    // Refuses negative sizes and a width x height above 65535; a file
    // shorter than its header promises loads, the missing bytes 0.
    SpriteLoadReport Load_Checked(const char* filename);

    int16_t x = 0;
    int16_t y = 0;
    int16_t xsize = 0;
    int16_t ysize = 0;
    int16_t EmsPages = 0;
    int16_t* Allocated_Page = nullptr;
    uchar* buff = nullptr;
};
