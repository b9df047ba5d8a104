// celpng: shows celkit's files anywhere: a sprite file with its palette as
// an indexed PNG, an animation file as a sheet PNG or an animated GIF, a
// palette file as a PNG of 16 x 16 swatches.  Pixel indices pass unchanged;
// the palette's 6-bit colours are widened as the window shows them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/gifwrite.h"
#include "fileio/outfile.h"
#include "fileio/pngio.h"
#include "svga/picture_files.h"
#include "tools/common_console.h"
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
                "Example: celpng sheet walk.ani game.pal walk.png 6\n"
                "  ==> the frames of walk.ani in rows of 6, index 0 transparent\n");
}

// An indexed picture of `width` x `height` pixels, all index 0, with the
// colours of the palette file bytes `pal`.
PngPicture indexed_picture(std::uint32_t width, std::uint32_t height, const uchar* pal)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    picture.palette.resize(256);
    palette_to_8bit(pal, picture.palette.data());
    return picture;
}

ConvertResult write_png(const char* pngname, const PngPicture& picture)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encode_png(picture, kCompressionLevel, bytes, error)
        || !write_file_bytes(pngname, bytes.data(), bytes.size(), error)) {
        return {pngname, error};
    }
    return {};
}

// Copies `frame` into `picture` with its top left corner at (`x`, `y`).
void place(PngPicture& picture, const Picture& frame, std::uint32_t x, std::uint32_t y)
{
    const auto width = static_cast<std::size_t>(frame.xsize);
    if (width == 0) {
        return; // an empty frame has no pixel buffer to copy from
    }
    for (int16_t row = 0; row < frame.ysize; ++row) {
        const auto line = static_cast<std::size_t>(row);
        std::memcpy(picture.pixels.data() + (y + line) * picture.width + x,
            frame.pixels.data() + line * width, width);
    }
}

