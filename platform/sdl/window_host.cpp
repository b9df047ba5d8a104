#include "platform/sdl/window_host.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/terminal_line.h"
#include "platform/host/usb_keys.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scancodes.h"
#include "platform/scanout.h"
#include "platform/sdl/sdl_view.h"
#include "platform/sdl/x_connection.h"

namespace pc {
namespace {

// The window's key numbers are the keys' USB usages, as the key table's.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_KP_ENTER == 0x58 && SDL_SCANCODE_RALT == 0xE6);
static_assert(SDL_NUM_SCANCODES == kUsbUsages);

constexpr Uint64 kCloseGrace_ms = 2000;
// While the program runs, the window looks at the screen this often; when it
// goes to sleep (waiting for a key) once more, and then not again until
// something happens: a key, a window event, the program waking.
constexpr Uint64 kRunningInterval_ms = 33;

// How the program's run ended, as the main thread sees it.
struct Outcome {
    int status = 0;
    bool returned = false; // its main returned: its thread can be joined
};

class WindowHost final : public Host {
public:
    WindowHost(std::string name, std::string title)
        : name_(std::move(name)), title_(std::move(title))
    {
    }

    // The program's thread.
    void on_mode_set() override;
    void on_mode_restored() override;
    void on_program_wait(bool waiting) override;
    [[noreturn]] void on_terminate(int status) override;
    void program_returned(int status);

    // The main thread: waits for the graphics mode, shows the window until
    // the program ends (or must be stopped), closes it.
    Outcome run();

private:
    enum class Phase { text, opening, open, failed, closed };

    void end_program(int status, bool returned);
    // Wakes the event loop from the program's thread (at most one wake-up
    // event waits in SDL's queue at a time).
    void wake_window();
    // Stops the program's thread for good, for the main thread to end the
    // process.
    [[noreturn]] static void park();
    Outcome show();
    // Looks at the screen and presents it when it changed (or must be drawn
    // again).
    void look();
    void handle(const SDL_Event& event);
    void press(SDL_Scancode sdl, bool down);
    void release_all();
    void request_close();
    std::optional<Outcome> outcome();

    const std::string name_;
    const std::string title_;
    SdlView view_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::text;
    const std::uint8_t* video_ = nullptr; // fixed once the mode is set
    bool ended_ = false;
    Outcome outcome_;
    std::atomic<bool> program_waiting_ {false}; // asleep until a key comes
    std::atomic<bool> wake_pending_ {false};
    std::atomic<bool> screen_final_ {false}; // look once more: it went to sleep

    // Main thread only.
    HeldKeys held_;
    bool dirty_ = true;
    std::optional<Uint64> close_deadline_ms_;
    ScreenCopy screen_;
};

void WindowHost::on_mode_set()
{
    std::unique_lock lock(mutex_);
    if (phase_ != Phase::text) {
        return; // set again: the window is already there
    }
    video_ = video_memory();
    phase_ = Phase::opening;
    changed_.notify_all();
    // Like a real mode switch, this takes the time the window needs to open.
    changed_.wait(lock, [this] { return phase_ != Phase::opening; });
    if (phase_ == Phase::failed) {
        // No window: the main thread says so and ends the process with 1;
        // the program must not go on drawing, reading keys or writing files.
        lock.unlock();
        park();
    }
}

void WindowHost::on_terminate(int status)
{
    end_program(status, false);
    park();
}

void WindowHost::on_mode_restored()
{
    screen_final_.store(true);
    wake_window();
}

void WindowHost::on_program_wait(bool waiting)
{
    program_waiting_.store(waiting);
    if (waiting) {
        screen_final_.store(true);
    }
    wake_window();
}

void WindowHost::wake_window()
{
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::open || wake_pending_.exchange(true)) {
        return;
    }
    SDL_Event wake {};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

void WindowHost::park()
{
    // The main thread ends the process; this thread has nothing more to do.
    for (;;) {
        ::pause();
    }
}

void WindowHost::program_returned(int status)
{
    run_program_end_hooks(); // on the program's thread, as its end
    end_program(status, true);
}

void WindowHost::end_program(int status, bool returned)
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    outcome_ = Outcome {status, returned};
    changed_.notify_all();
    if (phase_ == Phase::open) {
        SDL_Event wake {};
        wake.type = SDL_USEREVENT; // wakes the event loop at once
        SDL_PushEvent(&wake);
    }
}

std::optional<Outcome> WindowHost::outcome()
{
    std::lock_guard lock(mutex_);
    return ended_ ? std::optional<Outcome>(outcome_) : std::nullopt;
}

Outcome WindowHost::run()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_ || phase_ == Phase::opening; });
        if (ended_) {
            return outcome_; // ended in text mode: the display was never touched
        }
    }
    std::string error;
    // Before the window exists, so a connection lost while it opens is
    // caught too; again once it is open, in case SDL set a handler of its own.
    watch_x_connection(name_.c_str());
    const bool opened = view_.open(title_, error);
    {
        std::lock_guard lock(mutex_);
        phase_ = opened ? Phase::open : Phase::failed;
        changed_.notify_all();
    }
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.c_str());
        return Outcome {1, false};
    }
    watch_x_connection(name_.c_str());
    watch_x_window(view_.window());
    const Outcome result = show();
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::closed; // no more wake-up events from the program
    }
    watch_x_window(nullptr); // closed from here on, not from outside
    view_.close();
    return result;
}

