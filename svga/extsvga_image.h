// extsvga (image files): the cutout-to-sprite conversion, the palette
// extraction and the frame records they share with the linkers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixcore.h"

class OutFile;
class Sprite;
struct PcxReport;
struct SpriteLoadReport;

// How a conversion went: on failure, the file at fault and what is wrong
// with it (quoting the value found).
struct ConvertResult {
    std::string file;
    std::string what;
    bool ok() const { return what.empty(); }
};

// What keeps a decoded cutout from becoming a sprite or frame record: a
// refused file, a negative width or height (xmax below xmin), a width x
// height above 65535, or fewer decoded pixels than width x height.  Empty
// when it can be used.  Sizes of 0 are a valid empty picture.
std::string cutout_fault(const PcxReport& report);

// Decodes the cutout `pccname` with PcxToMem2 into `buff` (65535 bytes) and
// `pal` (768 bytes) and tests it with cutout_fault.  On success the record's
// sizes are Sprite_xsize and Sprite_ysize.
ConvertResult load_cutout(const char* pccname, uchar* buff, uchar* pal);

// Appends one sprite record (xsize, ysize, then xsize x ysize pixels) to
// `out`; the sizes must not be negative.  False when the write fails.
bool write_sprite_record(OutFile& out, int16_t xsize, int16_t ysize, const uchar* pixels);

// Converts the cutout `pccname` into the sprite file `sprname`.  A cutout
// that cannot be used, or an output that cannot be written, leaves
// `sprname` as it was.
ConvertResult CutCel(const char* pccname, const char* sprname);

// Writes the palette of the PCX picture `pcxname` (each byte shifted right by
// two as a signed 8-bit value) as the 768-byte palette file `palname`.  A
// picture that cannot be read writes no palette file.
ConvertResult HueGrab(const char* pcxname, const char* palname);

// What keeps a sprite that Sprite::Load_Checked read from standing for its
// file: a refusal, or a file shorter than its header promises (quoting the
// bytes missing).  Empty when the whole picture was read.
std::string sprite_load_fault(const SpriteLoadReport& report, const Sprite& sprite);

// A picture of palette indices held whole in memory: a sprite, or one frame
// of an animation.
struct Picture {
    int16_t xsize = 0;
    int16_t ysize = 0;
    std::vector<uchar> pixels; // xsize x ysize, row after row
};

// Reads the sprite file `sprname` whole; refuses what Sprite::Load_Checked
// refuses and a file shorter than its sizes promise.
ConvertResult read_sprite_file(const char* sprname, Picture& picture);

// Reads every frame of the animation file `aniname`; a count of 0 or less
// gives no frame.  Refuses a file without a count, a frame with a negative
// size or more than 65535 pixels, and a file that ends inside a frame (the
// message names the frame and its offset).
ConvertResult read_animation_file(const char* aniname, std::vector<Picture>& frames);

// Reads the first 768 bytes of the palette file `palname` into `pal`;
// refuses a shorter file.
ConvertResult read_palette_file(const char* palname, uchar* pal);

// Writes `picture` as the sprite file `sprname`, `frames` as the animation
// file `aniname`, and the 768 bytes of `pal` as the palette file `palname`;
// each target is replaced only when complete.
ConvertResult write_sprite_file(const char* sprname, const Picture& picture);
ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames);
ConvertResult write_palette_file(const char* palname, const uchar* pal);
