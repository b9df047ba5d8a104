// make-art: draws celkit's sample art with celkit's own PCX writer.
//
//   make-art DIR   writes DIR/walk_0.pcc .. DIR/walk_23.pcc (a walking figure,
//                  64 x 64), DIR/odd_33x20.pcc (33 wide, rows padded to 34)
//                  and DIR/title.pcx (640 x 480)
//
// Every picture uses one palette of 16 ramps of 16 shades: ramp r holds the
// indices 16r to 16r + 15, shade 0 (black) the darkest.  Index 0 is black and
// is the transparent pixel of the cutouts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/pcxwrite.h"

namespace {

// Paints each picture into an in-memory canvas of palette indices and hands it to the PCX writer.
// The walking figure is built from capsules, the title from per-pixel fills, one capsule and block
// letters, and the odd-width cutout from plain stripes. Later drawing overwrites earlier drawing,
// so call order decides what lies in front. Colours are chosen as a ramp and a shade, and the
// palette that gives them meaning is attached only on saving.
constexpr double kPi = 3.14159265358979323846;

// Values are rows of kRampTops, so the two must stay in step. The enum is unscoped so that a name
// passes directly as an int ramp argument.
enum Ramp : int {
    grey = 0,
    red = 1,
    yellow = 3,
    green = 5,
    sky = 8,
    blue = 9,
    violet = 10,
    skin = 14
};

// The brightest colour of each ramp.
constexpr std::array<std::array<int, 3>, 16> kRampTops = {{
    {255, 255, 255},
    {255, 64, 64},
    {255, 150, 40},
    {255, 240, 80},
    {180, 255, 60},
    {60, 220, 80},
    {40, 220, 180},
    {80, 240, 255},
    {120, 190, 255},
    {70, 100, 255},
    {170, 110, 255},
    {210, 70, 230},
    {255, 80, 190},
    {255, 170, 200},
    {240, 190, 150},
    {190, 140, 90},
}};

std::array<std::uint8_t, 768> ramp_palette()
{
    std::array<std::uint8_t, 768> palette {};
    for (int ramp = 0; ramp < 16; ++ramp) {
        for (int shade = 0; shade < 16; ++shade) {
            for (int c = 0; c < 3; ++c) {
                // Multiplying before dividing keeps the integer scaling exact at both ends: shade
                // 0 gives 0 and shade 15 gives the full top colour. A top of 64 at shade 7 gives
                // 448 / 15 = 29.
                palette[static_cast<std::size_t>((ramp * 16 + shade) * 3 + c)]
                    = static_cast<std::uint8_t>(
                        kRampTops[static_cast<std::size_t>(ramp)][static_cast<std::size_t>(c)]
                        * shade / 15);
            }
        }
    }
    return palette;
}

std::uint8_t colour(int ramp, int shade)
{
    // The lower bound of 1 keeps drawn pixels off index 0, which would be a hole in a cutout; the
    // upper bound stops a bright shade spilling into the next ramp.
    return static_cast<std::uint8_t>(ramp * 16 + std::clamp(shade, 1, 15));
}

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // Pixels start at index 0, so whatever is left undrawn stays transparent in a cutout. Rows are
    // stored without padding.
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) { }
    void set(int x, int y, std::uint8_t value)
    {
        // Clips on all four sides; without the x tests an overhanging shape would wrap onto a
        // neighbouring row.
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<std::size_t>(y * width + x)] = value;
        }
    }
};

struct Point {
    double x = 0;
    double y = 0;
};

// A rounded limb from `a` to `b` of radius `r`, lit from its axis.
void capsule(Canvas& c, Point a, Point b, double r, int ramp, int top_shade)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // The floor avoids 0 / 0 when both ends coincide; t is then 0 and the shape is a plain disc,
    // as used for the head and the sun.
    const double len2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Projects the pixel onto the segment; clamping t to the ends is what rounds them off.
            const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
            const double d = std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
            if (d <= r) {
                // Shade falls by up to 5 from axis to rim, so a top shade of 14 ends at 9. The
                // radius must be above zero because it divides here.
                c.set(x, y, colour(ramp, top_shade - static_cast<int>(5.0 * d / r)));
            }
        }
    }
}

// Angles are in radians from straight down, since y grows downwards; a positive angle leans
// towards larger x.
Point at(Point from, double length, double angle)
{
    return {from.x + length * std::sin(angle), from.y + length * std::cos(angle)};
}

// One leg or arm: upper part swung by `swing`, lower part bent by `bend`.
void limb(
    Canvas& c, Point root, double swing, double bend, double length, double r, int ramp, int shade)
{
    const Point joint = at(root, length, swing);
    // The bend is relative to the upper part, so a negative bend turns the lower part towards
    // larger x.
    const Point end = at(joint, length, swing - bend);
    capsule(c, root, joint, r, ramp, shade);
    capsule(c, joint, end, r * 0.9, ramp, shade);
}