Outcome WindowHost::show()
{
    // The program draws its first screen now.  The first look waits for it:
    // until the program goes to sleep, or one interval while it runs on, so
    // that no half-drawn screen is shown first and paid for.
    Uint64 next_look_ms = SDL_GetTicks64() + kRunningInterval_ms;
    bool shown = false;
    for (;;) {
        if (std::optional<Outcome> done = outcome()) {
            return *done;
        }
        const Uint64 now_ms = SDL_GetTicks64();
        if (close_deadline_ms_ && now_ms >= *close_deadline_ms_) {
            std::fprintf(stderr,
                "%s: did not end within %llu seconds of the window closing; stopped\n",
                name_.c_str(), static_cast<unsigned long long>(kCloseGrace_ms / 1000));
            return Outcome {1, false};
        }
        // Asleep with nothing to show: wait for an event, for ever if need be.
        const bool running = !program_waiting_.load();
        std::optional<Uint64> until_ms;
        if (running) {
            until_ms = next_look_ms;
        }
        if (close_deadline_ms_) {
            until_ms = std::min(until_ms.value_or(*close_deadline_ms_), *close_deadline_ms_);
        }
        const int wait_ms = !until_ms ? -1
            : *until_ms > now_ms      ? static_cast<int>(*until_ms - now_ms)
                                      : 0;
        SDL_Event event;
        const bool redraw = dirty_ && shown; // before the first look, dirty waits
        if (!redraw && !screen_final_.load() && SDL_WaitEventTimeout(&event, wait_ms) != 0) {
            handle(event);
            while (SDL_PollEvent(&event) != 0) {
                handle(event);
            }
        }
        if (screen_final_.exchange(false) || (dirty_ && shown)
            || (!program_waiting_.load() && SDL_GetTicks64() >= next_look_ms)) {
            look();
            shown = true;
            next_look_ms = SDL_GetTicks64() + kRunningInterval_ms;
        }
    }
}

void WindowHost::look()
{
    // Draw only what changed: an unchanged screen costs one compare.
    if (screen_.refresh(video_) || dirty_) {
        view_.present(screen_);
        dirty_ = false;
    }
}

// One SDL event: keys, closing, focus, redraws and the window destroyed
// from outside.
void WindowHost::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_USEREVENT:
        wake_pending_.store(false);
        break;
    case SDL_SYSWMEVENT:
        check_x_event(event); // the window destroyed from outside ends here
        break;
    case SDL_QUIT:
        request_close();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        press(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            request_close();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            release_all();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            dirty_ = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// A key went down or up in the window.
void WindowHost::press(SDL_Scancode sdl, bool down)
{
    std::vector<std::uint8_t> bytes;
    held_.change(sdl, down, bytes);
    if (bytes.empty()) {
        return;
    }
    // A release waits for the program's turn, so that a polling program sees
    // every press, however short.
    if (down) {
        keyboard_send(bytes.data(), bytes.size());
    } else {
        keyboard_send_after_turn(bytes.data(), bytes.size());
    }
}

// The window lost the keyboard: every key still held is let go.
void WindowHost::release_all()
{
    std::vector<std::uint8_t> bytes;
    held_.release_all(bytes);
    if (!bytes.empty()) {
        keyboard_send_after_turn(bytes.data(), bytes.size());
    }
}

// Closing the window ends the program as Esc does: Esc goes down and stays
// down (a polling program gets it on its next turn, a console wait ends), and
// a program that still runs after the grace time is stopped.
void WindowHost::request_close()
{
    if (close_deadline_ms_) {
        return;
    }
    release_all();
    const ScanBytes down = make_bytes(scan_key_for("esc").value());
    keyboard_send(down.bytes, down.count);
    keyboard_close();
    close_deadline_ms_ = SDL_GetTicks64() + kCloseGrace_ms;
}

// The last part of the program's path, for messages and the title.
std::string program_name(const char* argv0)
{
    const std::string path = argv0 != nullptr ? argv0 : "celkit";
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int run_in_window(int (*main)(int, char**), int argc, char** argv)
{
    const std::string name = program_name(argc > 0 ? argv[0] : nullptr);
    std::string title = name;
    for (int i = 1; i < argc; ++i) {
        title += ' ';
        title += argv[i];
    }
    WindowHost host(name, title);
    set_host(&host);
    keyboard_start();
    std::thread program([&] { host.program_returned(main(argc, argv)); });
    const Outcome outcome = host.run();
    keyboard_stop();
    if (outcome.returned) {
        program.join();
        set_host(nullptr);
        return outcome.status;
    }
    // The program's thread is parked in on_terminate, or still running after
    // it was told to stop: end the process without waiting for it.
    flush_stdout_if_free();
    end_terminal_line();
    std::_Exit(outcome.status);
}

} // namespace pc
