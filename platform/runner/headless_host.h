// The host of the headless runner: the program runs on the main thread; a
// script thread types its keys and a watchdog thread ends it past its time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/runner/key_script.h"
#include "platform/scanout.h"

namespace runner {

struct RunOptions {
    std::string program; // its name, for messages
    std::string script_path; // for messages
    std::vector<Command> script;
    std::string shot_path; // empty: no --shot
    std::string dump_path; // empty: no --dump
    std::chrono::milliseconds timeout {10000};
    std::string timeout_text = "10"; // as given, for the message
};

class HeadlessHost final : public pc::Host {
public:
    explicit HeadlessHost(RunOptions options);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Starts the keyboard, the script and the watchdog.
    void start();
    // The program has ended with `status`: stops everything beside it,
    // writes the --shot and --dump files and ends the process.
    [[noreturn]] void finish(int status);

    void on_mode_set() override;
    void on_mode_restored() override;
    void on_program_wait(bool waiting) override;
    [[noreturn]] void on_terminate(int status) override;

private:
    void run_script();
    void run_command(const Command& cmd);
    // Types `text` one key at a time, each read before the next.
    void type_text(const std::string& text);
    // Holds `cmd.key` with its typematic repeats, then lets it go.
    void hold_key(const Command& cmd);
    void watch();
    // Says on standard error when the program left expanded-memory pages
    // allocated.
    void report_pages_left() const;
    // Waits until the keyboard has delivered everything and the program has
    // read every key it was given, or the program ended.
    void wait_consumed();
    // Sleeps until `offset_ms` after `start`, or until the program ended.
    void sleep_until(std::chrono::steady_clock::time_point start, long offset_ms);
    // Waits until the program has settled (pc::keyboard_wait_settled), or
    // ended.
    void wait_settled();
    // Waits until the program blocks in console input, or ended.
    void wait_reading();
    bool ended();
    // The screen as it is now: page 0 live while the graphics mode is on,
    // else the last graphics screen; nothing before any graphics mode.
    std::optional<pc::ScreenCopy> current_screen();
    // Writes the screen to `path` (a PNG when `png`); false after a message.
    bool write_screen(const std::string& path, bool png, const std::string& where);
    // Ends the process at once with `code` after `message` on stderr.
    [[noreturn]] void abandon(int code, const std::string& message);

    RunOptions options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::uint8_t* video_ = nullptr; // set when the mode is first set
    bool graphics_ = false;
    bool ended_ = false;
    bool have_last_ = false;
    std::atomic<bool> told_no_keys_ {false}; // the note that no key will come
    pc::ScreenCopy last_; // the screen restoreMode left
    std::thread script_;
    std::thread watchdog_;
};

} // namespace runner
