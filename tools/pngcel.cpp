// pngcel: takes art from today's editors: an indexed PNG (1, 2, 4 or 8 bits
// a pixel) as a sprite file, numbered PNGs or one sheet as an animation
// file, a PNG's palette as a palette file.  Pixel indices pass unchanged;
// truecolour and greyscale PNGs are refused unless --quantise reduces them
// (every PNG then taken by its colours) to one palette, new or given.
// Every input is read and checked before the output is written, and the
// output replaces its target only when complete.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"
#include "fileio/infile.h"
#include "fileio/outfile.h"
#include "fileio/pngio.h"
#include "svga/extsvga_error.h"
#include "svga/pcx2mem.h"
#include "svga/picture_files.h"
#include "tools/common_console.h"
#include "tools/palette_formats.h"
#include "tools/picture_exchange.h"
#include "tools/quantise.h"

namespace {

constexpr const char* kProgram = "pngcel";
constexpr PngLimit kSpriteLimit = {kPictureBufferBytes, "a sprite holds at most 65535"};
constexpr PngLimit kSheetLimit = {kSheetMaxPixels, "the largest sheet taken"};
// A picture quantised is held whole, 4 bytes a pixel: 128 MiB at most.
constexpr PngLimit kQuantiseLimit = {std::uint64_t {1} << 25, "the largest picture quantised"};

void print_usage()
{
    std::printf("Usage:pngcel sprite <pngfile> <sprfile>\n"
                "      pngcel reel <prefix> <anifile>\n"
                "      pngcel sheet <pngfile> <anifile> <frame_width> <frame_height> [<count>]\n"
                "      pngcel palette <png|pcx|pal|gpl|act file> <palfile>\n"
                "      pngcel --zero=transparent|--zero=K <job> ...  (swaps that index and 0)\n"
                "      pngcel --quantise [--palette=<palfile>] [--dither=on|off]\n"
                "             [--write-palette=<palfile>] <job> ...  (truecolour art)\n"
                "Example: pngcel reel walk_ walk.ani\n"
                "  ==> walk_01.png + walk_02.png + .... + walk_24.png ==> walk.ani\n");
}

// Which index every job swaps with index 0 (--zero, before the job): none,
// the PNG's own transparent entry (tRNS alpha 0), or the index given.
struct ZeroMove {
    enum class From { none, transparent, index };
    From from = From::none;
    int index = 0;
    std::string option; // as given, for the messages
};

// Set once from the command line, before the job runs.
ZeroMove zero_move;

// How every PNG is reduced to a palette (--quantise and the options that go
// with it), or not at all.
struct QuantiseOptions {
    bool on = false;
    Dither dither = Dither::on;
    std::string palette_file; // --palette=FILE: map onto it; empty: a new palette
    std::string write_palette; // --write-palette=FILE: the new palette, or empty
};

// Set once from the command line, before the job runs.
QuantiseOptions quantise_options;

// Reads the option `arg` ("--zero=transparent" or "--zero=K", K from 0 to
// 255 in decimal digits) into `move`; false for anything else.
bool parse_zero_option(const char* arg, ZeroMove& move)
{
    constexpr std::string_view kPrefix = "--zero=";
    const std::string_view text(arg);
    if (text.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    const std::string value(text.substr(kPrefix.size()));
    long index = 0;
    move.option = arg;
    if (value == "transparent") {
        move.from = ZeroMove::From::transparent;
        return true;
    }
    if (!parse_number(value.c_str(), 0, 255, index)) {
        return false;
    }
    move.from = ZeroMove::From::index;
    move.index = static_cast<int>(index);
    return true;
}

// The index the --zero option moves to index 0 in a picture with
// `entries` palette entries and the transparent index `transparent_index`
// (-1 for none): 0 when there is no option; fails saying why the option
// does not fit.
celkit::Result zero_source(std::size_t entries, int transparent_index, int& index)
{
    index = 0;
    if (zero_move.from == ZeroMove::From::transparent) {
        if (transparent_index < 0) {
            return celkit::Result::failure(zero_move.option
                + ": no palette entry is transparent (tRNS alpha 0) here: give the index, "
                  "--zero=K");
        }
        index = transparent_index;
    } else if (zero_move.from == ZeroMove::From::index) {
        if (static_cast<std::size_t>(zero_move.index) >= entries) {
            return celkit::Result::failure(zero_move.option + ": the palette has "
                + std::to_string(entries) + (entries == 1 ? " entry" : " entries"));
        }
        index = zero_move.index;
    }
    return {};
}

// How many of the `count` bytes at `pixels` are 0, sixteen at a time.
std::uint64_t zeros_in(const std::uint8_t* pixels, std::size_t count)
{
    // A comparison of lanes gives -1 in every lane that holds 0; a lane
    // counts at most 127 of them before the tally is added up.
    using Lanes = std::int8_t __attribute__((vector_size(16)));
    constexpr std::size_t kLaneCount = sizeof(Lanes);
    constexpr std::size_t kBlockBytes = 127 * kLaneCount;
    std::uint64_t zeros = 0;
    std::size_t i = 0;
    while (count - i >= kLaneCount) {
        const std::size_t end = i + std::min(kBlockBytes, (count - i) / kLaneCount * kLaneCount);
        Lanes tally = {};
        for (; i < end; i += kLaneCount) {
            Lanes lanes;
            std::memcpy(&lanes, pixels + i, kLaneCount);
            tally -= lanes == 0;
        }
        for (std::size_t lane = 0; lane < kLaneCount; ++lane) {
            zeros += static_cast<std::uint64_t>(tally[lane]);
        }
    }
    return zeros + static_cast<std::uint64_t>(std::count(pixels + i, pixels + count, 0));
}

// Swaps the values `index` and 0 in `pixels`, every other value kept.
void swap_with_zero(std::uint8_t* pixels, std::size_t count, int index)
{
    const auto k = static_cast<std::uint8_t>(index);
    if (k == 0) {
        return;
    }
    std::for_each(pixels, pixels + count, [k](std::uint8_t& v) {
        v = v == k ? std::uint8_t {0} : v == 0 ? k : v;
    });
}

// Applies the --zero option to the palette and transparent index of
// `picture` (of `name`) and to the pixels it holds; `index` is the index
// moved to 0.  Fails naming the file when the option does not fit it.
ConvertResult move_to_zero(const std::string& name, PngPicture& picture, int& index)
{
    const celkit::Result fits
        = zero_source(picture.palette.size(), picture.transparent_index, index);
    if (!fits.ok()) {
        return checked(name, fits);
    }
    if (index > 0) {
        std::swap(picture.palette[0], picture.palette[static_cast<std::size_t>(index)]);
        swap_with_zero(picture.pixels.data(), picture.pixels.size(), index);
        const int clear = picture.transparent_index;
        picture.transparent_index = clear == index ? 0 : clear == 0 ? index : clear;
    }
    return {};
}

// Says on standard error when the PNG's transparent colour is an index other
// than 0 (transparency_warning).
void warn_of_transparency(const std::string& name, const PngPicture& picture)
{
    const std::string warning = transparency_warning(picture);
    if (!warning.empty()) {
        warn_about(name, warning);
    }
}

// Says on standard error when the pixels of the PNG `name` use index 0 while
// it is not the PNG's transparent colour (index0_warning).  Not with a
// --zero option, which has said what index 0 is meant to hold.
void warn_of_index0(const std::string& name, const std::vector<Colour8>& palette,
    int transparent_index, std::uint64_t zero_pixels)
{
    if (zero_move.from != ZeroMove::From::none) {
        return;
    }
    const std::string warning = index0_warning(palette, transparent_index, zero_pixels);
    if (!warning.empty()) {
        warn_about(name, warning);
    }
}

// Why a picture `width` x `height` cannot be a sprite or frame; a success
// when it can.  (Its pixel count is held to 65535 by the PNG limit already.)
celkit::Result side_fault(std::uint32_t width, std::uint32_t height)
{
    if (width > kMaxSide || height > kMaxSide) {
        return celkit::Result::failure(std::to_string(width) + " x " + std::to_string(height)
            + ": a sprite's width and height are at most 32767");
    }
    return {};
}

// Reads the PNG `name` as one sprite or frame; `warn` tells whether to warn
// of its transparent colour.  Its palette goes to `palette` where given.
ConvertResult read_frame(
    const std::string& name, Picture& frame, bool warn, std::vector<Colour8>* palette = nullptr)
{
    PngPicture picture;
    ConvertResult read = read_png(name, kSpriteLimit, picture);
    if (read.ok()) {
        read = checked(name, side_fault(picture.width, picture.height));
    }
    int moved = 0;
    if (read.ok()) {
        read = move_to_zero(name, picture, moved);
    }
    if (read.ok() && warn) {
        warn_of_transparency(name, picture);
        warn_of_index0(name, picture.palette, picture.transparent_index,
            zeros_in(picture.pixels.data(), picture.pixels.size()));
    }
    if (read.ok()) {
        frame.xsize = static_cast<int16_t>(picture.width);
        frame.ysize = static_cast<int16_t>(picture.height);
        frame.pixels = std::move(picture.pixels);
        if (palette != nullptr) {
            *palette = std::move(picture.palette);
        }
    }
    return read;
}

ConvertResult png_to_sprite(char** args)
{
    Picture sprite;
    ConvertResult result = read_frame(args[0], sprite, true);
    if (result.ok()) {
        result = write_sprite_file(args[1], sprite);
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %s (%d x %d) to %s\n", args[0], sprite.xsize,
            sprite.ysize, args[1]);
    }
    return result;
}

// The palette of the PNG `pngname` as the palette file `palname`.  Reads no
// further than the chunks before the pixels: the palette is all that is
// needed, so a picture's claimed size costs nothing.
ConvertResult png_palette_to_palette(const char* pngname, const char* palname)
{
    PngPicture picture;
    const InFile file(pngname);
    ConvertResult result = open_png(pngname, file);
    if (result.ok()) {
        FilePngSource source(file);
        IndexedPngReader reader(source, PngWay::libpng);
        result = checked(pngname, reader.read_header(kSheetLimit, picture));
    }
    int moved = 0;
    if (result.ok()) {
        result = move_to_zero(pngname, picture, moved);
    }
    uchar pal[kPaletteBytes];
    if (result.ok()) {
        palette_from_8bit(picture.palette, pal);
        result = write_palette_file(palname, pal);
    }
    if (result.ok()) {
        report_result(palname, "Success !! the %zu colours of %s to %s\n", picture.palette.size(),
            pngname, palname);
    }
    return result;
}

// The colours of the JASC, GIMP or Adobe palette `name` as the palette file
// `palname`.
ConvertResult editor_palette_to_palette(const char* name, const char* palname)
{
    EditorPalette palette;
    ConvertResult result = read_editor_palette(name, palette);
    int moved = 0;
    if (result.ok()) {
        result = checked(name, zero_source(palette.colours.size(), -1, moved));
    }
    if (result.ok() && moved > 0) {
        std::swap(palette.colours[0], palette.colours[static_cast<std::size_t>(moved)]);
    }
    uchar pal[kPaletteBytes];
    if (result.ok()) {
        palette_from_8bit(palette.colours, pal);
        result = write_palette_file(palname, pal);
    }
    if (result.ok()) {
        report_result(palname, "Success !! the %zu colours of %s (%s) to %s\n",
            palette.colours.size(), name, palette.format, palname);
    }
    return result;
}

// What the file `name` is, from its first bytes.
PaletteLook look_of(const char* name, ConvertResult& result)
{
    uchar head[kPaletteBytes] = {};
    const InFile file(name);
    const long got = file.is_open() ? file.read_at(head, sizeof head, 0) : -1;
    if (got < 0) {
        result = {name, file.error()};
        return PaletteLook::palette;
    }
    const long long length = plain_file_length(file);
    const PaletteLook look
        = classify_palette_file(head, static_cast<std::size_t>(got), length).look;
    // A PCX header on a file too short to hold a picture and its palette
    // (as a small 24-bit picture is) is still a PCX: huegrab's refusal says
    // why, its planes named.  A file of 768 bytes, or 772 (an Adobe colour
    // table with its count), is a palette first, whatever its first bytes.
    const auto longest = static_cast<long long>(kPcxOverheadBytes);
    const bool table_length = length == static_cast<long long>(kPaletteBytes)
        || length == static_cast<long long>(kPaletteBytes) + 4;
    if (look != PaletteLook::pcx && length >= 0 && !table_length
        && classify_palette_file(head, static_cast<std::size_t>(got), longest + 1).look
            == PaletteLook::pcx) {
        return PaletteLook::pcx;
    }
    return look;
}

// Takes the palette of whatever the file is, told by its content: a PNG, a
// PCX (as huegrab takes it), a JASC or GIMP palette, an Adobe colour table.
ConvertResult any_palette_to_palette(char** args)
{
    ConvertResult result;
    const PaletteLook look = look_of(args[0], result);
    if (!result.ok()) {
        return result;
    }
    if (look == PaletteLook::png) {
        return png_palette_to_palette(args[0], args[1]);
    }
    if (look == PaletteLook::pcx && zero_move.from != ZeroMove::From::none) {
        return {args[0], zero_move.option + ": not taken for a PCX picture's palette"};
    }
    if (look == PaletteLook::pcx) {
        result = HueGrab(args[0], args[1]);
        if (result.ok()) {
            report_result(args[1], "Success !! the 256 colours of %s (PCX picture) to %s\n",
                args[0], args[1]);
        }
        return result;
    }
    return editor_palette_to_palette(args[0], args[1]);
}

// One numbered frame file: its name as the user's prefix spells it and its
// number, as decimal digits without leading zeros ("0" for zero), so that a
// number of any length is taken.
struct NumberedName {
    std::string name;
    std::string number;
};

// Whether the frame number `a` comes before `b` (both as NumberedName holds
// them): the shorter is the smaller, and digits compare as numbers.
bool number_less(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The number one above `number` (decimal digits without leading zeros).
std::string next_number(std::string number)
{
    std::size_t i = number.size();
    while (i > 0 && number[i - 1] == '9') {
        number[--i] = '0';
    }
    if (i == 0) {
        return "1" + number;
    }
    ++number[i - 1];
    return number;
}

// The frame number of the file name `file` when it is `base`, digits (any
// number of them) and ".png".
bool frame_number(const std::string& file, const std::string& base, std::string& number)
{
    if (file.size() < base.size() + 5 || file.compare(0, base.size(), base) != 0
        || file.compare(file.size() - 4, 4, ".png") != 0) {
        return false;
    }
    const std::string digits = file.substr(base.size(), file.size() - 4 - base.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const std::size_t first = digits.find_first_not_of('0');
    number = first == std::string::npos ? "0" : digits.substr(first);
    return true;
}

// Every file prefix<digits>.png, in the order of their numbers, which must
// follow on without a gap or a number written twice (walk_1.png beside
// walk_01.png).
ConvertResult numbered_names(const std::string& prefix, std::vector<NumberedName>& names)
{
    const std::size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        std::string number;
        if (frame_number(file, base, number)) {
            names.push_back({prefix + file.substr(base.size()), number});
        }
    }
    if (ec) {
        return {folder, "cannot list the folder: " + ec.message()};
    }
    if (names.empty()) {
        return {prefix, "no frame files: nothing is named " + prefix + "<number>.png"};
    }
    std::sort(names.begin(), names.end(), [](const NumberedName& a, const NumberedName& b) {
        return a.number != b.number ? number_less(a.number, b.number) : a.name < b.name;
    });
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i].number == names[i - 1].number) {
            return {names[i].name, "numbers the same frame as " + names[i - 1].name};
        }
        const std::string expected = next_number(names[i - 1].number);
        if (names[i].number != expected) {
            return {prefix,
                "frame " + expected + " is missing between " + names[i - 1].name + " and "
                    + names[i].name};
        }
    }
    if (names.size() > static_cast<std::size_t>(kMaxFrames)) {
        return {prefix, std::to_string(names.size()) + " frames, more than 32767"};
    }
    return {};
}

