/*
 * Loads and stores sprites, animations and palettes, and words a warning when a file's bytes look
 * like another format. A sprite record is a 4-byte size header followed by its pixels; an
 * animation puts a 16-bit count in front of its records, so a record is found by walking the ones
 * before it. AnimationRecords makes that walk once in open, and read_rows then goes straight to
 * the stored offsets. Warnings leave the result unchanged, while failures come back as a
 * ConvertResult with the file's name and the cause. Writers go through OutFile and end with
 * commit.
 */
#include "svga/picture_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "fileio/infile.h"
#include "fileio/outfile.h"
#include "svga/extsvga_error.h"
#include "svga/pcx2mem.h"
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
    // In 64 bits, so a record near the end of a long file does not wrap. A 10 x 10 record at
    // offset 2 ends at 2 + 4 + 100 = 106; in a file of 100 bytes, 6 are missing.
    const std::uint64_t end = offset + kRecordHeaderBytes + sizes.bytes();
    if (fault.ok() && end > static_cast<std::uint64_t>(file_bytes)) {
        const std::uint64_t missing = end - static_cast<std::uint64_t>(std::max(file_bytes, 0LL));
        // Capped at the record's own pixel count, so the message does not claim more missing
        // pixels than the record has.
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
        // Once a step has failed, the && skips the writes that follow, and commit below is not
        // reached.
        ok = ok && write_sprite_record(out, p.xsize, p.ysize, p.pixels.data());
    }
    if (!ok || !out.commit()) {
        return {name, out.error()};
    }
    return {};
}

// Whether `head` (of `head_bytes`) starts with the text `signature`.
bool starts_with(const uchar* head, std::size_t head_bytes, const char* signature)
{
    const std::size_t n = std::strlen(signature);
    // The length test comes first, so memcmp does not read past a head shorter than the signature;
    // head needs no terminating zero.
    return head_bytes >= n && std::memcmp(head, signature, n) == 0;
}

// Whether `head` starts as a PCX header does: the maker byte 0x0A, a
// version (0, 2, 3, 4 or 5), run-length coding and 1, 2, 4 or 8 bits.
bool pcx_header(const uchar* head, std::size_t head_bytes)
{
    return head_bytes >= 4 && head[0] == 0x0A && (head[1] == 0 || (head[1] >= 2 && head[1] <= 5))
        && head[2] == 1 && (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8);
}

// " of N bytes" for a known length, "" for an unknown one.
std::string length_text(long long file_bytes)
{
    return file_bytes < 0 ? std::string() : " of " + std::to_string(file_bytes) + " bytes";
}

} // namespace

// Tests run from the most telling to the least: signatures at the start, then the value of the
// bytes, then the length. A text palette would also fail the value test, since its letters are 64
// or above, so it has to be recognised before that.
PaletteFileLook classify_palette_file(
    const uchar* head, std::size_t head_bytes, long long file_bytes)
{
    constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PaletteFileLook found;
    const auto known = static_cast<long long>(kPaletteBytes);
    if (starts_with(head, head_bytes, "JASC-PAL")) {
        found.look = PaletteLook::jasc;
    } else if (starts_with(head, head_bytes, "GIMP Palette")) {
        found.look = PaletteLook::gimp;
    } else if (head_bytes >= sizeof kPngSignature
        && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
        found.look = PaletteLook::png;
    } else if (pcx_header(head, head_bytes)
        && file_bytes > static_cast<long long>(kPcxOverheadBytes)) {
        found.look = PaletteLook::pcx;
    } else {
        const std::size_t n = std::min<std::size_t>(head_bytes, kPaletteBytes);
        // Stops at the first byte out of range, so the offset and value reported are those of the
        // earliest one.
        for (std::size_t i = 0; i < n && found.look == PaletteLook::palette; ++i) {
            // Bytes from 0xE0 up are accepted along with 0 to 63, because shift_palette_byte
            // sign-extends: a PCX palette byte of 0x80 is stored as 0xE0 and 0xFF as 0xFF. A
            // palette saved from a PCX file therefore does not count as 8-bit.
            if (head[i] >= 64 && head[i] < 0xE0) {
                found = {PaletteLook::eight_bit, i, head[i]};
            }
        }
        // With no known length, the bytes actually read stand in for it, so a pipe that delivered
        // 768 bytes passes as a palette.
        const long long bytes = file_bytes >= 0 ? file_bytes : static_cast<long long>(head_bytes);
        if (found.look == PaletteLook::palette && bytes != known) {
            found.look = bytes < known ? PaletteLook::short_file : PaletteLook::long_file;
        }
    }
    return found;
}

