// --help and --version for every program, and the line end on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tools/front_door.h"
#include "tools/programs.h"

namespace celkit::test {
namespace {

ProcessResult run_in(const TempDir& dir, const std::string& program,
    const std::vector<std::string>& args, bool terminal = false)
{
    ProcessOptions options;
    options.cwd = dir.path();
    options.stdout_terminal = terminal;
    // No display at all: a program that tried to open a window would fail.
    options.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    return run_process(program_path(program), args, options);
}

bool folder_is_empty(const TempDir& dir)
{
    return std::filesystem::is_empty(dir.path());
}

TEST(FrontDoor, EveryProgramHasHelp)
{
    for (const celkit::ProgramInfo& p : celkit::programs()) {
        EXPECT_NE(celkit::find_help(p.name), nullptr) << p.name;
    }
}

TEST(FrontDoor, HelpAndVersionAnswerWithoutRunningTheProgram)
{
    for (const celkit::ProgramInfo& p : celkit::programs()) {
        const std::string name = p.name;
        // Each program on its own (a graphical one is built only with the
        // window backend), and under the runner, which must not start it
        // either (no dump written, no "set no graphics mode" note).
        std::vector<std::pair<std::string, std::vector<std::string>>> ways = {
            {"celkit-run", {"--dump", "d.bin", name}},
        };
        if (!p.graphical || std::filesystem::exists(program_path(name))) {
            ways.push_back({name, {}});
        }
        for (const auto& [program, prefix] : ways) {
            TempDir dir;
            std::vector<std::string> args = prefix;
            args.push_back("--help");
            const ProcessResult help = run_in(dir, program, args);
            EXPECT_EQ(help.status, 0) << program << " " << name << help.err;
            EXPECT_EQ(help.err, "") << program << " " << name;
            EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0u) << help.out;
            EXPECT_NE(help.out.find("Exit status"), std::string::npos) << help.out;
            EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
            // The window's own keys and its scale, in every graphical
            // program's help and in no other's.
            for (const char* told : {"Alt+Enter", "Ctrl+F5", "CELKIT_SCALE=N"}) {
                EXPECT_EQ(help.out.find(told) != std::string::npos, p.graphical) << told << " in\n"
                                                                                 << help.out;
            }

            args.back() = "--version";
            const ProcessResult version = run_in(dir, program, args);
            EXPECT_EQ(version.status, 0) << program << " " << name << version.err;
            EXPECT_EQ(version.out, name + " (celkit) " CELKIT_TEST_VERSION "\n");
            EXPECT_TRUE(folder_is_empty(dir)) << program << " " << name;
        }
    }
    TempDir dir;
    const ProcessResult runner = run_in(dir, "celkit-run", {"--version"});
    EXPECT_EQ(runner.status, 0);
    EXPECT_EQ(runner.out, "celkit-run (celkit) " CELKIT_TEST_VERSION "\n");
}

TEST(FrontDoor, OnlyAsTheOnlyArgument)
{
    // With a second argument --help is a file name like any other.
    TempDir dir;
    const ProcessResult r = run_in(dir, "cutcel", {"--help", "out.spr"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cutcel: --help: cannot open"), std::string::npos) << r.err;
    const ProcessResult usage = run_in(dir, "celkit-run", {"hueview", "--version", "x"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.out.find("Usage:hueview <palfile>"), std::string::npos) << usage.out;
    EXPECT_TRUE(folder_is_empty(dir));
}

TEST(TerminalLine, ALastLineWithoutLineEndGetsOneOnATerminal)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        bool adds_line_end;
    };
    const Case cases[] = {
        {"cutcel", {}, true},
        // Its usage text already ends in a line end: none added.
        {"celreel", {}, false},
        // Ended through Error ("Can Not Found Sprite File").
        {"celreel", {"none", "none.ani", "1"}, true},
        // Under the runner.
        {"celkit-run", {"cutcel"}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ProcessResult piped = run_in(dir, c.program, c.args);
        const ProcessResult tty = run_in(dir, c.program, c.args, true);
        EXPECT_EQ(tty.status, 1) << c.program;
        ASSERT_FALSE(piped.out.empty()) << c.program;
        // Into a pipe the bytes stay as the program wrote them.
        EXPECT_EQ(piped.out.back() == '\n', !c.adds_line_end) << c.program;
        EXPECT_EQ(tty.out, piped.out + (c.adds_line_end ? "\n" : "")) << c.program;
    }
}

} // namespace
} // namespace celkit::test
