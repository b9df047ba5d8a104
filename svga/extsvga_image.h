// extsvga (image files): the cutout-to-sprite conversion, the palette
// extraction and the frame records they share with the linkers.
#pragma once

#include <cstdint>
#include <string>

#include "common/pixcore.h"

class OutFile;
struct PcxReport;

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
