#include "svga/extsvga_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fileio/infile.h"
#include "fileio/outfile.h"
#include "svga/pcx2mem.h"

namespace {

// A picture buffer whose bytes are left untouched until the decoder writes
// them, so a small cutout costs only the pages it fills.
std::unique_ptr<uchar[]> picture_buffer()
{
    return std::unique_ptr<uchar[]>(new uchar[kPictureBufferBytes]);
}

// Creates `name`, lets `fill` write it, and puts it in place.
template <typename Fill> ConvertResult write_output(const char* name, Fill fill)
{
    OutFile out;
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
    if (high < low) {
        std::snprintf(
            text, sizeof text, "%s is %d: %s is below %s", size_name, size, high_name, low_name);
    } else {
        std::snprintf(text, sizeof text, "%s is %d: %s %u to %s %u spans %u, more than 32767",
            size_name, size, low_name, low, high_name, high, high - low + 1u);
    }
    return text;
}

} // namespace

std::string cutout_fault(const PcxReport& report)
{
    if (report.status != PcxStatus::decoded) {
        return describe(report);
    }
    const auto width = static_cast<int16_t>(report.width);
    const auto height = static_cast<int16_t>(report.height);
    if (width < 0) {
        return negative_size("width", width, "xmin", report.xmin, "xmax", report.xmax);
    }
    if (height < 0) {
        return negative_size("height", height, "ymin", report.ymin, "ymax", report.ymax);
    }
    char text[160] = {};
    const std::uint32_t pixels
        = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    if (pixels > kPictureBufferBytes) {
        std::snprintf(text, sizeof text, "%d x %d is %u pixels, more than %u", width, height,
            pixels, kPictureBufferBytes);
        return text;
    }
    if (report.pixel_bytes < pixels) {
        std::snprintf(text, sizeof text,
            "data decodes to %u pixels, fewer than the %u of its %d x %d size", report.pixel_bytes,
            pixels, width, height);
        return text;
    }
    return {};
}

ConvertResult load_cutout(const char* pccname, uchar* buff, uchar* pal)
{
    PcxReport report;
    PcxToMem2(pccname, buff, pal, &report);
    return {pccname, cutout_fault(report)};
}

bool write_sprite_record(OutFile& out, int16_t xsize, int16_t ysize, const uchar* pixels)
{
    const std::size_t bytes = static_cast<std::size_t>(xsize) * static_cast<std::size_t>(ysize);
    return out.write_le16(static_cast<std::uint16_t>(xsize))
        && out.write_le16(static_cast<std::uint16_t>(ysize)) && out.write(pixels, bytes);
}

ConvertResult CutCel(const char* pccname, const char* sprname)
{
    const auto buff = picture_buffer();
    uchar pal[kPaletteBytes];
    ConvertResult loaded = load_cutout(pccname, buff.get(), pal);
    if (!loaded.ok()) {
        return loaded;
    }
    return write_output(sprname, [&](OutFile& out) {
        return write_sprite_record(out, Sprite_xsize, Sprite_ysize, buff.get());
    });
}

ConvertResult HueGrab(const char* pcxname, const char* palname)
{
    const auto buff = picture_buffer();
    uchar pal[kPaletteBytes];
    PcxReport report;
    if (PcxToMem(pcxname, buff.get(), pal, 1, &report) < 0) {
        return {pcxname, describe(report)};
    }
    return write_palette_file(palname, pal);
}

std::string sprite_load_fault(const SpriteLoadReport& report, const Sprite& sprite)
{
    if (report.status != SpriteLoadReport::Status::loaded) {
        return report.what;
    }
    if (report.missing_bytes == 0) {
        return {};
    }
    const std::uint32_t promised
        = static_cast<std::uint32_t>(sprite.xsize) * static_cast<std::uint32_t>(sprite.ysize);
    char text[160] = {};
    std::snprintf(text, sizeof text,
        "shorter than its header promises: %u of its %d x %d = %u pixel bytes missing",
        report.missing_bytes, sprite.xsize, sprite.ysize, promised);
    return text;
}

ConvertResult read_sprite_file(const char* sprname, Picture& picture)
{
    Sprite sprite;
    const std::string fault = sprite_load_fault(sprite.Load_Checked(sprname), sprite);
    if (!fault.empty()) {
        return {sprname, fault};
    }
    picture.xsize = sprite.xsize;
    picture.ysize = sprite.ysize;
    picture.pixels.assign(sprite.buff,
        sprite.buff
            + static_cast<std::size_t>(sprite.xsize) * static_cast<std::size_t>(sprite.ysize));
    return {};
}

