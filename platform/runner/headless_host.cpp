#include "platform/runner/headless_host.h"

#include <cstdio>
#include <cstdlib>

#include "platform/emm.h"
#include "platform/host/screen_files.h"
#include "platform/host/terminal_line.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/svgakit.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

// Queues the bytes of one key event.
void send(pc::ScanBytes b)
{
    pc::keyboard_send(b.bytes, b.count);
}

} // namespace

HeadlessHost::HeadlessHost(RunOptions options) : options_(std::move(options)) { }

HeadlessHost::~HeadlessHost()
{
    // finish() joins both threads; a host destroyed without it (a failed
    // start) must not leave them running.
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    if (script_.joinable()) {
        script_.join();
    }
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
}

void HeadlessHost::start()
{
    pc::keyboard_start();
    watchdog_ = std::thread([this] { watch(); });
    if (!options_.script.empty()) {
        script_ = std::thread([this] { run_script(); });
    }
}

void HeadlessHost::finish(int status)
{
    pc::run_program_end_hooks(); // the program's own exit hooks, as its end
    {
        std::lock_guard lock(mutex_);
        if (graphics_) {
            last_.refresh(video_);
            have_last_ = true;
        }
        ended_ = true;
    }
    changed_.notify_all();
    // Stopping the keyboard first ends the script's waits for the program
    // at once (there is nothing left to settle).
    pc::keyboard_stop();
    if (script_.joinable()) {
        script_.join();
    }
    watchdog_.join();
    std::fflush(stdout);
    report_pages_left();
    const bool shot_ok
        = options_.shot_path.empty() || write_screen(options_.shot_path, true, "--shot");
    const bool dump_ok
        = options_.dump_path.empty() || write_screen(options_.dump_path, false, "--dump");
    std::exit(shot_ok && dump_ok ? status : 1);
}

void HeadlessHost::report_pages_left() const
{
    // On the PC such pages stayed lost until the next boot.
    if (const std::uint16_t pages = pc::ems_allocated_pages(); pages > 0) {
        std::fprintf(stderr, "celkit-run: %s ended with %u expanded-memory pages still allocated\n",
            options_.program.c_str(), pages);
    }
}

void HeadlessHost::on_mode_set()
{
    std::lock_guard lock(mutex_);
    video_ = pc::video_memory();
    graphics_ = true;
}

void HeadlessHost::on_mode_restored()
{
    std::lock_guard lock(mutex_);
    last_.refresh(video_);
    have_last_ = true;
    graphics_ = false;
}

void HeadlessHost::on_program_wait(bool waiting)
{
    changed_.notify_all();
    // With no script no key will come: say so now, not at the timeout.
    if (waiting && options_.script_path.empty() && !told_no_keys_.exchange(true)) {
        std::fprintf(stderr,
            "celkit-run: %s waits for a key, and no --keys script gives one; it will be "
            "stopped after %s seconds\n",
            options_.program.c_str(), options_.timeout_text.c_str());
    }
}

void HeadlessHost::on_terminate(int status)
{
    finish(status);
}

void HeadlessHost::run_script()
{
    for (const Command& cmd : options_.script) {
        run_command(cmd);
    }
}

void HeadlessHost::run_command(const Command& cmd)
{
    const std::string where = options_.script_path + ":" + std::to_string(cmd.line);
    if (cmd.op != Op::wait && cmd.op != Op::type) {
        // Keys go to a program that is ready for them (its handler installed,
        // its loop asleep), screens are taken of a program at rest.
        wait_settled();
    }
    switch (cmd.op) {
    case Op::tap:
        send(pc::make_bytes(cmd.key));
        wait_settled();
        send(pc::break_bytes(cmd.key));
        wait_settled();
        break;
    case Op::hold:
        hold_key(cmd);
        break;
    case Op::press:
        send(pc::make_bytes(cmd.key));
        break;
    case Op::release:
        send(pc::break_bytes(cmd.key));
        break;
    case Op::type:
        wait_reading();
        type_text(cmd.text);
        break;
    case Op::send:
        pc::keyboard_send(cmd.bytes.data(), cmd.bytes.size());
        break;
    case Op::wait:
        sleep_until(std::chrono::steady_clock::now(), cmd.wait_ms);
        break;
    case Op::shot:
    case Op::dump:
        if (!write_screen(cmd.text, cmd.op == Op::shot, where)) {
            abandon(1, "");
        }
        break;
    }
}

