// The full-screen picture loader: runs expanded straight into video memory
// across the bank ends, the palette through the block set, short files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/pcx.h"
#include "platform/dac.h"
#include "platform/svgakit.h"
#include "tests/support/pcx_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kScreenPixels = 640 * 480;

// The screen a file must give, read byte by byte: a run byte (top two bits
// set) repeats the next byte (its low six bits) times, any other byte is
// one pixel; past `data`'s end every byte is 255; runs are taken until
// 307200 pixels or more are written.
Bytes expand_plainly(const Bytes& data)
{
    std::size_t at = 0;
    const auto next = [&] { return at < data.size() ? data[at++] : std::uint8_t {0xFF}; };
    Bytes out;
    while (out.size() < kScreenPixels) {
        const std::uint8_t b = next();
        if ((b & 0xC0) == 0xC0) {
            const std::uint8_t v = next();
            out.insert(out.end(), b & 0x3F, v);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// Literal pixels (never run bytes) up to `count`.
void literals(Bytes& data, std::size_t count, std::uint8_t seed)
{
    for (std::size_t i = 0; i < count; ++i) {
        data.push_back(static_cast<std::uint8_t>((i * 7 + seed) % 0xC0));
    }
}

struct LoaderCase {
    const char* name;
    Bytes data; // the data area after the 128-byte header
};

void PrintTo(const LoaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// A data area whose run of `run` pixels starts `before` pixels ahead of the
// end of bank `bank`, the rest literal pixels and runs of 63.
Bytes across_bank(int bank, int before, int run)
{
    Bytes data;
    literals(
        data, static_cast<std::size_t>(65536 * bank - before), static_cast<std::uint8_t>(bank));
    data.push_back(static_cast<std::uint8_t>(0xC0 | run));
    data.push_back(0xAB);
    while (data.size() < 400000) {
        data.push_back(0xFF);
        data.push_back(static_cast<std::uint8_t>(data.size()));
    }
    return data;
}

class Loader : public ScreenTest, public ::testing::WithParamInterface<LoaderCase> {
protected:
    std::string write_picture(const Bytes& data, const std::array<std::uint8_t, 768>& palette)
    {
        const std::string path = (dir_ / "pic.pcx").string();
        write_bytes(dir_ / "pic.pcx", raw_pcx({0, 0, 639, 479}, data, palette));
        return path;
    }
    TempDir dir_;
};

TEST_P(Loader, ExpandsIntoVideoMemoryAsAPlainReadingDoes)
{
    const Bytes& data = GetParam().data;
    const std::string path = write_picture(data, distinct_palette());
    // The marker and palette follow the data: reading past the data area
    // reads them, as the loader never looks for the data's end.
    Bytes whole = data;
    whole.push_back(0x0C);
    const auto pal = distinct_palette();
    whole.insert(whole.end(), pal.begin(), pal.end());
    const Bytes want = expand_plainly(whole);

    LoadPutPcx(path.c_str());
    ASSERT_LE(want.size(), kScreenPixels + 63);
    EXPECT_EQ(Bytes(pc::video_memory(), pc::video_memory() + want.size()), want);
    EXPECT_EQ(pc::video_memory()[want.size()], 0) << "nothing past the last run";
    const std::vector<std::int16_t> all_banks {0, 1, 2, 3, 4};
    EXPECT_EQ(banks(), all_banks);
}

INSTANTIATE_TEST_SUITE_P(Table, Loader,
    ::testing::Values(LoaderCase {"RunEndsAtBank1", across_bank(1, 10, 10)},
        LoaderCase {"RunOneByteShortOfBank1", across_bank(1, 10, 9)},
        LoaderCase {"RunCrossesBank1", across_bank(1, 10, 40)},
        LoaderCase {"RunCrossesBank2", across_bank(2, 1, 63)},
        LoaderCase {"RunCrossesBank3", across_bank(3, 62, 63)},
        LoaderCase {"RunCrossesBank4", across_bank(4, 30, 33)},
        LoaderCase {"CountZeroRunsWriteNothing",
            [] {
                Bytes d;
                for (int i = 0; i < 1000; ++i) {
                    d.insert(d.end(), {0xC0, 0x55, 0x12});
                }
                return d;
            }()},
        LoaderCase {"ShortFileFillsWith255", Bytes {0x01, 0x02, 0xC5, 0x07}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Loader, PaletteGoesToTheColourTableShifted)
{
    std::array<std::uint8_t, 768> pal {};
    for (std::size_t i = 0; i < pal.size(); ++i) {
        pal[i] = static_cast<std::uint8_t>(255 - i % 256);
    }
    LoadPutPcx(write_picture({0x01}, pal).c_str());
    std::uint8_t table[pc::kDacBytes];
    pc::dac_snapshot(table);
    for (std::size_t i = 0; i < pal.size(); ++i) {
        ASSERT_EQ(table[i], pal[i] >> 2) << "entry byte " << i;
    }
}

TEST_F(Loader, AnEmptyFileFillsTheScreenWith255)
{
    write_bytes(dir_ / "empty.pcx", {});
    LoadPutPcx((dir_ / "empty.pcx").string().c_str());
    EXPECT_EQ(
        Bytes(pc::video_memory(), pc::video_memory() + kScreenPixels), Bytes(kScreenPixels, 0xFF));
    std::uint8_t table[pc::kDacBytes];
    pc::dac_snapshot(table);
    EXPECT_EQ(Bytes(table, table + pc::kDacBytes), Bytes(pc::kDacBytes, 0));
}

TEST_F(Loader, AMissingFileEndsTheProgramWithItsTextAndTheFileNamed)
{
    EXPECT_EXIT(LoadPutPcx((dir_ / "none.pcx").string().c_str()), ::testing::ExitedWithCode(1),
        "grabcel: .*none.pcx: cannot open: No such file or directory\njvnkjdfnjs");
}

} // namespace
} // namespace celkit::test
