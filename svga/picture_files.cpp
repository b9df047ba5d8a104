#include "svga/picture_files.h"

#include <string>

#include "fileio/infile.h"
#include "fileio/outfile.h"
#include "svga/sprite_file.h"

namespace {

constexpr std::uint64_t kRecordHeaderBytes = 4;

// "frame 3 at offset 1234: " for a frame of an animation, "" for a sprite.
std::string where(int frame, std::uint64_t offset)
{
    if (frame < 0) {
        return {};
    }
    return "frame " + std::to_string(frame) + " at offset " + std::to_string(offset) + ": ";
}

// Reads the sprite record (sizes, then pixels) at `offset` into `picture`
// and moves `offset` past it; fails saying what is wrong with the record.
// `frame` is its index in an animation, or -1 for a sprite file.
celkit::Result read_record(const InFile& file, int frame, std::uint64_t& offset, Picture& picture)
{
    SpriteSizes sizes;
    celkit::Result fault = read_held_sizes(file, offset, kPictureBufferBytes, sizes);
    if (fault.ok()) {
        picture.xsize = sizes.xsize;
        picture.ysize = sizes.ysize;
        picture.pixels.resize(sizes.bytes());
        fault = read_sprite_pixels(file, offset + kRecordHeaderBytes, sizes, picture.pixels.data());
    }
    if (!fault.ok()) {
        return fault.prefixed(where(frame, offset));
    }
    offset += kRecordHeaderBytes + sizes.bytes();
    return {};
}

// Writes a sprite file (`counted` false, one record) or an animation file
// (the count, then every record) through OutFile.
ConvertResult write_records(const char* name, bool counted, const std::vector<Picture>& pictures)
{
    OutFile out;
    bool ok = out.open(name)
        && (!counted || out.write_le16(static_cast<std::uint16_t>(pictures.size())));
    for (const Picture& p : pictures) {
        ok = ok && write_sprite_record(out, p.xsize, p.ysize, p.pixels.data());
    }
    if (!ok || !out.commit()) {
        return {name, out.error()};
    }
    return {};
}

} // namespace

ConvertResult read_sprite_file(const char* sprname, Picture& picture)
{
    const InFile file(sprname);
    if (!file.is_open()) {
        return {sprname, file.error()};
    }
    std::uint64_t offset = 0;
    return checked(sprname, read_record(file, -1, offset, picture));
}

ConvertResult read_animation_file(const char* aniname, std::vector<Picture>& frames)
{
    frames.clear();
    const InFile file(aniname);
    if (!file.is_open()) {
        return {aniname, file.error()};
    }
    int16_t count = 0;
    const celkit::Result counted = read_le16(file, 0, "its frame count", count);
    if (!counted.ok()) {
        return checked(aniname, counted);
    }
    frames.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::uint64_t offset = 2;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const celkit::Result read = read_record(file, static_cast<int>(i), offset, frames[i]);
        if (!read.ok()) {
            frames.clear();
            return checked(aniname, read);
        }
    }
    return {};
}

ConvertResult read_palette_file(const char* palname, uchar* pal)
{
    const InFile file(palname);
    if (!file.is_open()) {
        return {palname, file.error()};
    }
    const long got = file.read_at(pal, kPaletteBytes, 0);
    if (got < 0) {
        return {palname, file.error()};
    }
    if (got < static_cast<long>(kPaletteBytes)) {
        return {
            palname, "too short for a palette file: " + std::to_string(got) + " bytes, not 768"};
    }
    return {};
}

ConvertResult write_sprite_file(const char* sprname, const Picture& picture)
{
    return write_records(sprname, false, {picture});
}

ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames)
{
    return write_records(aniname, true, frames);
}

ConvertResult write_palette_file(const char* palname, const uchar* pal)
{
    OutFile out;
    if (!out.open(palname) || !out.write(pal, kPaletteBytes) || !out.commit()) {
        return {palname, out.error()};
    }
    return {};
}
