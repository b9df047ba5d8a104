// SetPal and SetDAC: palette files into the colour table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dac.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"
#include "svga/extsvga_palette.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> table()
{
    std::vector<std::uint8_t> t(pc::kDacBytes);
    pc::dac_snapshot(t.data());
    return t;
}

class PaletteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("celkit_pal_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const std::vector<std::uint8_t> ones(pc::kDacBytes, 0x2A);
        pc::dac_set_block(0, 256, ones.data()); // something for SetPal to replace
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    fs::path dir_;
};

// Bytes as huegrab writes them: 0xFF and 0xE0 0x10 0x01 keep their low six
// bits (63, and 32 16 1).
TEST_F(PaletteFile, LoadsTheLowSixBitsOfAll768Bytes)
{
    std::vector<std::uint8_t> bytes(768);
    for (int i = 0; i < 768; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    }
    bytes[300] = 0xE0, bytes[301] = 0x10, bytes[302] = 0x01;
    bytes[765] = bytes[766] = bytes[767] = 0xFF;
    SetPal(write("a.pal", bytes).c_str());
    const auto t = table();
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(t[static_cast<std::size_t>(i)], bytes[static_cast<std::size_t>(i)] & 0x3F)
            << "byte " << i;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(t.begin() + 300, t.begin() + 303),
        (std::vector<std::uint8_t> {32, 16, 1}));
    EXPECT_EQ(t[767], 63);
}

TEST_F(PaletteFile, ShortFileLoadsWhatItHasAndZeroForTheRest)
{
    SetPal(write("short.pal", {1, 2, 3, 4, 5}).c_str());
    auto want = std::vector<std::uint8_t>(768, 0);
    for (int i = 0; i < 5; ++i) {
        want[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    }
    EXPECT_EQ(table(), want);
    SetPal(write("empty.pal", {}).c_str());
    EXPECT_EQ(table(), std::vector<std::uint8_t>(768, 0));
}

TEST_F(PaletteFile, LongFileUsesItsFirst768Bytes)
{
    std::vector<std::uint8_t> bytes(800, 9);
    std::fill(bytes.begin() + 768, bytes.end(), 50);
    SetPal(write("long.pal", bytes).c_str());
    EXPECT_EQ(table(), std::vector<std::uint8_t>(768, 9));
}

// SetPal's message goes to standard output; the child sends it to standard
// error so that the death test can see it.
void set_pal_to_stderr(const char* name)
{
    ::dup2(2, 1);
    SetPal(name);
}

TEST_F(PaletteFile, MissingOrUnreadableFileEndsWithTheMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string missing = (dir_ / "none.pal").string();
    EXPECT_EXIT(set_pal_to_stderr(missing.c_str()), ::testing::ExitedWithCode(1),
        "Cannot Found Palette File$");
    EXPECT_EXIT(set_pal_to_stderr(dir_.c_str()), ::testing::ExitedWithCode(1),
        "Cannot Found Palette File$");
}

TEST(SetDac, StartsAtEntry0AndLoadsAll256)
{
    outportb(0x3C8, 77); // a selection left by someone else
    outportb(0x3C9, 1);
    std::vector<std::uint8_t> pal(768);
    for (int i = 0; i < 768; ++i) {
        pal[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 64);
    }
    SetDAC(pal.data());
    EXPECT_EQ(table(), pal);
}

// A program that only converts files (no graphics mode) never allocates
// video memory, whatever else of the library it uses.
TEST(EmulatedPc, UntouchedWithoutAGraphicsMode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::uint8_t> pal(768, 1);
            SetDAC(pal.data());
            (void)getFontVec();
            (void)kbhit();
            std::exit(pc::video_memory() == nullptr && !pc::graphics_mode() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace celkit::test
