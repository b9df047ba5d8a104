// Scan-out: page 0 of video memory shown through the colour table, as the
// display adapter does on every refresh.
//
// A display takes a private copy of the screen (page 0 and the colour table),
// which tells it whether anything changed since the copy before, and turns the
// copy into 32-bit pixels 0xAARRGGBB (alpha 0xFF) through a 256-entry table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dac.h"
#include "platform/svgakit.h"

namespace pc {

// The colours of the 256 entries of `dac` (6-bit values, entry 0 first) as
// 32-bit pixels 0xFFRRGGBB, each component widened with dac_to_8bit.
void build_pixel_table(const std::uint8_t dac[kDacBytes], std::uint32_t table[kDacEntries]);

// Turns 640 x 480 bytes of `page` into pixels through `table`, each pixel a
// block of `scale` x `scale` (at least 1) output pixels: output row r goes to
// `out` + r * `pitch_bytes`, which must hold 640 * `scale` pixels a row and
// 480 * `scale` rows.
void scan_out(const std::uint8_t* page, const std::uint32_t table[kDacEntries], std::uint32_t* out,
    std::size_t pitch_bytes, int scale = 1);

// Copies the 307,200 picture bytes of page 0 from `video` into `copy` and
// tells whether any byte differed from what `copy` held.  `video` may be
// written by the program's thread meanwhile.
bool capture_page(const std::uint8_t* video, std::uint8_t* copy);

// A private copy of what the screen shows (page 0 all 0 at first).
class ScreenCopy {
public:
    // Takes page 0 from `video` (the start of video memory, as the host
    // learnt it when the mode was set; nullptr keeps the page as it is) and
    // the colour table afresh.  True when either differs from the copy before.
    bool refresh(const std::uint8_t* video);
    // Page 0, row after row, 640 bytes a row.
    const std::uint8_t* page() const { return page_.data(); }
    // The colour table, 6-bit values, entry 0 first.
    const std::uint8_t* dac() const { return dac_; }
    // The copy as 32-bit pixels, `scale` times its size (see scan_out).
    void render(std::uint32_t* out, std::size_t pitch_bytes, int scale = 1) const;

private:
    std::vector<std::uint8_t> page_ = std::vector<std::uint8_t>(kPageBytes);
    std::uint8_t dac_[kDacBytes] = {};
};

} // namespace pc