// Why `frame` (read from `name`) cannot join an animation whose first frame
// `first` came from `first_name`; a success when it has the same size.
celkit::Result size_fault(const Picture& frame, const Picture& first, const std::string& first_name)
{
    if (frame.xsize == first.xsize && frame.ysize == first.ysize) {
        return {};
    }
    return celkit::Result::failure("is " + std::to_string(frame.xsize) + " x "
        + std::to_string(frame.ysize) + ", but " + first_name + " is " + std::to_string(first.xsize)
        + " x " + std::to_string(first.ysize) + ": the frames differ in size");
}

// "(r, g, b)" of the 8-bit colour `c`.
std::string colour_text(const Colour8& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2])
        + ")";
}

// Says on standard error when `frame` (read from `name`, with `palette`)
// shows an index in another colour than the first frame's palette `first`
// (of `first_name`) gives it: the indices pass unchanged and an animation
// is shown under one palette, so that frame's colours change.  Only the
// first such index is named; indices the frame does not use are not
// compared.
void warn_of_palette_change(const std::string& name, const Picture& frame,
    const std::vector<Colour8>& palette, const std::string& first_name,
    const std::vector<Colour8>& first)
{
    if (palette == first) {
        return; // every index shows as in the first frame
    }
    std::array<bool, 256> used {};
    for (const std::uint8_t index : frame.pixels) {
        used[index] = true;
    }
    for (std::size_t k = 0; k < used.size() && k < palette.size(); ++k) {
        if (!used[k] || (k < first.size() && palette[k] == first[k])) {
            continue;
        }
        const std::string there = k < first.size()
            ? colour_text(first[k]) + " in " + first_name
            : "not in " + first_name + "'s palette of " + std::to_string(first.size()) + " entries";
        warn_about(name,
            "index " + std::to_string(k) + " is " + colour_text(palette[k]) + " here but " + there
                + ": the indices pass unchanged, so this frame will not show the colours "
                  "it has here");
        return;
    }
}

