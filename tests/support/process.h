// Running a program as a real child process, capturing what it prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessOptions {
    std::filesystem::path cwd; // empty: the test's own
    std::string stdin_text; // fed, then closed
    std::vector<std::pair<std::string, std::string>> environment; // added or replaced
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

} // namespace testsupport