std::string palette_file_warning(
    const PaletteFileLook& look, const std::string& palname, long long file_bytes)
{
    const std::string convert = ": convert it with pngcel palette " + palname + " <palfile>";
    const std::string raw = ", not a palette file: its bytes are read as colours all the same";
    switch (look.look) {
    case PaletteLook::palette:
    // A short file gets no words here: read_palette_file turns it into a failure, and
    // short_palette_warning has the text for loading it anyway.
    case PaletteLook::short_file:
        return {};
    case PaletteLook::long_file:
        return std::to_string(file_bytes)
            + " bytes, where a palette file has 768: the bytes past 768 are not read";
    case PaletteLook::jasc:
        return "looks like a JASC palette (text starting \"JASC-PAL\")" + raw + convert;
    case PaletteLook::gimp:
        return "looks like a GIMP palette (text starting \"GIMP Palette\")" + raw + convert;
    case PaletteLook::png:
        return "looks like a PNG picture" + raw + convert;
    case PaletteLook::pcx:
        return "looks like a PCX picture" + length_text(file_bytes) + raw + convert;
    case PaletteLook::eight_bit: {
        char value[64] = {};
        std::snprintf(value, sizeof value, "byte %zu is 0x%02X", look.offset, look.value);
        return std::string("holds 8-bit colour values (") + value
            + ", where a palette file holds 0 to 63): it looks like an 8-bit colour table "
              "such as an Adobe .act; the window keeps only the low six bits of each"
            + convert;
    }
    }
    return {};
}

std::string short_palette_warning(std::size_t got)
{
    return "only " + std::to_string(got)
        + " bytes, where a palette file has 768: the colours it lacks are loaded as 0";
}

// Follows the record headers from offset 2 and answers true when the last record ends exactly at
// the file's end. Two frames of 10 x 10 need 2 + 2 * (4 + 100) = 210 bytes; a file of 211 is not
// taken for an animation. The pixels are not read.
bool looks_like_animation(const InFile& file, long long file_bytes, int& frames)
{
    int16_t count = 0;
    if (file_bytes < 2 || !read_le16(file, 0, "its frame count", count).ok() || count <= 0) {
        return false;
    }
    std::uint64_t offset = 2;
    for (int i = 0; i < count; ++i) {
        SpriteSizes sizes;
        // Negative sizes are turned away before bytes() is used to advance the offset.
        if (!read_sprite_sizes(file, offset, sizes).ok() || sizes.xsize < 0 || sizes.ysize < 0) {
            return false;
        }
        offset += kRecordHeaderBytes + sizes.bytes();
        // Tested inside the loop, so a wrong count, which may be as high as 32767, ends the walk
        // as soon as a record passes the end.
        if (offset > static_cast<std::uint64_t>(file_bytes)) {
            return false;
        }
    }
    frames = count;
    return offset == static_cast<std::uint64_t>(file_bytes);
}

// Gives -1, read by the callers as "unknown", for a pipe or other non-regular file, without asking
// it for a length.
long long plain_file_length(const InFile& file)
{
    return file.is_regular() ? file.length() : -1;
}

std::string sprite_file_warning(const InFile& file, const char* sprname, SpriteSizes sizes)
{
    const long long file_bytes = plain_file_length(file);
    const std::uint64_t sprite_bytes = kRecordHeaderBytes + sizes.bytes();
    // An exact fit settles the matter, so the animation walk is made just for files whose length
    // disagrees with the sprite's sizes.
    if (file_bytes < 0 || static_cast<std::uint64_t>(file_bytes) == sprite_bytes) {
        return {};
    }
    const std::string as_sprite = std::to_string(sizes.xsize) + " x " + std::to_string(sizes.ysize);
    int frames = 0;
    // Comes before the plain length warning because an animation read as a sprite is usually too
    // long as well. Its count and the first word of its first record pass for the two sizes: two
    // frames of 10 x 10 look like a 20-pixel sprite of 24 bytes in a file of 210.
    if (looks_like_animation(file, file_bytes, frames)) {
        return "looks like an animation file (" + std::to_string(frames)
            + " frames whose records fill its " + std::to_string(file_bytes)
            + " bytes), not a sprite file: read as a " + as_sprite
            + " sprite all the same; show it with reelrun " + sprname
            + " <palfile>, or convert it with celpng sheet " + std::string(sprname)
            + " <palfile> <pngfile>";
    }
    if (static_cast<std::uint64_t>(file_bytes) > sprite_bytes) {
        return std::to_string(file_bytes) + " bytes, where a " + as_sprite + " sprite file has "
            + std::to_string(sprite_bytes) + ": the bytes past are not read";
    }
    return {};
}