// Writes `frame` into `out` (of `aniname`), opening it with the frame count
// `count` before the first frame.
ConvertResult append_frame(
    OutFile& out, const char* aniname, std::size_t index, std::size_t count, const Picture& frame)
{
    const bool ok
        = (index > 0 || (out.open(aniname) && out.write_le16(static_cast<std::uint16_t>(count))))
        && write_sprite_record(out, frame.xsize, frame.ysize, frame.pixels.data());
    return ok ? ConvertResult {} : ConvertResult {aniname, out.error()};
}

// Each frame is written as soon as it is read and checked, so that only the
// first frame and the current one are held.
ConvertResult numbered_to_animation(char** args)
{
    std::vector<NumberedName> names;
    ConvertResult result = numbered_names(args[0], names);
    OutFile out;
    Picture first;
    Picture frame;
    std::vector<Colour8> first_palette;
    std::vector<Colour8> palette;
    for (std::size_t i = 0; i < names.size() && result.ok(); ++i) {
        Picture& read = i == 0 ? first : frame;
        result = read_frame(names[i].name, read, i == 0, i == 0 ? &first_palette : &palette);
        if (result.ok()) {
            result = checked(names[i].name, size_fault(read, first, names[0].name));
        }
        if (result.ok() && i > 0) {
            warn_of_palette_change(names[i].name, read, palette, names[0].name, first_palette);
        }
        if (result.ok()) {
            result = append_frame(out, args[1], i, names.size(), read);
        }
    }
    if (result.ok() && !out.commit()) {
        result = {args[1], out.error()};
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %zu frame%s %s .. %s to %s\n", names.size(),
            plural_ending(static_cast<long long>(names.size())), names.front().name.c_str(),
            names.back().name.c_str(), args[1]);
    }
    return result;
}

