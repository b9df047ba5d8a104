// sprite: construction, release, position, loading and drawing of a Sprite.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/ems.h"
#include "common/ems2.h"
#include "common/pixcore.h"
#include "fileio/infile.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_effects.h"
#include "svga/extsvga_error.h"
#include "svga/fast.h"
#include "svga/picture_files.h"
#include "svga/slide.h"
#include "svga/sprite_file.h"

namespace {

constexpr std::uint64_t kSpriteHeaderBytes = 4;
// A sprite in expanded memory lies in one page: at most 16383 bytes.
constexpr std::uint32_t kMostEmsSpriteBytes = 16383;

// `report` refused for `what`.
[[gnu::cold]] void refuse_into(SpriteLoadReport& report, std::string what)
{
    report.status = SpriteLoadReport::Status::refused;
    report.what = std::move(what);
}

// Fills `report` with why the header of `file` cannot be taken, after a read
// of it gave `got` bytes and the sizes `sizes`: a folder (it opens but holds
// no sprite file) is as good as not found; the file is refused when it
// cannot be read, is too short for the sizes, or they are negative or give
// more than `most_bytes` pixels.
[[gnu::cold]] void header_fault(const InFile& file, long got, SpriteSizes sizes,
    std::uint32_t most_bytes, SpriteLoadReport& report)
{
    if (got < 0 && errno == EISDIR) {
        report.status = SpriteLoadReport::Status::cannot_open;
        report.what = std::string("cannot open: ") + std::strerror(errno);
    } else if (got < 0) {
        refuse_into(report, file.error());
    } else if (got < static_cast<long>(kSpriteHeaderBytes)) {
        char text[160] = {};
        std::snprintf(text, sizeof text,
            "too short for a sprite file: %ld bytes, the sizes alone take 4", got);
        refuse_into(report, text);
    } else {
        refuse_into(report, sprite_size_fault(sizes, most_bytes).why());
    }
}

// Reads the sizes of the sprite file `file` into `sizes`.  True when they
// can be read and held (at most `most_bytes` pixels); else false, with
// `report` telling why (header_fault).
bool read_sizes(
    const InFile& file, SpriteSizes& sizes, std::uint32_t most_bytes, SpriteLoadReport& report)
{
    unsigned char header[kSpriteHeaderBytes] = {};
    const long got = file.read_at(header, sizeof header, 0);
    if (got == static_cast<long>(kSpriteHeaderBytes)) {
        sizes.xsize = static_cast<int16_t>(header[0] | (header[1] << 8));
        sizes.ysize = static_cast<int16_t>(header[2] | (header[3] << 8));
        if (sprite_sizes_fit(sizes, most_bytes)) { // the common case builds no text
            return true;
        }
    }
    header_fault(file, got, sizes, most_bytes, report);
    return false;
}

// Ends the program with "<file>: <what>".
[[noreturn]] void refuse(const char* filename, const std::string& what)
{
    Error((std::string(filename) + ": " + what).c_str());
}

} // namespace

Sprite::~Sprite()
{
    Clear();
}

void Sprite::Clear()
{
    x = 0;
    y = 0;
    xsize = 0;
    ysize = 0;
    EmsPages = 0;
    delete[] Allocated_Page;
    Allocated_Page = nullptr;
    delete[] buff;
    buff = nullptr;
}

void Sprite::Move(int16_t xx, int16_t yy)
{
    x = xx;
    y = yy;
}

