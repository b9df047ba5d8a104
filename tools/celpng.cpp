// celpng: shows celkit's files anywhere: a sprite file with its palette as
// an indexed PNG, an animation file as a sheet PNG or an animated GIF, a
// palette file as a PNG of 16 x 16 swatches, or as a JASC or GIMP palette.  Pixel indices pass
// unchanged; the palette's 6-bit colours are widened as the window shows them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileio/gifwrite.h"
#include "fileio/outfile.h"
#include "fileio/pngio.h"
#include "svga/picture_files.h"
#include "tools/common_console.h"
#include "tools/palette_formats.h"
#include "tools/picture_exchange.h"

namespace {

constexpr const char* kProgram = "celpng";
constexpr int kCompressionLevel = 6; // zlib's default: PNG files as other tools write them
constexpr long kMaxDelayMs = 655350; // a GIF delay is 16 bits of hundredths
constexpr long kMaxSwatchPixels = 64;

void print_usage()
{
    std::printf("Usage:celpng sprite <sprfile> <palfile> <pngfile>\n"
                "      celpng sheet <anifile> <palfile> <pngfile> [<columns>]\n"
                "      celpng gif <anifile> <palfile> <giffile> <delay_ms>\n"
                "      celpng swatch <palfile> <pngfile> [<swatch_pixels>]\n"
                "      celpng jasc <palfile> <jascfile>\n"
                "      celpng gpl <palfile> <gplfile>\n"
                "Example: celpng sheet walk.ani game.pal walk.png 6\n"
                "  ==> the frames of walk.ani in rows of 6, index 0 transparent\n");
}

// The header of an indexed picture of `width` x `height` pixels with the
// colours of the palette file bytes `pal`; its pixels are left empty.
PngPicture indexed_header(std::uint32_t width, std::uint32_t height, const uchar* pal)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.resize(256);
    palette_to_8bit(pal, picture.palette.data());
    return picture;
}

// An OutFile as an encoder's sink.
ByteSink sink_to(OutFile& out)
{
    return [&out](const std::uint8_t* data, std::size_t size, std::string& error) {
        if (!out.write(data, size)) {
            error = out.error();
            return false;
        }
        return true;
    };
}

// Makes row `y` of a picture (its width in bytes at `row`), or says why not.
using RowMaker = std::function<ConvertResult(std::uint32_t y, std::uint8_t* row)>;

// Writes the PNG `pngname` of `header`'s size and palette, a row at a time
// as `make_row` makes them; replaced only when complete.
ConvertResult write_png(const char* pngname, const PngPicture& header, const RowMaker& make_row)
{
    OutFile out;
    if (!out.open(pngname)) {
        return {pngname, out.error()};
    }
    PngRowWriter writer(sink_to(out));
    std::vector<std::uint8_t> row(header.width);
    std::string error;
    if (!writer.start(header, kCompressionLevel, error)) {
        return {pngname, error};
    }
    for (std::uint32_t y = 0; y < header.height; ++y) {
        const ConvertResult made = make_row(y, row.data());
        if (!made.ok()) {
            return made;
        }
        if (!writer.write_row(row.data(), error)) {
            return {pngname, error};
        }
    }
    if (!writer.finish(error)) {
        return {pngname, error};
    }
    return out.commit() ? ConvertResult {} : ConvertResult {pngname, out.error()};
}

// Reads the animation `aniname`'s sizes and the palette `palname`; an
// animation without frames, or whose frames all have a size of 0, is
// refused.  `cell_width` and `cell_height` are the largest frame sizes.
ConvertResult read_reel(const char* aniname, const char* palname, AnimationRecords& records,
    uchar* pal, int16_t& cell_width, int16_t& cell_height)
{
    ConvertResult read = records.open(aniname);
    if (!read.ok()) {
        return read;
    }
    cell_width = 0;
    cell_height = 0;
    for (const SpriteSizes& sizes : records.sizes()) {
        cell_width = std::max(cell_width, sizes.xsize);
        cell_height = std::max(cell_height, sizes.ysize);
    }
    if (records.sizes().empty() || cell_width == 0 || cell_height == 0) {
        return {aniname,
            "has no pixels to show: " + std::to_string(records.sizes().size())
                + " frames, the largest " + std::to_string(cell_width) + " x "
                + std::to_string(cell_height)};
    }
    return read_palette_file(palname, pal);
}