// How a sheet is cut: the frame size, and how many frames are taken.
struct SheetGrid {
    long width = 0;
    long height = 0;
    long frames = 0;
};

// The frame size and count arguments of a sheet of `picture`'s size; fails
// saying what is wrong with them.
celkit::Result sheet_grid(const PngPicture& picture, char** args, int count, SheetGrid& grid)
{
    long& width = grid.width;
    long& height = grid.height;
    if (!parse_number(args[2], 1, kMaxSide, width) || !parse_number(args[3], 1, kMaxSide, height)) {
        return celkit::Result::failure(std::string("frame size ") + args[2] + " x " + args[3]
            + ": not two numbers from 1 to 32767");
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)
        > kPictureBufferBytes) {
        return celkit::Result::failure("frame size " + std::to_string(width) + " x "
            + std::to_string(height) + " is " + std::to_string(width * height)
            + " pixels, more than 65535");
    }
    // Both from 1 to 32767 now.
    const auto frame_width = static_cast<std::uint32_t>(width);
    const auto frame_height = static_cast<std::uint32_t>(height);
    if (picture.width % frame_width != 0 || picture.height % frame_height != 0) {
        return celkit::Result::failure("a sheet of " + std::to_string(picture.width) + " x "
            + std::to_string(picture.height) + " is not a whole number of " + std::to_string(width)
            + " x " + std::to_string(height) + " frames");
    }
    const long cells
        = static_cast<long>((picture.width / frame_width) * (picture.height / frame_height));
    grid.frames = std::min(cells, kMaxFrames);
    if (count < 5 && cells > kMaxFrames) {
        return celkit::Result::failure("a sheet of " + std::to_string(cells) + " frames of "
            + std::to_string(width) + " x " + std::to_string(height)
            + ", more than 32767: give the count of frames to take");
    }
    if (count == 5 && !parse_number(args[4], 1, grid.frames, grid.frames)) {
        return celkit::Result::failure(std::string("frame count ") + args[4]
            + ": not a number from 1 to the " + std::to_string(std::min(cells, kMaxFrames))
            + " frames the sheet holds");
    }
    return {};
}