SpriteLoadReport Sprite::Load_Checked(const char* filename)
{
    SpriteLoadReport report; // every return hands back this one object
    const InFile file(filename);
    if (!file.is_open()) {
        report.what = file.error();
        return report;
    }
    SpriteSizes sizes;
    if (!read_sizes(file, sizes, kPictureBufferBytes, report)) {
        return report;
    }
    const std::uint32_t bytes = sizes.bytes();
    // Left uninitialised: the read fills it, and only what a short file
    // leaves unread is cleared.
    std::unique_ptr<uchar[]> pixels(new (std::nothrow) uchar[bytes == 0 ? 1 : bytes]);
    if (!pixels) {
        refuse_into(report, "not enough memory for its pixels");
        return report;
    }
    const long got = file.read_at(pixels.get(), bytes, kSpriteHeaderBytes);
    if (got < 0) {
        refuse_into(report, file.error());
        return report;
    }
    const std::uint32_t missing = bytes - static_cast<std::uint32_t>(got);
    if (missing > 0) {
        std::memset(pixels.get() + got, 0, missing);
        report.what = missing_pixels_text(missing, sizes);
        report.missing_bytes = missing;
    } else {
        report.warning = sprite_file_warning(file, filename, sizes);
    }
    // The original released nothing here and leaked what it held before;
    // the old pixels are no longer reachable either way.
    delete[] buff;
    delete[] Allocated_Page;
    Allocated_Page = nullptr;
    EmsPages = 0;
    buff = pixels.release();
    xsize = sizes.xsize;
    ysize = sizes.ysize;
    report.status = SpriteLoadReport::Status::loaded;
    return report;
}

void Sprite::Load(const char* filename)
{
    const SpriteLoadReport report = Load_Checked(filename);
    if (report.status == SpriteLoadReport::Status::cannot_open) {
        Error("Can Not Found Sprite File");
    }
    if (report.status == SpriteLoadReport::Status::refused || report.missing_bytes > 0) {
        refuse(filename, report.what);
    }
    if (!report.warning.empty()) {
        warn_about(filename, report.warning);
    }
}

void Sprite::Load_Ems(const char* filename)
{
    const InFile file(filename);
    if (!file.is_open()) {
        Error("Can Not Found Sprite File");
    }
    SpriteSizes sizes;
    // Only a negative size is refused here: any product past the page's
    // 16383 bytes, at full width, gets the original's message.
    if (SpriteLoadReport fault; !read_sizes(file, sizes, UINT32_MAX, fault)) {
        if (fault.status == SpriteLoadReport::Status::cannot_open) {
            Error("Can Not Found Sprite File");
        }
        refuse(filename, fault.what);
    }
    if (sizes.bytes() > kMostEmsSpriteBytes) {
        Error("This Sprite is very Large ");
    }
    // Whatever the sprite held before is released (the original leaked it).
    delete[] buff;
    buff = nullptr;
    delete[] Allocated_Page;
    EmsPages = 1;
    Allocated_Page = new int16_t[1] {SetUsePage()};
    if (Allocated_Page[0] == -1) {
        CloseEms();
        Error("Not Enough Expanded Memory Page !!!");
    }
    map_expanded_memory_pages(EMM_handle, 0, Allocated_Page[0]);
    const celkit::Result pixels = read_sprite_pixels(file, kSpriteHeaderBytes, sizes, pf_ptr);
    if (!pixels.ok()) {
        refuse(filename, pixels.why());
    }
    xsize = sizes.xsize;
    ysize = sizes.ysize;
}

void Sprite::Put()
{
    if (buff != nullptr) {
        PutSprite(x, y, xsize, ysize, buff);
    }
}

void Sprite::Put_Slide()
{
    if (buff != nullptr) {
        PutSprite_Slide(x, y, xsize, ysize, buff);
    }
}

void Sprite::Put_FadeIn()
{
    if (buff != nullptr) {
        PutSprite_FadeIn(x, y, xsize, ysize, buff);
    }
}

void Sprite::Put_FadeOut()
{
    if (buff != nullptr) {
        PutSprite_FadeOut(x, y, xsize, ysize, buff);
    }
}

void Sprite::Put_Fast_Ems()
{
    if (EmsPages == 1) {
        map_expanded_memory_pages(EMM_handle, 0, Allocated_Page[0]);
        PutSprite_Fast(x, y, xsize, ysize, pf_ptr);
    }
}

void Sprite::Put_Slide_Fast_Ems()
{
    if (EmsPages == 1) {
        map_expanded_memory_pages(EMM_handle, 0, Allocated_Page[0]);
        PutSprite_Slide_Fast(x, y, xsize, ysize, pf_ptr);
    }
}
