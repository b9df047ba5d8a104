#include "platform/runner/screen_files.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "fileio/outfile.h"

namespace runner {
namespace {

// libpng's output: appends to the vector given as its I/O pointer.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng's flush: the bytes are in memory already.
void flush_nothing(png_structp) { }

// Encodes `rgb` (640 x 480, 3 bytes a pixel) as a PNG into `out`.
bool encode_png(const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by longjmp; nothing here owns resources that
    // the jump would skip (the vectors belong to the caller).
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, pc::kScreenWidth, pc::kScreenHeight, 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1); // speed over size: these are test pictures
    png_write_info(png, info);
    for (int row = 0; row < pc::kScreenHeight; ++row) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(row) * pc::kScreenWidth * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Puts `bytes` in place of `path` whole, or leaves it as it was.
bool replace_file(
    const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    OutFile out;
    if (!out.open(path) || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        error = path + ": " + out.error();
        return false;
    }
    return true;
}

} // namespace

bool write_dump(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint8_t> bytes(pc::kPageBytes + pc::kDacBytes);
    std::memcpy(bytes.data(), screen.page(), pc::kPageBytes);
    std::memcpy(bytes.data() + pc::kPageBytes, screen.dac(), pc::kDacBytes);
    return replace_file(path, bytes, error);
}

bool write_png(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint32_t> pixels(pc::kPageBytes);
    screen.render(pixels.data(), pc::kScreenWidth * sizeof(std::uint32_t));
    std::vector<std::uint8_t> rgb(pc::kPageBytes * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    std::vector<std::uint8_t> png;
    if (!encode_png(rgb, png)) {
        error = path + ": cannot encode the picture as PNG";
        return false;
    }
    return replace_file(path, png, error);
}

} // namespace runner
