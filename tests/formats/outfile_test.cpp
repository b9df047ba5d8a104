// OutFile: a target replaced only when complete; links, devices and every
// failure path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "fileio/outfile.h"
#include "svga/extsvga_image.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool write_and_commit(const fs::path& path, const Bytes& bytes, std::string* error = nullptr)
{
    OutFile out;
    const bool ok
        = out.open(path.string()) && out.write(bytes.data(), bytes.size()) && out.commit();
    if (error) {
        *error = out.error();
    }
    return ok;
}

TEST(OutFile, CreatesAndReplacesKeepingPermissions)
{
    TempDir dir;
    ASSERT_TRUE(write_and_commit(dir / "a", {1, 2, 3}));
    EXPECT_EQ(read_bytes(dir / "a"), (Bytes {1, 2, 3}));
    ::chmod((dir / "a").c_str(), 0640);
    ASSERT_TRUE(write_and_commit(dir / "a", {4}));
    EXPECT_EQ(read_bytes(dir / "a"), (Bytes {4}));
    struct stat st { };
    ::stat((dir / "a").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a"}));
}

TEST(OutFile, LongestFileName)
{
    TempDir dir;
    const std::string name(255, 'n');
    ASSERT_TRUE(write_and_commit(dir / name, {1}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {name}));
}

TEST(OutFile, LargeWritesGoThrough)
{
    TempDir dir;
    Bytes big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 31);
    }
    OutFile out;
    ASSERT_TRUE(out.open((dir / "big").string()));
    ASSERT_TRUE(out.write(big.data(), 10));
    ASSERT_TRUE(out.write(big.data() + 10, big.size() - 10));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(read_bytes(dir / "big"), big);
}

TEST(OutFile, UncommittedLeavesTargetAsItWas)
{
    TempDir dir;
    write_bytes(dir / "old", {9, 9});
    {
        OutFile out;
        ASSERT_TRUE(out.open((dir / "old").string()));
        ASSERT_TRUE(out.write("xyz", 3));
    }
    {
        OutFile out;
        ASSERT_TRUE(out.open((dir / "new").string()));
    }
    EXPECT_EQ(read_bytes(dir / "old"), (Bytes {9, 9}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"old"}));
}

TEST(OutFile, SymbolicLinkReplacesTheFileItNames)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    write_bytes(dir / "real" / "f", {1});
    fs::create_symlink("real/f", dir / "link");
    fs::create_symlink("link", dir / "link2");
    ASSERT_TRUE(write_and_commit(dir / "link2", {7, 7}));
    EXPECT_TRUE(fs::is_symlink(dir / "link2"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read_bytes(dir / "real" / "f"), (Bytes {7, 7}));
    // A dangling link: the file it names is created.
    fs::create_symlink("real/g", dir / "dangling");
    ASSERT_TRUE(write_and_commit(dir / "dangling", {5}));
    EXPECT_EQ(read_bytes(dir / "real" / "g"), (Bytes {5}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"dangling", "link", "link2", "real"}));
}

// One output after another in the same folder goes where the path names
// now, whatever the folder became since the last one.
TEST(OutFile, NextOutputFollowsWhatItsFolderBecame)
{
    struct Case {
        const char* what;
        void (*change)(const fs::path& root);
    };
    const Case cases[] = {
        {"renamed away, a new folder made in its place",
            [](const fs::path& root) {
                fs::rename(root / "d", root / "old");
                fs::create_directory(root / "d");
            }},
        {"replaced by a link to another folder",
            [](const fs::path& root) {
                fs::rename(root / "d", root / "old");
                fs::create_directory(root / "other");
                fs::create_directory_symlink("other", root / "d");
            }},
        {"removed", [](const fs::path& root) { fs::rename(root / "d", root / "old"); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directory(dir / "d");
        ASSERT_TRUE(write_and_commit(dir / "d" / "x", {1})) << c.what;
        c.change(dir.path());
        const bool written = write_and_commit(dir / "d" / "y", {2});
        EXPECT_EQ(written, fs::exists(dir / "d")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "old" / "y")) << c.what;
        if (written) {
            EXPECT_EQ(read_bytes(dir / "d" / "y"), (Bytes {2})) << c.what;
        }
    }
}

TEST(OutFile, Failures)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(write_and_commit(dir / "no" / "such" / "dir" / "f", {1}, &error));
    EXPECT_EQ(error, "cannot create: No such file or directory");
    EXPECT_FALSE(write_and_commit(dir.path(), {1}, &error));
    EXPECT_EQ(error, "cannot create: Is a directory");
    EXPECT_FALSE(write_and_commit("/dev/full", {1}, &error));
    EXPECT_EQ(error, "cannot write: No space left on device");
    fs::create_symlink("loop", dir / "loop");
    EXPECT_FALSE(write_and_commit(dir / "loop", {1}, &error));
    EXPECT_EQ(error, "cannot create: Too many levels of symbolic links");
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"loop"}));
}

