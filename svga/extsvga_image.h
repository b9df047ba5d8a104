// extsvga (image files): the cutout-to-sprite conversion, the palette
// extraction and the frame records they share with the linkers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "common/pixcore.h"

class OutFile;
struct PcxReport;

// How a conversion went: on failure, the file at fault and what is wrong
// with it (quoting the value found).
struct ConvertResult {
    // A success.
    ConvertResult() = default;
    // A failure of `file_name`.  An empty `why` still makes a failure, told
    // as "failed, no reason given": nothing can turn it into a success.
    ConvertResult(std::string file_name, std::string why);

    bool ok() const { return !failed_; }

    std::string file;
    std::string what;

private:
    bool failed_ = false;
};

// `result` as a conversion's: a success stays one, a failure becomes the
// failure of `file` with its message.
ConvertResult checked(std::string file, const celkit::Result& result);

// What a decoded file is used for, which decides what is worth a warning.
enum class PcxUse {
    sprite, // its pixels become a sprite or frame record
    palette, // only its palette is taken
};

// Where the faithful reading of a decoded file likely gives what its author
// did not mean: a header that says other than 8 bits in one plane (a 24-bit
// picture reads as garbage), rows stored longer than the width so that pad
// bytes land inside a sprite, or no 0x0C marker before the palette (the last
// 768 bytes may not be a palette at all).  One phrase per finding, quoting
// the values found; empty for a standard 256-colour file.
std::vector<std::string> pcx_warnings(const PcxReport& report, PcxUse use);

// What keeps a decoded cutout from becoming a sprite or frame record: a
// refused file, a negative width or height (xmax below xmin), a width x
// height above 65535, or fewer decoded pixels than width x height.  A
// success when it can be used.  Sizes of 0 are a valid empty picture.
celkit::Result cutout_fault(const PcxReport& report);

// Decodes the cutout `pccname` with PcxToMem2 into `buff` (65535 bytes) and
// `pal` (768 bytes) and tests it with cutout_fault.  On success the record's
// sizes are Sprite_xsize and Sprite_ysize.  Warns (warn_about) of what
// pcx_warnings finds in a cutout that can be used.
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
// picture that cannot be read writes no palette file; one whose palette may
// not be one is warned of (pcx_warnings).
ConvertResult HueGrab(const char* pcxname, const char* palname);
