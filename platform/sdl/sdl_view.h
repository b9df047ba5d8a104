// The SDL window that shows the screen: opening, drawing a frame, closing.
// Used on the main thread only.
//
// The picture goes into the window's own surface (shared memory with the X
// server), scaled by the scan-out itself: no GPU renderer, no GL stack.
// Where the video driver has no window surface of its own (Wayland), an SDL
// renderer with a streaming texture shows it instead.
#pragma once

#include <string>

#include "platform/scanout.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace pc {

class SdlView {
public:
    SdlView() = default;
    ~SdlView();
    SdlView(const SdlView&) = delete;
    SdlView& operator=(const SdlView&) = delete;

    // Opens a window titled `title`, twice the screen's size where the
    // desktop has room, else its own size.  False with `error` set when there
    // is no display or the window cannot be made.
    bool open(const std::string& title, std::string& error);
    // Shows `screen`: its picture scaled by a whole number as large as fits
    // (nearest pixels), centred, the rest black.
    void present(const ScreenCopy& screen);
    // Closes the window and lets SDL go.
    void close();
    // The open window, or null.
    SDL_Window* window() const { return window_; }

private:
    // The renderer path: false with `error` set when none can be made.
    bool open_renderer(std::string& error);
    void present_on_surface(const ScreenCopy& screen, SDL_Surface* surface);
    void present_with_renderer(const ScreenCopy& screen);
    // Shows `screen` shrunk or in another pixel format: through a 640 x 480
    // picture that SDL scales into `dest` of `surface`.
    void blit_scaled(const ScreenCopy& screen, SDL_Surface* surface, const SDL_Rect& dest);

    SDL_Window* window_ = nullptr;
    bool on_surface_ = false; // the window's own surface, not a renderer
    bool limited_ = false; // its smallest size is set (after the first present)
    SDL_Surface* picture_ = nullptr; // made on first need by blit_scaled
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool video_ready_ = false;
};

} // namespace pc