TEST(OutFile, NothingWrittenOnceCommittedOrBeforeOpening)
{
    TempDir dir;
    OutFile out;
    EXPECT_FALSE(out.write("a", 1));
    EXPECT_NE(out.error(), "");
    ASSERT_TRUE(out.open((dir / "f").string()));
    ASSERT_TRUE(out.write("ab", 2));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(out.error(), "");
    // A later caller reporting {file, error()} must report a failure.
    EXPECT_FALSE(out.write("c", 1));
    const ConvertResult late((dir / "f").string(), out.error());
    EXPECT_FALSE(late.ok());
    EXPECT_NE(late.what, "");
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(read_bytes(dir / "f"), (Bytes {'a', 'b'}));
    // Even a failure without a reason stays a failure.
    EXPECT_FALSE(ConvertResult("f", "").ok());
    EXPECT_TRUE(ConvertResult().ok());
}

TEST(OutFile, DevicesAndFifosWrittenDirectly)
{
    EXPECT_TRUE(write_and_commit("/dev/null", {1, 2}));
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads it: refused at once instead of waiting for a reader.
    std::string error;
    EXPECT_FALSE(write_and_commit(fifo, {1}, &error));
    EXPECT_EQ(error, "cannot open: a FIFO that no process is reading");
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_and_commit(fifo, {3, 4, 5}));
    std::uint8_t got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(Bytes(got, got + 3), (Bytes {3, 4, 5}));
    ::close(reader);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"fifo"}));
}

// An output naming a descriptor is written through it, appending where it
// appends: the file it is open on keeps its old bytes, and nothing is
// renamed over it.
TEST(OutFile, DescriptorNamesWriteThroughTheDescriptor)
{
    TempDir dir;
    write_bytes(dir / "keep.txt", {'o', 'l', 'd'});
    const int fd = ::open((dir / "keep.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    fs::create_symlink("/dev/fd/" + n, dir / "link");
    for (const std::string& name :
        {"/dev/fd/" + n, "/proc/self/fd/" + n, (dir / "link").string()}) {
        EXPECT_TRUE(write_and_commit(name, {'+'})) << name;
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), 0) << "the descriptor itself stays open";
    ::close(fd);
    EXPECT_EQ(read_bytes(dir / "keep.txt"), (Bytes {'o', 'l', 'd', '+', '+', '+'}));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"keep.txt", "link"}));

    const int read_only = ::open((dir / "keep.txt").c_str(), O_RDONLY);
    std::string error;
    EXPECT_FALSE(write_and_commit("/dev/fd/" + std::to_string(read_only), {1}, &error));
    EXPECT_EQ(error,
        "cannot write: descriptor " + std::to_string(read_only) + " is open for reading only");
    ::close(read_only);
}

