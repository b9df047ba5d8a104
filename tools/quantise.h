// quantise: truecolour and greyscale pictures reduced to the 256 colours of a
// palette through libimagequant, index 0 kept for the transparent pixel.
//
// A pixel of alpha 0 is transparent and becomes index 0; every other pixel is
// opaque, whatever its alpha, and never becomes index 0.  The colours are
// chosen with the 6-bit precision of the colour table, so that a palette
// file holds them exactly.  One Quantiser serves all the pictures of an
// animation: each is added, the palette is built once, and each is then
// mapped onto it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "fileio/colour8.h"
#include "fileio/pngio.h"

// The 256 colours of a palette, 8 bits a value; index 0 the transparent one.
using Palette8 = std::array<Colour8, 256>;

enum class Dither { off, on };

struct QuantiseSettings {
    Dither dither = Dither::on;
    // The palette to map onto (entries 1 to 255; entry 0 is never chosen
    // for an opaque pixel), or none to build a new one from the pictures.
    std::optional<Palette8> given;
};

class Quantiser {
public:
    explicit Quantiser(QuantiseSettings settings);
    ~Quantiser();
    Quantiser(const Quantiser&) = delete;
    Quantiser& operator=(const Quantiser&) = delete;

    // Counts the colours of `picture` towards the palette; its alpha is
    // made 0 or 255 first, as the pixel is transparent or not.  Only before
    // build().  Fails saying why libimagequant refused it.
    celkit::Result add(RgbaPicture& picture);
    // Chooses the palette from every picture added: at most 255 colours at
    // indices 1 to 255, or the given palette's.  Fails saying why not.
    celkit::Result build();
    // The palette index of every pixel of `picture` (added, or of the same
    // colours), dithered as the settings say.  Only after build().
    celkit::Result map(RgbaPicture& picture, std::vector<std::uint8_t>& indices);
    // The palette built (index 0 black, unused indices black), or the given
    // one.  Only after build().
    const Palette8& palette() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