ConvertResult read_sprite_file(const char* sprname, Picture& picture)
{
    const InFile file(sprname);
    if (!file.is_open()) {
        return {sprname, file.error()};
    }
    // The pixels' read says what is missing: a pipe need not be read to its
    // end for its length.
    SpriteSizes sizes;
    // The largest long long as length keeps the missing-pixels test from firing, leaving a cut
    // file to read_sprite_pixels below.
    celkit::Result fault
        = read_record_sizes(file, -1, 0, std::numeric_limits<long long>::max(), sizes);
    if (fault.ok()) {
        // The picture is changed before its pixels are read, so after a failure its contents are
        // not to be used.
        picture.xsize = sizes.xsize;
        picture.ysize = sizes.ysize;
        picture.pixels.resize(sizes.bytes());
        fault = read_sprite_pixels(file, kRecordHeaderBytes, sizes, picture.pixels.data());
    }
    if (fault.ok()) {
        const std::string warning = sprite_file_warning(file, sprname, sizes);
        if (!warning.empty()) {
            warn_about(sprname, warning);
        }
    }
    return checked(sprname, fault);
}

AnimationRecords::AnimationRecords() = default;

// Defined here, where InFile is a complete type, because destroying file_ needs its destructor.
AnimationRecords::~AnimationRecords() = default;

ConvertResult AnimationRecords::open(const char* aniname)
{
    name_ = aniname;
    // Emptied before anything can fail, so a reused object does not keep the frames of the file
    // opened before.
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
    // An animation of no frames needs no length, so 0 stands in and the loop below does not run.
    const long long file_bytes = count > 0 ? file_->length() : 0;
    if (file_bytes < 0) {
        return {aniname, file_->error()};
    }
    std::uint64_t offset = 2;
    for (int i = 0; i < count; ++i) {
        SpriteSizes sizes;
        const celkit::Result read = read_record_sizes(*file_, i, offset, file_bytes, sizes);
        if (!read.ok()) {
            // A bad record drops the good ones before it too: the lists hold the whole animation
            // or nothing.
            sizes_.clear();
            offsets_.clear();
            return checked(aniname, read);
        }
        sizes_.push_back(sizes);
        // Stores where the pixels start, past the size header. For two 10 x 10 frames the records
        // lie at 2 and 106, the pixels at 6 and 110.
        offsets_.push_back(offset + kRecordHeaderBytes);
        offset += kRecordHeaderBytes + sizes.bytes();
    }
    return {};
}

// Needs a successful open, an index below sizes().size(), rows within the frame and room for width
// * rows bytes; none of these is checked. Rows lie without gaps, so from row 3 of a 10-wide frame
// whose pixels start at 110 the read begins at 140.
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
        // The reference stays valid through this pass; the next emplace_back may move the vector's
        // elements.
        Picture& frame = frames.emplace_back();
        frame.xsize = sizes.xsize;
        frame.ysize = sizes.ysize;
        frame.pixels.resize(sizes.bytes());
        result = records.read_rows(i, 0, sizes.ysize, frame.pixels.data());
    }
    if (!result.ok()) {
        // A failure part way leaves no frames, not the ones read so far.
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
    // Reads straight into the caller's table, so pal may be partly overwritten even when the
    // result is a failure.
    const long got = file.read_at(pal, kPaletteBytes, 0);
    if (got < 0) {
        return {palname, file.error()};
    }
    const long long file_bytes = plain_file_length(file);
    const PaletteFileLook look
        = classify_palette_file(pal, static_cast<std::size_t>(got), file_bytes);
    // Warned about before the length is judged, so a short text palette gets the hint on
    // converting it as well as the failure.
    const std::string warning = palette_file_warning(look, palname, file_bytes);
    if (!warning.empty()) {
        warn_about(palname, warning);
    }
    if (got < static_cast<long>(kPaletteBytes)) {
        return {
            palname, "too short for a palette file: " + std::to_string(got) + " bytes, not 768"};
    }
    return {};
}

ConvertResult write_sprite_file(const char* sprname, const Picture& picture)
{
    // The braces copy the picture into a one-element vector; without the count, the file is that
    // single record.
    return write_records(sprname, false, {picture});
}

ConvertResult write_animation_file(const char* aniname, const std::vector<Picture>& frames)
{
    return write_records(aniname, true, frames);
}

ConvertResult write_palette_file(const char* palname, const uchar* pal)
{
    OutFile out;
    // The || chain stops at the first step that fails, so commit runs after a complete write, and
    // out.error() tells of the step that failed.
    if (!out.open(palname) || !out.write(pal, kPaletteBytes) || !out.commit()) {
        return {palname, out.error()};
    }
    return {};
}