// Until commit the new file has no name beside the target, and it is
// readable by its owner only.
TEST(OutFile, UnfinishedFileIsPrivateAndUnnamed)
{
    TempDir dir;
    write_bytes(dir / "secret", {1});
    ::chmod((dir / "secret").c_str(), 0600);
    OutFile out;
    ASSERT_TRUE(out.open((dir / "secret").string()));
    ASSERT_TRUE(out.write("xyz", 3));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"secret"}));
    int unfinished = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path to = fs::read_symlink(entry.path(), ec);
        if (!ec && to.parent_path() == dir.path() && to.filename() != "secret") {
            struct stat st { };
            ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << to;
            ++unfinished;
        }
    }
    EXPECT_EQ(unfinished, 1);
    ASSERT_TRUE(out.commit());
    struct stat st { };
    ::stat((dir / "secret").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_bytes(dir / "secret"), (Bytes {'x', 'y', 'z'}));
}

// Where the file system has no O_TMPFILE: the named temporary is private,
// INT, TERM and HUP remove it before the process ends by the signal, and
// after a KILL its guard process removes it.
TEST(OutFile, NamedTemporaryIsPrivateAndRemovedOnEndingSignals)
{
    OutFile::use_named_temporaries(true);
    TempDir dir;
    write_bytes(dir / "out", {'o', 'l', 'd'});
    {
        OutFile out;
        ASSERT_TRUE(out.open((dir / "out").string()));
        const std::vector<std::string> names = dir.names();
        ASSERT_EQ(names.size(), 2u);
        struct stat st { };
        ASSERT_EQ(::stat((dir / names[0]).c_str(), &st), 0) << names[0];
        EXPECT_EQ(st.st_mode & 0777, 0600u) << names[0];
    }
    // The guard of a killed writer comes to this process, to be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(sig, SIG_DFL);
            OutFile out;
            const bool opened = out.open((dir / "out").string()) && out.write("new", 3);
            if (opened && dir.names().size() == 2) {
                ::raise(sig);
            }
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << strsignal(sig) << ": status " << status;
        while (::waitpid(-1, nullptr, 0) > 0) { }
        EXPECT_EQ(dir.names(), (std::vector<std::string> {"out"})) << strsignal(sig);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(read_bytes(dir / "out"), (Bytes {'o', 'l', 'd'}));
    OutFile::use_named_temporaries(false);
}

// A writer that has replaced many outputs (each told to its guard) and is
// then killed outright still has its last temporary removed: the guard
// keeps taking in what it is told while the writer runs.
TEST(OutFile, GuardKeepsUpWithALongRunOfOutputs)
{
    TempDir dir;
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int i = 0; i < 2000; ++i) {
            if (!write_and_commit(dir / "f", {static_cast<std::uint8_t>(i)})) {
                ::_exit(3);
            }
        }
        OutFile::use_named_temporaries(true);
        OutFile out;
        if (out.open((dir / "last").string()) && dir.names().size() == 2) {
            ::raise(SIGKILL);
        }
        ::_exit(4);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the writer is stuck";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    while (::waitpid(-1, nullptr, 0) > 0) { }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"f"}));
    EXPECT_EQ(read_bytes(dir / "f"), (Bytes {static_cast<std::uint8_t>(1999 & 0xFF)}));
}

// A temporary's name carries the number of the process that made it, in a
// process forked after its parent wrote too.
TEST(OutFile, TemporaryNamesCarryTheirOwnProcessNumberAfterAFork)
{
    TempDir dir;
    OutFile::use_named_temporaries(true);
    ASSERT_TRUE(write_and_commit(dir / "out", {1}));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string own = "." + std::to_string(::getpid()) + ".";
        bool carried = false;
        {
            OutFile out;
            if (out.open((dir / "out").string())) {
                for (const std::string& name : dir.names()) {
                    carried = carried || (name != "out" && name.find(own) != std::string::npos);
                }
            }
        } // the temporary removed here, not later by the guard
        ::_exit(carried ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    OutFile::use_named_temporaries(false);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"out"}));
}

constexpr uid_t kNobody = 65534;

