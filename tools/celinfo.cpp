// celinfo: a look inside any file the programs take: what it is (palette
// file, sprite, animation, PCX picture or cutout, PNG), its sizes and
// frames, the colours it uses, and the warnings the programs give for it.
// Every file is read with the programs' own readers, so what celinfo
// refuses they refuse, with the same words.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileio/infile.h"
#include "fileio/pngio.h"
#include "svga/extsvga_error.h"
#include "svga/extsvga_image.h"
#include "svga/pcx2mem.h"
#include "svga/picture_files.h"
#include "tools/common_console.h"
#include "tools/palette_formats.h"
#include "tools/picture_exchange.h"

namespace {

constexpr const char* kProgram = "celinfo";
constexpr PngLimit kPngLimit = {kSheetMaxPixels, "the largest sheet taken"};
constexpr std::size_t kPngSignatureBytes = 8;
// Enough of a file's start for every signature looked for ("GIMP Palette").
constexpr std::size_t kHeadBytes = 16;
constexpr uchar kPngSignature[kPngSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uchar kPcxSignature = 0x0A;
// A PNG's first chunk, IHDR, as the format lays it out after the signature:
// its length and type (8 bytes), width and height (4 each, most significant
// byte first), bit depth, colour type.
constexpr std::size_t kIhdrBytes = kPngSignatureBytes + 8 + 13;
constexpr uchar kIhdrType[4] = {'I', 'H', 'D', 'R'};
// The most pixels of a truecolour or greyscale PNG decoded for its colour
// count (16 MiB held, 4 bytes a pixel); a larger one is told from its header.
constexpr std::uint64_t kMostCountedPixels = std::uint64_t {1} << 22;
// The most pixels of a PCX picture held for its colour count.
constexpr std::size_t kMostPictureBytes = std::size_t {1} << 24;

enum class Kind { unknown, palette, editor_palette, sprite, animation, pcx, png };

// What celinfo found in one file: its one-line summary, the lines -v adds,
// and the warnings the programs would give.
struct Finding {
    std::string summary;
    std::vector<std::string> details;
    std::vector<std::string> warnings;
};

// Which palette indices a picture uses.
class IndexSet {
public:
    void add(const uchar* pixels, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i) {
            used_[pixels[i]] = true;
        }
    }
    int count() const { return static_cast<int>(std::count(used_.begin(), used_.end(), true)); }
    std::string text() const { return plural(count(), "colour"); }

    static std::string plural(long n, const char* word)
    {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    }

private:
    std::array<bool, 256> used_ {};
};

std::string size_text(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The kind a file's name gives it, by its extension; unknown for another.
Kind kind_of_name(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
        return Kind::unknown;
    }
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
        [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (ext == "pal" || ext == "act") {
        return Kind::palette;
    }
    if (ext == "gpl") {
        return Kind::editor_palette;
    }
    if (ext == "spr") {
        return Kind::sprite;
    }
    if (ext == "ani") {
        return Kind::animation;
    }
    if (ext == "pcx" || ext == "pcc") {
        return Kind::pcx;
    }
    return ext == "png" ? Kind::png : Kind::unknown;
}

// Whether the first `got` bytes `head` of a file of `length` bytes hold a
// PCX header as the decoder takes it, with the version and coding bytes of
// one (so that a sprite or palette starting with 0x0A is not taken for one).
bool looks_like_pcx(const uchar* head, long got, long long length)
{
    return got >= 3 && head[0] == kPcxSignature && head[1] <= 5 && head[2] == 1
        && length > static_cast<long long>(kPcxOverheadBytes);
}

// Whether the file of `length` bytes is exactly one sprite record.
bool fits_sprite(const uchar* head, long got, long long length)
{
    if (got < 4) {
        return false;
    }
    const SpriteSizes sizes = {
        static_cast<int16_t>(head[0] | head[1] << 8), static_cast<int16_t>(head[2] | head[3] << 8)};
    return sizes.xsize >= 0 && sizes.ysize >= 0
        && 4 + static_cast<long long>(sizes.bytes()) == length;
}

// Whether `name` reads as an animation whose records end at its last byte.
bool fits_animation(const char* name, long long length)
{
    AnimationRecords records;
    if (!records.open(name).ok() || records.sizes().empty()) {
        return false;
    }
    long long end = 2;
    for (const SpriteSizes& sizes : records.sizes()) {
        end += 4 + static_cast<long long>(sizes.bytes());
    }
    return end == length;
}

// Whether the first `got` bytes `head` start a JASC or GIMP palette's text,
// as the palette file readers tell them.
bool looks_like_editor_palette(const uchar* head, long got)
{
    const PaletteLook look
        = classify_palette_file(head, got > 0 ? static_cast<std::size_t>(got) : 0, -1).look;
    return look == PaletteLook::jasc || look == PaletteLook::gimp;
}

// What `name` is: a signature decides first, then the name's extension,
// then a layout the file's length fits exactly.
Kind kind_of_file(const char* name, const InFile& file)
{
    uchar head[kHeadBytes] = {};
    const long got = file.read_at(head, sizeof head, 0);
    const long long length = file.length();
    if (got >= static_cast<long>(kPngSignatureBytes)
        && std::memcmp(head, kPngSignature, kPngSignatureBytes) == 0) {
        return Kind::png;
    }
    if (looks_like_pcx(head, got, length)) {
        return Kind::pcx;
    }
    if (looks_like_editor_palette(head, got)) {
        return Kind::editor_palette;
    }
    if (const Kind named = kind_of_name(name); named != Kind::unknown) {
        return named;
    }
    if (fits_sprite(head, got, length)) {
        return Kind::sprite;
    }
    if (fits_animation(name, length)) {
        return Kind::animation;
    }
    return length == static_cast<long long>(kPaletteBytes) ? Kind::palette : Kind::unknown;
}

ConvertResult look_at_palette(const char* name, Finding& found)
{
    uchar pal[kPaletteBytes];
    const ConvertResult read = read_palette_file(name, pal);
    if (!read.ok()) {
        return read;
    }
    std::vector<std::array<uchar, 3>> colours;
    int not_black = 0;
    for (std::size_t e = 0; e < 256; ++e) {
        const std::array<uchar, 3> rgb = {pal[3 * e], pal[3 * e + 1], pal[3 * e + 2]};
        not_black += rgb != std::array<uchar, 3> {} ? 1 : 0;
        colours.push_back(rgb);
    }
    std::sort(colours.begin(), colours.end());
    const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    found.summary = "palette, 256 entries, " + IndexSet::plural(distinct, "distinct colour") + ", "
        + std::to_string(not_black) + " not black";
    found.details.push_back("entry 0: " + std::to_string(pal[0]) + " " + std::to_string(pal[1])
        + " " + std::to_string(pal[2]) + " (the background and the transparent colour)");
    return {};
}

// A JASC or GIMP palette: its colours as pngcel palette reads them, and
// the warning hueview, celview and reelrun give when it is given as their
// palette file.
ConvertResult look_at_editor_palette(const char* name, Finding& found)
{
    EditorPalette palette;
    const ConvertResult read = read_editor_palette(name, palette);
    if (!read.ok()) {
        return read;
    }
    found.summary = std::string(palette.format) + ", "
        + IndexSet::plural(static_cast<long>(palette.colours.size()), "colour");
    if (!palette.colours.empty()) {
        const Colour8& c = palette.colours[0];
        found.details.push_back("entry 0: " + std::to_string(c[0]) + " " + std::to_string(c[1])
            + " " + std::to_string(c[2]) + " in 8 bits");
    }
    uchar head[kPaletteBytes] = {};
    const InFile file(name);
    const long got = file.read_at(head, sizeof head, 0);
    const long long length = plain_file_length(file);
    const PaletteFileLook look
        = classify_palette_file(head, got > 0 ? static_cast<std::size_t>(got) : 0, length);
    if (const std::string warning = palette_file_warning(look, name, length); !warning.empty()) {
        found.warnings.push_back(warning);
    }
    if (got >= 0 && got < static_cast<long>(kPaletteBytes)) {
        // What the viewers add, loading it as a palette file.
        found.warnings.push_back(short_palette_warning(static_cast<std::size_t>(got)));
    }
    return {};
}

ConvertResult look_at_sprite(const char* name, Finding& found)
{
    Picture sprite;
    const ConvertResult read = read_sprite_file(name, sprite);
    if (!read.ok()) {
        return read;
    }
    IndexSet used;
    used.add(sprite.pixels.data(), sprite.pixels.size());
    found.summary = "sprite, " + size_text(sprite.xsize, sprite.ysize) + ", " + used.text();
    found.details.push_back(std::to_string(4 + sprite.pixels.size()) + " bytes: 4 of sizes, "
        + std::to_string(sprite.pixels.size()) + " of pixels");
    return {};
}

// "24 frames of 64 x 64", or "24 frames of different sizes, the largest
// 64 x 48" (the largest width and the largest height).
std::string frames_text(const std::vector<SpriteSizes>& sizes)
{
    std::string text = IndexSet::plural(static_cast<long>(sizes.size()), "frame");
    if (sizes.empty()) {
        return text;
    }
    int16_t min_x = sizes[0].xsize, max_x = sizes[0].xsize;
    int16_t min_y = sizes[0].ysize, max_y = sizes[0].ysize;
    for (const SpriteSizes& s : sizes) {
        min_x = std::min(min_x, s.xsize);
        max_x = std::max(max_x, s.xsize);
        min_y = std::min(min_y, s.ysize);
        max_y = std::max(max_y, s.ysize);
    }
    if (min_x == max_x && min_y == max_y) {
        return text + " of " + size_text(min_x, min_y);
    }
    return text + " of different sizes, the largest " + size_text(max_x, max_y);
}

ConvertResult look_at_animation(const char* name, Finding& found)
{
    AnimationRecords records;
    const ConvertResult opened = records.open(name);
    if (!opened.ok()) {
        return opened;
    }
    IndexSet all;
    std::vector<uchar> pixels(kPictureBufferBytes);
    for (std::size_t i = 0; i < records.sizes().size(); ++i) {
        const SpriteSizes sizes = records.sizes()[i];
        const ConvertResult read = records.read_rows(i, 0, sizes.ysize, pixels.data());
        if (!read.ok()) {
            return read;
        }
        IndexSet frame;
        frame.add(pixels.data(), sizes.bytes());
        all.add(pixels.data(), sizes.bytes());
        found.details.push_back("frame " + std::to_string(i) + ": "
            + size_text(sizes.xsize, sizes.ysize) + ", " + frame.text());
    }
    found.summary = "animation, " + frames_text(records.sizes()) + ", " + all.text();
    return {};
}

// Every pixel of the picture `name` of `report`'s sizes, decoded whole (the
// picture loader's reading, not the cutout decoder's 65535 bytes), counted
// within each row's width.
IndexSet picture_colours(const char* name, const PcxReport& report)
{
    IndexSet used;
    const InFile file(name);
    const auto data_bytes = static_cast<std::size_t>(report.file_bytes - kPcxOverheadBytes);
    std::vector<uchar> data(data_bytes);
    const long got = file.read_at(data.data(), data_bytes, 128);
    const std::size_t row_bytes = std::max<std::size_t>(report.bytes_per_line, report.width);
    // Runs make at most 63 bytes of each 2 bytes of data; a hostile header
    // gets no more than kMostPictureBytes held.
    const std::size_t promised = row_bytes * report.height;
    const std::size_t can_make = (got > 0 ? static_cast<std::size_t>(got) : 0) * 63;
    std::vector<uchar> pixels(std::min({promised, can_make, kMostPictureBytes}));
    const std::size_t made = pcx_expand(
        data.data(), got > 0 ? static_cast<std::size_t>(got) : 0, pixels.data(), pixels.size());
    for (std::size_t row = 0; row * row_bytes < made; ++row) {
        used.add(pixels.data() + row * row_bytes,
            std::min<std::size_t>(report.width, made - row * row_bytes));
    }
    return used;
}

ConvertResult look_at_pcx(const char* name, Finding& found)
{
    const auto buffer = std::make_unique<uchar[]>(kPictureBufferBytes);
    uchar pal[kPaletteBytes];
    PcxReport report;
    PcxToMem2(name, buffer.get(), pal, &report);
    if (report.status != PcxStatus::decoded) {
        return checked(name, describe(report));
    }
    const auto width = static_cast<int16_t>(report.width);
    const auto height = static_cast<int16_t>(report.height);
    const bool cutout = width >= 0 && height >= 0
        && static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height)
            <= kPictureBufferBytes;
    if (cutout) {
        const celkit::Result usable = cutout_fault(report);
        if (!usable.ok()) {
            return checked(name, usable);
        }
    }
    IndexSet used;
    if (cutout) {
        used.add(buffer.get(), static_cast<std::size_t>(report.width) * report.height);
    } else {
        used = picture_colours(name, report);
    }
    found.summary = std::string(cutout ? "PCX cutout, " : "PCX picture, ")
        + size_text(report.width, report.height) + ", " + used.text();
    found.details.push_back("header: " + std::to_string(report.bits_per_pixel) + " bits in "
        + std::to_string(report.planes) + " planes, rows of "
        + std::to_string(report.bytes_per_line) + " bytes, edges " + std::to_string(report.xmin)
        + "," + std::to_string(report.ymin) + " to " + std::to_string(report.xmax) + ","
        + std::to_string(report.ymax));
    found.details.push_back(cutout ? "cutcel and cutreel take it as a sprite"
                                   : "too large for a sprite: huegrab takes its palette");
    found.warnings = pcx_warnings(report, cutout ? PcxUse::sprite : PcxUse::palette);
    return {};
}

// The header of a PNG that is not indexed, as its IHDR chunk gives it.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = -1;
};

