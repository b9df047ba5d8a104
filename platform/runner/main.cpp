// celkit-run: runs one of celkit's programs in this process with no window.
//
//   celkit-run [--keys SCRIPT] [--shot FILE.png] [--dump FILE]
//              [--timeout SECONDS] [--ems-pages N|none] PROGRAM [ARGS...]
//   celkit-run PROGRAM --help | --version
//
// --ems-pages: the expanded-memory manager's size in pages of 16 KiB
// (default 2048), or none for a machine without one.
//
// Exits with the program's status, or 124 when it ran past the timeout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emm.h"
#include "platform/machine.h"
#include "platform/runner/headless_host.h"
#include "platform/terminal_line.h"
#include "tools/front_door.h"
#include "tools/programs.h"

namespace {

void print_usage(std::FILE* to)
{
    std::fputs("usage: celkit-run [--keys SCRIPT] [--shot FILE.png] [--dump FILE] "
               "[--timeout SECONDS] [--ems-pages N|none] PROGRAM [ARGS...]\nprograms:",
        to);
    for (const celkit::ProgramInfo& p : celkit::programs()) {
        std::fprintf(to, " %s", p.name);
    }
    std::fputs("\n", to);
}

[[noreturn]] void usage_error(const std::string& message)
{
    std::fprintf(stderr, "celkit-run: %s\n", message.c_str());
    print_usage(stderr);
    std::exit(1);
}

// Reads a positive number of seconds, as given to --timeout.
std::chrono::milliseconds parse_seconds(const std::string& text)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0
        || seconds > 1e6) {
        usage_error("--timeout: '" + text + "' is not a positive number of seconds");
    }
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

// Reads --ems-pages: a page count up to kEmsMostPages, or "none" (-1) for a
// machine without an expanded-memory manager.
int parse_ems_pages(const std::string& text)
{
    if (text == "none") {
        return -1;
    }
    char* end = nullptr;
    const long pages = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || pages < 0
        || pages > pc::kEmsMostPages) {
        usage_error("--ems-pages: '" + text + "' is neither 'none' nor a page count from 0 to "
            + std::to_string(pc::kEmsMostPages));
    }
    return static_cast<int>(pages);
}

struct CommandLine {
    runner::RunOptions options;
    int ems_pages = pc::kEmsDefaultPages; // -1: no manager
    std::string keys_path;
    const celkit::ProgramInfo* program = nullptr;
    std::vector<char*> program_argv; // PROGRAM ARGS... then nullptr
};

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine cl;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::printf("celkit-run (celkit) %s\n", celkit::version());
            std::exit(0);
        }
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.substr(0, 2) != "--") {
            break;
        }
        if (i + 1 >= argc) {
            usage_error(std::string(arg) + " needs a value");
        }
        const std::string value = argv[++i];
        if (arg == "--keys") {
            cl.keys_path = value;
        } else if (arg == "--shot") {
            cl.options.shot_path = value;
        } else if (arg == "--dump") {
            cl.options.dump_path = value;
        } else if (arg == "--ems-pages") {
            cl.ems_pages = parse_ems_pages(value);
        } else if (arg == "--timeout") {
            cl.options.timeout = parse_seconds(value);
            cl.options.timeout_text = value;
        } else {
            usage_error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (i >= argc) {
        usage_error("no program given");
    }
    cl.program = celkit::find_program(argv[i]);
    if (cl.program == nullptr) {
        usage_error("no program called '" + std::string(argv[i]) + "'");
    }
    cl.options.program = cl.program->name;
    cl.program_argv.assign(argv + i, argv + argc);
    cl.program_argv.push_back(nullptr);
    return cl;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine cl = parse_command_line(argc, argv);
    // PROGRAM --help or --version is answered before the program runs.
    if (const auto status = celkit::answer_front_door(cl.program->name,
            static_cast<int>(cl.program_argv.size()) - 1, cl.program_argv.data())) {
        return *status;
    }
    pc::end_terminal_line_at_exit();
    if (cl.ems_pages >= 0 && !pc::ems_install(static_cast<std::uint16_t>(cl.ems_pages))) {
        std::fprintf(
            stderr, "celkit-run: cannot set up %d pages of expanded memory\n", cl.ems_pages);
        return 1;
    }
    if (!cl.keys_path.empty()) {
        std::string error;
        if (!runner::load_script(cl.keys_path, cl.options.script, error)) {
            std::fprintf(stderr, "celkit-run: %s\n", error.c_str());
            return 1;
        }
        cl.options.script_path = cl.keys_path;
    }
    // The host lives to the end of the process: finish() never returns.
    static runner::HeadlessHost* host = new runner::HeadlessHost(std::move(cl.options));
    pc::set_host(host);
    host->start();
    const int status
        = cl.program->main(static_cast<int>(cl.program_argv.size()) - 1, cl.program_argv.data());
    host->finish(status);
}
