/*
 * Shows the 640 x 480 screen copy in an SDL window, centred with black around it. open() starts
 * SDL's video, makes the window and settles on the drawing path that present() follows until
 * close(): the window's surface, or a renderer with a texture when there is none. On a surface the
 * scan-out writes straight into the window at a whole-number scale; a shrunk picture or another
 * pixel format takes a step through a separate picture. present() needs an open() that succeeded,
 * while close() copes with whatever has been made so far.
 */
#include "platform/sdl/sdl_view.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pc {
namespace {

constexpr int kSmallestWindow = 160;

// The largest scale at which the picture fits `width` x `height`: a whole
// number when at least 1, else the fraction that shrinks it to fit.
SDL_Rect fitted_rect(int width, int height)
{
    // A window of 1500 x 1000 gives min(2.34, 2.08), cut to 2: 1280 x 960 at (110, 20). One of 500
    // x 480 gives 0.78 and keeps the fraction: 500 x 375 at (0, 52).
    double scale = std::min(
        static_cast<double>(width) / kScreenWidth, static_cast<double>(height) / kScreenHeight);
    if (scale >= 1.0) {
        scale = static_cast<int>(scale);
    }
    const int w = std::max(1, static_cast<int>(kScreenWidth * scale));
    const int h = std::max(1, static_cast<int>(kScreenHeight * scale));
    return SDL_Rect {(width - w) / 2, (height - h) / 2, w, h};
}

// Whether `format` is the scan-out's own: 32-bit pixels 0x..RRGGBB.
bool holds_scan_out_pixels(const SDL_PixelFormat& format)
{
    // The alpha mask is not compared: a surface without alpha ignores the 0xFF that the scan-out
    // puts in the top byte.
    return format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u && format.Gmask == 0x0000FF00u
        && format.Bmask == 0x000000FFu;
}

// Paints black what lies around `picture` on `surface`.
void fill_letterbox(SDL_Surface* surface, const SDL_Rect& picture)
{
    const int below = picture.y + picture.h;
    const int right = picture.x + picture.w;
    // The upper and lower bands take the full width, the side bands only the picture's height, so
    // they do not overlap. Where the picture touches an edge the band has no size and is skipped
    // below.
    const SDL_Rect bands[] = {
        {0, 0, surface->w, picture.y},
        {0, below, surface->w, surface->h - below},
        {0, picture.y, picture.x, picture.h},
        {right, picture.y, surface->w - right, picture.h},
    };
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) {
            SDL_FillRect(surface, &band, black);
        }
    }
}

} // namespace

SdlView::~SdlView()
{
    close();
}

std::optional<int> asked_scale()
{
    const char* text = std::getenv(kScaleVariable);
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view value = text;
    // One digit is the whole syntax, so "", "0", "02" and "2x" are refused; the test works only
    // while kMostAskedScale is at most 9.
    if (value.size() == 1 && value[0] >= '1' && value[0] <= '0' + kMostAskedScale) {
        return value[0] - '0';
    }
    static bool warned = false;
    if (!warned) {
        warned = true;
        std::fprintf(stderr,
            "celkit: warning: %s='%.*s' is not a whole number from 1 to %d; the window opens "
            "at its usual scale\n",
            kScaleVariable, static_cast<int>(std::min<std::size_t>(value.size(), 40)), value.data(),
            kMostAskedScale);
    }
    return std::nullopt;
}

int SdlView::opening_scale()
{
    if (const std::optional<int> asked = asked_scale()) {
        return *asked;
    }
    SDL_Rect usable {};
    // Needs SDL's video started, and looks at the first display only. If the query fails the scale
    // is 1. An asked scale gets no such check for room.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kScreenWidth
        && usable.h >= 2 * kScreenHeight) {
        return 2;
    }
    return 1;
}

