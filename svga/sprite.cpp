// sprite: construction, release, position and loading of a Sprite.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/pixcore.h"
#include "fileio/infile.h"
#include "svga/extsvga_error.h"

namespace {

constexpr std::uint64_t kSpriteHeaderBytes = 4;

SpriteLoadReport refused(std::string what)
{
    return {SpriteLoadReport::Status::refused, std::move(what), 0};
}

// A read that failed, with the reason errno gives.
SpriteLoadReport read_failed()
{
    return refused(std::string("cannot read: ") + std::strerror(errno));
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
        return {SpriteLoadReport::Status::cannot_open,
            std::string("cannot open: ") + std::strerror(errno), 0};
    }
    unsigned char header[kSpriteHeaderBytes] = {};
    const long header_got = file.read_at(header, sizeof header, 0);
    if (header_got < 0 && errno == EISDIR) {
        // A folder opens but holds no sprite file: as good as not found.
        return {SpriteLoadReport::Status::cannot_open,
            std::string("cannot open: ") + std::strerror(errno), 0};
    }
    if (header_got < 0) {
        return read_failed();
    }
    char text[160] = {};
    if (header_got < static_cast<long>(kSpriteHeaderBytes)) {
        std::snprintf(text, sizeof text,
            "too short for a sprite file: %ld bytes, the sizes alone take 4", header_got);
        return refused(text);
    }
    const auto width = static_cast<int16_t>(header[0] | (header[1] << 8));
    const auto height = static_cast<int16_t>(header[2] | (header[3] << 8));
    if (width < 0 || height < 0) {
        std::snprintf(text, sizeof text, "sizes %d x %d: a size is negative", width, height);
        return refused(text);
    }
    const std::uint32_t bytes
        = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    if (bytes > kPictureBufferBytes) {
        std::snprintf(text, sizeof text, "%d x %d is %u pixels, more than %u", width, height, bytes,
            kPictureBufferBytes);
        return refused(text);
    }
    std::unique_ptr<uchar[]> pixels(new (std::nothrow) uchar[bytes == 0 ? 1 : bytes]());
    if (!pixels) {
        return refused("not enough memory for its pixels");
    }
    const long got = file.read_at(pixels.get(), bytes, kSpriteHeaderBytes);
    if (got < 0) {
        return read_failed();
    }
    // The original released nothing here and leaked a buffer loaded before;
    // the old pixels are no longer reachable either way.
    delete[] buff;
    buff = pixels.release();
    xsize = width;
    ysize = height;
    return {SpriteLoadReport::Status::loaded, {}, bytes - static_cast<std::uint32_t>(got)};
}

void Sprite::Load(const char* filename)
{
    const SpriteLoadReport report = Load_Checked(filename);
    if (report.status == SpriteLoadReport::Status::cannot_open) {
        Error("Can Not Found Sprite File");
    }
    if (report.status == SpriteLoadReport::Status::refused) {
        Error((std::string(filename) + ": " + report.what).c_str());
    }
}