// Writes the sprite record of the `grid.width` x `grid.height` frame whose
// top left pixel is `corner`, in rows `sheet_width` apart.
bool write_cell(OutFile& out, const std::uint8_t* corner, std::size_t sheet_width, SheetGrid grid)
{
    bool ok = out.write_le16(static_cast<std::uint16_t>(grid.width))
        && out.write_le16(static_cast<std::uint16_t>(grid.height));
    for (long row = 0; row < grid.height && ok; ++row) {
        ok = out.write(corner + static_cast<std::size_t>(row) * sheet_width,
            static_cast<std::size_t>(grid.width));
    }
    return ok;
}

// Writes the frames of the sheet that `reader` (of `pngname`) reads, one band
// of frames' rows at a time, after the frame count already in `out` (of
// `aniname`); the rows past the last frame are read and checked too.
// `zero_pixels` counts the frames' pixels of index 0.  The values
// `moved_index` and 0 are swapped in every row (--zero).
ConvertResult write_sheet_frames(IndexedPngReader& reader, const char* pngname,
    std::uint32_t sheet_width, SheetGrid grid, int moved_index, OutFile& out, const char* aniname,
    std::uint64_t& zero_pixels)
{
    const long columns = static_cast<long>(sheet_width) / grid.width;
    std::vector<std::uint8_t> swapped;
    for (long first = 0; first < grid.frames; first += columns) {
        celkit::Result read;
        const std::uint8_t* band = reader.next_rows(static_cast<std::uint32_t>(grid.height), read);
        if (!read.ok()) {
            return checked(pngname, read);
        }
        if (moved_index > 0) {
            swapped.assign(
                band, band + std::size_t {sheet_width} * static_cast<std::size_t>(grid.height));
            swap_with_zero(swapped.data(), swapped.size(), moved_index);
            band = swapped.data();
        }
        const long last = std::min(first + columns, grid.frames);
        for (long i = first; i < last; ++i) {
            const std::uint8_t* corner = band + static_cast<std::size_t>((i - first) * grid.width);
            if (!write_cell(out, corner, sheet_width, grid)) {
                return {aniname, out.error()};
            }
        }
        // The frames taken from a band lie side by side from its left edge.
        const auto taken_bytes = static_cast<std::size_t>((last - first) * grid.width);
        for (long row = 0; row < grid.height; ++row) {
            zero_pixels
                += zeros_in(band + static_cast<std::size_t>(row) * sheet_width, taken_bytes);
        }
    }
    return checked(pngname, reader.finish());
}