ConvertResult sprite_to_png(char** args, int)
{
    Picture sprite;
    uchar pal[kPaletteBytes];
    ConvertResult read = read_sprite_file(args[0], sprite);
    if (read.ok() && (sprite.xsize == 0 || sprite.ysize == 0)) {
        read = {args[0],
            "is " + std::to_string(sprite.xsize) + " x " + std::to_string(sprite.ysize)
                + ": a PNG holds at least one pixel"};
    }
    if (!read.ok() || !(read = read_palette_file(args[1], pal)).ok()) {
        return read;
    }
    PngPicture header = indexed_header(
        static_cast<std::uint32_t>(sprite.xsize), static_cast<std::uint32_t>(sprite.ysize), pal);
    header.transparent_index = 0;
    const auto width = static_cast<std::size_t>(sprite.xsize);
    const ConvertResult written
        = write_png(args[2], header, [&](std::uint32_t y, std::uint8_t* row) {
              std::memcpy(row, sprite.pixels.data() + y * width, width);
              return ConvertResult {};
          });
    if (written.ok()) {
        report_result(args[2], "Success !! %s (%d x %d) with %s to %s\n", args[0], sprite.xsize,
            sprite.ysize, args[1], args[2]);
    }
    return written;
}

// A sheet's rows, made from the frames of an animation file: each row of
// cells is read a group of rows at a time (one read per frame, about
// kGroupBytes in all), so that a sheet of any size takes little memory.
class SheetRows {
public:
    SheetRows(
        const AnimationRecords& records, long columns, int16_t cell_width, int16_t cell_height)
        : records_(records), columns_(columns), cell_width_(cell_width), cell_height_(cell_height)
    {
        const auto band_row
            = static_cast<std::size_t>(columns) * static_cast<std::size_t>(cell_width);
        group_rows_ = static_cast<int>(std::clamp<std::size_t>(
            kGroupBytes / band_row, 1, static_cast<std::size_t>(cell_height)));
        segment_bytes_
            = static_cast<std::size_t>(cell_width) * static_cast<std::size_t>(group_rows_);
        group_.resize(static_cast<std::size_t>(columns) * segment_bytes_);
    }

    // Row `y` of the sheet (columns x cell width bytes) into `row`.
    ConvertResult make_row(std::uint32_t y, std::uint8_t* row)
    {
        const long band = static_cast<long>(y / static_cast<std::uint32_t>(cell_height_));
        const int r = static_cast<int>(y % static_cast<std::uint32_t>(cell_height_));
        const int first = r - r % group_rows_;
        if (band != band_ || first != first_) {
            const ConvertResult loaded = load(band, first);
            if (!loaded.ok()) {
                return loaded;
            }
        }
        std::memset(
            row, 0, static_cast<std::size_t>(columns_) * static_cast<std::size_t>(cell_width_));
        for (long c = 0; c < columns_ && frame_of(band, c) < frame_count(); ++c) {
            const SpriteSizes sizes = records_.sizes()[frame_of(band, c)];
            if (r < sizes.ysize && sizes.xsize > 0) {
                std::memcpy(row + c * cell_width_,
                    segment(c)
                        + static_cast<std::size_t>(r - first)
                            * static_cast<std::size_t>(sizes.xsize),
                    static_cast<std::size_t>(sizes.xsize));
            }
        }
        return {};
    }

private:
    static constexpr std::size_t kGroupBytes = 4u << 20;

    std::size_t frame_count() const { return records_.sizes().size(); }
    std::size_t frame_of(long band, long column) const
    {
        return static_cast<std::size_t>(band * columns_ + column);
    }
    std::uint8_t* segment(long column)
    {
        return group_.data() + static_cast<std::size_t>(column) * segment_bytes_;
    }

    // Reads the rows from `first` of group_rows_ of every frame in the row
    // of cells `band`.
    ConvertResult load(long band, int first)
    {
        band_ = band;
        first_ = first;
        for (long c = 0; c < columns_ && frame_of(band, c) < frame_count(); ++c) {
            const SpriteSizes sizes = records_.sizes()[frame_of(band, c)];
            const int rows = std::min(group_rows_, sizes.ysize - first);
            if (rows > 0 && sizes.xsize > 0) {
                const ConvertResult read
                    = records_.read_rows(frame_of(band, c), first, rows, segment(c));
                if (!read.ok()) {
                    return read;
                }
            }
        }
        return {};
    }

