#include "platform/web/web_host.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/dac.h"
#include "platform/host/screen_files.h"
#include "platform/host/usb_keys.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scancodes.h"
#include "platform/scanout.h"
#include "platform/svgakit.h"

namespace pc {
namespace {

// What the page hears of the program, by number (web/celkit.js knows them).
enum class PageEvent : int {
    mode_set = 1, // the canvas shows page 0 from now on
    running = 2, // the program works: the page looks at the screen often
    waiting = 3, // it sleeps until a key: one last look, then none
    mode_restored = 4, // the last graphics screen is final
};

// Tells the page, on its own thread, without waiting for it.
void tell_page(PageEvent event)
{
    MAIN_THREAD_ASYNC_EM_ASM({ Module["celkitEvent"]($0); }, static_cast<int>(event));
}

std::atomic<const std::uint8_t*> g_video {nullptr}; // set at the first mode set
std::atomic<bool> g_graphics {false};
HeldKeys g_held; // the page's keys (the browser's main thread only)

// Queues what a key change of the page sends: presses at once, releases
// after the program's turn, as the window sends them.
void send_key_change(int usage, bool down)
{
    std::vector<std::uint8_t> bytes;
    g_held.change(usage, down, bytes);
    if (!bytes.empty()) {
        (down ? keyboard_send : keyboard_send_after_turn)(bytes.data(), bytes.size());
    }
}

class PageHost final : public Host {
public:
    void on_mode_set() override
    {
        g_video.store(video_memory());
        g_graphics.store(true);
        tell_page(PageEvent::mode_set);
    }
    void on_mode_restored() override
    {
        g_graphics.store(false);
        tell_page(PageEvent::mode_restored);
    }
    void on_program_wait(bool waiting) override
    {
        tell_page(waiting ? PageEvent::waiting : PageEvent::running);
    }
    [[noreturn]] void on_terminate(int status) override
    {
        keyboard_stop();
        std::exit(status);
    }
};

} // namespace

int run_in_page(int (*main)(int, char**), int argc, char** argv)
{
    static PageHost host;
    set_host(&host);
    keyboard_start();
    const int status = main(argc, argv);
    run_program_end_hooks();
    keyboard_stop();
    set_host(nullptr);
    return status;
}

} // namespace pc

extern "C" {

EMSCRIPTEN_KEEPALIVE void celkit_web_send(const std::uint8_t* bytes, int count, int after_turn)
{
    if (count <= 0) {
        return;
    }
    const auto n = static_cast<std::size_t>(count);
    if (after_turn != 0) {
        pc::keyboard_send_after_turn(bytes, n);
    } else {
        pc::keyboard_send(bytes, n);
    }
}

EMSCRIPTEN_KEEPALIVE void celkit_web_usb(int usage, int down)
{
    pc::send_key_change(usage, down != 0);
}

EMSCRIPTEN_KEEPALIVE void celkit_web_release_all()
{
    std::vector<std::uint8_t> bytes;
    pc::g_held.release_all(bytes);
    if (!bytes.empty()) {
        pc::keyboard_send_after_turn(bytes.data(), bytes.size());
    }
}

EMSCRIPTEN_KEEPALIVE int celkit_web_key(const char* name, int down)
{
    const std::optional<pc::ScanKey> key = pc::scan_key_for(name);
    if (!key) {
        return 0;
    }
    const pc::ScanBytes bytes = down != 0 ? pc::make_bytes(*key) : pc::break_bytes(*key);
    pc::keyboard_send(bytes.bytes, bytes.count);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void celkit_web_close()
{
    celkit_web_release_all();
    const pc::ScanBytes down = pc::make_bytes(pc::scan_key_for("esc").value());
    pc::keyboard_send(down.bytes, down.count);
    pc::keyboard_close();
}

EMSCRIPTEN_KEEPALIVE int celkit_web_settled()
{
    return pc::keyboard_wait_settled(std::chrono::milliseconds(0)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int celkit_web_graphics()
{
    return pc::g_graphics.load() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* celkit_web_page()
{
    return pc::g_video.load();
}

EMSCRIPTEN_KEEPALIVE void celkit_web_colours(std::uint8_t* out)
{
    pc::dac_snapshot(out);
}

EMSCRIPTEN_KEEPALIVE int celkit_web_shot(const char* path)
{
    pc::ScreenCopy screen;
    screen.refresh(pc::g_video.load());
    std::string error;
    return pc::write_screen_png(path, screen, error) ? 1 : 0;
}

} // extern "C"
