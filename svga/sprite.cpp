// sprite: construction, release, position, loading and drawing of a Sprite.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "common/ems.h"
#include "common/ems2.h"
#include "common/pixcore.h"
#include "fileio/infile.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_effects.h"
#include "svga/extsvga_error.h"
#include "svga/fast.h"
#include "svga/slide.h"
#include "svga/sprite_file.h"

namespace {

constexpr std::uint64_t kSpriteHeaderBytes = 4;
// A sprite in expanded memory lies in one page: at most 16383 bytes.
constexpr std::uint32_t kMostEmsSpriteBytes = 16383;

SpriteLoadReport refused(std::string what)
{
    return {SpriteLoadReport::Status::refused, std::move(what), 0};
}

// A read of `file` that failed, with the reason it gives.
SpriteLoadReport read_failed(const InFile& file)
{
    return refused(file.error());
}

// Reads the sizes of the sprite file `file`.  Nothing when they can be read
// and held; else why not: a folder (it opens but holds no sprite file) is
// as good as not found, and the file is refused when it is too short for
// them, cannot be read, or its sizes are negative or give more than
// `most_bytes` pixels.
std::optional<SpriteLoadReport> read_sizes(
    const InFile& file, SpriteSizes& sizes, std::uint32_t most_bytes)
{
    unsigned char header[kSpriteHeaderBytes] = {};
    const long got = file.read_at(header, sizeof header, 0);
    if (got < 0 && errno == EISDIR) {
        return SpriteLoadReport {SpriteLoadReport::Status::cannot_open,
            std::string("cannot open: ") + std::strerror(errno), 0};
    }
    if (got < 0) {
        return read_failed(file);
    }
    if (got < static_cast<long>(kSpriteHeaderBytes)) {
        char text[160] = {};
        std::snprintf(text, sizeof text,
            "too short for a sprite file: %ld bytes, the sizes alone take 4", got);
        return refused(text);
    }
    sizes.xsize = static_cast<int16_t>(header[0] | (header[1] << 8));
    sizes.ysize = static_cast<int16_t>(header[2] | (header[3] << 8));
    if (!sprite_sizes_fit(sizes, most_bytes)) { // the common case builds no text
        return refused(sprite_size_fault(sizes, most_bytes));
    }
    return std::nullopt;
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
    const InFile file(filename);
    if (!file.is_open()) {
        return {SpriteLoadReport::Status::cannot_open, file.error(), 0};
    }
    SpriteSizes sizes;
    if (const auto fault = read_sizes(file, sizes, kPictureBufferBytes)) {
        return *fault;
    }
    const std::uint32_t bytes = sizes.bytes();
    // Left uninitialised: the read fills it, and only what a short file
    // leaves unread is cleared.
    std::unique_ptr<uchar[]> pixels(new (std::nothrow) uchar[bytes == 0 ? 1 : bytes]);
    if (!pixels) {
        return refused("not enough memory for its pixels");
    }
    const long got = file.read_at(pixels.get(), bytes, kSpriteHeaderBytes);
    if (got < 0) {
        return read_failed(file);
    }
    const std::uint32_t missing = bytes - static_cast<std::uint32_t>(got);
    if (missing > 0) {
        std::memset(pixels.get() + got, 0, missing);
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
    return {SpriteLoadReport::Status::loaded,
        missing > 0 ? missing_pixels_text(missing, sizes) : std::string(), missing};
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
    if (const auto fault = read_sizes(file, sizes, UINT32_MAX)) {
        if (fault->status == SpriteLoadReport::Status::cannot_open) {
            Error("Can Not Found Sprite File");
        }
        refuse(filename, fault->what);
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
    const std::string short_file = read_sprite_pixels(file, kSpriteHeaderBytes, sizes, pf_ptr);
    if (!short_file.empty()) {
        refuse(filename, short_file);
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
