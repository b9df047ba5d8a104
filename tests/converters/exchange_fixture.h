// The PNG and GIF converters' tests: celkit's files made in memory, and the
// readings of independent tools (PIL, ImageMagick) of the pictures that
// either side wrote.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/converters/converter_fixture.h"

namespace celkit::test {

// A picture of indices: a sprite, or one frame.
struct Frame {
    std::int16_t width = 0;
    std::int16_t height = 0;
    Bytes pixels;
};

// A `width` x `height` frame whose pixel (x, y) is (x * 7 + y * 13 + seed)
// & 0xFF, so every index (0 among them) turns up in a large enough frame.
Frame pattern_frame(std::int16_t width, std::int16_t height, int seed = 0);
// The sprite file of `frame`, and the animation file of `frames`.
Bytes sprite_file(const Frame& frame);
Bytes animation_file(const std::vector<Frame>& frames);
// A palette file of 6-bit values whose 256 entries are all different colours
// once widened, so a colour tells its index.
Bytes distinct_palette_file();
// The 8-bit colour that index `k` of the palette file `pal` shows.
std::array<std::uint8_t, 3> shown_colour(const Bytes& pal, int k);

// PIL's reading of a picture: its mode, size, transparent index (-1 for
// none, -2 for a tRNS of partial alphas, which PIL keeps as a list), the
// delay of its first frame (-1 for none), its palette as PIL gives it (3
// bytes an entry, no padding) and the indices of every frame.
struct PilReading {
    std::string mode;
    int width = 0;
    int height = 0;
    int transparency = -1;
    int duration_ms = -1;
    Bytes palette;
    std::vector<Bytes> frames;
};

class ExchangeTest : public ConverterTest {
protected:
    // Runs the PIL helper script in the folder with `args` (the job, then its
    // arguments); fails the test when it does not end with status 0.
    std::string pil(const std::vector<std::string>& args);
    // PIL's reading of `name` (every frame of a GIF, P mode throughout).
    PilReading pil_read(const std::string& name);
    // ImageMagick's reading of `name` as 8-bit RGBA, every frame of an
    // animation composed in full (coalesced) one after the other.
    Bytes magick_rgba(const std::string& name);
    // ImageMagick's convert with `args`, in the folder.
    void magick(const std::vector<std::string>& args);
    // Expects a refused run: status 1, one line on stderr naming `file`
    // and containing `what`, and the folder's names just as `before` (no
    // output made, no temporary file left).
    void expect_refused(const ProcessResult& r, const std::vector<std::string>& before,
        const std::string& file, const std::string& what);
};

} // namespace celkit::test
