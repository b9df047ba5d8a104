/*
 * Turns a ScreenCopy into the bytes of a file, either its page and colour table joined raw or its
 * rendered pixels packed as a PNG, and hands them to replace_file in one piece.
 */
#include "platform/host/screen_files.h"

#include <cstring>
#include <vector>

#include "fileio/outfile.h"
#include "fileio/pngio.h"

namespace pc {
namespace {

// Puts `bytes` in place of `path` whole, or leaves it as it was.
bool replace_file(
    const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (!write_file_bytes(path, bytes.data(), bytes.size(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace

bool write_screen_dump(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint8_t> bytes(pc::kPageBytes + pc::kDacBytes);
    std::memcpy(bytes.data(), screen.page(), pc::kPageBytes);
    // The table follows straight behind the page, at byte 307,200, which makes 307,968 bytes in
    // all.
    std::memcpy(bytes.data() + pc::kPageBytes, screen.dac(), pc::kDacBytes);
    return replace_file(path, bytes, error);
}

bool write_screen_png(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint32_t> pixels(pc::kPageBytes);
    screen.render(pixels.data(), pc::kScreenWidth * sizeof(std::uint32_t));
    PngPicture picture;
    picture.kind = PngPicture::Kind::rgb;
    picture.width = pc::kScreenWidth;
    picture.height = pc::kScreenHeight;
    picture.pixels.resize(pc::kPageBytes * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Red lies in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00FF8040 becomes FF,
        // 80, 40.
        picture.pixels[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        picture.pixels[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        picture.pixels[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    std::vector<std::uint8_t> png;
    // Speed over size: these are test pictures.
    if (!encode_png(picture, 1, png, error)) {
        // Encoding ends before the file is touched, so a failure here leaves the old picture
        // alone.
        error = path + ": " + error;
        return false;
    }
    return replace_file(path, png, error);
}

} // namespace pc
