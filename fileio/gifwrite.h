// gifwrite: animated GIF pictures into memory through giflib.
//
// One global colour table of 256 entries, index 0 transparent in every
// frame, each frame at the top left corner of the screen and cleared to the
// background (index 0) before the next, the animation repeated for ever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Encodes `animation` into `out`.  False with `error` set when giflib
// refuses it (a screen of size 0, a frame larger than the screen).
bool encode_animated_gif(
    const GifAnimation& animation, std::vector<std::uint8_t>& out, std::string& error);