// Reads the animation `aniname` and the palette `palname`; an animation
// without frames, or whose frames all have a size of 0, is refused.
ConvertResult read_reel(const char* aniname, const char* palname, std::vector<Picture>& frames,
    uchar* pal, int16_t& cell_width, int16_t& cell_height)
{
    ConvertResult read = read_animation_file(aniname, frames);
    if (!read.ok()) {
        return read;
    }
    cell_width = 0;
    cell_height = 0;
    for (const Picture& frame : frames) {
        cell_width = std::max(cell_width, frame.xsize);
        cell_height = std::max(cell_height, frame.ysize);
    }
    if (frames.empty() || cell_width == 0 || cell_height == 0) {
        return {aniname,
            "has no pixels to show: " + std::to_string(frames.size()) + " frames, the largest "
                + std::to_string(cell_width) + " x " + std::to_string(cell_height)};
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
    PngPicture picture = indexed_picture(
        static_cast<std::uint32_t>(sprite.xsize), static_cast<std::uint32_t>(sprite.ysize), pal);
    picture.transparent_index = 0;
    picture.pixels = sprite.pixels;
    const ConvertResult written = write_png(args[2], picture);
    if (written.ok()) {
        std::printf("Success !! %s (%d x %d) with %s to %s\n", args[0], sprite.xsize, sprite.ysize,
            args[1], args[2]);
    }
    return written;
}

ConvertResult animation_to_sheet(char** args, int count)
{
    std::vector<Picture> frames;
    uchar pal[kPaletteBytes];
    int16_t cell_width = 0;
    int16_t cell_height = 0;
    const ConvertResult read = read_reel(args[0], args[1], frames, pal, cell_width, cell_height);
    if (!read.ok()) {
        return read;
    }
    const long frame_count = static_cast<long>(frames.size());
    long columns = frame_count;
    if (count == 4 && !parse_number(args[3], 1, frame_count, columns)) {
        return {args[0],
            std::string("columns ") + args[3] + ": not a number from 1 to its "
                + std::to_string(frame_count) + " frames"};
    }
    const long rows = (frame_count + columns - 1) / columns;
    // The cells' sizes are the largest frame's, never negative (the reader
    // refuses negative sizes).
    const std::uint64_t pixels = static_cast<std::uint64_t>(columns)
        * static_cast<std::uint64_t>(cell_width) * static_cast<std::uint64_t>(rows)
        * static_cast<std::uint64_t>(cell_height);
    if (pixels > kSheetMaxPixels) {
        return {args[2],
            "a sheet of " + std::to_string(columns) + " x " + std::to_string(rows) + " frames of "
                + std::to_string(cell_width) + " x " + std::to_string(cell_height) + " is "
                + std::to_string(pixels) + " pixels, more than " + std::to_string(kSheetMaxPixels)};
    }
    PngPicture picture = indexed_picture(static_cast<std::uint32_t>(columns * cell_width),
        static_cast<std::uint32_t>(rows * cell_height), pal);
    picture.transparent_index = 0;
    for (long i = 0; i < frame_count; ++i) {
        place(picture, frames[static_cast<std::size_t>(i)],
            static_cast<std::uint32_t>(i % columns * cell_width),
            static_cast<std::uint32_t>(i / columns * cell_height));
    }
    const ConvertResult written = write_png(args[2], picture);
    if (written.ok()) {
        std::printf("Success !! %ld frames of %s in %ld x %ld cells of %d x %d to %s\n",
            frame_count, args[0], columns, rows, cell_width, cell_height, args[2]);
    }
    return written;
}

ConvertResult animation_to_gif(char** args, int)
{
    long delay_ms = 0;
    if (!parse_number(args[3], 0, kMaxDelayMs, delay_ms)) {
        return {args[2],
            std::string("delay ") + args[3] + ": not a number of milliseconds from 0 to 655350"};
    }
    std::vector<Picture> frames;
    GifAnimation gif;
    uchar pal[kPaletteBytes];
    int16_t screen_width = 0;
    int16_t screen_height = 0;
    const ConvertResult read
        = read_reel(args[0], args[1], frames, pal, screen_width, screen_height);
    if (!read.ok()) {
        return read;
    }
    gif.width = static_cast<std::uint16_t>(screen_width);
    gif.height = static_cast<std::uint16_t>(screen_height);
    palette_to_8bit(pal, gif.palette);
    gif.delay_cs = static_cast<std::uint16_t>((delay_ms + 5) / 10);
    for (const Picture& frame : frames) {
        gif.frames.push_back({static_cast<std::uint16_t>(frame.xsize),
            static_cast<std::uint16_t>(frame.ysize), frame.pixels.data()});
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!encode_animated_gif(gif, bytes, error)
        || !write_file_bytes(args[2], bytes.data(), bytes.size(), error)) {
        return {args[2], error};
    }
    std::printf("Success !! %zu frames of %s at %u ms to %s\n", frames.size(), args[0],
        gif.delay_cs * 10u, args[2]);
    return {};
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
    const auto cell = static_cast<std::uint32_t>(swatch); // 1 to 64
    const std::uint32_t side = 16 * cell;
    PngPicture picture = indexed_picture(side, side, pal);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            picture.pixels[y * side + x] = static_cast<std::uint8_t>(y / cell * 16 + x / cell);
        }
    }
    const ConvertResult written = write_png(args[1], picture);
    if (written.ok()) {
        std::printf("Success !! the 256 colours of %s to %s\n", args[0], args[1]);
    }
    return written;
}

constexpr ConverterJob kJobs[] = {
    {"sprite", 3, 3, 2, &sprite_to_png},
    {"sheet", 3, 4, 2, &animation_to_sheet},
    {"gif", 4, 4, 2, &animation_to_gif},
    {"swatch", 2, 3, 1, &palette_to_swatches},
};

} // namespace

int celpng_main(int argc, char** argv)
{
    const ExchangeProgram program = {
        kProgram, "CELPNG - sprites, animations and palettes to PNG and GIF", kJobs, &print_usage};
    return run_job(program, argc, argv);
}
