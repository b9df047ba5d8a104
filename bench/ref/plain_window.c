/* plain_window: the yardstick for the window's start and idle.  A plain SDL
 * program with a window surface and no renderer: it opens a 1280 x 960
 * window, draws a 640 x 480 picture of 256 colours doubled (16 x 16 blocks of
 * colour, as a palette grid), shows it once and sleeps in SDL_WaitEvent until
 * a key or the window's close.
 *
 *   plain_window */
#include <SDL.h>

#include <stdint.h>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("plain_window: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("plain_window", SDL_WINDOWPOS_CENTERED,
        SDL_WINDOWPOS_CENTERED, 1280, 960, SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window != NULL ? SDL_GetWindowSurface(window) : NULL;
    if (surface == NULL) {
        SDL_Log("plain_window: %s", SDL_GetError());
        return 1;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        uint32_t* row = (uint32_t*)((uint8_t*)surface->pixels + (size_t)y * (size_t)surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const int colour = (y / 2 / 30) * 16 + (x / 2 / 40);
            row[x] = SDL_MapRGB(surface->format, (Uint8)(colour * 5), (Uint8)(colour * 3),
                (Uint8)(255 - colour));
        }
    }
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) {
            break;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
