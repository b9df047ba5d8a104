/*
 * Fades pixels, boxes and lines by handing a one-pixel routine to shared shape walkers. The
 * walkers choose the coordinates, and PutPixel_FadeIn or PutPixel_FadeOut applies the matching
 * step function there, so a pixel visited twice within one shape fades twice.
 */
#include "svga/pfade.h"

#include "svga/pixel_walk.h"

namespace walk = celkit::walk;

void PutPixel_FadeIn(std::int16_t x, std::int16_t y)
{
    walk::step_pixel(x, y, fade_in_step);
}

void PutPixel_FadeOut(std::int16_t x, std::int16_t y)
{
    walk::step_pixel(x, y, fade_out_step);
}

void BoxFill_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize)
{
    walk::box_fill(x, y, xsize, ysize, PutPixel_FadeIn);
}

void BoxFill_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize)
{
    walk::box_fill(x, y, xsize, ysize, PutPixel_FadeOut);
}

void Line_FadeIn(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    pc::walk_line(x1, y1, x2, y2, PutPixel_FadeIn);
}

void Line_FadeOut(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2)
{
    pc::walk_line(x1, y1, x2, y2, PutPixel_FadeOut);
}

// The far corner is (x + xsize, y + ysize), kept in 16 bits as the original did.
void Box_FadeIn(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize)
{
    // The corner is inclusive: x 5 with xsize 10 gives columns 5 to 15, one column more than
    // BoxFill_FadeIn touches for the same arguments.
    walk::outline(x, y, static_cast<std::int16_t>(x + xsize), static_cast<std::int16_t>(y + ysize),
        PutPixel_FadeIn);
}

void Box_FadeOut(std::int16_t x, std::int16_t y, std::int16_t xsize, std::int16_t ysize)
{
    walk::outline(x, y, static_cast<std::int16_t>(x + xsize), static_cast<std::int16_t>(y + ysize),
        PutPixel_FadeOut);
}