    const AnimationRecords& records_;
    long columns_ = 1;
    int16_t cell_width_ = 0;
    int16_t cell_height_ = 0;
    int group_rows_ = 1; // rows of each frame held at once
    std::size_t segment_bytes_ = 0; // a frame's share of group_
    std::vector<std::uint8_t> group_; // each column's rows, row after row
    long band_ = -1; // the row of cells held
    int first_ = -1; // its first row held
};

ConvertResult animation_to_sheet(char** args, int count)
{
    AnimationRecords records;
    uchar pal[kPaletteBytes];
    int16_t cell_width = 0;
    int16_t cell_height = 0;
    const ConvertResult read = read_reel(args[0], args[1], records, pal, cell_width, cell_height);
    if (!read.ok()) {
        return read;
    }
    const long frame_count = static_cast<long>(records.sizes().size());
    long columns = frame_count;
    if (count == 4 && !parse_number(args[3], 1, frame_count, columns)) {
        return {args[0],
            std::string("columns ") + args[3] + ": not a number from 1 to its "
                + std::to_string(frame_count) + " frames"};
    }
    const long rows = (frame_count + columns - 1) / columns;
    // The cells' sizes are frame sizes: 0 to 32767.
    const std::uint64_t pixels = static_cast<std::uint64_t>(columns)
        * static_cast<std::uint64_t>(cell_width) * static_cast<std::uint64_t>(rows)
        * static_cast<std::uint64_t>(cell_height);
    if (pixels > kSheetMaxPixels) {
        return {args[2],
            "a sheet of " + std::to_string(columns) + " x " + std::to_string(rows) + " frames of "
                + std::to_string(cell_width) + " x " + std::to_string(cell_height) + " is "
                + std::to_string(pixels) + " pixels, more than " + std::to_string(kSheetMaxPixels)};
    }
    PngPicture header = indexed_header(static_cast<std::uint32_t>(columns * cell_width),
        static_cast<std::uint32_t>(rows * cell_height), pal);
    header.transparent_index = 0;
    SheetRows sheet(records, columns, cell_width, cell_height);
    const ConvertResult written = write_png(args[2], header,
        [&sheet](std::uint32_t y, std::uint8_t* row) { return sheet.make_row(y, row); });
    if (written.ok()) {
        report_result(args[2], "Success !! %ld frame%s of %s in %ld x %ld cells of %d x %d to %s\n",
            frame_count, plural_ending(frame_count), args[0], columns, rows, cell_width,
            cell_height, args[2]);
    }
    return written;
}

// Reads the frames of `records` one at a time into `pixels`, handing each
// to `take`; stops at the first that cannot be read, giving its error.
template <typename Take>
ConvertResult each_frame(
    const AnimationRecords& records, std::vector<std::uint8_t>& pixels, Take take)
{
    for (std::size_t i = 0; i < records.sizes().size(); ++i) {
        const SpriteSizes sizes = records.sizes()[i];
        const ConvertResult read = records.read_rows(i, 0, sizes.ysize, pixels.data());
        if (!read.ok()) {
            return read;
        }
        const ConvertResult taken = take(GifFrame {static_cast<std::uint16_t>(sizes.xsize),
            static_cast<std::uint16_t>(sizes.ysize), pixels.data()});
        if (!taken.ok()) {
            return taken;
        }
    }
    return {};
}

// Writes the GIF `gifname` of `gif`'s screen, palette and delay, with the
// frames of `records` read one at a time: once for the colours they use,
// then for the frames.
ConvertResult write_gif(
    const char* gifname, const GifAnimation& gif, const AnimationRecords& records)
{
    OutFile out;
    if (!out.open(gifname)) {
        return {gifname, out.error()};
    }
    std::vector<std::uint8_t> pixels(kPictureBufferBytes);
    GifAnimation used_only = gif;
    used_only.used.reset();
    const ConvertResult marked = each_frame(records, pixels, [&used_only](const GifFrame& frame) {
        mark_used(frame, used_only.used);
        return ConvertResult {};
    });
    if (!marked.ok()) {
        return marked;
    }
    GifFrameWriter writer(sink_to(out));
    std::string error;
    if (!writer.start(used_only, error)) {
        return {gifname, error};
    }
    const ConvertResult written = each_frame(records, pixels, [&](const GifFrame& frame) {
        return writer.put_frame(frame, gif.delay_cs, error) ? ConvertResult {}
                                                            : ConvertResult {gifname, error};
    });
    if (!written.ok()) {
        return written;
    }
    if (!writer.finish(error)) {
        return {gifname, error};
    }
    return out.commit() ? ConvertResult {} : ConvertResult {gifname, out.error()};
}