TEST(OutFile, ReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "NOTICE: needs root, to give the old file another owner";
    }
    TempDir dir;
    write_bytes(dir / "theirs", {1});
    ASSERT_EQ(::chown((dir / "theirs").c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(write_and_commit(dir / "theirs", {2}));
    struct stat st { };
    ::stat((dir / "theirs").c_str(), &st);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
}

// A new file takes the folder's group where the folder has the set-group-ID
// bit, the caller's group else; the replaced file keeps its own group either
// way, whether or not that is what the new file got.
TEST(OutFile, ReplacedFileKeepsItsGroupWhateverTheFolderGives)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "NOTICE: needs root, to give the folder and file other groups";
    }
    constexpr gid_t kOther = 1234;
    struct Case {
        const char* what;
        gid_t folder_group;
        bool setgid;
        gid_t file_group;
    };
    const Case cases[] = {
        {"the folder's group, not the caller's", kOther, false, kOther},
        {"the caller's group in a set-group-ID folder of another", kOther, true, 0},
        {"the set-group-ID folder's group", kOther, true, kOther},
        {"the caller's group", 0, false, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path folder = dir / "out";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.folder_group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.setgid ? 02755 : 0755), 0);
        write_bytes(folder / "f", {1});
        ASSERT_EQ(::chown((folder / "f").c_str(), 0, c.file_group), 0);
        ASSERT_TRUE(write_and_commit(folder / "f", {2})) << c.what;
        struct stat st { };
        ::stat((folder / "f").c_str(), &st);
        EXPECT_EQ(st.st_gid, c.file_group) << c.what;
        EXPECT_EQ(st.st_uid, 0u) << c.what;
    }
}

