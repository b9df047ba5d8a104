// Damaged PNG pictures and animation files never crash the PNG and GIF
// converters' readers: thousands of them (cut short, bytes changed with the
// check sums made right again so the damage reaches the decompressor and the
// rows, chunk lengths made huge) go through decode_indexed_png and
// read_animation_file, and any access outside their buffers shows under the
// address sanitizer.  Each result is either a refusal with a reason or a
// picture as large as its header says and within the limit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fileio/gifwrite.h"
#include "fileio/pngio.h"
#include "svga/picture_files.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr PngLimit kLimit = {65535, "the test's limit"};

Bytes indexed_png(std::uint32_t width, std::uint32_t height, std::size_t entries)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        picture.pixels.push_back(static_cast<std::uint8_t>((i * 7 + i / width * 13) % entries));
    }
    for (std::size_t k = 0; k < entries; ++k) {
        picture.palette.push_back({static_cast<std::uint8_t>(k), 0, static_cast<std::uint8_t>(~k)});
    }
    picture.transparent_index = 0;
    Bytes png;
    std::string error;
    EXPECT_TRUE(encode_png(picture, 6, png, error)) << error;
    return png;
}

std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16)
        | (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}

// Recomputes the check sum of every whole chunk, so that changed bytes are
// taken as the file's content instead of being refused as damage.
void fix_check_sums(Bytes& png)
{
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(png, at);
        if (length > png.size() - at - 12) {
            return;
        }
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4)));
        for (int i = 0; i < 4; ++i) {
            png[at + 8 + length + static_cast<std::size_t>(i)]
                = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + length;
    }
}

// Decodes `png` and checks that the result is a refusal or a whole picture.
void expect_sound(const Bytes& png, const std::string& what)
{
    PngPicture picture;
    if (decode_indexed_png(png.data(), png.size(), kLimit, picture).ok()) {
        ASSERT_LE(static_cast<std::uint64_t>(picture.width) * picture.height, kLimit.max_pixels)
            << what;
        ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height)
            << what;
        ASSERT_LE(picture.palette.size(), 256u) << what;
    }
}

TEST(PngDamage, EveryCutOfAPicture)
{
    for (const Bytes& png : {indexed_png(40, 30, 256), indexed_png(7, 5, 3)}) {
        for (std::size_t n = 0; n < png.size(); ++n) {
            const Bytes cut(png.begin(), png.begin() + static_cast<long>(n));
            PngPicture picture;
            EXPECT_FALSE(decode_indexed_png(cut.data(), cut.size(), kLimit, picture).ok())
                << "cut at " << n << " of " << png.size();
        }
        expect_sound(png, "whole");
    }
}

TEST(PngDamage, ChangedBytesWithRightCheckSums)
{
    const Bytes good = indexed_png(40, 30, 256);
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes png = good;
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < changes; ++k) {
            // Past the signature, weighted towards the header and the start of
            // the pixel data, where the sizes and the stream's own header lie.
            const std::size_t span
                = rng() % 2 == 0 ? std::min<std::size_t>(png.size(), 80) : png.size();
            png[8 + rng() % (span - 8)] = static_cast<std::uint8_t>(rng());
        }
        fix_check_sums(png);
        expect_sound(png, "round " + std::to_string(round));
    }
}

TEST(PngDamage, HugeSizesAndChunkLengths)
{
    const Bytes good = indexed_png(40, 30, 16);
    for (const std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 65536u}) {
        for (const std::size_t at : {std::size_t {8}, std::size_t {16}, std::size_t {20}}) {
            // The IHDR length, width and height fields.
            Bytes png = good;
            for (int i = 0; i < 4; ++i) {
                png[at + static_cast<std::size_t>(i)]
                    = static_cast<std::uint8_t>(value >> (24 - 8 * i));
            }
            fix_check_sums(png);
            expect_sound(png, "field at " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
}

TEST(AnimationDamage, CutsAndNoiseNeverReadPastTheFile)
{
    Bytes ani = {3, 0};
    for (const auto& [w, h] : {std::pair {40, 20}, std::pair {16, 16}, std::pair {3, 1}}) {
        ani.insert(ani.end(), {static_cast<std::uint8_t>(w), 0, static_cast<std::uint8_t>(h), 0});
        ani.insert(ani.end(), static_cast<std::size_t>(w * h), 9);
    }
    TempDir dir;
    const std::string path = (dir / "a.ani").string();
    std::mt19937 rng(5);
    for (int round = 0; round < 1500; ++round) {
        Bytes damaged = ani;
        if (round < static_cast<int>(ani.size())) {
            damaged.resize(static_cast<std::size_t>(round));
        } else {
            damaged[rng() % 12] = static_cast<std::uint8_t>(rng());
            damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        }
        write_bytes(path, damaged);
        std::vector<Picture> frames;
        const ConvertResult r = read_animation_file(path.c_str(), frames);
        std::size_t bytes = 2;
        for (const Picture& f : frames) {
            ASSERT_GE(f.xsize, 0);
            ASSERT_GE(f.ysize, 0);
            ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(f.xsize * f.ysize));
            bytes += 4 + f.pixels.size();
        }
        if (r.ok()) {
            ASSERT_LE(bytes, damaged.size()) << "round " << round;
        } else {
            ASSERT_TRUE(frames.empty()) << "round " << round;
        }

        // What was read goes on into a GIF without trouble.
        GifAnimation gif;
        gif.width = 40;
        gif.height = 20;
        for (const Picture& f : frames) {
            if (f.xsize <= 40 && f.ysize <= 20) {
                gif.frames.push_back({static_cast<std::uint16_t>(f.xsize),
                    static_cast<std::uint16_t>(f.ysize), f.pixels.data()});
            }
        }
        Bytes out;
        std::string error;
        ASSERT_TRUE(encode_animated_gif(gif, out, error)) << error;
    }
}

} // namespace
} // namespace celkit::test
