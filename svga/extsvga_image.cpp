/*
 * Turns PCX pictures into sprite files and palette files, opening the output only once the input
 * has proved usable. For a sprite, the decoder fills a buffer and a report, the report is tested
 * for sizes and pixel counts that a record cannot take, and then the record is written. For a
 * palette, only the palette is read and no size is tested. Odd but usable input raises warnings
 * that leave the result a success. The sprite's sizes reach the writer through Sprite_xsize and
 * Sprite_ysize, not through the report.
 */
#include "svga/extsvga_image.h"

#include <cstdio>
#include <memory>

#include "fileio/outfile.h"
#include "svga/extsvga_error.h"
#include "svga/pcx2mem.h"

namespace {

// A picture buffer whose bytes are left untouched until the decoder writes
// them, so a small cutout costs only the pages it fills.
std::unique_ptr<uchar[]> picture_buffer()
{
    // A plain array new leaves the bytes uninitialised; make_unique or a trailing () would clear
    // the whole buffer.
    return std::unique_ptr<uchar[]>(new uchar[kPictureBufferBytes]);
}

// Creates `name`, lets `fill` write it, and puts it in place.
template <typename Fill> ConvertResult write_output(const char* name, Fill fill)
{
    OutFile out;
    // The order matters: commit runs only after open and fill have both succeeded, and the first
    // step to fail ends the chain.
    if (!out.open(name) || !fill(out) || !out.commit()) {
        return {name, out.error()};
    }
    return {};
}

// Why a size, read as a signed 16-bit value, is negative: the far edge lies
// below the near one, or the edges are more than 32767 apart.
std::string negative_size(const char* size_name, int16_t size, const char* low_name,
    std::uint16_t low, const char* high_name, std::uint16_t high)
{
    char text[160] = {};
    // Edges 0 and 39999 are in order but span 40000, which reads as -25536 in 16 bits and takes
    // the second message; edges 10 and 5 take the first.
    if (high < low) {
        std::snprintf(
            text, sizeof text, "%s is %d: %s is below %s", size_name, size, high_name, low_name);
    } else {
        std::snprintf(text, sizeof text, "%s is %d: %s %u to %s %u spans %u, more than 32767",
            size_name, size, low_name, low, high_name, high, high - low + 1u);
    }
    return text;
}

void warn_all(const char* name, const PcxReport& report, PcxUse use)
{
    for (const std::string& what : pcx_warnings(report, use)) {
        warn_about(name, what);
    }
}

} // namespace

ConvertResult::ConvertResult(std::string file_name, std::string why)
    : file(std::move(file_name)), what(why.empty() ? "failed, no reason given" : std::move(why)),
      failed_(true)
{
}

ConvertResult checked(std::string file, const celkit::Result& result)
{
    if (result.ok()) {
        return {};
    }
    return {std::move(file), result.why()};
}

std::vector<std::string> pcx_warnings(const PcxReport& report, PcxUse use)
{
    std::vector<std::string> found;
    if (report.status != PcxStatus::decoded) {
        return found;
    }
    char text[200] = {};
    if (report.bits_per_pixel != 8 || report.planes != 1) {
        std::snprintf(text, sizeof text,
            "the header says %u bits in %u planes, not 8 bits in one plane: read as 256 "
            "colours all the same",
            report.bits_per_pixel, report.planes);
        found.emplace_back(text);
    }
    const auto width = static_cast<int16_t>(report.width);
    const auto height = static_cast<int16_t>(report.height);
    // With width 5 and 6 bytes per line, the second row starts at index 6 instead of 5 and the
    // third at 12 instead of 10. A single row has no row after it to shift, hence the height test.
    if (use == PcxUse::sprite && width >= 0 && height > 1 && report.bytes_per_line > width) {
        std::snprintf(text, sizeof text,
            "rows are stored as %u bytes for a width of %d: the pad bytes land inside the "
            "sprite and shift each row",
            report.bytes_per_line, width);
        found.emplace_back(text);
    }
    if (report.marker != 0x0C) {
        std::snprintf(text, sizeof text,
            "no palette marker: the byte before the last 768 is 0x%02X, not 0x0C; they are "
            "taken as the palette all the same",
            static_cast<unsigned>(report.marker));
        found.emplace_back(text);
    }
    return found;
}