std::uint32_t big_endian_32(const uchar* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// What the PNG colour type `colour_type` holds when it is not indexed
// (0, 2, 4, 6); nullptr for another.
const char* colour_kind(int colour_type)
{
    switch (colour_type) {
    case 0:
        return "greyscale";
    case 2:
        return "truecolour";
    case 4:
        return "greyscale with alpha";
    case 6:
        return "truecolour with alpha";
    default:
        return nullptr;
    }
}

// The IHDR chunk of the PNG `name` into `header`; false when its first
// chunk is not one.
bool read_png_header(const char* name, PngHeader& header)
{
    uchar head[kIhdrBytes] = {};
    const InFile file(name);
    if (file.read_at(head, sizeof head, 0) != static_cast<long>(sizeof head)
        || std::memcmp(head + kPngSignatureBytes + 4, kIhdrType, sizeof kIhdrType) != 0) {
        return false;
    }
    const uchar* fields = head + kPngSignatureBytes + 8;
    header.width = big_endian_32(fields);
    header.height = big_endian_32(fields + 4);
    header.bit_depth = fields[8];
    header.colour_type = fields[9];
    return true;
}

// The distinct colours of RGBA pictures, red, green, blue and alpha
// together: the opaque ones marked in a bit for each of the 2^24 colours
// (held from the first picture on, and cleared after each), the others,
// usually few, sorted.
class RgbaColours {
public:
    // The distinct colours of `picture`, and in `see_through` how many of
    // its pixels are not wholly opaque.
    std::size_t count(const RgbaPicture& picture, std::size_t& see_through)
    {
        if (seen_.empty()) {
            seen_.resize(std::size_t {1} << 18);
        }
        std::vector<std::uint32_t> marked;
        std::vector<std::uint32_t> others;
        for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
            const std::uint8_t* p = &picture.pixels[i];
            const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16
                | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
            if (p[3] != 0xFF) {
                others.push_back(rgb << 8 | p[3]);
                continue;
            }
            std::uint64_t& word = seen_[rgb >> 6];
            const std::uint64_t bit = std::uint64_t {1} << (rgb & 63);
            if ((word & bit) == 0) {
                word |= bit;
                marked.push_back(rgb);
            }
        }
        for (const std::uint32_t rgb : marked) {
            seen_[rgb >> 6] = 0;
        }
        see_through = others.size();
        std::sort(others.begin(), others.end());
        const auto distinct_others = std::unique(others.begin(), others.end()) - others.begin();
        return marked.size() + static_cast<std::size_t>(distinct_others);
    }

private:
    std::vector<std::uint64_t> seen_;
};

