// The converters run the way a hostile or careless user runs them: outputs
// on standard output, kills in the middle of a run, pipes, FIFOs with no
// peer and devices where files belong.
#include "tests/converters/converter_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/support/paths.h"

namespace celkit::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCutcelBanner = banner_apart("CUTCEL - cutout to sprite converter");

class Hostile : public ConverterTest {
protected:
    // Runs `script` with /bin/sh in the folder, with the programs on PATH.
    ProcessResult shell(const std::string& script)
    {
        ProcessOptions options;
        options.environment = {{"PATH", std::string(CELKIT_BINARY_DIR) + ":/usr/bin:/bin"}};
        return run_sh(script, options);
    }
    ProcessResult run_sh(const std::string& script, ProcessOptions options)
    {
        options.cwd = dir.path();
        return run_process("/bin/sh", {"-c", script}, options);
    }
    // The sprite file cutcel makes of a.pcc, made the ordinary way.
    Bytes reference_sprite()
    {
        const auto r = run("cutcel", {"a.pcc", "reference.spr"});
        EXPECT_EQ(r.status, 0) << r.err;
        Bytes bytes = get("reference.spr");
        fs::remove(dir / "reference.spr");
        return bytes;
    }
    // How long one whole cutcel run with `args` takes, in microseconds (so
    // that kills can fall anywhere in a run); 0 when the run failed.
    long timed_run_us(const std::vector<std::string>& args)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto r = run("cutcel", args);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
        return r.status == 0 ? std::max<long>(1, static_cast<long>(spent.count())) : 0;
    }
};

// Written through the descriptor, appending where it appends; the console
// text moves to standard error so the data stays clean.
TEST_F(Hostile, StandardOutputAsTheOutput)
{
    put_picture("a.pcc", pattern_picture(9, 7));
    const Bytes sprite = reference_sprite();
    const std::string console = kCutcelBanner + "\n\nSucess !! a.pcc to /dev/stdout";

    const auto appended = shell("printf keep > keep.txt; cutcel a.pcc /dev/stdout >> keep.txt");
    EXPECT_EQ(appended.status, 0) << appended.err;
    Bytes expected = {'k', 'e', 'e', 'p'};
    expected.insert(expected.end(), sprite.begin(), sprite.end());
    EXPECT_EQ(get("keep.txt"), expected);
    EXPECT_EQ(appended.err, console);

    const auto piped = run("cutcel", {"a.pcc", "/dev/stdout"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, std::string(sprite.begin(), sprite.end()));
    EXPECT_EQ(piped.err, console);
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "keep.txt"}));

    // "-" is a file's name to the original programs, as it always was.
    const auto dash = run("cutcel", {"a.pcc", "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out.find(std::string(sprite.begin(), sprite.end())), std::string::npos);
    EXPECT_EQ(get("-"), sprite);
}

// However a long run is ended, the old output stays whole and nothing new
// is left beside it; a signal ends it with the signal's usual status.
TEST_F(Hostile, KilledRunLeavesNothingBehind)
{
    put_picture("walk.pcc", pattern_picture(64, 64));
    const int frames = 30000; // about 123 MB of animation
    for (int i = 0; i < frames; ++i) {
        fs::create_symlink("walk.pcc", dir / ("f" + std::to_string(i) + ".pcc"));
    }
    put("old.ani", {1, 0, 0, 0, 0, 0});
    const std::vector<std::string> before = dir.names();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        ProcessOptions options;
        options.send_signal = ProcessOptions::Signal {sig, 40ms};
        const auto r = run("cutreel", {"f", "old.ani", std::to_string(frames)}, options);
        EXPECT_EQ(r.signal, sig) << "status " << r.status << ": " << r.err;
        EXPECT_EQ(get("old.ani"), (Bytes {1, 0, 0, 0, 0, 0})) << strsignal(sig);
        EXPECT_EQ(dir.names(), before) << strsignal(sig);
    }
}

// Starts `program` with `args`, its console text thrown away; the pid.
pid_t start_quietly(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int e = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return e == 0 ? pid : -1;
}

// Waits for every child, and for every orphan handed to this process.
void reap_everything()
{
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) { }
}

