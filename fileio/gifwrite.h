// gifwrite: animated GIF pictures through giflib, a frame at a time into
// any byte sink, or whole into memory.
//
// Each frame is shown at the top left corner of an otherwise clear screen,
// index 0 clear, the animation repeated for ever.  What is written is
// smaller: one global colour table of only the colours the frames use (the
// indices renumbered, equal colours made one), and each frame cropped to
// the rectangle it changes, left in place or cleared as the next needs.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/byte_sink.h"
#include "fileio/colour8.h"

struct GifFrame {
    std::uint16_t width = 0; // 0 gives a frame that shows nothing
    std::uint16_t height = 0;
    const std::uint8_t* pixels = nullptr; // width x height indices, row after row
};

struct GifAnimation {
    std::uint16_t width = 0; // the logical screen: at least every frame's size
    std::uint16_t height = 0;
    Colour8 palette[256] = {};
    std::uint16_t delay_cs = 0; // shown this long, in hundredths of a second
    // The indices the frames use (all of them by default); the colour
    // table holds these colours only.
    std::bitset<256> used = std::bitset<256>().set();
    std::vector<GifFrame> frames;
};

// Marks in `used` the indices of `frame`'s pixels.
void mark_used(const GifFrame& frame, std::bitset<256>& used);

// Writes an animated GIF frame after frame into a sink, keeping none of
// them.
class GifFrameWriter {
public:
    explicit GifFrameWriter(ByteSink sink);
    ~GifFrameWriter();
    GifFrameWriter(const GifFrameWriter&) = delete;
    GifFrameWriter& operator=(const GifFrameWriter&) = delete;

    // Writes the screen of `animation`'s size and the colours of its palette
    // it uses, and the endless loop (its frames are not looked at).  False with `error` set when
    // giflib refuses it (a screen of size 0) or the sink fails.
    bool start(const GifAnimation& animation, std::string& error);
    // Takes `frame`, shown `delay_cs` hundredths of a second, and writes the
    // one before it (a frame is written once the next is known).  Its
    // pixels must be indices start() was told are used.  False with
    // `error` set when it is larger than the screen or the sink fails.
    bool put_frame(const GifFrame& frame, std::uint16_t delay_cs, std::string& error);
    // Writes the last frame and the trailer.
    bool finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes `animation` into `out` (its `used` made from its frames).  False
// with `error` set when giflib refuses it (a screen of size 0) or a frame
// is larger than the screen.
bool encode_animated_gif(
    const GifAnimation& animation, std::vector<std::uint8_t>& out, std::string& error);
