// gifwrite: animated GIF pictures through giflib, a frame at a time into
// any byte sink, or whole into memory.
//
// One global colour table of 256 entries, index 0 transparent in every
// frame, each frame at the top left corner of the screen and cleared to the
// background (index 0) before the next, the animation repeated for ever.
#pragma once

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
    std::vector<GifFrame> frames;
};

// Writes an animated GIF frame after frame into a sink, keeping none of
// them.
class GifFrameWriter {
public:
    explicit GifFrameWriter(ByteSink sink);
    ~GifFrameWriter();
    GifFrameWriter(const GifFrameWriter&) = delete;
    GifFrameWriter& operator=(const GifFrameWriter&) = delete;

    // Writes the screen of `animation`'s size and palette and the endless
    // loop (its frames are not looked at).  False with `error` set when
    // giflib refuses it (a screen of size 0) or the sink fails.
    bool start(const GifAnimation& animation, std::string& error);
    // Writes `frame`, shown `delay_cs` hundredths of a second.  False with
    // `error` set when giflib refuses it (larger than the screen) or the
    // sink fails.
    bool put_frame(const GifFrame& frame, std::uint16_t delay_cs, std::string& error);
    // Writes the trailer, after the last frame.
    bool finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encodes `animation` into `out`.  False with `error` set when giflib
// refuses it (a screen of size 0, a frame larger than the screen).
bool encode_animated_gif(
    const GifAnimation& animation, std::vector<std::uint8_t>& out, std::string& error);
