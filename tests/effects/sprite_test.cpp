// The sprite and text forms of the fade and slide modes, and the banked
// slide put, on the emulated screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_effects.h"
#include "svga/slide.h"
#include "tests/effects/effects_screen.h"
#include "tests/effects/reference.h"

namespace celkit::test {
namespace {

using SpriteDraw
    = void (*)(std::int16_t, std::int16_t, std::int16_t, std::int16_t, const std::uint8_t*);

// A sprite form and what it makes of a screen value under sprite pixel p (not 0).
struct SpriteForm {
    const char* name;
    SpriteDraw draw;
    std::function<std::uint8_t(std::uint8_t p, std::uint8_t before)> step;
};

const SpriteForm kSpriteForms[] = {
    {"PutSprite_FadeIn", PutSprite_FadeIn,
        [](std::uint8_t, std::uint8_t g) { return fade_in_by_table(g); }},
    {"PutSprite_FadeOut", PutSprite_FadeOut,
        [](std::uint8_t, std::uint8_t g) { return fade_out_by_table(g); }},
    {"PutSprite_Slide", PutSprite_Slide, slide_by_shades},
    {"PutSprite_Slide_Fast", PutSprite_Slide_Fast, slide_by_shades},
};

// An exactly sized sprite (so a read outside it is caught by the sanitizers)
// with zeros scattered through it and values on both sides of 128.
std::vector<std::uint8_t> make_sprite(int xsize, int ysize)
{
    std::vector<std::uint8_t> buff(
        static_cast<std::size_t>(xsize > 0 && ysize > 0 ? xsize * ysize : 0));
    for (std::size_t i = 0; i < buff.size(); ++i) {
        buff[i] = (i % 5 == 2) ? 0 : static_cast<std::uint8_t>(i * 29 + 7);
    }
    return buff;
}

struct Placement {
    std::int16_t x, y, xsize, ysize;
};

// What a sprite form should make of the screen: the step under each
// non-zero sprite pixel that lies on the screen, nothing anywhere else.
Want under_sprite(const SpriteForm& form, const Placement& p, const std::vector<std::uint8_t>& buff)
{
    return [&form, p, &buff](int x, int y, std::uint8_t before) {
        const int col = x - p.x;
        const int row = y - p.y;
        if (col < 0 || col >= p.xsize || row < 0 || row >= p.ysize) {
            return before;
        }
        const std::uint8_t pixel = buff[static_cast<std::size_t>(row * p.xsize + col)];
        return pixel == 0 ? before : form.step(pixel, before);
    };
}

class EffectSprites : public EffectTest { };

TEST_F(EffectSprites, SpriteFormsTouchOnlyTheOnScreenPixelsUnderNonZeroPixels)
{
    const Placement placements[] = {
        {100, 100, 20, 10}, // wholly on the screen
        {250, 95, 30, 12}, // across the bank end of row 102
        {-10, -5, 20, 10}, // off the left and top edges
        {630, 470, 20, 20}, // off the right and bottom edges
        {-30, 200, 700, 60}, // wider than the screen
        {300, -10, 30, 500}, // taller than the screen
        {610, 300, 60, 5}, // off the right edge only
        {0, 470, 5, 30}, // off the bottom edge only
        {640, 0, 10, 10}, // wholly off: right
        {-10, 0, 10, 10}, // wholly off: left (x + xsize = 0)
        {0, 480, 10, 10}, // wholly off: below
        {0, -10, 10, 10}, // wholly off: above
        {10, 10, 0, 5}, // no columns
        {10, 10, 5, 0}, // no rows
        {10, 10, -4, 5}, // negative width
    };
    for (const SpriteForm& form : kSpriteForms) {
        for (const Placement& p : placements) {
            fill_pattern();
            const std::vector<std::uint8_t> buff = make_sprite(p.xsize, p.ysize);
            EXPECT_TRUE(draws([&] { form.draw(p.x, p.y, p.xsize, p.ysize, buff.data()); },
                under_sprite(form, p, buff)))
                << form.name << " at (" << p.x << ", " << p.y << ") size " << p.xsize << " x "
                << p.ysize;
        }
    }
}

TEST_F(EffectSprites, SpriteOfZerosChangesNothing)
{
    fill_pattern();
    const std::vector<std::uint8_t> zeros(40 * 30, 0);
    for (const SpriteForm& form : kSpriteForms) {
        EXPECT_TRUE(draws([&] { form.draw(240, 90, 40, 30, zeros.data()); },
            [](int, int, std::uint8_t before) { return before; }))
            << form.name;
    }
}

// The fade forms ignore the sprite's values: every non-zero value masks alike.
TEST_F(EffectSprites, FadeSpriteValuesServeOnlyAsAMask)
{
    std::vector<std::uint8_t> every_value(255);
    for (std::size_t i = 0; i < every_value.size(); ++i) {
        every_value[i] = static_cast<std::uint8_t>(i + 1);
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 255; ++x) {
            at(x, y) = 0x47;
        }
    }
    PutSprite_FadeIn(0, 0, 255, 1, every_value.data());
    PutSprite_FadeOut(0, 2, 255, 1, every_value.data());
    for (int x = 0; x < 255; ++x) {
        ASSERT_EQ(at(x, 0), 0x44) << "fade in under sprite value " << x + 1;
        ASSERT_EQ(at(x, 2), 0x4A) << "fade out under sprite value " << x + 1;
    }
}

// Text: the set bits of each 8 x 16 character of the kit's font, the next
// character 8 pixels on; characters above 127 come from the same font.
TEST_F(EffectSprites, TextFormsTouchTheSetPixelsOfEachCharacter)
{
    struct TextForm {
        const char* name;
        std::function<void(std::int16_t, std::int16_t, const std::uint8_t*)> draw;
        Step step;
    };
    const TextForm forms[] = {
        {"writeText_FadeIn", writeText_FadeIn, fade_in_by_table},
        {"writeText_FadeOut", writeText_FadeOut, fade_out_by_table},
        // Only the low 16 bits of the colour are taken, and of those the low 8 count.
        {"writeText_Slide",
            [](std::int16_t x, std::int16_t y, const std::uint8_t* s) {
                writeText_Slide(x, y, s, 0x12345);
            },
            [](std::uint8_t g) { return slide_by_shades(0x45, g); }},
        {"writeText_Slide, colour 0",
            [](std::int16_t x, std::int16_t y, const std::uint8_t* s) {
                writeText_Slide(x, y, s, 0);
            },
            [](std::uint8_t g) { return slide_by_shades(0, g); }},
    };
    const std::uint8_t text[] = {'A', 'g', 0xDB, 0x82, '%', 0};
    const std::int16_t x0
        = 230; // rows 95 to 110 and columns 230 to 269: across the bank end of row 102
    const std::int16_t y0 = 95;
    const std::uint8_t* font = getFontVec();
    for (const TextForm& form : forms) {
        fill_pattern();
        const Want want = [&](int x, int y, std::uint8_t before) {
            const int cell = (x - x0) / 8;
            if (x < x0 || cell >= 5 || y < y0 || y >= y0 + 16) {
                return before;
            }
            const std::uint8_t bits = font[text[cell] * 16 + (y - y0)];
            return (bits & (0x80 >> ((x - x0) % 8))) != 0 ? form.step(before) : before;
        };
        EXPECT_TRUE(draws([&] { form.draw(x0, y0, text); }, want)) << form.name;
    }
}

// PutSprite_Slide_Fast puts sprite row r at linear position (y + r) * 640 + x
// in every bank case of the row walk.
TEST_F(EffectSprites, SlideFastPutsEachRowAtItsLinearPositionInEveryBankCase)
{
    const SpriteForm& fast = kSpriteForms[3];
    const Placement placements[] = {
        {10, 10, 100, 5}, // rows inside bank 0
        {156, 102, 100, 3}, // row 102 ends on bank 0's last byte; row 103 starts in bank 1
        {200, 100, 100, 5}, // row 102 crosses the bank end: two runs
        {255, 102, 10, 3}, // row 102 starts on bank 0's last byte (linear 65535)
        {255, 102, 1, 3}, // the same, one pixel wide: a whole row in each bank
        {256, 102, 10, 3}, // row 102 starts at bank 1's first byte
        {256, 100, 10, 4}, // row 102 again, reached from row 101 (x equal to the bank's column)
        {300, 100, 50, 4}, // row 101 starts in bank 0's last 640 bytes, right of the bank's column
        {100, 101, 50, 3}, // row 102 starts in bank 0's last 640 bytes, left of the bank's column
        {0, 60, 640, 100}, // full rows across bank 1's start
        {0, 180, 640, 100}, // ... bank 2's
        {0, 290, 640, 100}, // ... bank 3's
        {0, 400, 640, 80}, // ... bank 4's, down to the last row
        {500, 470, 140, 10}, // the bottom right corner
        {383, 409, 2, 2}, // across bank 4's start at column 384
    };
    for (const Placement& p : placements) {
        fill_pattern();
        const std::vector<std::uint8_t> buff = make_sprite(p.xsize, p.ysize);
        EXPECT_TRUE(draws([&] { PutSprite_Slide_Fast(p.x, p.y, p.xsize, p.ysize, buff.data()); },
            under_sprite(fast, p, buff)))
            << "at (" << p.x << ", " << p.y << ") size " << p.xsize << " x " << p.ysize;
    }
}

TEST_F(EffectSprites, SlideFastSelectsABankOnlyWhereARowPassesABankEnd)
{
    const std::vector<std::uint8_t> buff = make_sprite(640, 100);
    clear_banks();
    PutSprite_Slide_Fast(0, 60, 640, 100, buff.data());
    EXPECT_EQ(banks(), (std::vector<std::int16_t> {0, 1}));
    clear_banks();
    PutSprite_Slide_Fast(156, 102, 100, 3, buff.data());
    EXPECT_EQ(banks(), (std::vector<std::int16_t> {0, 1}));
    // No row to put: only the bank of the start (row 200 is in bank 1).
    fill_pattern();
    for (const std::int16_t height : std::initializer_list<std::int16_t> {0, -4}) {
        clear_banks();
        EXPECT_TRUE(draws([&] { PutSprite_Slide_Fast(10, 200, 4, height, buff.data()); },
            [](int, int, std::uint8_t before) { return before; }));
        EXPECT_EQ(banks(), (std::vector<std::int16_t> {1})) << height;
    }
}

// The banked slide put always draws on page 0, whatever page is active.
TEST_F(EffectSprites, SlideFastDrawsOnPageZeroWhateverPageIsActive)
{
    fill_pattern();
    const Placement p {250, 100, 20, 5};
    const std::vector<std::uint8_t> buff = make_sprite(p.xsize, p.ysize);
    SetActivePage(1);
    EXPECT_TRUE(draws([&] { PutSprite_Slide_Fast(p.x, p.y, p.xsize, p.ysize, buff.data()); },
        under_sprite(kSpriteForms[3], p, buff)));
}

} // namespace
} // namespace celkit::test