// A truecolour or greyscale PNG of `header`, which pngcel refuses with
// `refusal` unless --quantise: its colours counted when it has at most
// kMostCountedPixels (every row decoded, so damage is found), and the
// refusal given as a warning.
ConvertResult look_at_truecolour_png(
    const char* name, const PngHeader& header, const ConvertResult& refusal, Finding& found)
{
    found.summary = "PNG, " + size_text(header.width, header.height) + ", "
        + colour_kind(header.colour_type) + " " + std::to_string(header.bit_depth)
        + " bits a sample, ";
    std::string detail = "colour type " + std::to_string(header.colour_type);
    const std::uint64_t pixels = std::uint64_t {header.width} * header.height;
    if (pixels > kMostCountedPixels) {
        found.summary
            += "colours not counted (more than " + std::to_string(kMostCountedPixels) + " pixels)";
        detail += ", rows not decoded";
    } else {
        const InFile file(name);
        FilePngSource source(file);
        RgbaPicture picture;
        const ConvertResult read = checked(name,
            read_rgba_png(
                source, {kMostCountedPixels, "the most whose colours are counted"}, picture));
        if (!read.ok()) {
            return read;
        }
        static RgbaColours colours;
        std::size_t see_through = 0;
        found.summary
            += IndexSet::plural(static_cast<long>(colours.count(picture, see_through)), "colour");
        detail += ", " + IndexSet::plural(static_cast<long>(see_through), "pixel")
            + " not wholly opaque";
    }
    found.details.push_back(detail);
    found.warnings.push_back(refusal.what);
    return {};
}

