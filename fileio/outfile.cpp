#include "fileio/outfile.h"

#include <fcntl.h>
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#else
// The browser's run-time has no header of file-system numbers (and no
// /proc); Linux's number for /proc, which never changes.
#define PROC_SUPER_MAGIC 0x9fa0
#endif
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#if __has_include(<sys/xattr.h>) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define CELKIT_HAS_XATTR 1
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxTempBase = 200; // of the 255 bytes a file name may have
constexpr std::size_t kTempSlots = 16;
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kMaxComponentBytes = 255; // NAME_MAX

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) { }
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) { }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// ---- named temporaries, removed by the signal handler -------------------

// One named temporary: the folder descriptor and the name in it.  `dir_fd`
// is -1 when free, -2 while being filled.
struct TempSlot {
    std::atomic<int> dir_fd {-1};
    char name[kNameBytes] = {};
};

TempSlot g_temps[kTempSlots];

// Removes every named temporary; async-signal-safe.
void remove_temporaries()
{
    for (TempSlot& slot : g_temps) {
        const int dir = slot.dir_fd.load();
        if (dir >= 0) {
            ::unlinkat(dir, slot.name, 0);
        }
    }
}

// INT, TERM, HUP: remove the named temporaries, then end as the signal
// would have (the handler was reset to the default on entry).
void on_ending_signal(int signal_number)
{
    const int saved = errno;
    remove_temporaries();
    ::raise(signal_number);
    errno = saved;
}

// Set once the signals below were looked at: at the first open of the
// process, and again at the first open after a fork (the new process may
// have set them meanwhile).
std::atomic<bool> g_signals_taken {false};

// Takes over INT, TERM and HUP where they have their default action (an
// ignored signal stays ignored), and ignores SIGXFSZ so a file size limit
// becomes a write error (EFBIG) instead of ending the process.  Looks once.
void install_signal_handling()
{
    if (g_signals_taken.load()) {
        return;
    }
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    if (g_signals_taken.load()) {
        return;
    }
    struct sigaction act { };
    act.sa_handler = on_ending_signal;
    // The flags are unsigned bit masks (SA_RESETHAND is the top bit);
    // sa_flags is an int that takes their bit pattern.
    act.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&act.sa_mask);
    struct sigaction old; // filled by each look
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL
            && (old.sa_flags & SA_SIGINFO) == 0) {
            ::sigaction(sig, &act, nullptr);
        }
    }
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        act.sa_handler = SIG_IGN;
        act.sa_flags = SA_RESTART; // as signal() sets it
        ::sigaction(SIGXFSZ, &act, nullptr);
    }
    g_signals_taken.store(true);
}