ConvertResult animation_to_gif(char** args, int)
{
    long delay_ms = 0;
    if (!parse_number(args[3], 0, kMaxDelayMs, delay_ms)) {
        return {args[2],
            std::string("delay ") + args[3] + ": not a number of milliseconds from 0 to 655350"};
    }
    AnimationRecords records;
    GifAnimation gif;
    uchar pal[kPaletteBytes];
    int16_t screen_width = 0;
    int16_t screen_height = 0;
    const ConvertResult read
        = read_reel(args[0], args[1], records, pal, screen_width, screen_height);
    if (!read.ok()) {
        return read;
    }
    gif.width = static_cast<std::uint16_t>(screen_width);
    gif.height = static_cast<std::uint16_t>(screen_height);
    palette_to_8bit(pal, gif.palette);
    gif.delay_cs = static_cast<std::uint16_t>((delay_ms + 5) / 10);
    const ConvertResult written = write_gif(args[2], gif, records);
    if (written.ok()) {
        report_result(args[2], "Success !! %zu frame%s of %s at %u ms to %s\n",
            records.sizes().size(), plural_ending(static_cast<long long>(records.sizes().size())),
            args[0], gif.delay_cs * 10u, args[2]);
    }
    return written;
}

ConvertResult palette_to_swatches(char** args, int count)
{
    long swatch = 16;
    if (count == 3 && !parse_number(args[2], 1, kMaxSwatchPixels, swatch)) {
        return {args[1],
            std::string("swatch size ") + args[2] + ": not a number of pixels from 1 to 64"};
    }
    uchar pal[kPaletteBytes];
    const ConvertResult read = read_palette_file(args[0], pal);
    if (!read.ok()) {
        return read;
    }
    const auto side = static_cast<std::uint32_t>(16 * swatch);
    const auto swatch_pixels = static_cast<std::uint32_t>(swatch);
    const ConvertResult written = write_png(args[1], indexed_header(side, side, pal),
        [side, swatch_pixels](std::uint32_t y, std::uint8_t* row) {
            for (std::uint32_t x = 0; x < side; ++x) {
                row[x] = static_cast<std::uint8_t>(y / swatch_pixels * 16 + x / swatch_pixels);
            }
            return ConvertResult {};
        });
    if (written.ok()) {
        report_result(args[1], "Success !! the 256 colours of %s to %s\n", args[0], args[1]);
    }
    return written;
}

// The name a GIMP palette is given: the palette file's name without its
// folder and extension.
std::string palette_title(const char* palname)
{
    const std::string stem = std::filesystem::path(palname).stem().string();
    return stem.empty() ? std::string(palname) : stem;
}

// Writes the palette file args[0] widened to 8 bits as the JASC (`gimp`
// false) or GIMP palette args[1].
ConvertResult palette_to_text(char** args, bool gimp)
{
    uchar pal[kPaletteBytes];
    ConvertResult result = read_palette_file(args[0], pal);
    if (!result.ok()) {
        return result;
    }
    Colour8 colours[256];
    palette_to_8bit(pal, colours);
    result = gimp ? write_gimp_palette(args[1], palette_title(args[0]), colours)
                  : write_jasc_palette(args[1], colours);
    if (result.ok()) {
        report_result(args[1], "Success !! the 256 colours of %s to %s (%s palette)\n", args[0],
            args[1], gimp ? "GIMP" : "JASC");
    }
    return result;
}

ConvertResult palette_to_jasc(char** args, int)
{
    return palette_to_text(args, false);
}

ConvertResult palette_to_gimp(char** args, int)
{
    return palette_to_text(args, true);
}

constexpr ConverterJob kJobs[] = {
    {"sprite", 3, 3, 2, 2, &sprite_to_png},
    {"sheet", 3, 4, 2, 2, &animation_to_sheet},
    {"gif", 4, 4, 2, 2, &animation_to_gif},
    {"swatch", 2, 3, 1, 1, &palette_to_swatches},
    {"jasc", 2, 2, 1, 1, &palette_to_jasc},
    {"gpl", 2, 2, 1, 1, &palette_to_gimp},
};

} // namespace

int celpng_main(int argc, char** argv)
{
    const ExchangeProgram program = {
        kProgram, "CELPNG - sprites, animations and palettes to PNG and GIF", kJobs, &print_usage};
    return run_job(program, argc, argv);
}
