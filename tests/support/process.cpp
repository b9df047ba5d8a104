#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace testsupport {

namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        }
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe()
    {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close_read()
    {
        if (read_end >= 0) {
            ::close(read_end);
            read_end = -1;
        }
    }
    void close_write()
    {
        if (write_end >= 0) {
            ::close(write_end);
            write_end = -1;
        }
    }
};

// Turns `out` into a pseudo-terminal: the child writes to its raw slave
// side, the test reads the master side.
void make_terminal(Pipe& out)
{
    out.close_read();
    out.close_write();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    }
    termios raw {};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    out.read_end = master;
    out.write_end = slave;
}

// In the child: wires the pipes, applies the options and execs; never returns.
[[noreturn]] void exec_child(const std::filesystem::path& program,
    const std::vector<std::string>& args, const ProcessOptions& options, Pipe& in, Pipe& out,
    Pipe& err)
{
    ::dup2(in.read_end, 0);
    ::dup2(out.write_end, 1);
    ::dup2(err.write_end, 2);
    // As a terminal's foreground job starts, whatever this process inherited.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        ::signal(sig, SIG_DFL);
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) {
        ::_exit(127);
    }
    for (const auto& [name, value] : options.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.file_size_limit_bytes) {
        const rlimit limit {*options.file_size_limit_bytes, *options.file_size_limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    ::execv(name.c_str(), argv.data());
    ::_exit(127);
}

// Feeds stdin and drains both outputs until the child closes them or the
// deadline passes, calling `tick` before every wait (true: wait briefly).
// Returns false at the deadline.
bool pump(Pipe& in, Pipe& out, Pipe& err, const std::string& stdin_text, ProcessResult& result,
    std::chrono::steady_clock::time_point deadline, const std::function<bool()>& tick)
{
    std::size_t fed = 0;
    if (stdin_text.empty()) {
        in.close_write();
    }
    while (out.read_end >= 0 || err.read_end >= 0) {
        pollfd fds[3]
            = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {in.write_end, POLLOUT, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // While a signal is still to be sent, look at the clock often.
        const int wait_ms
            = static_cast<int>(tick() ? std::min<long long>(left.count(), 2) : left.count());
        if (::poll(fds, 3, wait_ms) < 0 && errno != EINTR) {
            return false;
        }
        char chunk[65536];
        Pipe* pipes[2] = {&out, &err};
        std::string* sinks[2] = {&result.out, &result.err};
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(fds[k].fd, chunk, sizeof chunk);
                if (n > 0) {
                    sinks[k]->append(chunk, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    pipes[k]->close_read();
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n
                = ::write(in.write_end, stdin_text.data() + fed, stdin_text.size() - fed);
            if (n > 0) {
                fed += static_cast<std::size_t>(n);
            }
            if (n <= 0 || fed == stdin_text.size()) {
                in.close_write();
            }
        }
    }
    return true;
}

} // namespace

ProcessResult run_process(const std::filesystem::path& program,
    const std::vector<std::string>& args, const ProcessOptions& options)
{
    Pipe in, out, err;
    if (options.stdout_terminal) {
        make_terminal(out);
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        exec_child(program, args, options, in, out, err);
    }
    in.close_read();
    out.close_write();
    err.close_write();
    // A child that stops reading its input must not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    ProcessResult result;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + options.timeout;
    bool signalled = false;
    const auto tick = [&] {
        if (options.send_signal && !signalled
            && std::chrono::steady_clock::now() - started >= options.send_signal->after) {
            ::kill(pid, options.send_signal->number);
            signalled = true;
        }
        return options.send_signal && !signalled;
    };
    if (!pump(in, out, err, options.stdin_text, result, deadline, tick)) {
        result.timed_out = true;
        ::kill(pid, SIGKILL);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}

} // namespace testsupport