// Records `name` (shorter than kNameBytes) in `dir` for the signal handler;
// the slot, or -1 when the table is full (the temporary is then only removed
// on the normal paths).
int register_temporary(int dir, const char* name)
{
    for (std::size_t i = 0; i < kTempSlots; ++i) {
        int expected = -1;
        if (g_temps[i].dir_fd.compare_exchange_strong(expected, -2)) {
            std::memcpy(g_temps[i].name, name, std::strlen(name) + 1);
            g_temps[i].dir_fd.store(dir);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregister_temporary(int slot)
{
    if (slot >= 0) {
        g_temps[slot].dir_fd.store(-1);
    }
}

// ---- the process's number, asked once a process --------------------------

std::atomic<pid_t> g_own_pid {0}; // 0: not asked yet, or forked since

// This process's number; asked of the kernel again after a fork.
pid_t own_pid()
{
    static std::once_flag forget_on_fork;
    std::call_once(
        forget_on_fork, [] { ::pthread_atfork(nullptr, nullptr, [] { g_own_pid.store(0); }); });
    pid_t pid = g_own_pid.load();
    if (pid == 0) {
        pid = ::getpid();
        g_own_pid.store(pid);
    }
    return pid;
}

// ---- descriptors and standard output -------------------------------------

int g_stdout_data_fd = STDOUT_FILENO; // where descriptor 1's file is now
std::atomic<bool> g_named_temporaries {false}; // no O_TMPFILE, as some file systems

// The descriptor that `path` names (/dev/stdout, /dev/stderr, /dev/stdin,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/PID/fd/N of this
// process), or nothing.
std::optional<int> descriptor_named(std::string_view path)
{
    if (path == "/dev/stdin") {
        return STDIN_FILENO;
    }
    if (path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    constexpr std::string_view proc = "/proc/";
    char own_text[32] = "/proc/"; // "/proc/PID/fd/", made only where it may match
    std::string_view own;
    if (path.substr(0, proc.size()) == proc) {
        char* end
            = std::to_chars(own_text + proc.size(), own_text + sizeof own_text - 5, ::getpid()).ptr;
        std::memcpy(end, "/fd/", 4);
        own = std::string_view(own_text, static_cast<std::size_t>(end + 4 - own_text));
    }
    for (std::string_view prefix : {std::string_view("/dev/fd/"),
             std::string_view("/proc/self/fd/"), std::string_view("/proc/thread-self/fd/"), own}) {
        if (prefix.empty()) {
            continue;
        }
        if (path.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string_view digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9
            || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        int n = 0;
        for (char c : digits) {
            n = n * 10 + (c - '0');
        }
        return n;
    }
    return std::nullopt;
}

// Descriptor `n` as this process now has it (1 may have moved).
int actual_descriptor(int n)
{
    return n == STDOUT_FILENO ? g_stdout_data_fd : n;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- the guard of a temporary name, for a kill no handler sees -----------

// Closes descriptors `first` to `last`: close_range, or a loop where the C
// library lacks it (the browser's run-time, which cannot start a guard
// process anyway).
void close_descriptors(unsigned first, unsigned last)
{
#if defined(__EMSCRIPTEN__)
    const long most = ::sysconf(_SC_OPEN_MAX);
    const unsigned end = most > 0 ? static_cast<unsigned>(most) : 1024u;
    for (unsigned fd = first; fd <= last && fd < end; ++fd) {
        ::close(static_cast<int>(fd));
    }
#else
    ::close_range(first, last, 0);
#endif
}

// Closes every descriptor but the ones in `keep`; async-signal-safe.
void close_all_but(std::array<int, 3> keep)
{
    std::sort(keep.begin(), keep.end());
    unsigned from = 0;
    for (int fd : keep) {
        if (fd < 0 || static_cast<unsigned>(fd) < from) {
            continue;
        }
        if (static_cast<unsigned>(fd) > from) {
            close_descriptors(from, static_cast<unsigned>(fd) - 1);
        }
        from = static_cast<unsigned>(fd) + 1;
    }
    close_descriptors(from, ~0U);
}

// Removes `name` from `dir` if it is still the temporary: the open `file`
// itself, or, before that was made (-1), a regular file of this user (the
// name, with its process number and serial, is no one else's).
void remove_left_temporary(int dir, const char* name, int file)
{
    struct stat named { };
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return; // renamed into place, or never made
    }
    struct stat own { };
    const bool ours = file >= 0 ? ::fstat(file, &own) == 0 && same_file(named, own)
                                : S_ISREG(named.st_mode) && named.st_uid == ::geteuid();
    if (ours) {
        ::unlinkat(dir, name, 0);
    }
}

// One message to the guard: watch a temporary name (the folder's
// descriptor, and the file's when it is made, travel with it), or forget it.
enum class GuardOp : std::uint8_t { watch, done };
struct GuardNote {
    std::uint32_t id = 0;
    std::uint32_t done = 0; // also forget this note's name; 0: none
    GuardOp op = GuardOp::watch;
    char name[kNameBytes] = {}; // watch: the name, NUL-ended; done: unsent
};
constexpr std::size_t kGuardNoteHead = offsetof(GuardNote, name);

// What the guard watches: a temporary name in a folder.  Static, as the
// guard may not allocate (it is forked from a process that may have other
// threads).
struct Watched {
    std::uint32_t id = 0;
    int dir = -1; // -1: free
    int file = -1;
    char name[kNameBytes] = {};
};
constexpr std::size_t kGuardSlots = 256; // temporaries one writer has at once
constexpr std::size_t kNotesPerWake = 16; // notes left waiting for the guard at most
Watched g_watched[kGuardSlots];

void forget_watched(Watched& w)
{
    ::close(w.dir);
    if (w.file >= 0) {
        ::close(w.file);
    }
    w = Watched {};
}

// Takes in one waiting note with its descriptors; false when none waits.
bool take_note(int line)
{
    GuardNote note;
    iovec data {&note, sizeof note};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr msg {};
    msg.msg_iov = &data;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got = 0;
    do {
        got = ::recvmsg(line, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return false;
    }
    int fds[2] = {-1, -1};
    std::size_t count = 0;
    // The writer sends one control message at most: its descriptors.
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (c != nullptr && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        count = std::min<std::size_t>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int), 2);
        std::memcpy(fds, CMSG_DATA(c), count * sizeof(int));
    }
    for (Watched& w : g_watched) {
        if (w.dir >= 0 && (w.id == note.done || (note.op == GuardOp::done && w.id == note.id))) {
            forget_watched(w);
        }
    }
    if (note.op == GuardOp::done) {
        return true;
    }
    note.name[kNameBytes - 1] = '\0';
    for (Watched& w : g_watched) {
        if (w.dir < 0 && count >= 1) {
            w.id = note.id;
            w.dir = fds[0];
            w.file = count == 2 ? fds[1] : -1;
            std::memcpy(w.name, note.name, kNameBytes);
            return true;
        }
    }
    return true; // never full: the writer sends no more than there are slots
}

// Blocks until the writer asks for its notes to be taken in (a byte on
// `wake`) or is gone (the end of `wake`): true while it lives.
bool wait_for_writer(int wake)
{
    char bytes[64];
    ssize_t got = 0;
    do {
        got = ::read(wake, bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

// The guard process: takes in the notes waiting on `line` each time the
// writer asks on `wake` and once it is gone (the end of `wake`), then
// removes each temporary name still watched.  Notes wait unread meanwhile,
// so telling the guard of a name wakes no process.  Apart from the writer's
// terminal and process group (setsid) and deaf to every signal but SIGKILL,
// so what ends the writer's group does not end it first.
[[noreturn]] void run_guard(int line, int wake)
{
    ::setsid();
    close_all_but({line, wake, -1});
    bool writer_lives = true;
    while (writer_lives) {
        writer_lives = wait_for_writer(wake);
        while (take_note(line)) { }
    }
    for (Watched& w : g_watched) {
        if (w.dir >= 0) {
            remove_left_temporary(w.dir, w.name, w.file);
        }
    }
    ::_exit(0);
}

// The writer's side: one guard for the process, started at its first
// temporary name and told of every later one.
struct GuardLink {
    std::mutex mutex;
    int line = -1; // our end of the guard's socket; -1: no guard (yet)
    int wake = -1; // the pipe that wakes the guard; its end tells it we are gone
    std::size_t unread = 0; // notes sent since the guard was last woken
    std::uint32_t next_id = 1;
    std::size_t watched = 0; // notes sent and not yet done
    // A name renamed into place whose "done" goes with the next note: the
    // guard knows its file, so it is not mistaken for a new file of that
    // name should this process die first.  0: none.
    std::uint32_t done_later = 0;
};
GuardLink g_guard;

// A process forked from this one has none of its guard: it starts its own
// should it write (the copy of the line would keep this one's guard
// waiting on a process that is not the writer).
// True in the thread starting the guard, which holds the mutex already
// (and in the processes it forks for that, which only fork and end).
thread_local bool t_starting_guard = false;
void prepare_fork()
{
    if (!t_starting_guard) {
        g_guard.mutex.lock();
    }
}
void after_fork_parent()
{
    if (!t_starting_guard) {
        g_guard.mutex.unlock();
    }
}
void after_fork_child();

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__SANITIZE_ADDRESS__)               \
    && !defined(__SANITIZE_THREAD__)
#define CELKIT_GUARD_BY_ONE_CHILD 1
#endif

#if defined(CELKIT_GUARD_BY_ONE_CHILD)
// One child, made with the raw call: no fork handler runs and nothing of
// this process's C library state is touched.  It ends with no signal, so no
// plain wait() of the program's sees it, and once the writer is gone,
// whoever reaps orphans (init or a subreaper) waits for it.
bool spawn_guard(int line, int wake)
{
    const long pid = ::syscall(SYS_clone, 0L, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) {
        run_guard(line, wake);
    }
    return pid > 0;
}
#else
// Forks twice, so the guard is an orphan at once (a sanitizer's run-time
// must see every process start).
bool spawn_guard(int line, int wake)
{
    t_starting_guard = true;
    const pid_t pid = ::fork();
    t_starting_guard = false;
    if (pid == 0) {
        t_starting_guard = true;
        if (::fork() == 0) {
            run_guard(line, wake);
        }
        ::_exit(0);
    }
    if (pid < 0) {
        return false;
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    return true;
}
#endif

// Starts the guard, which the writer never waits for.  Sets g_guard's line
// and wake; false when there is no guard.
bool start_guard_process()
{
    int line[2] = {-1, -1};
    int wake[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, line) != 0) {
        return false;
    }
    // A socket rather than a pipe: waking a guard that is gone is an error,
    // not a SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake) != 0) {
        ::close(line[0]);
        ::close(line[1]);
        return false;
    }
    // Every signal blocked across the forks: the guard starts deaf to them,
    // and none of this process's handlers ever runs in it.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const bool started = spawn_guard(line[1], wake[1]);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(line[1]);
    ::close(wake[1]);
    if (!started) {
        ::close(line[0]);
        ::close(wake[0]);
        return false;
    }
    g_guard.line = line[0];
    g_guard.wake = wake[0];
    g_guard.unread = 0;
    return true;
}

// Counts a note sent, and has the guard take the waiting notes in once
// kNotesPerWake wait (the socket holds only so many, and only so many
// descriptors may be in flight).
void count_note()
{
    if (++g_guard.unread < kNotesPerWake) {
        return;
    }
    g_guard.unread = 0;
    const char byte = 1;
    while (::send(g_guard.wake, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) { }
}

bool send_note(
    int line, const GuardNote& note, std::size_t bytes, const int* fds, std::size_t count)
{
    iovec data {const_cast<GuardNote*>(&note), bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr msg {};
    msg.msg_iov = &data;
    msg.msg_iovlen = 1;
    if (count > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    }
    ssize_t r = 0;
    do {
        r = ::sendmsg(line, &msg, MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return r == static_cast<ssize_t>(bytes);
}

// Has the guard watch `name` in `dir` (`file`: the file it is to name, or
// -1 when not yet made): the note's id, or 0 when there is no guard (the
// name is then removed on the normal paths and signals alone).
std::uint32_t guard_watch(int dir, const char* name, int file)
{
    static std::once_flag fork_handlers;
    std::call_once(
        fork_handlers, [] { ::pthread_atfork(prepare_fork, after_fork_parent, after_fork_child); });
    const std::lock_guard lock(g_guard.mutex);
    if (g_guard.watched - (g_guard.done_later != 0 ? 1 : 0) >= kGuardSlots) {
        return 0;
    }
    if (g_guard.line < 0 && !start_guard_process()) {
        return 0;
    }
    GuardNote note;
    note.done = g_guard.done_later;
    note.id = g_guard.next_id++;
    if (g_guard.next_id == 0) {
        g_guard.next_id = 1;
    }
    const std::size_t length = std::strlen(name);
    std::memcpy(note.name, name, length + 1);
    const int fds[2] = {dir, file};
    if (!send_note(g_guard.line, note, kGuardNoteHead + length + 1, fds, file >= 0 ? 2 : 1)) {
        return 0;
    }
    count_note();
    if (note.done != 0) {
        g_guard.done_later = 0;
        --g_guard.watched;
    }
    ++g_guard.watched;
    return note.id;
}

void after_fork_child()
{
    if (t_starting_guard) {
        return;
    }
    if (g_guard.line >= 0) {
        ::close(g_guard.line);
        ::close(g_guard.wake);
        g_guard.line = -1;
        g_guard.wake = -1;
    }
    g_guard.watched = 0;
    g_guard.done_later = 0;
    g_signals_taken.store(false);
    g_guard.mutex.unlock();
}

// Tells the guard the name of note `id` is dealt with; with the next note
// when `later` (the name was renamed into place and the guard knows its
// file).
void guard_done(std::uint32_t id, bool later)
{
    if (id == 0) {
        return;
    }
    const std::lock_guard lock(g_guard.mutex);
    if (g_guard.line < 0) {
        return; // forked since: the note went to the parent's guard
    }
    GuardNote note;
    note.done = g_guard.done_later;
    g_guard.done_later = 0;
    if (later && note.done == 0) {
        g_guard.done_later = id;
        return;
    }
    if (note.done != 0) {
        --g_guard.watched;
    }
    note.id = id;
    note.op = GuardOp::done;
    if (send_note(g_guard.line, note, kGuardNoteHead, nullptr, 0)) {
        count_note();
    }
    --g_guard.watched;
}

// ---- walking the path ----------------------------------------------------

// Takes the next component of a path off the front of `rest` into `part`;
// false when none is left.  A path that ends in '/' ends in ".", so that it
// names a folder.  What is left always starts with '/' or is empty, and is
// empty exactly when `part` was the last component.
bool take_component(std::string_view& rest, std::string_view& part)
{
    const std::size_t at = rest.find_first_not_of('/');
    if (at == std::string_view::npos) {
        if (rest.empty()) {
            return false;
        }
        part = ".";
        rest = {};
        return true;
    }
    rest.remove_prefix(at);
    part = rest.substr(0, rest.find('/'));
    rest.remove_prefix(part.size());
    return true;
}

// The kernel's rule for what another user left in a sticky, world-writable
// folder (its protected_symlinks, protected_regular and protected_fifos):
// true when `file`, found in folder `dir`, belongs to neither the caller nor
// the folder's owner, so it is not to be followed or written.
bool planted_by_another_user(const struct stat& dir, const struct stat& file)
{
    // The folder first: it settles most cases without asking who we are.
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) {
        return false;
    }
    return dir.st_uid != file.st_uid && file.st_uid != ::geteuid();
}

bool on_procfs(int dir)
{
    struct statfs fs { };
    return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The text of the symbolic link open as `link`.
std::optional<std::string> link_text(int link, const struct stat& st)
{
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
    if (n < 0) {
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(n));
}

int open_folder(int at, const char* name)
{
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folder `path` names in one call of the kernel, which refuses
// (ELOOP) a symbolic link anywhere on it; -1 with errno set, ENOSYS where
// the kernel or the run-time has no such call.
int open_folder_without_links(const char* path)
{
#if defined(SYS_openat2) && __has_include(<linux/openat2.h>) && !defined(__EMSCRIPTEN__)
    open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// The process's effective user and group, asked at its first output.
struct OwnIds {
    uid_t uid = 0;
    gid_t gid = 0;
};
const OwnIds& own_ids()
{
    static const OwnIds ids {::geteuid(), ::getegid()};
    return ids;
}

// The process's file mode creation mask now; only one thread reads it at a
// time (the read sets it for a moment).
mode_t current_umask()
{
    static std::mutex umask_mutex;
    const std::lock_guard lock(umask_mutex);
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// The process's file mode creation mask, read at its first use (the
// programs never change it).
mode_t own_umask()
{
    static const mode_t mask = current_umask();
    return mask;
}

// True when the folder open as `dir` (`dev`, `ino`) has no default ACL, so a
// file made in it gets the mode asked for less the umask: a default ACL
// would take the umask's place.  Asked at the second output into a folder
// (per thread), so that one output alone costs no call more; false where it
// is not known or cannot be told.
bool folder_without_default_acl(int dir, dev_t dev, ino_t ino)
{
#if defined(CELKIT_HAS_XATTR)
    enum class Acl : std::uint8_t { seen_once, none, some };
    struct Answer {
        dev_t dev = 0;
        ino_t ino = 0;
        Acl acl = Acl::some;
    };
    thread_local Answer last;
    if (last.dev != dev || last.ino != ino) {
        last = Answer {dev, ino, Acl::seen_once};
        return false;
    }
    if (last.acl == Acl::seen_once) {
        // An O_PATH descriptor has no attribute calls of its own on every
        // kernel; its /proc link reaches the folder itself.
        char proc_name[32] = "/proc/self/fd/";
        *std::to_chars(proc_name + 14, proc_name + sizeof proc_name - 1, dir).ptr = '\0';
        const ssize_t n = ::getxattr(proc_name, "system.posix_acl_default", nullptr, 0);
        last.acl = n < 0 && (errno == ENODATA || errno == EOPNOTSUPP) ? Acl::none : Acl::some;
    }
    return last.acl == Acl::none;
#else
    (void)dir;
    (void)dev;
    (void)ino;
    return false;
#endif
}

// True when the caller owns the file `st` and its owner may write it: the
// owner's class bits decide for the owner, ACLs or not, so asking the
// kernel would say the same.
bool owner_may_write(const struct stat& st)
{
    return st.st_uid == own_ids().uid && (st.st_mode & S_IWUSR) != 0;
}

} // namespace

namespace fileio_detail {

// What the walk of an output path found.
struct OutputTarget {
    enum class Kind { descriptor, special, regular, missing };
    Kind kind = Kind::missing;
    int descriptor = -1; // descriptor: its number
    Fd dir; // special, regular, missing: the folder the file is in
    std::string name; // its name there
    struct stat st { }; // special, regular: the file found
    bool through_kernel = false; // special: a link of /proc, which the kernel follows
    std::string refused; // set when what another user planted was refused
    std::string folder; // the text naming `dir` (the path's folder part); empty: none
    bool folder_known = false; // `folder` names `dir` and folder_st is it
    bool dir_known = false; // the walk looked at `dir`: folder_st is it
    struct stat folder_st { };
};

} // namespace fileio_detail

namespace {

// Walks `path` on open folder descriptors into `target`; 0, or the errno
// that stops it (`target.refused` set when what another user planted is
// refused).
int walk(std::string_view path, fileio_detail::OutputTarget& target);

// Keeps the open folder `dir` for the next output in it (see below).
void keep_folder(std::string& text, int dir, bool known, dev_t dev, ino_t ino);

// True when a file made now in the folder of `target` with `mode` surely
// gets exactly that mode: plain permission bits (the set-ID bits are set
// after the owner), none of which the umask takes away, and no default ACL
// in the folder to take the umask's place.
bool mode_made_as_asked(const fileio_detail::OutputTarget& target, mode_t mode)
{
    return target.dir_known && (mode & ~mode_t {0777}) == 0
        && folder_without_default_acl(
            target.dir.get(), target.folder_st.st_dev, target.folder_st.st_ino)
        && (mode & own_umask()) == 0;
}

// True when a file made now in the folder of `target` surely gets `owner`
// and `group`: the caller is `owner`, and `group` is the folder's, which a
// new file takes where the folder has the set-group-ID bit or the file
// system says so (grpid), and the caller's group else.
bool new_file_gets(const fileio_detail::OutputTarget& target, uid_t owner, gid_t group)
{
    if (!target.dir_known || owner != own_ids().uid || group != target.folder_st.st_gid) {
        return false;
    }
    return (target.folder_st.st_mode & S_ISGID) != 0 || group == own_ids().gid;
}

} // namespace

OutFile::~OutFile()
{
    discard();
}

void OutFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (temp_name_[0] != '\0') {
        ::unlinkat(dir_fd_, temp_name_, 0);
        temp_name_[0] = '\0';
    }
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    dismiss_guard();
    release_folder();
}

bool OutFile::fail(const char* what, int error_number)
{
    return fail_text(std::string(what) + ": " + std::strerror(error_number));
}

bool OutFile::fail_text(std::string text)
{
    failed_ = true;
    error_ = std::move(text);
    discard();
    return false;
}

bool OutFile::open(std::string_view path)
{
    discard();
    failed_ = false;
    replacing_ = false;
    target_missing_ = false;
    keep_owner_ = false;
    mode_at_creation_ = false;
    mode_given_ = false;
    error_.clear();
    buffered_ = 0;
    if (!buffer_) {
        // Left uninitialised: only the pages written are ever touched.
        buffer_.reset(new unsigned char[kBufferBytes]);
    }
    install_signal_handling();
    Target target;
    if (const int e = walk(path, target); e != 0) {
        if (!target.refused.empty()) {
            return fail_text(target.refused);
        }
        return fail("cannot create", e);
    }
    switch (target.kind) {
    case Target::Kind::descriptor:
        return open_descriptor(target.descriptor);
    case Target::Kind::special:
        return open_special(target);
    case Target::Kind::regular:
    case Target::Kind::missing:
        break;
    }
    return open_beside(std::move(target));
}

bool OutFile::open_descriptor(int number)
{
    const int fd = actual_descriptor(number);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return fail("cannot open", errno);
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        return fail_text(
            "cannot write: descriptor " + std::to_string(number) + " is open for reading only");
    }
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
        return fail("cannot open", errno);
    }
    return true;
}

bool OutFile::open_special(const Target& target)
{
    // Non-blocking, so a FIFO with no reader is refused instead of waiting.
    const int follow = target.through_kernel ? 0 : O_NOFOLLOW;
    Fd fd(::openat(target.dir.get(), target.name.c_str(),
        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow));
    if (fd.get() < 0) {
        if (errno == ENXIO && (target.through_kernel || S_ISFIFO(target.st.st_mode))) {
            return fail_text("cannot open: a FIFO that no process is reading");
        }
        return fail("cannot open", errno);
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0) {
        return fail("cannot open", errno);
    }
    if (target.through_kernel && S_ISREG(st.st_mode)) {
        // Another process's open file: there is no folder to replace it in,
        // and writing over it in place could leave it half old, half new.
        return fail_text("cannot write: it names an open file of another process");
    }
    if (!target.through_kernel && !same_file(st, target.st)) {
        return fail("cannot open", EAGAIN); // replaced while being opened
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail("cannot open", errno);
    }
    fd_ = fd.release();
    return true;
}

bool OutFile::open_beside(Target&& target)
{
    if (target.kind == Target::Kind::regular) {
        // Renaming would replace a file we may not write; refuse as
        // opening it for writing would.
        if (!owner_may_write(target.st)
            && ::faccessat(target.dir.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
            return fail("cannot write", errno);
        }
        mode_ = target.st.st_mode & 07777;
        owner_ = target.st.st_uid;
        group_ = target.st.st_gid;
        keep_owner_ = !new_file_gets(target, owner_, group_);
        mode_at_creation_ = mode_made_as_asked(target, mode_);
    } else {
        mode_ = 0666 & ~current_umask();
    }
    // Kept off the standard descriptors, which may be closed now and
    // opened again later.
    dir_fd_ = target.dir.get() > STDERR_FILENO ? target.dir.release()
                                               : ::fcntl(target.dir.get(), F_DUPFD_CLOEXEC, 3);
    if (dir_fd_ < 0) {
        return fail("cannot create", errno);
    }
    name_ = target.name;
    folder_text_ = std::move(target.folder);
    folder_known_ = target.folder_known;
    folder_dev_ = target.folder_st.st_dev;
    folder_ino_ = target.folder_st.st_ino;
    replacing_ = true;
    target_missing_ = target.kind == Target::Kind::missing;
    if (g_named_temporaries) {
        return open_named_temporary();
    }
    // A file with no name until it is complete: nothing to leave behind.
    // It may have its final mode at once when that is certain: no name
    // reaches it before it is complete.
    fd_ = ::openat(
        dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_at_creation_ ? mode_ : mode_t {0600});
    if (fd_ >= 0) {
        mode_given_ = mode_at_creation_;
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return fail("cannot create", errno);
    }
    return open_named_temporary();
}

void OutFile::use_named_temporaries(bool named)
{
    g_named_temporaries = named;
}

bool OutFile::open_named_temporary()
{
    return claim_temporary(TempFill::new_file);
}

int OutFile::fill_temporary(TempFill how, const char* name)
{
    if (how == TempFill::new_file) {
        fd_ = ::openat(dir_fd_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd_ >= 0 ? 0 : errno;
    }
    // The file with no name, through the descriptor itself where the
    // process may (CAP_DAC_READ_SEARCH), else through its /proc link.
    static std::atomic<bool> empty_path_refused {false};
    if (!empty_path_refused.load(std::memory_order_relaxed)) {
        if (::linkat(fd_, "", dir_fd_, name, AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno == EEXIST) {
            return errno;
        }
    }
    char proc_name[32] = "/proc/self/fd/";
    *std::to_chars(proc_name + 14, proc_name + sizeof proc_name - 1, fd_).ptr = '\0';
    if (::linkat(AT_FDCWD, proc_name, dir_fd_, name, AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    empty_path_refused.store(true, std::memory_order_relaxed); // the /proc link serves
    return 0;
}

bool OutFile::claim_temporary(TempFill how)
{
    static std::atomic<unsigned> serial {0};
    // ".<name>.<pid>.<serial>.tmp"; the name must fit where the target's
    // does, so a long one is cut.
    char name[kTempNameBytes] = ".";
    const std::size_t base = std::min(name_.size(), kMaxTempBase);
    std::memcpy(name + 1, name_.data(), base);
    char* const stem_end = name + 1 + base;
    *stem_end = '.';
    char* const serial_at = std::to_chars(stem_end + 1, stem_end + 12, own_pid()).ptr;
    *serial_at = '.';
    static_assert(kMaxTempBase + 2 + 11 + 11 + 5 <= kTempNameBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char* const end = std::to_chars(serial_at + 1, serial_at + 12, serial++).ptr;
        std::memcpy(end, ".tmp", 5);
        // Known to the signal handler and to a guard before it exists.
        temp_slot_ = register_temporary(dir_fd_, name);
        start_guard(name, how == TempFill::link_open_file ? fd_ : -1);
        const int e = fill_temporary(how, name);
        if (e == 0) {
            std::memcpy(temp_name_, name, static_cast<std::size_t>(end + 5 - name));
            return true;
        }
        unregister_temporary(temp_slot_);
        temp_slot_ = -1;
        dismiss_guard();
        if (e != EEXIST) {
            return fail("cannot create", e);
        }
    }
    return fail("cannot create", EEXIST);
}

bool OutFile::write_all(const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::write(fd_, p, n);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return fail("cannot write", r < 0 ? errno : ENOSPC);
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool OutFile::flush()
{
    const std::size_t n = buffered_;
    buffered_ = 0;
    return n == 0 || write_all(buffer_.get(), n);
}

bool OutFile::write_through(const void* data, std::size_t n)
{
    if (failed_) {
        return false;
    }
    if (fd_ < 0) {
        return fail_text("cannot write: the file is not open (never opened or already committed)");
    }
    if (buffered_ + n > kBufferBytes && !flush()) {
        return false;
    }
    if (n >= kBufferBytes) {
        return write_all(data, n);
    }
    std::memcpy(buffer_.get() + buffered_, data, n);
    buffered_ += n;
    return true;
}

bool OutFile::write_le16(std::uint16_t value)
{
    const unsigned char bytes[2]
        = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
    return write(bytes, 2);
}

bool OutFile::commit()
{
    if (failed_) {
        return false;
    }
    if (fd_ < 0) {
        return fail_text("cannot write: the file is not open (never opened or already committed)");
    }
    if (!flush()) {
        return false;
    }
    if (replacing_) {
        return put_in_place();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return fail("cannot write", errno);
    }
    return true;
}

bool OutFile::put_in_place()
{
    // Owner and group first: changing them may clear the set-id bits.
    if (keep_owner_ && ::fchown(fd_, owner_, group_) != 0) {
        ::fchown(fd_, static_cast<uid_t>(-1), group_); // the group alone, where allowed
    }
    if (!mode_given_ && ::fchmod(fd_, mode_) != 0) {
        return fail("cannot set its permissions", errno);
    }
    if (temp_name_[0] == '\0' && target_missing_) {
        // Nothing to replace: the file takes the target's name at once.
        const int e = fill_temporary(TempFill::link_open_file, name_.c_str());
        if (e == 0) {
            return close_in_place();
        }
        if (e != EEXIST) {
            return fail("cannot create", e);
        }
        // Made meanwhile by someone else: replaced as any old file is.
    }
    if (temp_name_[0] == '\0' && !link_temporary()) {
        return false;
    }
    return rename_over_target();
}

bool OutFile::rename_over_target()
{
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return fail("cannot write", errno);
    }
    if (::renameat(dir_fd_, temp_name_, dir_fd_, name_.c_str()) != 0) {
        return fail("cannot replace", errno);
    }
    temp_name_[0] = '\0';
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    dismiss_guard(true);
    release_folder();
    return true;
}

bool OutFile::close_in_place()
{
    const int fd = fd_;
    fd_ = -1;
    release_folder();
    if (::close(fd) != 0) {
        return fail("cannot write", errno);
    }
    return true;
}

void OutFile::release_folder()
{
    if (dir_fd_ >= 0) {
        keep_folder(folder_text_, dir_fd_, folder_known_, folder_dev_, folder_ino_);
        dir_fd_ = -1;
    }
}

void OutFile::start_guard(const char* name, int file)
{
    guard_id_ = guard_watch(dir_fd_, name, file);
    guard_knows_file_ = file >= 0;
}

void OutFile::dismiss_guard(bool renamed)
{
    guard_done(guard_id_, renamed && guard_knows_file_);
    guard_id_ = 0;
}

bool OutFile::link_temporary()
{
    // The file with no name gets one beside the target for the moment of
    // the rename (a link cannot replace a file).
    return claim_temporary(TempFill::link_open_file);
}

namespace {

using Kind = fileio_detail::OutputTarget::Kind;

// One walk of an output path on open folder descriptors: the folder reached
// so far, what is left of the path, and the links followed.  Each step
// returns kWalkOn, or what the walk ends with: 0 (`target` filled) or an
// errno.
class PathWalk {
public:
    explicit PathWalk(fileio_detail::OutputTarget& target) : target_(target) { }
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    // Walks `path` (which must outlive the walk) into the target.
    int run(std::string_view path);

private:
    static constexpr int kWalkOn = -1;

    int step(std::string_view part, bool last);
    int step_dots(std::string_view part, bool last);
    int step_link(int node, const struct stat& st, bool last);
    int step_proc_link(bool last);
    int step_into(int folder, bool last);
    // The last component by its name alone; kWalkOn when it is a link.
    int step_last();
    int step_last_file(const struct stat& st);
    // kWalkOn when `st`, found in the folder reached, was not planted there
    // by another user; else EACCES, with the refusal saying it is `what`
    // and is not `used`.
    int check_planted(const struct stat& st, const char* what, const char* used);
    // Goes on with the link's text `text` in place of the link.
    int splice(std::string text);
    // The last component, found as `st` (or missing: null).
    int found(Kind kind, const struct stat* st);
    // Opens `name` in `at` as the folder reached.
    int enter(int at, const char* name);
    // Starts in the folder the last walk of this thread ended in when
    // `folder`, the text before the last component, still names it; false:
    // walk from the start.
    bool enter_remembered(std::string_view folder);
    // Starts in `folder` when the kernel reaches it in one call with no
    // link on the way, so no rule of the walk applies before the last
    // component; false: walk from the start.
    bool enter_resolved(std::string_view folder);
    // Tells the target that the folder reached is what `folder` names.
    void remember(std::string_view folder);
    // The folder reached, looked at once.
    const struct stat* folder_status();

    fileio_detail::OutputTarget& target_;
    Fd dir_;
    // What is left to walk: a view of the path, or, once a link was
    // followed, of `spliced_` (its text joined to what followed it).
    std::string spliced_;
    std::string_view rest_;
    char name_[kMaxComponentBytes + 1] = {}; // the component being walked
    int hops_ = 0;
    std::string_view folder_; // the path's folder part; empty: none
    bool left_folder_ = false; // a link at the last component was followed
    struct stat dir_st_ { }; // the folder reached, when dir_st_known_
    bool dir_st_known_ = false;
};

// The folder the last walk of this thread ended in, for the next output in
// the same folder (a batch's): held open, and used again only while its
// path still names it.  Per thread, so nothing is shared across a fork.
struct RememberedFolder {
    std::string text; // the path's text before its last component
    Fd dir;
    bool known = false; // dev and ino found yet
    dev_t dev = 0;
    ino_t ino = 0;
};
thread_local RememberedFolder t_folder;

// Keeps the open folder `dir`, which `text` names (`dev` and `ino` its
// identity when `known`), for the next output; closes it where there is no
// text.  Clears `text`.
void keep_folder(std::string& text, int dir, bool known, dev_t dev, ino_t ino)
{
    if (text.empty()) {
        ::close(dir);
        return;
    }
    t_folder.text.swap(text);
    text.clear();
    t_folder.dir.reset(dir);
    t_folder.known = known;
    t_folder.dev = dev;
    t_folder.ino = ino;
}

// The text before the last component of `path` ("/" for "/x"), or empty
// where there is no folder part or the last component is not a name.
std::string_view folder_part(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view last = path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
        return {};
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

int PathWalk::run(std::string_view path)
{
    if (const std::optional<int> n = descriptor_named(path)) {
        target_.kind = Kind::descriptor;
        target_.descriptor = *n;
        return 0;
    }
    if (path.empty()) {
        return ENOENT;
    }
    const std::string_view folder = folder_part(path);
    folder_ = folder;
    rest_ = path;
    if (!folder.empty() && (enter_remembered(folder) || enter_resolved(folder))) {
        rest_ = path.substr(path.rfind('/'));
    } else if (const int e = enter(AT_FDCWD, path[0] == '/' ? "/" : "."); e != kWalkOn) {
        return e;
    }
    std::string_view part;
    while (take_component(rest_, part)) {
        if (const int e = step(part, rest_.empty()); e != kWalkOn) {
            return e;
        }
    }
    return EISDIR; // only "." and ".." were left: the last one named a folder
}

bool PathWalk::enter_remembered(std::string_view folder)
{
    if (t_folder.dir.get() < 0 || t_folder.text != folder) {
        return false;
    }
    struct stat st { };
    if (!t_folder.known) {
        if (::fstat(t_folder.dir.get(), &st) != 0) {
            t_folder.dir.reset();
            return false;
        }
        t_folder.dev = st.st_dev;
        t_folder.ino = st.st_ino;
        t_folder.known = true;
    }
    if (::stat(t_folder.text.c_str(), &st) != 0 || st.st_dev != t_folder.dev
        || st.st_ino != t_folder.ino) {
        t_folder.dir.reset();
        return false;
    }
    dir_ = std::move(t_folder.dir); // given back when the output is done
    dir_st_ = st;
    dir_st_known_ = true;
    return true;
}

bool PathWalk::enter_resolved(std::string_view folder)
{
    char text[PATH_MAX];
    if (folder.size() >= sizeof text) {
        return false;
    }
    std::memcpy(text, folder.data(), folder.size());
    text[folder.size()] = '\0';
    Fd dir(open_folder_without_links(text));
    if (dir.get() < 0) {
        return false; // a link on the way, or no such call: the walk decides
    }
    dir_ = std::move(dir);
    dir_st_known_ = false;
    return true;
}

void PathWalk::remember(std::string_view folder)
{
    target_.folder = folder;
    target_.folder_known = dir_st_known_;
}

const struct stat* PathWalk::folder_status()
{
    if (!dir_st_known_) {
        if (::fstat(dir_.get(), &dir_st_) != 0) {
            return nullptr;
        }
        dir_st_known_ = true;
    }
    return &dir_st_;
}

int PathWalk::enter(int at, const char* name)
{
    dir_st_known_ = false;
    dir_ = Fd(open_folder(at, name));
    return dir_.get() < 0 ? errno : kWalkOn;
}

int PathWalk::step(std::string_view part, bool last)
{
    if (part == "." || part == "..") {
        return step_dots(part, last);
    }
    if (part.size() > kMaxComponentBytes) {
        return ENAMETOOLONG;
    }
    std::memcpy(name_, part.data(), part.size());
    name_[part.size()] = '\0';
    if (last) {
        if (const int e = step_last(); e != kWalkOn) {
            return e;
        }
    }
    const Fd node(::openat(dir_.get(), name_, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (node.get() < 0) {
        return errno == ENOENT && last ? found(Kind::missing, nullptr) : errno;
    }
    struct stat st; // filled by fstat
    if (::fstat(node.get(), &st) != 0) {
        return errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return step_link(node.get(), st, last);
    }
    if (S_ISDIR(st.st_mode)) {
        return step_into(node.get(), last);
    }
    if (!last) {
        return ENOTDIR;
    }
    return step_last_file(st);
}

int PathWalk::step_last()
{
    // What is not a link needs no descriptor of its own: it is looked at
    // and its name used in the folder reached.
    struct stat st; // filled by fstatat
    if (::fstatat(dir_.get(), name_, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? found(Kind::missing, nullptr) : errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return kWalkOn; // read from a descriptor of its own, as on the way
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    return step_last_file(st);
}

int PathWalk::step_last_file(const struct stat& st)
{
    int e = kWalkOn;
    if (S_ISREG(st.st_mode)) {
        e = check_planted(st, "a file", "written over");
    } else if (S_ISFIFO(st.st_mode)) {
        e = check_planted(st, "a FIFO", "written to");
    }
    if (e != kWalkOn) {
        return e;
    }
    return found(S_ISREG(st.st_mode) ? Kind::regular : Kind::special, &st);
}

int PathWalk::check_planted(const struct stat& st, const char* what, const char* used)
{
    const struct stat* dir_st = folder_status();
    if (!dir_st) {
        return errno;
    }
    if (!planted_by_another_user(*dir_st, st)) {
        return kWalkOn;
    }
    target_.refused = std::string("refused: '") + name_ + "' is " + what
        + " of another user in a sticky, world-writable folder, which is not " + used
        + " (Permission denied)";
    return EACCES;
}

int PathWalk::step_dots(std::string_view part, bool last)
{
    if (last) {
        return EISDIR;
    }
    return part == ".." ? enter(dir_.get(), "..") : kWalkOn;
}

int PathWalk::step_into(int folder, bool last)
{
    return last ? EISDIR : enter(folder, ".");
}

int PathWalk::step_link(int node, const struct stat& st, bool last)
{
    if (++hops_ > kMaxLinkHops) {
        return ELOOP;
    }
    left_folder_ = left_folder_ || last;
    if (const int e = check_planted(st, "a symbolic link", "followed"); e != kWalkOn) {
        return e;
    }
    if (on_procfs(dir_.get())) {
        return step_proc_link(last);
    }
    std::optional<std::string> text = link_text(node, st);
    if (!text) {
        return errno;
    }
    if (last) {
        if (const std::optional<int> n = descriptor_named(*text)) {
            target_.kind = Kind::descriptor;
            target_.descriptor = *n;
            return 0;
        }
    }
    return splice(std::move(*text));
}

int PathWalk::step_proc_link(bool last)
{
    // A link of /proc names an open file, not a path: the kernel follows it.
    if (!last) {
        return enter(dir_.get(), name_);
    }
    target_.through_kernel = true;
    return found(Kind::special, nullptr);
}

int PathWalk::splice(std::string text)
{
    if (text.empty()) {
        return ENOENT;
    }
    if (text[0] == '/') {
        if (const int e = enter(AT_FDCWD, "/"); e != kWalkOn) {
            return e;
        }
    }
    // The link's components, then what followed it: `rest_` starts with '/'
    // or is empty, so the two stay apart.
    text.append(rest_);
    spliced_ = std::move(text);
    rest_ = spliced_;
    return kWalkOn;
}

int PathWalk::found(Kind kind, const struct stat* st)
{
    if (!folder_.empty() && !left_folder_) {
        remember(folder_); // the walk ended in the folder its path names
    }
    target_.kind = kind;
    target_.dir_known = dir_st_known_;
    target_.folder_st = dir_st_;
    target_.dir = std::move(dir_);
    target_.name = name_;
    if (st) {
        target_.st = *st;
    }
    return 0;
}

int walk(std::string_view path, fileio_detail::OutputTarget& target)
{
    return PathWalk(target).run(path);
}

} // namespace

bool output_is_standard_output(std::string_view path)
{
    struct stat out { };
    if (::fstat(g_stdout_data_fd, &out) != 0 || S_ISCHR(out.st_mode)) {
        return false;
    }
    struct stat st { };
    if (const std::optional<int> n = descriptor_named(path)) {
        return ::fstat(actual_descriptor(*n), &st) == 0 && same_file(st, out);
    }
    return ::stat(std::string(path).c_str(), &st) == 0 && same_file(st, out);
}

void keep_standard_output_for(std::string_view path)
{
    if (g_stdout_data_fd != STDOUT_FILENO || !output_is_standard_output(path)) {
        return;
    }
    std::fflush(stdout);
    const int data = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (data < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return;
    }
    g_stdout_data_fd = data;
}

bool write_file_bytes(const std::string& path, const void* data, std::size_t n, std::string& error)
{
    OutFile out;
    if (!out.open(path) || !out.write(data, n) || !out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}