void HeadlessHost::type_text(const std::string& text)
{
    const pc::ScanKey shift = *pc::scan_key_for("l_shift");
    for (char c : text) {
        const pc::TypedKey typed = *pc::key_for_char(c); // the parser checked it
        if (typed.shift) {
            send(pc::make_bytes(shift));
        }
        send(pc::make_bytes(typed.key));
        send(pc::break_bytes(typed.key));
        if (typed.shift) {
            send(pc::break_bytes(shift));
        }
        wait_consumed();
    }
}

void HeadlessHost::hold_key(const Command& cmd)
{
    const auto start = std::chrono::steady_clock::now();
    send(pc::make_bytes(cmd.key));
    wait_settled();
    const long repeats = repeat_count(cmd);
    const long interval_ms = 1000 / cmd.repeat_rate_hz;
    for (long k = 0; k < repeats && !ended(); ++k) {
        sleep_until(start, cmd.repeat_delay_ms + k * interval_ms);
        send(pc::make_bytes(cmd.key));
        wait_settled();
    }
    sleep_until(start, cmd.wait_ms);
    send(pc::break_bytes(cmd.key));
    wait_settled();
}

void HeadlessHost::sleep_until(std::chrono::steady_clock::time_point start, long offset_ms)
{
    std::unique_lock lock(mutex_);
    const auto until_ended = [this] { return ended_; };
    if (offset_ms >= options_.timeout.count()) {
        // Outlasts the run: the watchdog ends it first.  Waiting with no
        // time limit also spares the clock arithmetic a huge MS, which
        // would overflow and end the wait at once.
        changed_.wait(lock, until_ended);
    } else {
        changed_.wait_until(lock, start + std::chrono::milliseconds(offset_ms), until_ended);
    }
}

void HeadlessHost::wait_settled()
{
    while (!ended()) {
        if (pc::keyboard_wait_settled(20ms)) {
            return;
        }
    }
}

void HeadlessHost::wait_consumed()
{
    while (!ended()) {
        if (pc::keyboard_wait_consumed(20ms)) {
            return;
        }
    }
}

void HeadlessHost::wait_reading()
{
    for (;;) {
        if (ended() || pc::console_waiting()) {
            return;
        }
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 5ms, [this] { return ended_; });
    }
}

bool HeadlessHost::ended()
{
    std::lock_guard lock(mutex_);
    return ended_;
}

void HeadlessHost::watch()
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, options_.timeout, [this] { return ended_; })) {
        abandon(124,
            "celkit-run: " + options_.program + " did not end within " + options_.timeout_text
                + " seconds; stopped\n");
    }
}

std::optional<pc::ScreenCopy> HeadlessHost::current_screen()
{
    const std::uint8_t* video = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!graphics_ || ended_) {
            return have_last_ ? std::optional<pc::ScreenCopy>(last_) : std::nullopt;
        }
        video = video_;
    }
    pc::ScreenCopy now;
    now.refresh(video); // video memory stays where it is once allocated
    return now;
}

bool HeadlessHost::write_screen(const std::string& path, bool png, const std::string& where)
{
    const std::optional<pc::ScreenCopy> screen = current_screen();
    if (!screen) {
        std::fprintf(stderr, "celkit-run: %s: %s set no graphics mode; %s not written\n",
            where.c_str(), options_.program.c_str(), path.c_str());
        return true;
    }
    std::string error;
    if (!(png ? pc::write_screen_png(path, *screen, error)
              : pc::write_screen_dump(path, *screen, error))) {
        std::fprintf(stderr, "celkit-run: %s: %s\n", where.c_str(), error.c_str());
        return false;
    }
    return true;
}

void HeadlessHost::abandon(int code, const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    // The program may be in the middle of writing to standard output; flush
    // what it has written only when that does not mean waiting for it.
    pc::flush_stdout_if_free();
    pc::end_terminal_line();
    std::_Exit(code);
}

} // namespace runner