ConvertResult sheet_to_animation(char** args, int count)
{
    const InFile file(args[0]);
    ConvertResult result = open_png(args[0], file);
    FilePngSource source(file);
    IndexedPngReader reader(source);
    PngPicture picture;
    SheetGrid grid;
    if (result.ok()) {
        result = checked(args[0], reader.read_header(kSheetLimit, picture));
    }
    if (result.ok()) {
        result = checked(args[0], sheet_grid(picture, args, count, grid));
    }
    int moved = 0;
    if (result.ok()) {
        result = move_to_zero(args[0], picture, moved);
    }
    if (result.ok()) {
        warn_of_transparency(args[0], picture);
    }
    if (!result.ok()) {
        return result;
    }
    OutFile out;
    if (!out.open(args[1]) || !out.write_le16(static_cast<std::uint16_t>(grid.frames))) {
        return {args[1], out.error()};
    }
    std::uint64_t zero_pixels = 0;
    result = write_sheet_frames(
        reader, args[0], picture.width, grid, moved, out, args[1], zero_pixels);
    if (result.ok()) {
        warn_of_index0(args[0], picture.palette, picture.transparent_index, zero_pixels);
    }
    if (result.ok() && !out.commit()) {
        result = {args[1], out.error()};
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %ld frame%s of %ld x %ld from %s to %s\n", grid.frames,
            plural_ending(grid.frames), grid.width, grid.height, args[0], args[1]);
    }
    return result;
}

// The quantiser of the options: onto the palette file of --palette, read
// here, or building a new palette.
ConvertResult make_quantiser(std::unique_ptr<Quantiser>& quantiser)
{
    QuantiseSettings settings;
    settings.dither = quantise_options.dither;
    if (!quantise_options.palette_file.empty()) {
        uchar pal[kPaletteBytes];
        const ConvertResult read = read_palette_file(quantise_options.palette_file.c_str(), pal);
        if (!read.ok()) {
            return read;
        }
        Palette8 given {};
        palette_to_8bit(pal, given.data());
        settings.given = given;
    }
    quantiser = std::make_unique<Quantiser>(std::move(settings));
    return {};
}

// Reads the PNG `name` as RGBA and checks it as a sprite or frame.
ConvertResult read_colour_frame(const std::string& name, RgbaPicture& picture)
{
    ConvertResult read = read_png(name, kSpriteLimit, picture);
    if (read.ok()) {
        read = checked(name, side_fault(picture.width, picture.height));
    }
    return read;
}

// The frame `indices` of `picture`'s size (both checked to fit a sprite).
Picture frame_of(const RgbaPicture& picture, std::vector<std::uint8_t>&& indices)
{
    Picture frame;
    frame.xsize = static_cast<int16_t>(picture.width);
    frame.ysize = static_cast<int16_t>(picture.height);
    frame.pixels = std::move(indices);
    return frame;
}

// Writes the palette `quantiser` built as the palette file `palname`.
ConvertResult write_built_palette(const Quantiser& quantiser, const char* palname)
{
    const Palette8& colours = quantiser.palette();
    uchar pal[kPaletteBytes];
    palette_from_8bit(std::vector<Colour8>(colours.begin(), colours.end()), pal);
    return write_palette_file(palname, pal);
}

// Writes the palette of --write-palette, when it is given, and says so: its
// own result line, "and its palette to" in the usual output, the name in
// quiet mode.
ConvertResult write_palette_option(const Quantiser& quantiser)
{
    const std::string& palname = quantise_options.write_palette;
    if (palname.empty()) {
        return {};
    }
    const ConvertResult written = write_built_palette(quantiser, palname.c_str());
    if (written.ok()) {
        report_result(palname.c_str(), "Success !! its palette to %s\n", palname.c_str());
    }
    return written;
}

// Adds `picture` (of `name`) to `quantiser` and builds its palette.
ConvertResult build_from(Quantiser& quantiser, const std::string& name, RgbaPicture& picture)
{
    ConvertResult result = checked(name, quantiser.add(picture));
    if (result.ok()) {
        result = checked(name, quantiser.build());
    }
    return result;
}

// "to N colours" or "onto FILE", for the result lines.
std::string quantised_text()
{
    return quantise_options.palette_file.empty()
        ? "quantised to a new palette"
        : "quantised onto " + quantise_options.palette_file;
}

ConvertResult quantised_sprite(char** args)
{
    std::unique_ptr<Quantiser> quantiser;
    RgbaPicture picture;
    std::vector<std::uint8_t> indices;
    ConvertResult result = make_quantiser(quantiser);
    if (result.ok()) {
        result = read_colour_frame(args[0], picture);
    }
    if (result.ok()) {
        result = build_from(*quantiser, args[0], picture);
    }
    if (result.ok()) {
        result = checked(args[0], quantiser->map(picture, indices));
    }
    if (result.ok()) {
        result = write_sprite_file(args[1], frame_of(picture, std::move(indices)));
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %s (%u x %u, %s) to %s\n", args[0], picture.width,
            picture.height, quantised_text().c_str(), args[1]);
    }
    if (result.ok()) {
        result = write_palette_option(*quantiser);
    }
    return result;
}

