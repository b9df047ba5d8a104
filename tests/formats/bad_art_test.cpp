// Bad art never crashes the readers: thousands of damaged PCX and sprite
// files (cut short, wrong sizes, runs at every end, noise) go through the
// decoder and the sprite loader into buffers of exactly the size the callers
// give, so any access beyond them shows under the address sanitizer.  Each
// result is checked against a plain reading of the format written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "common/pixcore.h"
#include "svga/pcx2mem.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pixels a file's data area stands for, cut at `limit` bytes: the
// format read byte by byte with no shortcuts.
Bytes plain_expansion(const Bytes& file, std::size_t limit)
{
    Bytes out;
    const std::size_t end = file.size() - 769;
    for (std::size_t i = 128; i < end && out.size() < limit; ++i) {
        const std::uint8_t b = file[i];
        if (b < 0xC0) {
            out.push_back(b);
        } else if (i + 1 < end) {
            const std::uint8_t value = file[++i];
            for (int k = 0; k < (b & 0x3F) && out.size() < limit; ++k) {
                out.push_back(value);
            }
        }
    }
    return out;
}

// A damaged PCX file: random edges, a data area of random length rich in
// run bytes, a palette; sometimes a wrong first byte.
Bytes damaged_pcx(std::mt19937& rng)
{
    // Mostly small files; one in twenty long enough to overflow the
    // 65535-byte output many times over.
    std::uniform_int_distribution<int> length(0, 3000);
    std::uniform_int_distribution<int> long_length(60000, 140000);
    Bytes file(static_cast<std::size_t>(rng() % 20 == 0 ? long_length(rng) : length(rng)));
    for (std::uint8_t& b : file) {
        // Half the bytes are run bytes, so runs end at every place.
        const std::uint32_t r = static_cast<std::uint32_t>(rng());
        b = static_cast<std::uint8_t>((r & 1) != 0 ? 0xC0 | (r >> 8) : r >> 8);
    }
    if (!file.empty() && rng() % 8 != 0) {
        file[0] = 0x0A;
    }
    return file;
}

TEST(BadArt, DecoderStaysInsideItsBuffersAndReadsWhatTheFileSays)
{
    TempDir dir;
    const auto path = (dir / "bad.pcx").string();
    std::mt19937 rng(20261220);
    int decoded = 0;
    int cut_at_buffer_end = 0;
    for (int round = 0; round < 3000; ++round) {
        const Bytes file = damaged_pcx(rng);
        write_bytes(path, file);
        const auto buf = std::make_unique<uchar[]>(kPictureBufferBytes);
        const auto pal = std::make_unique<uchar[]>(kPaletteBytes);
        PcxReport report;
        const int op = round % 2; // 0: behind the 3-byte size header
        const int16_t result
            = PcxToMem(path.c_str(), buf.get(), pal.get(), static_cast<int16_t>(op), &report);

        const bool readable = file.size() > 897 && file[0] == 0x0A;
        ASSERT_EQ(result, readable ? 1 : -1)
            << "round " << round << ", " << file.size() << " bytes";
        if (!readable) {
            continue;
        }
        const std::size_t start = op == 0 ? 3 : 0;
        const Bytes expected = plain_expansion(file, kPictureBufferBytes - start);
        ASSERT_EQ(report.pixel_bytes, expected.size()) << "round " << round;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), buf.get() + start))
            << "round " << round;
        Bytes palette(file.end() - 768, file.end());
        for (std::uint8_t& b : palette) {
            b = static_cast<std::uint8_t>(static_cast<int8_t>(b) >> 2);
        }
        ASSERT_TRUE(std::equal(palette.begin(), palette.end(), pal.get())) << "round " << round;
        ++decoded;
        cut_at_buffer_end += report.output_full ? 1 : 0;
    }
    EXPECT_GT(decoded, 1000) << "too few damaged files got past the first checks";
    EXPECT_GT(cut_at_buffer_end, 50) << "too few files filled the whole output";
}

// A sprite file with random sizes (negative, zero, huge) and a pixel part
// cut short or left long.
Bytes damaged_sprite(std::mt19937& rng)
{
    const int16_t sizes[] = {-32768, -1, 0, 1, 7, 255, 256, 300, 32767};
    const auto pick = [&] { return sizes[rng() % std::size(sizes)]; };
    const int16_t xsize = pick();
    const int16_t ysize = pick();
    const std::size_t length = rng() % 5 == 0 ? rng() % 4 : 4 + rng() % 70000;
    // Sizes first, then cut to length: a file of fewer than 4 bytes keeps
    // only part of them.
    Bytes file(length + 4, 0x5A);
    file[0] = static_cast<std::uint8_t>(xsize & 0xFF);
    file[1] = static_cast<std::uint8_t>((xsize >> 8) & 0xFF);
    file[2] = static_cast<std::uint8_t>(ysize & 0xFF);
    file[3] = static_cast<std::uint8_t>((ysize >> 8) & 0xFF);
    file.resize(length);
    return file;
}

TEST(BadArt, SpriteLoaderTakesOnlyWhatItCanHold)
{
    TempDir dir;
    const auto path = (dir / "bad.spr").string();
    std::mt19937 rng(1990);
    Sprite sprite;
    for (int round = 0; round < 400; ++round) {
        const Bytes file = damaged_sprite(rng);
        write_bytes(path, file);
        const SpriteLoadReport report = sprite.Load_Checked(path.c_str());
        if (report.status != SpriteLoadReport::Status::loaded) {
            continue;
        }
        ASSERT_GE(sprite.xsize, 0) << "round " << round;
        ASSERT_GE(sprite.ysize, 0) << "round " << round;
        const std::size_t pixels
            = static_cast<std::size_t>(sprite.xsize) * static_cast<std::size_t>(sprite.ysize);
        ASSERT_LE(pixels, kPictureBufferBytes) << "round " << round;
        const std::size_t present = std::min(pixels, file.size() - 4);
        ASSERT_EQ(report.missing_bytes, pixels - present) << "round " << round;
        for (std::size_t k = 0; k < pixels; ++k) {
            // Every byte is defined: the file's, or 0 where it ran short.
            ASSERT_EQ(sprite.buff[k], k < present ? 0x5A : 0)
                << "round " << round << ", byte " << k;
        }
    }
}

} // namespace
} // namespace celkit::test
