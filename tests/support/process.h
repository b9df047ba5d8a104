// Running a program as a real child process: to its end, capturing what it
// prints, or in the background while the test drives it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace celkit::test {

struct ProcessOptions {
    std::filesystem::path cwd; // empty: the test's own
    std::string stdin_text; // fed, then closed
    std::vector<std::pair<std::string, std::string>> environment; // added or replaced
    std::vector<std::string> unset_environment; // names taken out
    // A descriptor of the test handed to the child as its descriptor 3.
    std::optional<int> fd_3;
    // RLIMIT_FSIZE, as `ulimit -f` sets it; SIGXFSZ keeps its default action.
    std::optional<std::uint64_t> file_size_limit_bytes;
    // Sent to the child once, this long after it started.
    struct Signal {
        int number = 0;
        std::chrono::milliseconds after {0};
    };
    std::optional<Signal> send_signal;
    std::chrono::milliseconds timeout {20000}; // then SIGKILL
    bool stdout_terminal = false; // standard output is a terminal (raw, no \n to \r\n)
};

struct ProcessResult {
    int status = -1; // exit status, or -1 when ended by a signal
    int signal = 0; // the signal that ended it, or 0
    bool timed_out = false; // killed at the timeout
    std::string out; // standard output
    std::string err; // standard error
};

// Runs `program` with `args` (argv[1] onwards) and waits for it.  Throws
// std::runtime_error when the process cannot be started at all.
ProcessResult run_process(const std::filesystem::path& program,
    const std::vector<std::string>& args, const ProcessOptions& options = {});

// Where `tool` lies on PATH, or an empty path.
std::filesystem::path on_path(const std::string& tool);

// A program running in the background, standard input empty, standard
// output and error both written to a log file.  Ended with SIGKILL if still
// running when the object goes.  The options' stdin_text, send_signal,
// timeout and stdout_terminal do not apply.
class BackgroundProcess {
public:
    // Starts `program` with `args`; throws std::runtime_error when it cannot
    // be started at all (a program that cannot be executed ends with 127).
    BackgroundProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
        const std::filesystem::path& log, const ProcessOptions& options = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once it has ended within `timeout` (-1 after a
    // signal); empty while it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // Sends SIGTERM and waits up to 5 s for the end.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace celkit::test