// Reads every frame of `names` as RGBA, checks that each has the first's
// size, and adds its colours to `quantiser`.
ConvertResult count_frame_colours(const std::vector<NumberedName>& names, Quantiser& quantiser)
{
    RgbaPicture picture;
    Picture first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ConvertResult read = read_colour_frame(names[i].name, picture);
        const Picture sizes = frame_of(picture, {});
        if (read.ok() && i == 0) {
            first = sizes;
        }
        if (read.ok()) {
            read = checked(names[i].name, size_fault(sizes, first, names[0].name));
        }
        if (read.ok()) {
            read = checked(names[i].name, quantiser.add(picture));
        }
        if (!read.ok()) {
            return read;
        }
    }
    return {};
}

// Reads every frame of `names` again, maps it onto the palette `quantiser`
// built and writes it into `out` (of `aniname`).
ConvertResult write_mapped_frames(
    const std::vector<NumberedName>& names, Quantiser& quantiser, OutFile& out, const char* aniname)
{
    RgbaPicture picture;
    std::vector<std::uint8_t> indices;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ConvertResult result = read_colour_frame(names[i].name, picture);
        if (result.ok()) {
            result = checked(names[i].name, quantiser.map(picture, indices));
        }
        if (result.ok()) {
            result = append_frame(
                out, aniname, i, names.size(), frame_of(picture, std::move(indices)));
        }
        if (!result.ok()) {
            return result;
        }
    }
    return {};
}

// The frames share one palette, built from all of them: each frame is read
// twice, once for its colours and once to be mapped, so that no more than
// one is held.
ConvertResult quantised_reel(char** args)
{
    std::vector<NumberedName> names;
    std::unique_ptr<Quantiser> quantiser;
    ConvertResult result = numbered_names(args[0], names);
    if (result.ok()) {
        result = make_quantiser(quantiser);
    }
    if (result.ok()) {
        result = count_frame_colours(names, *quantiser);
    }
    if (result.ok()) {
        result = checked(args[0], quantiser->build());
    }
    OutFile out;
    if (result.ok()) {
        result = write_mapped_frames(names, *quantiser, out, args[1]);
    }
    if (result.ok() && !out.commit()) {
        result = {args[1], out.error()};
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %zu frame%s %s .. %s (%s) to %s\n", names.size(),
            plural_ending(static_cast<long long>(names.size())), names.front().name.c_str(),
            names.back().name.c_str(), quantised_text().c_str(), args[1]);
    }
    if (result.ok()) {
        result = write_palette_option(*quantiser);
    }
    return result;
}

// Writes the frames of the quantised sheet `indices` (`sheet_width` wide)
// after the frame count already in `out` (of `aniname`).
ConvertResult write_mapped_cells(const std::vector<std::uint8_t>& indices,
    std::uint32_t sheet_width, SheetGrid grid, OutFile& out, const char* aniname)
{
    const long columns = static_cast<long>(sheet_width) / grid.width;
    for (long i = 0; i < grid.frames; ++i) {
        const std::size_t row = static_cast<std::size_t>((i / columns) * grid.height);
        const std::size_t column = static_cast<std::size_t>((i % columns) * grid.width);
        if (!write_cell(out, indices.data() + row * sheet_width + column, sheet_width, grid)) {
            return {aniname, out.error()};
        }
    }
    return {};
}

// The whole sheet's colours make the palette.
ConvertResult quantised_sheet(char** args, int count)
{
    std::unique_ptr<Quantiser> quantiser;
    RgbaPicture picture;
    ConvertResult result = make_quantiser(quantiser);
    if (result.ok()) {
        result = read_png(args[0], kQuantiseLimit, picture);
    }
    SheetGrid grid;
    if (result.ok()) {
        PngPicture header;
        header.width = picture.width;
        header.height = picture.height;
        result = checked(args[0], sheet_grid(header, args, count, grid));
    }
    if (result.ok()) {
        result = build_from(*quantiser, args[0], picture);
    }
    std::vector<std::uint8_t> indices;
    if (result.ok()) {
        result = checked(args[0], quantiser->map(picture, indices));
    }
    OutFile out;
    if (result.ok()
        && (!out.open(args[1]) || !out.write_le16(static_cast<std::uint16_t>(grid.frames)))) {
        result = {args[1], out.error()};
    }
    if (result.ok()) {
        result = write_mapped_cells(indices, picture.width, grid, out, args[1]);
    }
    if (result.ok() && !out.commit()) {
        result = {args[1], out.error()};
    }
    if (result.ok()) {
        report_result(args[1], "Success !! %ld frame%s of %ld x %ld from %s (%s) to %s\n",
            grid.frames, plural_ending(grid.frames), grid.width, grid.height, args[0],
            quantised_text().c_str(), args[1]);
    }
    if (result.ok()) {
        result = write_palette_option(*quantiser);
    }
    return result;
}

// The new palette that --quantise builds from the PNG `args[0]`, written as
// the palette file `args[1]`.
ConvertResult quantised_palette(char** args)
{
    if (!quantise_options.palette_file.empty()) {
        return {args[0],
            "--palette=" + quantise_options.palette_file
                + ": the palette job builds a palette, so none is given to it"};
    }
    std::unique_ptr<Quantiser> quantiser;
    RgbaPicture picture;
    ConvertResult result = make_quantiser(quantiser);
    if (result.ok()) {
        result = read_png(args[0], kQuantiseLimit, picture);
    }
    if (result.ok()) {
        result = build_from(*quantiser, args[0], picture);
    }
    if (result.ok()) {
        result = write_built_palette(*quantiser, args[1]);
    }
    if (result.ok()) {
        report_result(args[1], "Success !! the palette %s quantised from %s\n", args[1], args[0]);
    }
    return result;
}