ConvertResult look_at_png(const char* name, Finding& found)
{
    PngPicture picture;
    const ConvertResult read = read_png(name, kPngLimit, picture);
    if (!read.ok()) {
        // A truecolour or greyscale picture is readable, only not by
        // pngcel without --quantise.
        PngHeader header;
        return read_png_header(name, header) && colour_kind(header.colour_type) != nullptr
            ? look_at_truecolour_png(name, header, read, found)
            : read;
    }
    IndexSet used;
    used.add(picture.pixels.data(), picture.pixels.size());
    found.summary = "PNG, "
        + size_text(static_cast<long>(picture.width), static_cast<long>(picture.height))
        + ", indexed " + std::to_string(picture.bit_depth) + " bits, " + used.text();
    found.details.push_back(std::to_string(picture.palette.size())
        + (picture.palette.size() == 1 ? " palette entry" : " palette entries")
        + (picture.transparent_index >= 0
                ? ", index " + std::to_string(picture.transparent_index) + " transparent"
                : ", none transparent"));
    if (const std::string warning = transparency_warning(picture); !warning.empty()) {
        found.warnings.push_back(warning);
    }
    const auto zero_pixels
        = static_cast<std::uint64_t>(std::count(picture.pixels.begin(), picture.pixels.end(), 0));
    if (const std::string warning
        = index0_warning(picture.palette, picture.transparent_index, zero_pixels);
        !warning.empty()) {
        found.warnings.push_back(warning);
    }
    return {};
}