void SdlView::toggle_fullscreen()
{
    if (window_ == nullptr) {
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlView::open(const std::string& title, std::string& error)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl+C in the terminal ends us as usual
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0"); // nearest pixels
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window's surface is the driver's own (X shared memory), never a GPU
    // texture behind it: a 256-colour picture needs no GL stack loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return false;
    }
    // From here on close() has a subsystem to shut down, so a failure below must go through it.
    video_ready_ = true;
    // With no real display SDL falls back on drivers that draw nowhere;
    // those count as no display unless asked for by name.
    const std::string driver
        = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        error = "no display to open a window on (no X or Wayland display could be opened)";
        close();
        return false;
    }
    const int scale = opening_scale();
    // With high DPI allowed, the window can have more pixels than the size asked for here, so the
    // drawing code measures the surface or the renderer's output instead.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        kScreenWidth * scale, kScreenHeight * scale,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        // Takes SDL's message before close() shuts SDL down.
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    on_surface_ = SDL_GetWindowSurface(window_) != nullptr;
    return on_surface_ || open_renderer(error);
}

bool SdlView::open_renderer(std::string& error)
{
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
            SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    }
    // Also catches a missing renderer, since texture_ is then still null.
    if (texture_ == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        close();
        return false;
    }
    return true;
}

void SdlView::present(const ScreenCopy& screen)
{
    if (!on_surface_) {
        present_with_renderer(screen);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        // A resize leaves the old surface behind; SDL hands out one of the
        // new size.
        present_on_surface(screen, surface);
    }
    if (!limited_) {
        // Only once the first frame is shown: the X driver waits for the
        // server several times while it sets the limit.
        SDL_SetWindowMinimumSize(window_, kSmallestWindow, kSmallestWindow * 3 / 4);
        limited_ = true;
    }
}

void SdlView::present_on_surface(const ScreenCopy& screen, SDL_Surface* surface)
{
    const SDL_Rect dest = fitted_rect(surface->w, surface->h);
    fill_letterbox(surface, dest);
    // The division is exact for a picture at full size or larger (1280 gives 2) and gives 0 for a
    // shrunk one, which sends it to blit_scaled.
    const int scale = dest.w / kScreenWidth;
    if (scale >= 1 && holds_scan_out_pixels(*surface->format)) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            // Skips the window update too, so the frame shown before stays.
            return;
        }
        const auto pitch = static_cast<std::size_t>(surface->pitch);
        // The offset is in bytes, as the pitch is: at (110, 20) with 6000 bytes a row it is 20 *
        // 6000 + 110 * 4 = 120440.
        auto* corner = static_cast<std::uint8_t*>(surface->pixels)
            + static_cast<std::size_t>(dest.y) * pitch
            + static_cast<std::size_t>(dest.x) * sizeof(std::uint32_t);
        screen.render(reinterpret_cast<std::uint32_t*>(corner), pitch, scale);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    } else {
        blit_scaled(screen, surface, dest);
    }
    SDL_UpdateWindowSurface(window_);
}

void SdlView::blit_scaled(const ScreenCopy& screen, SDL_Surface* surface, const SDL_Rect& dest)
{
    // Kept for later frames until close(). If it cannot be made, the caller still updates the
    // window, with only the bands painted anew, and the next frame tries again.
    if (picture_ == nullptr) {
        picture_ = SDL_CreateRGBSurfaceWithFormat(
            0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (picture_ == nullptr) {
            return;
        }
        SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
    }
    screen.render(
        static_cast<std::uint32_t*>(picture_->pixels), static_cast<std::size_t>(picture_->pitch));
    // SDL_BlitScaled writes the clipped rectangle back, so it gets a copy.
    SDL_Rect to = dest;
    SDL_BlitScaled(picture_, nullptr, surface, &to);
}

void SdlView::present_with_renderer(const ScreenCopy& screen)
{
    void* pixels = nullptr;
    int pitch = 0;
    // If the lock fails, the texture keeps its old picture, which is drawn again below.
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        screen.render(static_cast<std::uint32_t*>(pixels), static_cast<std::size_t>(pitch));
        SDL_UnlockTexture(texture_);
    }
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect dest = fitted_rect(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

void SdlView::close()
{
    if (picture_ != nullptr) {
        SDL_FreeSurface(picture_);
        picture_ = nullptr;
    }
    // The texture goes before its renderer, which would destroy it too and leave texture_
    // dangling, and the renderer goes before its window.
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    on_surface_ = false;
    limited_ = false;
    if (video_ready_) {
        // SDL_Quit ends every SDL subsystem in the process, not just video; the flag keeps this
        // from running when video was not started here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        video_ready_ = false;
    }
}

} // namespace pc
