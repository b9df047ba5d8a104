// pcx2mem: turns a 256-colour PCX picture or cutout into pixels in memory and
// a palette in the colour table's form.
//
// Both entry points read the file the same way: the 128-byte header (only the
// first byte and the four edges decide anything; the depth, the planes, the
// row length and the marker byte before the palette are only reported, for
// warnings and the words of a refusal), the run-length coded data area from offset 128 up to the
// last 769 bytes, and the palette in the last 768 bytes.  The decoder knows no rows: the data area
// is expanded byte after byte into the caller's 65535-byte buffer, pad bytes included, and cut at
// the buffer's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "common/pixcore.h"

// Size of the cutout last decoded by PcxToMem2; 0 at program start.
extern int16_t Sprite_xsize;
extern int16_t Sprite_ysize;

// Bytes of a PCX file that are not pixels: header, palette marker, palette.
inline constexpr std::uint32_t kPcxOverheadBytes = 128 + 1 + 768;

// How one call of the decoder went, for callers that must tell a good file
// from a bad one (the two entry points only return 1 or -1).
enum class PcxStatus {
    decoded, // result 1: pixels expanded, palette delivered
    cannot_open, // result -1: nothing touched
    not_pcx, // result -1: first byte is not 0x0A (or the file is empty)
    too_short, // result -1: 897 bytes or fewer, so no data area
    no_memory, // result -1: the scratch buffer could not be had
    read_failed, // result -1: the file could not be read to its end
};

struct PcxReport {
    PcxStatus status = PcxStatus::cannot_open;
    int error_number = 0; // errno for cannot_open and read_failed
    std::string reason; // cannot_open, read_failed: the file's own words, when it had any
    uchar first_byte = 0; // byte 0 of the file, when there is one
    std::uint32_t header_bytes = 0; // bytes of the 128-byte header present
    std::uint64_t file_bytes = 0; // the file's length L, once known
    std::uint16_t xmin = 0; // the four edges of the header, once read
    std::uint16_t ymin = 0;
    std::uint16_t xmax = 0;
    std::uint16_t ymax = 0;
    std::uint16_t width = 0; // xmax - xmin + 1 in 16-bit unsigned arithmetic
    std::uint16_t height = 0; // ymax - ymin + 1 likewise
    uchar bits_per_pixel = 0; // header byte 3, once read (8 for 256 colours)
    uchar planes = 0; // header byte 65 (1 for 256 colours)
    std::uint16_t bytes_per_line = 0; // header bytes 66-67: stored bytes of a row
    int marker = -1; // the byte before the palette (0x0C in a standard file), once read
    std::uint32_t pixel_bytes = 0; // bytes expanded into buf (size header not counted)
    bool output_full = false; // the expansion was cut at the buffer's end
};

// An 8-bit palette byte as the colour table takes it: shifted right by two
// places as a signed 8-bit value, so bits 7 and 6 repeat bit 7 of the byte
// (0xFC gives 0xFF, 0x80 gives 0xE0); its low six bits are the byte / 4.
constexpr uchar shift_palette_byte(uchar b)
{
    return static_cast<uchar>(static_cast<int8_t>(b) >> 2);
}

// Decodes `pcxname` into `buf` (65535 bytes; pixels from buf[3] behind a size
// header when `op` is 0, else from buf[0]) and its palette, each byte shifted
// right by two as a signed 8-bit value, into `palette` (768 bytes).  Returns
// 1, or -1 when the file is refused.  Does not touch Sprite_xsize/ysize.
// `report`, when given, receives the details.
int16_t PcxToMem(
    const char* pcxname, uchar* buf, uchar* palette, int16_t op, PcxReport* report = nullptr);

// As PcxToMem with a non-zero `op`, and stores the width and height in
// Sprite_xsize and Sprite_ysize once the header is read (also when the file
// is then refused for being too short).
int16_t PcxToMem2(const char* pcxname, uchar* buf, uchar* palette, PcxReport* report = nullptr);

// The palette of `pcxname` as PcxToMem delivers it, and the same refusals
// (the file cannot be opened or read, its first byte is not 0x0A, it has 897
// bytes or fewer), without expanding the data area: for a caller that uses
// nothing but the palette.  Returns 1 or -1; `report`'s pixel_bytes stays 0.
int16_t PcxPalette(const char* pcxname, uchar* palette, PcxReport* report = nullptr);

// What went wrong in `report`: a failure whose message is a phrase quoting
// the value found ("not a PCX file: first byte is 0x41, not 0x0A"); a
// success when it decoded.
celkit::Result describe(const PcxReport& report);

// `why` a file was refused, led by what its header says of its depth when
// that is not one plane of 8 bits ("3 planes of 8 bits (24-bit colour), not
// one plane of 8 bits: only 256-colour PCX files are read (...)"), so that a
// truecolour picture is not refused for its length or pixel count alone.
// `why` unchanged for a 256-colour header, or one too short to say.
std::string with_depth(const PcxReport& report, const std::string& why);

// Expands run-length coded `data` (`data_bytes` long) into `out`, writing at
// most `out_bytes` bytes; returns how many were written.  A run byte that is
// the last byte of the data writes nothing.  The core of the decoder, public
// for the benchmarks and the tests.
std::size_t pcx_expand(
    const uchar* data, std::size_t data_bytes, uchar* out, std::size_t out_bytes);