// Looks at the file `name` and prints what it is; false, after its failure
// line, when it cannot be read as what it is.
bool report_file(const char* name, bool verbose)
{
    Kind kind = Kind::unknown;
    {
        const InFile file(name);
        if (!file.is_open()) {
            report_failure(kProgram, name, file.error());
            return false;
        }
        kind = kind_of_file(name, file);
    }
    Finding found;
    ConvertResult result;
    switch (kind) {
    case Kind::palette:
        result = look_at_palette(name, found);
        break;
    case Kind::editor_palette:
        result = look_at_editor_palette(name, found);
        break;
    case Kind::sprite:
        result = look_at_sprite(name, found);
        break;
    case Kind::animation:
        result = look_at_animation(name, found);
        break;
    case Kind::pcx:
        result = look_at_pcx(name, found);
        break;
    case Kind::png:
        result = look_at_png(name, found);
        break;
    case Kind::unknown:
        result = {name,
            "not a file celkit reads: no PNG or PCX signature, and its length fits no "
            "palette, sprite or animation"};
        break;
    }
    if (!result.ok()) {
        report_failure(kProgram, result);
        return false;
    }
    // Before the file's line, as the warnings its readers give while
    // reading it are.
    for (const std::string& what : found.warnings) {
        warn_about(name, what);
    }
    std::printf("%s: %s\n", name, found.summary.c_str());
    if (verbose) {
        for (const std::string& line : found.details) {
            std::printf("  %s\n", line.c_str());
        }
    }
    return true;
}

void print_usage()
{
    std::printf("Usage:celinfo [-v] <file>...\n"
                "Example: celinfo walk.ani game.pal\n"
                "  ==> walk.ani: animation, 24 frames of 64 x 64, 7 colours\n");
}

} // namespace

int celinfo_main(int argc, char** argv)
{
    set_program_name(kProgram);
    int first = 1;
    bool verbose = false;
    if (first < argc
        && (std::strcmp(argv[first], "-v") == 0 || std::strcmp(argv[first], "--long") == 0)) {
        verbose = true;
        ++first;
    }
    if (first >= argc) {
        print_usage();
        return 1;
    }
    if (const ConvertResult taken = take_standard_input(argv + first, argc - first); !taken.ok()) {
        return report_failure(kProgram, taken);
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        if (!report_file(argv[i], verbose)) {
            status = 1;
        }
    }
    return status;
}