Canvas walk_frame(int frame)
{
    Canvas c(64, 64);
    // Twenty-four frames make one full turn, so frame 23 leads back into frame 0 without a
    // repeated picture.
    const double t = 2.0 * kPi * frame / 24.0;
    // The absolute value makes the body rise twice per cycle, once for each step.
    const double bob = 1.5 * std::fabs(std::sin(t));
    const Point hip {32, 36 - bob};
    const Point shoulder {32, 20 - bob};
    const double stride = 0.45 * std::sin(t);
    // At most one of the two knees is bent in a given frame, as they take opposite signs of the
    // same wave. At frame 0 this one is 0.35 and the other 0.
    const double knee = 0.35 * std::max(0.0, std::sin(t + kPi / 2));
    const double knee_back = 0.35 * std::max(0.0, -std::sin(t + kPi / 2));
    // Far side first, darker; then the body; then the near side.
    limb(c, hip, -stride, -knee_back, 11, 3.2, blue, 9);
    // Each arm swings against the leg on its own side, at 0.8 of its angle.
    limb(c, shoulder, stride * 0.8, 0.3, 9, 2.4, skin, 9);
    capsule(c, shoulder, hip, 5.5, violet, 14);
    limb(c, hip, stride, -knee, 11, 3.2, blue, 13);
    limb(c, shoulder, -stride * 0.8, 0.3, 9, 2.4, skin, 13);
    capsule(c, {32, 11 - bob}, {32, 11 - bob}, 6.0, skin, 15);
    return c;
}

// A 5 x 7 block letter, one string per row, '#' set.
using Glyph = std::array<const char*, 7>;
constexpr Glyph kC = {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"};
constexpr Glyph kE = {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"};
constexpr Glyph kL = {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"};
constexpr Glyph kK = {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"};
constexpr Glyph kI = {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"};
constexpr Glyph kT = {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "};

void letter(Canvas& c, const Glyph& g, int left, int top, int scale)
{
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            if (g[static_cast<std::size_t>(row)][col] != '#') {
                continue;
            }
            for (int y = 0; y < scale; ++y) {
                for (int x = 0; x < scale; ++x) {
                    // Shading runs down the whole letter, not each block: at scale 12 the rows go
                    // from shade 15 to 15 - 83 / 10 = 7.
                    c.set(left + col * scale + x, top + row * scale + y,
                        colour(red, 15 - (row * scale + y) / 10));
                }
            }
        }
    }
}

Canvas title_picture()
{
    Canvas c(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (y < 340) {
                c.set(x, y, colour(sky, 15 - y / 28));
            } else {
                // Tiles of 40 x 20 alternate by two shades, and the ground brightens by one shade
                // every 30 rows.
                c.set(x, y, colour(green, 6 + ((x / 40 + y / 20) % 2) * 2 + (y - 340) / 30));
            }
        }
    }
    const Point sun {520, 90};
    capsule(c, sun, sun, 50, yellow, 15);
    const std::array<const Glyph*, 6> word = {&kC, &kE, &kL, &kK, &kI, &kT};
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Letters are 60 wide and start 84 apart, leaving gaps of 24; the last ends at x = 560.
        letter(c, *word[i], 80 + static_cast<int>(i) * 84, 150, 12);
    }
    // Every colour of the palette along the bottom.
    for (int y = 444; y < 472; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Writes raw indices, two pixels wide each, because colour() could not produce shade 0
            // of a ramp.
            c.set(64 + x, y, static_cast<std::uint8_t>(x / 2));
        }
    }
    return c;
}

// `bytes_per_line` is the stored row length and may exceed the canvas width, as with 34 for the
// 33-wide cutout.
bool save(const std::string& path, const Canvas& c, std::uint16_t bytes_per_line)
{
    PcxPicture picture;
    picture.width = static_cast<std::uint16_t>(c.width);
    picture.height = static_cast<std::uint16_t>(c.height);
    picture.bytes_per_line = bytes_per_line;
    picture.pixels = c.pixels;
    picture.palette = ramp_palette();
    std::string error;
    if (!pcx_write_file(path, picture, error)) {
        std::fprintf(stderr, "make-art: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

Canvas odd_cutout()
{
    Canvas c(33, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 33; ++x) {
            // Stripes three pixels wide use ramps 1 to 11 and shades 4 to 13, so no pixel is
            // transparent.
            c.set(x, y, colour(1 + (x / 3) % 15, 4 + y / 2));
        }
    }
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-art DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int frame = 0; frame < 24; ++frame) {
        // save() stands before `&& ok` so that one failed file does not short-circuit the
        // remaining writes; the failure still reaches the exit code.
        ok = save(dir + "/walk_" + std::to_string(frame) + ".pcc", walk_frame(frame), 64) && ok;
    }
    ok = save(dir + "/odd_33x20.pcc", odd_cutout(), 34) && ok;
    ok = save(dir + "/title.pcx", title_picture(), 640) && ok;
    return ok ? 0 : 1;
}
