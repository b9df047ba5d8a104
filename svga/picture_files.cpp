#include "svga/picture_files.h"

#include <algorithm>
#include <limits>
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

// Reads the sizes of the sprite record at `offset` and checks them against
// `file_bytes`, the file's length; fails saying what is wrong with the
// record.  `frame` is its index in an animation, or -1 for a sprite file.
celkit::Result read_record_sizes(
    const InFile& file, int frame, std::uint64_t offset, long long file_bytes, SpriteSizes& sizes)
{
    celkit::Result fault = read_held_sizes(file, offset, kPictureBufferBytes, sizes);
    const std::uint64_t end = offset + kRecordHeaderBytes + sizes.bytes();
    if (fault.ok() && end > static_cast<std::uint64_t>(file_bytes)) {
        const std::uint64_t missing = end - static_cast<std::uint64_t>(std::max(file_bytes, 0LL));
        fault = celkit::Result::failure(missing_pixels_text(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(missing, sizes.bytes())), sizes));
    }
    return fault.prefixed(where(frame, offset));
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
    // The pixels' read says what is missing: a pipe need not be read to its
    // end for its length.
    SpriteSizes sizes;
    celkit::Result fault
        = read_record_sizes(file, -1, 0, std::numeric_limits<long long>::max(), sizes);
    if (fault.ok()) {
        picture.xsize = sizes.xsize;
        picture.ysize = sizes.ysize;
        picture.pixels.resize(sizes.bytes());
        fault = read_sprite_pixels(file, kRecordHeaderBytes, sizes, picture.pixels.data());
    }
    return checked(sprname, fault);
}

AnimationRecords::AnimationRecords() = default;

AnimationRecords::~AnimationRecords() = default;

ConvertResult AnimationRecords::open(const char* aniname)
{
    name_ = aniname;
    sizes_.clear();
    offsets_.clear();
    file_ = std::make_unique<InFile>(aniname);
    if (!file_->is_open()) {
        return {aniname, file_->error()};
    }
    int16_t count = 0;
    const celkit::Result counted = read_le16(*file_, 0, "its frame count", count);
    if (!counted.ok()) {
        return checked(aniname, counted);
    }
    if (count < 0) {
        return {aniname,
            "frame count " + std::to_string(count)
                + " is negative: an animation holds 0 to 32767 frames"};
    }
    const long long file_bytes = count > 0 ? file_->length() : 0;
    if (file_bytes < 0) {
        return {aniname, file_->error()};
    }
    std::uint64_t offset = 2;
    for (int i = 0; i < count; ++i) {
        SpriteSizes sizes;
        const celkit::Result read = read_record_sizes(*file_, i, offset, file_bytes, sizes);
        if (!read.ok()) {
            sizes_.clear();
            offsets_.clear();
            return checked(aniname, read);
        }
        sizes_.push_back(sizes);
        offsets_.push_back(offset + kRecordHeaderBytes);
        offset += kRecordHeaderBytes + sizes.bytes();
    }
    return {};
}

ConvertResult AnimationRecords::read_rows(
    std::size_t index, int first_row, int rows, uchar* pixels) const
{
    const SpriteSizes sizes = sizes_[index];
    const auto width = static_cast<std::uint64_t>(sizes.xsize);
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    const long got = file_->read_at(
        pixels, bytes, offsets_[index] + width * static_cast<std::uint64_t>(first_row));
    if (got < 0) {
        return {name_, file_->error()};
    }
    if (static_cast<std::size_t>(got) < bytes) {
        // The file was cut after it was opened.
        return {name_,
            where(static_cast<int>(index), offsets_[index] - kRecordHeaderBytes)
                + missing_pixels_text(
                    static_cast<std::uint32_t>(bytes - static_cast<std::size_t>(got)), sizes)};
    }
    return {};
}

ConvertResult read_animation_file(const char* aniname, std::vector<Picture>& frames)
{
    frames.clear();
    AnimationRecords records;
    ConvertResult result = records.open(aniname);
    for (std::size_t i = 0; i < records.sizes().size() && result.ok(); ++i) {
        const SpriteSizes sizes = records.sizes()[i];
        Picture& frame = frames.emplace_back();
        frame.xsize = sizes.xsize;
        frame.ysize = sizes.ysize;
        frame.pixels.resize(sizes.bytes());
        result = records.read_rows(i, 0, sizes.ysize, frame.pixels.data());
    }
    if (!result.ok()) {
        frames.clear();
    }
    return result;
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