celkit::Result cutout_fault(const PcxReport& report)
{
    if (report.status != PcxStatus::decoded) {
        return describe(report);
    }
    const auto width = static_cast<int16_t>(report.width);
    const auto height = static_cast<int16_t>(report.height);
    // Negative sizes must be refused before the product below, where the cast to unsigned would
    // turn -1 into 4294967295.
    if (width < 0) {
        return celkit::Result::failure(
            negative_size("width", width, "xmin", report.xmin, "xmax", report.xmax));
    }
    if (height < 0) {
        return celkit::Result::failure(
            negative_size("height", height, "ymin", report.ymin, "ymax", report.ymax));
    }
    char text[160] = {};
    // Neither size exceeds 32767 here, so the product is at most 1073676289 and cannot overflow 32
    // bits. A 300 x 300 picture gives 90000 and is refused.
    const std::uint32_t pixels
        = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    if (pixels > kPictureBufferBytes) {
        std::snprintf(text, sizeof text, "%d x %d is %u pixels, more than %u", width, height,
            pixels, kPictureBufferBytes);
        return celkit::Result::failure(text);
    }
    // Too few pixels would leave the end of the record to bytes the decoder never wrote. A size of
    // 0 needs no pixels and passes.
    if (report.pixel_bytes < pixels) {
        std::snprintf(text, sizeof text,
            "data decodes to %u pixels, fewer than the %u of its %d x %d size", report.pixel_bytes,
            pixels, width, height);
        return celkit::Result::failure(with_depth(report, text));
    }
    return {};
}

ConvertResult load_cutout(const char* pccname, uchar* buff, uchar* pal)
{
    PcxReport report;
    // The verdict comes from the report alone, through cutout_fault.
    PcxToMem2(pccname, buff, pal, &report);
    const celkit::Result usable = cutout_fault(report);
    if (!usable.ok()) {
        return checked(pccname, usable);
    }
    warn_all(pccname, report, PcxUse::sprite);
    return {};
}

bool write_sprite_record(OutFile& out, int16_t xsize, int16_t ysize, const uchar* pixels)
{
    const std::size_t bytes = static_cast<std::size_t>(xsize) * static_cast<std::size_t>(ysize);
    const auto width = static_cast<std::uint16_t>(xsize);
    const auto height = static_cast<std::uint16_t>(ysize);
    // Each size is stored low byte first: 320 is 0x0140 and becomes 0x40, 0x01. An empty picture
    // writes just these four bytes.
    const uchar sizes[4] = {static_cast<uchar>(width & 0xFF), static_cast<uchar>(width >> 8),
        static_cast<uchar>(height & 0xFF), static_cast<uchar>(height >> 8)};
    return out.write(sizes, sizeof sizes) && out.write(pixels, bytes);
}

ConvertResult CutCel(const char* pccname, const char* sprname)
{
    const auto buff = picture_buffer();
    uchar pal[kPaletteBytes];
    ConvertResult loaded = load_cutout(pccname, buff.get(), pal);
    if (!loaded.ok()) {
        return loaded;
    }
    // Reached only with a usable cutout, so the sizes are not negative and their product fits the
    // buffer.
    return write_output(sprname, [&](OutFile& out) {
        return write_sprite_record(out, Sprite_xsize, Sprite_ysize, buff.get());
    });
}

ConvertResult HueGrab(const char* pcxname, const char* palname)
{
    // The picture's pixels are never used: only the palette is read.
    uchar pal[kPaletteBytes];
    PcxReport report;
    if (PcxPalette(pcxname, pal, &report) < 0) {
        return {pcxname, describe(report).why()};
    }
    // The palette use leaves out the warning about padded rows, which do not affect the palette.
    warn_all(pcxname, report, PcxUse::palette);
    return write_output(palname, [&](OutFile& out) { return out.write(pal, kPaletteBytes); });
}
