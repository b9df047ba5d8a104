// hueview: shows the 256 colours of a palette file as a grid of 16 x 16
// labelled boxes, waits for one key and returns to text mode.
#include <cstdint>
#include <cstdio>

#include "platform/runtime.h"
#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_palette.h"
#include "tools/common_console.h"

int hueview_main(int argc, char** argv)
{
    if (argc != 2) {
        print_banner(BannerLayout::title_spaced, "HUEVIEW - palette viewer");
        std::printf("Usage:hueview <palfile>");
        return 1;
    }
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    clear();
    SetPal(argv[1]);
    // Box j at (50 + 30 * (j mod 16), 30 * (j div 16)), 30 x 15, its number
    // below it in colour 255.
    std::int16_t i = 50;
    std::int16_t y = 0;
    for (std::int16_t j = 0; j < 256; ++j) {
        BoxFill(i, y, 30, 15, static_cast<std::uint8_t>(j));
        WriteNumber(static_cast<std::int16_t>(i + 5), static_cast<std::int16_t>(y + 15), j, 255);
        if (i + 30 > 500) {
            i = 50;
            y = static_cast<std::int16_t>(y + 30);
        } else {
            i = static_cast<std::int16_t>(i + 30);
        }
    }
    getch();
    restoreMode();
    return 0;
}