// Many writers to one output, each killed with SIGKILL at a random moment of
// its run (or not at all): the output is always the old file or one whole
// sprite, and nothing else is ever left in the folder.
TEST_F(Hostile, WritersKilledAtRandomMomentsLeaveNothingBehind)
{
    put_picture("a.pcc", pattern_picture(320, 200));
    const Bytes sprite = reference_sprite();
    const Bytes old = {'o', 'l', 'd'};
    put("out.spr", old);
    const std::vector<std::string> names = {"a.pcc", "out.spr"};
    const std::string cutcel = program_path("cutcel").string();
    const std::vector<std::string> args = {(dir / "a.pcc").string(), (dir / "out.spr").string()};

    const long run_us = timed_run_us(args);
    ASSERT_GT(run_us, 0);
    // Processes orphaned by a kill come to this one, to be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<long> moment_us(0, run_us + run_us / 4);
    constexpr int kRounds = 10;
    constexpr int kWriters = 8;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::pair<long, pid_t>> writers; // kill moment, pid
        const auto round_start = std::chrono::steady_clock::now();
        for (int i = 0; i < kWriters; ++i) {
            const pid_t pid = start_quietly(cutcel, args);
            ASSERT_GT(pid, 0);
            writers.emplace_back(moment_us(random), pid);
        }
        std::sort(writers.begin(), writers.end());
        for (const auto& [at_us, pid] : writers) {
            std::this_thread::sleep_until(round_start + std::chrono::microseconds(at_us));
            ::kill(pid, SIGKILL);
        }
        reap_everything();
        const Bytes now = get("out.spr");
        EXPECT_TRUE(now == old || now == sprite)
            << "round " << round << ": " << now.size() << " bytes";
        ASSERT_EQ(dir.names(), names) << "round " << round;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Batches replacing many outputs, each killed with SIGKILL at a random
// moment: every output is its old file or its whole sprite, and no
// temporary is left in the output folder.
TEST_F(Hostile, BatchesKilledAtRandomMomentsLeaveNothingBehind)
{
    put_picture("a.pcc", pattern_picture(64, 64));
    const Bytes sprite = reference_sprite();
    const Bytes old = {'o', 'l', 'd'};
    fs::create_directory(dir / "out");
    constexpr int kFiles = 40;
    std::vector<std::string> args = {"-o", (dir / "out").string()};
    std::vector<std::string> outputs;
    for (int i = 0; i < kFiles; ++i) {
        const std::string stem = "c" + std::to_string(i);
        fs::create_symlink("a.pcc", dir / (stem + ".pcc"));
        args.push_back((dir / (stem + ".pcc")).string());
        put("out/" + stem + ".spr", old);
        outputs.push_back(stem + ".spr");
    }
    std::sort(outputs.begin(), outputs.end());
    const std::string cutcel = program_path("cutcel").string();

    const long run_us = timed_run_us(args);
    ASSERT_GT(run_us, 0);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<long> moment_us(0, run_us);
    for (int round = 0; round < 50; ++round) {
        for (const std::string& name : outputs) {
            put("out/" + name, old);
        }
        const pid_t pid = start_quietly(cutcel, args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
        ::kill(pid, SIGKILL);
        reap_everything();
        for (const std::string& name : outputs) {
            const Bytes now = get("out/" + name);
            EXPECT_TRUE(now == old || now == sprite) << "round " << round << ": " << name;
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        ASSERT_EQ(left, outputs) << "round " << round;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// In a sticky, world-writable folder a file or FIFO that another user left
// there is refused, as the kernel refuses a shell redirect to it, whatever
// the machine's setting; the folder owner's and the writer's own are
// written.
TEST_F(Hostile, FilesAndFifosPlantedByAnotherUserAreRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "NOTICE: needs root, to plant files as another user (nobody)";
    }
    put_picture("a.pcc", pattern_picture(8, 8));
    const Bytes sprite = reference_sprite();
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string refusal = "refused: 'x' is a file of another user in a sticky, "
                                "world-writable folder, which is not written over (Permission "
                                "denied)\n";
    struct Case {
        const char* name;
        const char* folder_owner;
        const char* planter;
        const char* plant; // run as the planter in the folder
        std::string err; // empty: written
    };
    const Case cases[] = {
        {"another user's file", "0", "65534", "printf planted > x", refusal},
        {"another user's FIFO", "0", "65534", "mkfifo x",
            "refused: 'x' is a FIFO of another user in a sticky, world-writable folder, which is "
            "not written to (Permission denied)\n"},
        {"the folder owner's file", "65534", "65534", "printf planted > x", ""},
        {"the writer's own file", "0", "0", "printf planted > x", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = "s" + std::to_string(n++);
        const auto planted = shell("mkdir -m 1777 " + folder + " && chown " + c.folder_owner + " "
            + folder + " && cd " + folder + " && setpriv --reuid=" + c.planter
            + " --regid=" + c.planter + " --clear-groups sh -c '" + c.plant + "'");
        ASSERT_EQ(planted.status, 0) << c.name << ": " << planted.err;
        struct stat before { };
        ASSERT_EQ(::lstat((dir / folder / "x").c_str(), &before), 0) << c.name;

        // A FIFO has its reader, as the one who planted it would.
        const int reader = S_ISFIFO(before.st_mode)
            ? ::open((dir / folder / "x").c_str(), O_RDONLY | O_NONBLOCK)
            : -1;
        const auto r = run("cutcel", {"a.pcc", folder + "/x"});
        if (reader >= 0) {
            char got[16];
            EXPECT_LE(::read(reader, got, sizeof got), 0) << c.name << ": the FIFO was written";
            ::close(reader);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator()), 1)
            << c.name << ": something left beside x";
        struct stat after { };
        ASSERT_EQ(::lstat((dir / folder / "x").c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.name;
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
            EXPECT_EQ(get(folder + "/x"), sprite) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "cutcel: " + folder + "/x: " + c.err) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(get(folder + "/x"), (Bytes {'p', 'l', 'a', 'n', 't', 'e', 'd'})) << c.name;
        }
    }
}

// `ulimit -f` as a shell sets it: SIGXFSZ keeps its default action there.
TEST_F(Hostile, FileSizeLimitIsAnErrorNamingTheOutput)
{
    put_picture("a.pcc", pattern_picture(100, 100));
    put("old.spr", Bytes(50, 7));
    const auto r = shell("ulimit -f 4; exec cutcel a.pcc old.spr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cutcel: old.spr: cannot write: File too large\n");
    EXPECT_EQ(get("old.spr"), Bytes(50, 7));
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "old.spr"}));
}

TEST_F(Hostile, InputFromAPipe)
{
    put_picture("a.pcc", pattern_picture(33, 20));
    const Bytes sprite = reference_sprite();
    const auto piped = shell("cat a.pcc | cutcel /dev/stdin a.spr");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(get("a.spr"), sprite);

    // Past the bound: refused, with nothing written.
    ProcessOptions huge;
    huge.stdin_text = std::string(17u << 20, '\x0A');
    const auto r = run("cutcel", {"/dev/stdin", "b.spr"}, huge);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "cutcel: /dev/stdin: cannot read: more than 16777216 bytes from a pipe, longer than any "
        "valid input\n");
    EXPECT_FALSE(exists("b.spr"));
}

