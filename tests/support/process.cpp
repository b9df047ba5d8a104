/*
 * Starts programs as child processes, either running one to its end with its output captured or
 * leaving one in the background with its output in a log. Both ways fork through start_child,
 * which wires the standard descriptors and execs. The foreground path then moves bytes with poll
 * until both outputs close or the deadline passes, and collects the status. The background path
 * looks for the status in wait, which remembers it so that a reaped process id is not used again.
 */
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
#include <sstream>
#include <stdexcept>
#include <thread>

namespace celkit::test {

namespace {

// Owns both descriptors; -1 marks a closed end, so closing twice is harmless. Copying is barred
// because two owners would close the same number.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe()
    {
        int fds[2];
        // Close-on-exec keeps the original ends out of the new program; a child holding the write
        // end of its own input would never see end of file. The dup2 copies at 0 to 2 do not carry
        // the flag.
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
    // Raw mode stops the terminal turning "\n" into "\r\n", so the test reads the bytes as the
    // child wrote them.
    termios raw {};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    out.read_end = master;
    out.write_end = slave;
}

// The descriptors a child gets as its standard input, output and error.
struct ChildStdio {
    int in = -1;
    int out = -1;
    int err = -1;
};

// In the child: wires the descriptors, applies the options and execs; never
// returns.
[[noreturn]] void exec_child(const std::filesystem::path& program,
    const std::vector<std::string>& args, const ProcessOptions& options, ChildStdio stdio)
{
    ::dup2(stdio.in, 0);
    ::dup2(stdio.out, 1);
    ::dup2(stdio.err, 2);
    // Descriptor 3 comes after the standard ones because one of their sources may itself be number
    // 3, which this dup2 would overwrite.
    if (options.fd_3) {
        // dup2 onto itself would keep close-on-exec.
        if (*options.fd_3 == 3) {
            ::fcntl(3, F_SETFD, 0);
        } else {
            ::dup2(*options.fd_3, 3);
        }
    }
    // As a terminal's foreground job starts, whatever this process inherited.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        ::signal(sig, SIG_DFL);
    }
    // The directory changes before execv, so a relative program path is looked up from the new
    // one. Failure here, as in execv, shows up as exit status 127.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) {
        ::_exit(127);
    }
    for (const auto& [name, value] : options.environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Removal follows setting, so a name in both lists ends up unset.
    for (const std::string& name : options.unset_environment) {
        ::unsetenv(name.c_str());
    }
    // With SIGXFSZ back at its default, writing past this limit kills the child unless it handles
    // the signal itself.
    if (options.file_size_limit_bytes) {
        const rlimit limit {*options.file_size_limit_bytes, *options.file_size_limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv wants writable, null-terminated pointers, so these point into local strings that must
    // not be resized before the call.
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

// Forks; in the child, execs `program` on `stdio`.  Returns the child's id.
pid_t start_child(const std::filesystem::path& program, const std::vector<std::string>& args,
    const ProcessOptions& options, ChildStdio stdio)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        exec_child(program, args, options, stdio);
    }
    return pid;
}

// The exit status in `wstatus`, or -1 for a signal.
int exit_status(int wstatus)
{
    // A real exit status is 0 to 255, so -1 cannot be mistaken for one.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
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
    // Any descendant that inherited an output keeps it open, and so keeps this loop going after
    // the child itself has exited.
    while (out.read_end >= 0 || err.read_end >= 0) {
        // poll skips negative descriptors and reports no events for them, so closed ends can stay
        // in the array.
        pollfd fds[3]
            = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {in.write_end, POLLOUT, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The child is still running at this point; the caller has to kill it.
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
                    // End of file closes the sink, and so does a read error such as the EIO a
                    // pseudo-terminal master gives once its slave side is closed.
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
            // A failed write, such as EPIPE from a child that closed its input, drops the
            // remaining text without failing the run.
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
    const pid_t pid
        = start_child(program, args, options, {in.read_end, out.write_end, err.write_end});
    // The parent must give up the child's ends: its own copy of an output's write end would hold
    // off end of file until the deadline.
    in.close_read();
    out.close_write();
    err.close_write();
    // A child that stops reading its input must not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    ProcessResult result;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + options.timeout;
    bool signalled = false;
    // Sends the signal at most once; a true result means it is still pending and shortens the poll
    // to 2 ms.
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
    result.status = exit_status(wstatus);
    if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}

std::filesystem::path on_path(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / tool;
        // The first executable match wins, and empty entries are skipped: "/a::/b" tries only /a
        // and /b.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

BackgroundProcess::BackgroundProcess(const std::filesystem::path& program,
    const std::vector<std::string>& args, const std::filesystem::path& log,
    const ProcessOptions& options)
{
    Pipe in;
    in.close_write(); // an empty standard input
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        throw std::runtime_error(log.string() + ": " + std::strerror(errno));
    }
    try {
        // Output and error share one open file, hence one offset, so neither overwrites the other
        // in the log. Of the options, only those exec_child reads apply here.
        pid_ = start_child(program, args, options, {in.read_end, out, out});
    } catch (...) {
        ::close(out);
        throw;
    }
    ::close(out);
}

BackgroundProcess::~BackgroundProcess()
{
    // Once wait has reaped the child its id may belong to another process, so nothing is signalled
    // then.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int wstatus = 0;
        // WNOHANG gives 0 while the child runs. This check precedes the deadline test, so a zero
        // timeout still polls once.
        if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
            status_ = exit_status(wstatus);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return status_;
}

void BackgroundProcess::stop()
{
    if (!status_) {
        ::kill(pid_, SIGTERM);
        // A child that outlasts the five seconds keeps running until the destructor kills it.
        wait(std::chrono::seconds(5));
    }
}

} // namespace celkit::test
