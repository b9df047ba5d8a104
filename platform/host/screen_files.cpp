#include "platform/host/screen_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The screen through its colour table as PNG bytes; false with `error` set.
bool screen_png_bytes(
    const pc::ScreenCopy& screen, std::vector<std::uint8_t>& png, std::string& error)
{
    std::vector<std::uint32_t> pixels(pc::kPageBytes);
    screen.render(pixels.data(), pc::kScreenWidth * sizeof(std::uint32_t));
    PngPicture picture;
    picture.kind = PngPicture::Kind::rgb;
    picture.width = pc::kScreenWidth;
    picture.height = pc::kScreenHeight;
    picture.pixels.resize(pc::kPageBytes * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        picture.pixels[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        picture.pixels[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        picture.pixels[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    // Speed over size: these are test pictures.
    return encode_png(picture, 1, png, error);
}

// Creates `path` with `bytes`, never over a file that exists; EEXIST in
// errno when one does.  A failed write leaves no file.
bool create_new_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int saved = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(path.c_str());
            errno = saved;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return false;
    }
    return true;
}

} // namespace

bool write_screen_dump(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint8_t> bytes(pc::kPageBytes + pc::kDacBytes);
    std::memcpy(bytes.data(), screen.page(), pc::kPageBytes);
    std::memcpy(bytes.data() + pc::kPageBytes, screen.dac(), pc::kDacBytes);
    return replace_file(path, bytes, error);
}

bool write_screen_png(const std::string& path, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint8_t> png;
    if (!screen_png_bytes(screen, png, error)) {
        error = path + ": " + error;
        return false;
    }
    return replace_file(path, png, error);
}

std::optional<std::string> write_screen_png_anew(
    const std::string& stem, const pc::ScreenCopy& screen, std::string& error)
{
    std::vector<std::uint8_t> png;
    if (!screen_png_bytes(screen, png, error)) {
        return std::nullopt;
    }
    for (int n = 1; n <= kMostNewShots; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "_%03d.png", n);
        const std::string path = stem + number;
        if (create_new_file(path, png)) {
            return path;
        }
        if (errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    error = stem + "_001.png ... " + stem + "_" + std::to_string(kMostNewShots)
        + ".png: every name is taken";
    return std::nullopt;
}

} // namespace pc