ConvertResult sprite_job(char** args, int)
{
    return quantise_options.on ? quantised_sprite(args) : png_to_sprite(args);
}

ConvertResult reel_job(char** args, int)
{
    return quantise_options.on ? quantised_reel(args) : numbered_to_animation(args);
}

ConvertResult sheet_job(char** args, int count)
{
    return quantise_options.on ? quantised_sheet(args, count) : sheet_to_animation(args, count);
}

ConvertResult palette_job(char** args, int)
{
    return quantise_options.on ? quantised_palette(args) : any_palette_to_palette(args);
}

constexpr ConverterJob kJobs[] = {
    {"sprite", 2, 2, 1, 1, &sprite_job},
    {"reel", 2, 2, 1, 0, &reel_job},
    {"sheet", 4, 5, 1, 1, &sheet_job},
    {"palette", 2, 2, 1, 1, &palette_job},
};

// Reads `arg`, one option before the job, into zero_move or
// quantise_options; fails saying why it is not taken.
celkit::Result parse_option(const char* arg)
{
    const std::string_view text(arg);
    const auto value_of = [text](std::string_view prefix) {
        return text.substr(0, prefix.size()) == prefix ? std::string(text.substr(prefix.size()))
                                                       : std::string();
    };
    if (text.substr(0, 6) == "--zero") {
        return parse_zero_option(arg, zero_move)
            ? celkit::Result {}
            : celkit::Result::failure(
                "not --zero=transparent or --zero=K with K an index from 0 to 255");
    }
    QuantiseOptions& q = quantise_options;
    if (text == "--quantise") {
        q.on = true;
    } else if (text == "--dither=on" || text == "--dither=off") {
        q.dither = text == "--dither=on" ? Dither::on : Dither::off;
    } else if (!value_of("--palette=").empty()) {
        q.palette_file = value_of("--palette=");
    } else if (!value_of("--write-palette=").empty()) {
        q.write_palette = value_of("--write-palette=");
    } else {
        return celkit::Result::failure("not an option of pngcel (--zero=, --quantise, "
                                       "--palette=FILE, --dither=on|off, --write-palette=FILE)");
    }
    return {};
}

// Why the options read do not go together; a success when they do.
celkit::Result options_fault()
{
    const QuantiseOptions& q = quantise_options;
    const bool quantise_only
        = !q.palette_file.empty() || !q.write_palette.empty() || q.dither != Dither::on;
    if (!q.on && quantise_only) {
        return celkit::Result::failure(
            "--palette, --dither and --write-palette go with --quantise");
    }
    if (q.on && zero_move.from != ZeroMove::From::none) {
        return celkit::Result::failure(
            "--quantise puts the transparent pixels at index 0 itself: --zero does not go with it");
    }
    if (!q.palette_file.empty() && !q.write_palette.empty()) {
        return celkit::Result::failure(
            "--write-palette writes a new palette, but --palette gives one: use its file");
    }
    return {};
}

// Takes --write-palette=- as standard output, whose console text then goes
// to standard error; fails when the job's own output (argv[3] after the
// options, every job's output being its second argument) is standard output
// too, since one stream cannot hold two files.
celkit::Result palette_to_standard_output(int argc, char** argv)
{
    std::string& palname = quantise_options.write_palette;
    if (palname != "-") {
        return {};
    }
    palname = "/dev/stdout";
    if (argc > 3 && (std::strcmp(argv[3], "-") == 0 || output_is_standard_output(argv[3]))) {
        return celkit::Result::failure(
            "--write-palette=- and the job's output both go to standard output: name a file "
            "for one of them");
    }
    keep_standard_output_for(palname);
    return {};
}

} // namespace

int pngcel_main(int argc, char** argv)
{
    const ExchangeProgram program = {
        kProgram, "PNGCEL - indexed PNG to sprites, animations and palettes", kJobs, &print_usage};
    int options = 0;
    while (1 + options < argc && std::strncmp(argv[1 + options], "--", 2) == 0) {
        const celkit::Result taken = parse_option(argv[1 + options]);
        if (!taken.ok()) {
            return report_failure(kProgram, argv[1 + options], taken.why());
        }
        ++options;
    }
    if (const celkit::Result fits = options_fault(); options > 0 && !fits.ok()) {
        return report_failure(kProgram, argv[options], fits.why());
    }
    if (const celkit::Result fits = palette_to_standard_output(argc - options, argv + options);
        !fits.ok()) {
        return report_failure(kProgram, "-", fits.why());
    }
    // The job's word takes the options' place.
    argv[options] = argv[0];
    return run_job(program, argc - options, argv + options);
}
