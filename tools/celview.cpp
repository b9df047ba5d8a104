// celview: shows a sprite file with a palette file at (100, 100), labelled
// with both names, until a key is pressed.
#include <cstdio>

#include "common/pixcore.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"
#include "svga/extsvga_palette.h"
#include "tools/common_console.h"

namespace {

constexpr std::int32_t kTextColour = 255;

Sprite Spr;

} // namespace

int celview_main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("\n");
        print_banner(BannerLayout::title_apart, "CELVIEW - sprite viewer");
        std::printf("\n\nUsage:celview <sprfile> <palfile>");
        return 1;
    }
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    Spr.Load(argv[1]);
    SetPal(argv[2]);
    Spr.Move(100, 100);
    Spr.Put();
    writeText(0, 0, "Name:", kTextColour);
    writeText(40, 0, argv[1], kTextColour);
    writeText(140, 0, "Palette:", kTextColour);
    writeText(204, 0, argv[2], kTextColour);
    getch();
    restoreMode();
    Spr.Clear();
    return 0;
}
