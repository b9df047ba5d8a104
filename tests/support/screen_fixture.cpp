/*
 * Puts the display into a known state around each test and logs the bank switches that drawing
 * causes. SetUp sets the mode and page first, then empties the log and installs the observer, so
 * its own switches are not in it. The log is one file-wide vector, because the observer is a plain
 * function with no access to the fixture; banks() returns a reference to it, which clear_banks()
 * empties.
 */
#include "tests/support/screen_fixture.h"

#include <cstring>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"

namespace celkit::test {
namespace {

std::vector<std::int16_t> g_banks;

void record_bank(std::int16_t bank)
{
    g_banks.push_back(bank);
}

} // namespace

void ScreenTest::SetUp()
{
    initSuperVGA();
    ASSERT_EQ(setSuperVGAMode(kMode640x480x256), 1);
    SetActivePage(0);
    std::memset(pc::video_memory(), 0, pc::kVideoBytes);
    g_banks.clear();
    pc::set_bank_observer(record_bank);
}

void ScreenTest::TearDown()
{
    pc::set_bank_observer(nullptr);
    SetActivePage(0);
    restoreMode();
}

std::uint8_t& ScreenTest::at(int x, int y, int page)
{
    const auto page_start = static_cast<std::size_t>(page) * pc::kBanksPerPage * pc::kBankBytes;
    return pc::video_memory()[page_start + static_cast<std::size_t>(y) * 640
        + static_cast<std::size_t>(x)];
}

std::vector<Pixel> ScreenTest::lit_pixels(int page)
{
    std::vector<Pixel> lit;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            if (at(x, y, page) != 0) {
                lit.emplace_back(x, y);
            }
        }
    }
    return lit;
}

void ScreenTest::fill_pattern()
{
    for (int y = 0; y < pc::kScreenHeight; ++y) {
        for (int x = 0; x < pc::kScreenWidth; ++x) {
            // The remainder is 0 to 254, so adding 1 keeps 0 out.
            at(x, y) = static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 255);
        }
    }
}

const std::vector<std::int16_t>& ScreenTest::banks()
{
    return g_banks;
}

void ScreenTest::clear_banks()
{
    g_banks.clear();
}

} // namespace celkit::test
