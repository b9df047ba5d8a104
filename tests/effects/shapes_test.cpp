// The pixel, rectangle, line and outline forms of the fade and slide modes
// on the emulated screen: which pixels each touches, and how often.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "svga/pfade.h"
#include "svga/slide.h"
#include "tests/effects/effects_screen.h"
#include "tests/effects/reference.h"

namespace celkit::test {
namespace {

using Four = std::function<void(std::int16_t, std::int16_t, std::int16_t, std::int16_t)>;

// One drawing mode: its step by the rules and its four shape functions.
struct Mode {
    const char* name;
    Step step;
    std::function<void(std::int16_t, std::int16_t)> pixel;
    Four fill;
    Four line;
    Four outline;
    int outline_extent; // the outline's far corner is (x + xsize + extent, y + ysize + extent)
};

Mode slide_mode(const char* name, std::int16_t colour)
{
    return {name,
        [colour](std::uint8_t g) {
            return slide_by_shades(static_cast<std::uint8_t>(colour & 0xFF), g);
        },
        [colour](std::int16_t x, std::int16_t y) { PutPixel_Slide(x, y, colour); },
        [colour](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
            BoxFill_Slide(x, y, w, h, colour);
        },
        [colour](std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
            Line_Slide(a, b, c, d, colour);
        },
        [colour](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
            Box_Slide(x, y, w, h, colour);
        },
        -1};
}

std::vector<Mode> modes()
{
    return {
        {"fade in", fade_in_by_table, PutPixel_FadeIn, BoxFill_FadeIn, Line_FadeIn, Box_FadeIn, 0},
        {"fade out", fade_out_by_table, PutPixel_FadeOut, BoxFill_FadeOut, Line_FadeOut,
            Box_FadeOut, 0},
        slide_mode("slide 0x4B", 0x4B),
        slide_mode("slide 0 (a colour like any other)", 0),
        slide_mode("slide 0x7FC9 (low byte counts)", 0x7FC9),
        slide_mode("slide -1", -1),
    };
}

using Pixels = std::set<std::pair<int, int>>;

// Every touched pixel gets the step once, every other pixel is left alone.
Want once_at(const Pixels& touched, const Step& step)
{
    return [touched, step](int x, int y, std::uint8_t before) {
        return touched.count({x, y}) != 0 ? step(before) : before;
    };
}

class EffectShapes : public EffectTest { };

TEST_F(EffectShapes, PixelFormsStepOnePixel)
{
    fill_all_indices();
    const Pixels places = {{0, 0}, {255, 102}, {256, 102}, {639, 479}};
    for (const Mode& m : modes()) {
        EXPECT_TRUE(draws(
            [&] {
                for (const auto& [x, y] : places) {
                    m.pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
                }
            },
            once_at(places, m.step)))
            << m.name;
    }
}

TEST_F(EffectShapes, FillFormsStepEveryPixelOfTheRectangleOnce)
{
    struct Rect {
        std::int16_t x, y, xsize, ysize;
    };
    // Full rows hold every index and cross the bank end in row 102; sizes
    // of 0 or less touch nothing.
    const Rect rects[] = {{0, 100, 640, 5}, {250, 98, 20, 8}, {639, 479, 1, 1}, {10, 10, 0, 5},
        {10, 10, 5, 0}, {10, 10, -3, 5}};
    for (const Mode& m : modes()) {
        for (const Rect& r : rects) {
            fill_all_indices();
            const Want want = [&](int x, int y, std::uint8_t before) {
                const bool inside = x >= r.x && x < r.x + r.xsize && y >= r.y && y < r.y + r.ysize;
                return inside ? m.step(before) : before;
            };
            EXPECT_TRUE(draws([&] { m.fill(r.x, r.y, r.xsize, r.ysize); }, want))
                << m.name << " at (" << r.x << ", " << r.y << ") size " << r.xsize << " x "
                << r.ysize;
        }
    }
}

TEST_F(EffectShapes, LineFormsStepEachPointOnce)
{
    struct Case {
        std::int16_t x1, y1, x2, y2;
        Pixels points;
    };
    const Case cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {300, 100, 301, 104, {{300, 100}, {300, 101}, {301, 102}, {301, 103}, {301, 104}}},
        {7, 7, 7, 7, {{7, 7}}},
    };
    for (const Mode& m : modes()) {
        for (const Case& c : cases) {
            fill_all_indices();
            EXPECT_TRUE(draws([&] { m.line(c.x1, c.y1, c.x2, c.y2); }, once_at(c.points, m.step)))
                << m.name << " from (" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2
                << ")";
        }
    }
}

// The outline is four lines, top, left, right, bottom: a pixel gets the step
// once for each of them it lies on.
TEST_F(EffectShapes, OutlineFormsStepEachPixelOncePerLineItLiesOn)
{
    struct Span {
        std::int16_t x, y, width, height; // the far corner is (x + width, y + height)
    };
    // A width or height of 0 puts two lines on one column or row: its end
    // pixels are stepped three times, those between twice; a single point
    // four times.
    const Span spans[]
        = {{10, 10, 5, 3}, {10, 10, 0, 4}, {10, 10, 4, 0}, {10, 10, 0, 0}, {250, 100, 10, 5}};
    for (const Mode& m : modes()) {
        for (const Span& s : spans) {
            fill_all_indices();
            const int x2 = s.x + s.width;
            const int y2 = s.y + s.height;
            const Want want = [&](int x, int y, std::uint8_t before) {
                const bool across = x >= s.x && x <= x2;
                const bool down = y >= s.y && y <= y2;
                const int n = (y == s.y && across) + (x == s.x && down) + (x == x2 && down)
                    + (y == y2 && across);
                return repeat(m.step, before, n);
            };
            const auto xsize = static_cast<std::int16_t>(s.width - m.outline_extent);
            const auto ysize = static_cast<std::int16_t>(s.height - m.outline_extent);
            EXPECT_TRUE(draws([&] { m.outline(s.x, s.y, xsize, ysize); }, want))
                << m.name << " at (" << s.x << ", " << s.y << ") size " << xsize << " x " << ysize;
        }
    }
}

// Every (colour, screen value) pair through the pixel path: screen row c
// holds the 256 values, and a one-row fill slides colour c over it.
TEST_F(EffectShapes, SlideFillGivesTheMeanOfShadesForEveryPair)
{
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            at(x, y) = static_cast<std::uint8_t>(x);
        }
    }
    const Want want = [](int x, int y, std::uint8_t before) {
        return x < 256 && y < 256 ? slide_by_shades(static_cast<std::uint8_t>(y), before) : before;
    };
    EXPECT_TRUE(draws(
        [] {
            for (std::int16_t c = 0; c < 256; ++c) {
                BoxFill_Slide(0, c, 256, 1, c);
            }
        },
        want));
}

} // namespace
} // namespace celkit::test
