// The SDL window that shows the screen: opening, drawing a frame, closing.
// Used on the main thread only.
#pragma once

#include <string>

#include "platform/scanout.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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
    // The display's refresh interval in milliseconds (16 when unknown).
    int refresh_interval_ms() const;
    // Closes the window and lets SDL go.
    void close();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool video_ready_ = false;
};

} // namespace pc