// Whether a file may be replaced is what the kernel says of writing it,
// asked as an unprivileged user: the owner's bits decide for the owner even
// where the group's or others' would allow it.
TEST(OutFile, ReplacingNeedsTheRightToWriteTheFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "NOTICE: needs root, to run as another user";
    }
    struct Case {
        uid_t owner;
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {
        {kNobody, 0644, true},
        {kNobody, 0200, true},
        {kNobody, 0464, false},
        {kNobody, 0066, false},
        {0, 0666, true},
        {0, 0644, false},
    };
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    for (const Case& c : cases) {
        const fs::path file = dir / "f";
        write_bytes(file, {1});
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(2);
            }
            std::string error;
            const bool ok = write_and_commit(file, {2}, &error);
            ::_exit(ok ? 0 : error == "cannot write: Permission denied" ? 1 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << std::oct << c.mode;
        EXPECT_EQ(WEXITSTATUS(status), c.replaced ? 0 : 1)
            << "owner " << c.owner << ", mode 0" << std::oct << c.mode;
        EXPECT_EQ(read_bytes(file), c.replaced ? Bytes {2} : Bytes {1}) << std::oct << c.mode;
        struct stat st { };
        ::stat(file.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // The caller cannot give away what it made: a replaced file is its.
        EXPECT_EQ(st.st_uid, c.replaced ? kNobody : c.owner);
        fs::remove(file);
    }
}

// Makes the symbolic link `link` to `to` as user `uid` (a child process that
// drops to that user), as another user of the machine would plant it.
void plant_link_as(uid_t uid, const std::string& to, const fs::path& link)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool dropped = ::setgid(uid) == 0 && ::setuid(uid) == 0;
        ::_exit(dropped && ::symlink(to.c_str(), link.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cannot plant " << link;
}

// The kernel's protected_symlinks rule, applied whatever the machine's
// setting: in a sticky, world-writable folder a link is followed only when
// it belongs to the caller or to the folder's owner.
TEST(OutFile, LinksOfOtherUsersInStickyFoldersAreNotFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "NOTICE: needs root, to plant a link as another user (nobody)";
    }
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t folder_owner;
        uid_t link_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder", 01777, 0, kNobody, false},
        {"own link in a sticky folder", 01777, 0, 0, true},
        {"the folder owner's link", 01777, kNobody, kNobody, true},
        {"another user's link, folder not sticky", 0777, 0, kNobody, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const fs::path shared = dir / "shared";
        fs::create_directory(shared);
        write_bytes(dir / "victim", {'v'});
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
        if (c.link_owner == 0) {
            fs::create_symlink(dir / "victim", shared / "x");
        } else {
            plant_link_as(c.link_owner, (dir / "victim").string(), shared / "x");
        }
        std::string error;
        EXPECT_EQ(write_and_commit(shared / "x", {'n', 'e', 'w'}, &error), c.followed) << c.name;
        EXPECT_EQ(read_bytes(dir / "victim"), c.followed ? (Bytes {'n', 'e', 'w'}) : (Bytes {'v'}))
            << c.name;
        EXPECT_TRUE(fs::is_symlink(shared / "x")) << c.name;
        if (!c.followed) {
            EXPECT_EQ(error,
                "refused: 'x' is a symbolic link of another user in a sticky, world-writable "
                "folder, which is not followed (Permission denied)");
        }
    }
}

// Makes openat2 fail with `error` in this process from now on, as a
// container's filter or an old kernel does.
bool refuse_openat2(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & 0xFFFF)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Writes "new" to `path` in a child process (with openat2 refused as
// `error` says, 0: not refused): "ok", or the error the child got.
std::string outcome_in_child(const fs::path& path, int error)
{
    int line[2] = {-1, -1};
    if (::pipe(line) != 0) {
        return "no pipe";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(line[0]);
        std::string said = "cannot refuse openat2";
        if (error == 0 || refuse_openat2(error)) {
            write_and_commit(path, {'n', 'e', 'w'}, &said);
            said = said.empty() ? "ok" : said;
        }
        const bool sent
            = ::write(line[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(line[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n = 0; (n = ::read(line[0], chunk, sizeof chunk)) > 0;) {
        said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(line[0]);
    ::waitpid(pid, nullptr, 0);
    return said;
}

// Links on the way to the output follow the walk's rules whether the kernel
// resolves the folder in one call or is without that call (ENOSYS, a
// filter's EPERM): the same outcome, the bytes in the same place.
TEST(OutFile, LinksOnTheWayFollowTheSameRulesWithOrWithoutOneCallResolution)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* path;
        const char* outcome;
        const char* written; // where "new" lands; null: nowhere
        bool needs_root;
    };
    const Case cases[] = {
        {"real/sub/out", "ok", "real/sub/out", false},
        {"real//sub/./out", "ok", "real/sub/out", false},
        {"real/sub/../out", "ok", "real/out", false},
        {"to_sub/out", "ok", "real/sub/out", false},
        {"to_sub/../out", "ok", "real/out", false},
        {"shared/mine/out", "ok", "real/sub/out", false},
        {"shared/theirs/out",
            "refused: 'theirs' is a symbolic link of another user in a sticky, world-writable "
            "folder, which is not followed (Permission denied)",
            nullptr, true},
        {"loop/out", "cannot create: Too many levels of symbolic links", nullptr, false},
        {"nothere/out", "cannot create: No such file or directory", nullptr, false},
        {"file/out", "cannot create: Not a directory", nullptr, false},
    };
    for (const int error : {0, ENOSYS, EPERM}) {
        for (const Case& c : cases) {
            if (c.needs_root && !root) {
                continue;
            }
            TempDir dir;
            ::chmod(dir.path().c_str(), 0755);
            fs::create_directories(dir / "real" / "sub");
            fs::create_directory(dir / "shared");
            ::chmod((dir / "shared").c_str(), 01777);
            write_bytes(dir / "file", {'f'});
            fs::create_directory_symlink("real/sub", dir / "to_sub");
            fs::create_symlink("loop", dir / "loop");
            fs::create_directory_symlink(dir / "real" / "sub", dir / "shared" / "mine");
            if (root) {
                plant_link_as(kNobody, (dir / "real" / "sub").string(), dir / "shared" / "theirs");
            }
            const std::string where = std::string(c.path) + ", openat2 " + std::strerror(error);
            EXPECT_EQ(outcome_in_child(dir / c.path, error), c.outcome) << where;
            for (const char* place : {"real/out", "real/sub/out"}) {
                const bool here = c.written != nullptr && std::strcmp(c.written, place) == 0;
                EXPECT_EQ(read_bytes(dir / place), (here ? Bytes {'n', 'e', 'w'} : Bytes {}))
                    << where << ": " << place;
            }
        }
    }
}

} // namespace
} // namespace celkit::test
