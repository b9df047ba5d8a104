// Scan-out: colour widening, the pixel table, pitch, and change detection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/scanout.h"

namespace celkit::test {
namespace {

// The DAC bytes start at zero and only entries 0 to 3 are filled, so entry 255 checks that the
// table is built to its end and that unset colours come out opaque black.
TEST(ScanOut, TableWidensSixBitsAndIgnoresTheTopTwo)
{
    std::uint8_t dac[pc::kDacBytes] = {};
    const std::uint8_t entries[][3] = {{0, 0, 0}, {63, 63, 63}, {32, 16, 1}, {0xFF, 0xC0, 0x7F}};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(dac + 3 * k, entries[k], 3);
    }
    std::uint32_t table[pc::kDacEntries];
    pc::build_pixel_table(dac, table);
    EXPECT_EQ(table[0], 0xFF000000u);
    EXPECT_EQ(table[1], 0xFFFFFFFFu);
    EXPECT_EQ(table[2], 0xFF824104u); // 32 -> 130, 16 -> 65, 1 -> 4
    EXPECT_EQ(table[3], 0xFFFF00FFu); // 0xFF and 0x7F keep 63, 0xC0 keeps 0
    EXPECT_EQ(table[255], 0xFF000000u);
}

TEST(ScanOut, EveryPixelGoesThroughTheTableToItsBlockOfRows)
{
    std::vector<std::uint8_t> page(pc::kPageBytes);
    for (std::size_t i = 0; i < page.size(); ++i) {
        // 640 * 7 is 128 modulo 256, so without i / 640 every second row would be the same. With
        // it each row starts 129 further on, and a wrong row shows.
        page[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
    }
    std::uint32_t table[pc::kDacEntries];
    for (int k = 0; k < pc::kDacEntries; ++k) {
        table[k] = 0xFF000000u | static_cast<std::uint32_t>(k * 0x010203);
    }
    for (const std::size_t scale : {1u, 2u, 3u}) {
        const std::size_t width = 640 * scale;
        const std::size_t pitch_pixels = width + 60; // rows wider than the picture
        // Table entries have alpha 0xFF, so a pixel written through the table can't pass for this
        // filler. The extra element lies just past the last padded row.
        std::vector<std::uint32_t> out(pitch_pixels * 480 * scale + 1, 0xDEADBEEF);
        // The pitch is passed in bytes: 700 pixels are 2800 at scale 1.
        pc::scan_out(page.data(), table, out.data(), pitch_pixels * 4, static_cast<int>(scale));
        for (std::size_t y = 0; y < 480 * scale; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // At scale 3, (5, 4) must show page[641].
                ASSERT_EQ(out[y * pitch_pixels + x], table[page[y / scale * 640 + x / scale]])
                    << x << "," << y << " at scale " << scale;
            }
            ASSERT_EQ(out[y * pitch_pixels + width], 0xDEADBEEF)
                << "row " << y << " ran past its width at scale " << scale;
        }
        ASSERT_EQ(out.back(), 0xDEADBEEF) << "ran past the last row at scale " << scale;
    }
}

TEST(ScanOut, CaptureSeesAChangeAnywhereAndCopiesIt)
{
    std::vector<std::uint8_t> video(pc::kPageBytes, 0);
    std::vector<std::uint8_t> copy(pc::kPageBytes, 0);
    EXPECT_FALSE(pc::capture_page(video.data(), copy.data()));
    // 65535 and 65536 lie on either side of a 64 KiB boundary; the others are the page's two ends.
    for (std::uint32_t where : {0u, 65535u, 65536u, pc::kPageBytes - 1}) {
        video[where] = 0x5A;
        video[pc::kPageBytes - 1 - where / 2] ^= 0x11; // a second change further on
        EXPECT_TRUE(pc::capture_page(video.data(), copy.data())) << where;
        EXPECT_EQ(copy, video) << where;
        // Without a new change, a second call finds nothing only if the first updated the copy.
        EXPECT_FALSE(pc::capture_page(video.data(), copy.data())) << where;
    }
}

} // namespace
} // namespace celkit::test
