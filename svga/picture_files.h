// picture_files: sprite, animation and palette files read whole into memory
// and written whole, each checked against its layout, for the programs that
// turn them into other pictures and back (celpng, pngcel).
//
// Nothing here ends the program or touches the emulated PC: every failure
// comes back as a ConvertResult naming the file and quoting what was found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/pixcore.h"
#include "svga/extsvga_image.h"
#include "svga/sprite_file.h"

class InFile;

// A picture of palette indices held whole in memory: a sprite, or one frame
// of an animation.
struct Picture {
    int16_t xsize = 0;
    int16_t ysize = 0;
    std::vector<uchar> pixels; // xsize x ysize, row after row
};

// Reads the sprite file `sprname`: its sizes and every pixel they promise.
// Refuses a negative size, more than 65535 pixels, and a file that ends
// before its last pixel.
ConvertResult read_sprite_file(const char* sprname, Picture& picture);

// An animation file whose count and every record's sizes have been read and
// checked, its pixels left in the file until asked for, so that what a
// whole animation would make can be judged before a pixel is held.
class AnimationRecords {
public:
    AnimationRecords();
    ~AnimationRecords();
    AnimationRecords(const AnimationRecords&) = delete;
    AnimationRecords& operator=(const AnimationRecords&) = delete;

    // Opens `aniname` and reads its frame count and the sizes of every
    // record; a count of 0 gives no frame.  Refuses what
    // read_animation_file refuses, with the same words, reading no pixel.
    ConvertResult open(const char* aniname);
    // The sizes of each frame, in order.
    const std::vector<SpriteSizes>& sizes() const { return sizes_; }
    // Reads `rows` rows from row `first_row` of frame `index` (all within
    // its sizes) into `pixels`, row after row.
    ConvertResult read_rows(std::size_t index, int first_row, int rows, uchar* pixels) const;

private:
    std::string name_;
    std::unique_ptr<InFile> file_;
    std::vector<SpriteSizes> sizes_;
    std::vector<std::uint64_t> offsets_; // of each record's first pixel
};

// Reads every frame of the animation file `aniname`; a count of 0 gives no
// frame.  Refuses a file without a count, a negative count (quoted), and a
// frame record that a sprite file would be refused for (the message names
// the frame and the offset of its record).
ConvertResult read_animation_file(const char* aniname, std::vector<Picture>& frames);

// Reads the first 768 bytes of the palette file `palname` into `pal`;
// refuses a shorter file.  Warns (palette_file_warning) when the file looks
// like another kind of palette or picture, and reads it all the same.
ConvertResult read_palette_file(const char* palname, uchar* pal);

// What the bytes given where a palette file goes look like.  A palette file
// is 768 bytes of 6-bit values (0 to 63), or huegrab's narrowing of bright
// 8-bit values (0xE0 to 0xFF); the other kinds are files people hold that
// the programs would read as raw colours.
enum class PaletteLook {
    palette, // nothing else recognised (its length aside)
    short_file, // fewer than 768 bytes and no signature
    long_file, // more than 768 bytes and no signature
    jasc, // text starting "JASC-PAL"
    gimp, // text starting "GIMP Palette"
    png, // the PNG signature
    pcx, // a PCX header (0x0A, version, run-length coding) and more than 897 bytes
    eight_bit, // a byte from 64 to 0xDF among the first 768: an 8-bit colour table
};

// The look of a palette file and the first byte that decided an eight_bit
// look.
struct PaletteFileLook {
    PaletteLook look = PaletteLook::palette;
    std::size_t offset = 0; // eight_bit: where the first 8-bit value is
    uchar value = 0; // eight_bit: that value
};

// Classifies a palette file from `head`, its first `head_bytes` bytes (up
// to 768 are looked at), and `file_bytes`, its whole length (-1 when not
// known: then only `head` decides).  Signatures come first, then the 8-bit
// values, then the length.  Reads nothing; the one place every reader of
// palette files asks.
PaletteFileLook classify_palette_file(
    const uchar* head, std::size_t head_bytes, long long file_bytes);

// The warning for `look` of the file `palname` of `file_bytes` bytes: what
// it looks like and the command that converts it; empty for palette and
// short_file (the caller says what a short file gives).
std::string palette_file_warning(
    const PaletteFileLook& look, const std::string& palname, long long file_bytes);

// The warning of the palette loader (SetPal) for a palette file of only
// `got` bytes (fewer than 768): the colours it lacks are loaded as 0.
std::string short_palette_warning(std::size_t got);

// Whether the file `file` of `file_bytes` bytes reads as an animation file
// rather than a sprite file: a frame count from 1 to 32767, then as many
// records whose sizes (none negative) fill the file to its last byte, where
// a sprite of its first four bytes' sizes would not.  `frames` receives the
// count.
bool looks_like_animation(const InFile& file, long long file_bytes, int& frames);

// The warning for the sprite file `file` (named `sprname`) whose first
// sizes are `sizes`, loaded as a sprite: that it looks like an animation
// (and how to show one), or that it is longer than its sizes promise; empty
// when it is neither, and for a pipe, which is not read on for its length.
std::string sprite_file_warning(const InFile& file, const char* sprname, SpriteSizes sizes);

// The length of `file` when it is a plain file, as it was opened; -1 for
// a pipe or a device (whose length would mean reading it to its end) and
// when the length cannot be had.
long long plain_file_length(const InFile& file);

// Writes `picture` as the sprite file `sprname`, `frames` (at most 32767)
// as the animation file `aniname`, the 768 bytes of `pal` as the palette
// file `palname`; each target is replaced only when complete.
ConvertResult write_sprite_file(const char* sprname, const Picture& picture);
ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames);
ConvertResult write_palette_file(const char* palname, const uchar* pal);
