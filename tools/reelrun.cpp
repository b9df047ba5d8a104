// reelrun: steps through an animation held in expanded memory, one frame per
// Space, at (130, 130); Esc ends.
#include <cstdio>
#include <string>

#include "common/ems2.h"
#include "common/kbc.h"
#include "common/pixcore.h"
#include "common/subgame.h"
#include "platform/svgakit.h"
#include "svga/extsvga_draw.h"
#include "svga/extsvga_error.h"
#include "svga/extsvga_palette.h"
#include "svga/fast.h"
#include "tools/common_console.h"

namespace {

constexpr std::int32_t kTextColour = 255;
constexpr std::int16_t kFrameX = 130;
constexpr std::int16_t kFrameY = 130;
constexpr std::int16_t kNumberX = 242;
constexpr std::int16_t kNumberY = 100;
// The frame must lie wholly on the screen: the fast put does not cut it.
constexpr std::int16_t kMostWidth = 640 - kFrameX;
constexpr std::int16_t kMostHeight = 480 - kFrameY;
constexpr std::int16_t kReservedPages = 20;

Ani ani;

// Refuses, before the display mode is set, an animation reelrun cannot show:
// no frame at all, or frames that reach past the screen's edges.
void check_shown_whole(const char* anifile)
{
    if (ani.frames < 1) {
        Error((std::string(anifile) + ": holds " + std::to_string(ani.frames)
            + " frames; there is no frame to show")
                  .c_str());
    }
    const Sprite& first = ani.Sprites[0];
    if (first.xsize > kMostWidth || first.ysize > kMostHeight) {
        char text[200] = {};
        std::snprintf(text, sizeof text,
            "%s: its frames are %d x %d; at (130, 130) at most %d x %d fit on the screen", anifile,
            first.xsize, first.ysize, kMostWidth, kMostHeight);
        Error(text);
    }
}

// Draws frame j over a cleared frame area, with its number.
void show_frame(std::int16_t j)
{
    BoxFill_Fast(kFrameX, kFrameY, ani.Sprites[j].xsize, ani.Sprites[j].ysize, 0);
    BoxFill_Fast(kNumberX, kNumberY, 100, 16, 0);
    WriteNumber(kNumberX, kNumberY, j, kTextColour);
    ani.Put_Ems(j);
}

} // namespace

int reelrun_main(int argc, char** argv)
{
    if (argc != 3) {
        print_banner(BannerLayout::title_apart, "REELRUN - animation player");
        std::printf("\n\nUsage:reelrun <anifile> <palfile>");
        return 1;
    }
    SetEms(kReservedPages);
    ani.Load_Ems(argv[1]);
    check_shown_whole(argv[1]);
    initSuperVGA();
    setSuperVGAMode(kMode640x480x256);
    kbc::set_new_int9();
    SetPal(argv[2]);
    writeText(0, 0, "Name:", kTextColour);
    writeText(40, 0, argv[1], kTextColour);
    writeText(0, 16, "Press ESC Key to Exit", kTextColour);
    writeText(0, 32, "Press Space Key to Turn Frame", kTextColour);
    writeText(kFrameX, kNumberY, "Current Frame:", kTextColour);
    WriteNumber(kNumberX, kNumberY, 0, kTextColour);
    ani.Move(kFrameX, kFrameY);
    ani.Put_Ems(kFrameX, kFrameY, 0);
    std::int16_t j = 0;
    do {
        if (kbc::space) {
            Turn(j, static_cast<std::int16_t>(ani.frames - 1));
            show_frame(j);
            kbc::space = 0;
        }
        kbc::idle_until_key();
    } while (!kbc::esc);
    kbc::clear_new_int9();
    restoreMode();
    CloseEms();
    ani.Clear();
    return 0;
}