// A FIFO with no peer is refused at once, as input, as output, as a sprite
// file and as a palette; a device is no sprite file.
TEST_F(Hostile, FifosWithNoPeerAndDevicesAreRefused)
{
    put_picture("a.pcc", pattern_picture(8, 8));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "s0.spr").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "z0.spr");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"cutcel", {"fifo", "a.spr"},
            "cutcel: fifo: cannot read: no process writes to it (a FIFO or pipe with no writer)\n"},
        {"cutcel", {"a.pcc", "fifo"},
            "cutcel: fifo: cannot open: a FIFO that no process is reading\n"},
        {"huegrab", {"fifo", "a.pal"},
            "huegrab: fifo: cannot read: no process writes to it (a FIFO or pipe with no "
            "writer)\n"},
        {"celreel", {"s", "a.ani", "1"},
            "celreel: s0.spr: cannot read: no process writes to it (a FIFO or pipe with no "
            "writer)\n"},
        {"celreel", {"z", "a.ani", "1"}, "celreel: z0.spr: cannot open: a device, not a file\n"},
    };
    for (const Case& c : cases) {
        ProcessOptions options;
        options.timeout = 5s;
        const auto r = run(c.program, c.args, options);
        EXPECT_FALSE(r.timed_out) << c.program << " " << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.status, 1) << c.program << " " << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("Completed"), std::string::npos) << r.out;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string> {"a.pcc", "fifo", "s0.spr", "z0.spr"}));
}

} // namespace
} // namespace celkit::test
