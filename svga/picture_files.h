// picture_files: sprite, animation and palette files read whole into memory
// and written whole, each checked against its layout, for the programs that
// turn them into other pictures and back (celpng, pngcel).
//
// Nothing here ends the program or touches the emulated PC: every failure
// comes back as a ConvertResult naming the file and quoting what was found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixcore.h"
#include "svga/extsvga_image.h"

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

// Reads every frame of the animation file `aniname`; a count of 0 or less
// gives no frame.  Refuses a file without a count and a frame record that
// a sprite file would be refused for (the message names the frame and the
// offset of its record).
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
