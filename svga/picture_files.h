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
// refuses a shorter file.
ConvertResult read_palette_file(const char* palname, uchar* pal);

// Writes `picture` as the sprite file `sprname`, `frames` (at most 32767)
// as the animation file `aniname`, the 768 bytes of `pal` as the palette
// file `palname`; each target is replaced only when complete.
ConvertResult write_sprite_file(const char* sprname, const Picture& picture);
ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames);
ConvertResult write_palette_file(const char* palname, const uchar* pal);