namespace {

std::string cannot(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Reads the frame record at `offset` into `frame`; empty, or what is wrong
// with it.  `offset` moves past the record.
std::string read_frame_record(const InFile& file, int index, std::uint64_t& offset, Picture& frame)
{
    char text[200] = {};
    unsigned char header[4] = {};
    const long header_got = file.read_at(header, sizeof header, offset);
    if (header_got < 0) {
        return cannot("cannot read");
    }
    if (header_got < 4) {
        std::snprintf(text, sizeof text,
            "frame %d at offset %llu: the file ends after %ld of its 4 size bytes", index,
            static_cast<unsigned long long>(offset), header_got);
        return text;
    }
    frame.xsize = static_cast<int16_t>(header[0] | (header[1] << 8));
    frame.ysize = static_cast<int16_t>(header[2] | (header[3] << 8));
    if (frame.xsize < 0 || frame.ysize < 0) {
        std::snprintf(text, sizeof text,
            "frame %d at offset %llu: sizes %d x %d: a size is negative", index,
            static_cast<unsigned long long>(offset), frame.xsize, frame.ysize);
        return text;
    }
    const std::uint32_t bytes
        = static_cast<std::uint32_t>(frame.xsize) * static_cast<std::uint32_t>(frame.ysize);
    if (bytes > kPictureBufferBytes) {
        std::snprintf(text, sizeof text,
            "frame %d at offset %llu: %d x %d is %u pixels, more than %u", index,
            static_cast<unsigned long long>(offset), frame.xsize, frame.ysize, bytes,
            kPictureBufferBytes);
        return text;
    }
    frame.pixels.resize(bytes);
    const long got = file.read_at(frame.pixels.data(), bytes, offset + 4);
    if (got < 0) {
        return cannot("cannot read");
    }
    if (static_cast<std::uint32_t>(got) < bytes) {
        std::snprintf(text, sizeof text,
            "frame %d at offset %llu: the file ends %u bytes short of its %d x %d = %u pixels",
            index, static_cast<unsigned long long>(offset), bytes - static_cast<std::uint32_t>(got),
            frame.xsize, frame.ysize, bytes);
        return text;
    }
    offset += 4 + bytes;
    return {};
}

} // namespace

ConvertResult read_animation_file(const char* aniname, std::vector<Picture>& frames)
{
    frames.clear();
    const InFile file(aniname);
    if (!file.is_open()) {
        return {aniname, cannot("cannot open")};
    }
    unsigned char count_bytes[2] = {};
    const long got = file.read_at(count_bytes, sizeof count_bytes, 0);
    if (got < 0) {
        return {aniname, cannot("cannot read")};
    }
    if (got < 2) {
        return {aniname,
            "too short for an animation file: " + std::to_string(got)
                + " bytes, the frame count alone takes 2"};
    }
    const auto count = static_cast<int16_t>(count_bytes[0] | (count_bytes[1] << 8));
    frames.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::uint64_t offset = 2;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::string fault = read_frame_record(file, static_cast<int>(i), offset, frames[i]);
        if (!fault.empty()) {
            frames.clear();
            return {aniname, fault};
        }
    }
    return {};
}

ConvertResult read_palette_file(const char* palname, uchar* pal)
{
    const InFile file(palname);
    if (!file.is_open()) {
        return {palname, cannot("cannot open")};
    }
    const long got = file.read_at(pal, kPaletteBytes, 0);
    if (got < 0) {
        return {palname, cannot("cannot read")};
    }
    if (got < static_cast<long>(kPaletteBytes)) {
        return {
            palname, "too short for a palette file: " + std::to_string(got) + " bytes, not 768"};
    }
    return {};
}

ConvertResult write_sprite_file(const char* sprname, const Picture& picture)
{
    return write_output(sprname, [&](OutFile& out) {
        return write_sprite_record(out, picture.xsize, picture.ysize, picture.pixels.data());
    });
}

ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames)
{
    return write_output(aniname, [&](OutFile& out) {
        bool ok = out.write_le16(static_cast<std::uint16_t>(frames.size()));
        for (const Picture& frame : frames) {
            ok = ok && write_sprite_record(out, frame.xsize, frame.ysize, frame.pixels.data());
        }
        return ok;
    });
}

ConvertResult write_palette_file(const char* palname, const uchar* pal)
{
    return write_output(palname, [&](OutFile& out) { return out.write(pal, kPaletteBytes); });
}
