// celkit-run: runs one of celkit's programs in this process with no window.
//
//   celkit-run [--keys SCRIPT] [--shot FILE.png] [--dump FILE]
//              [--timeout SECONDS] [--ems-pages N|none] PROGRAM [ARGS...]
//   celkit-run PROGRAM --help | --version
//
// Options take their value as the next argument or after '=' (--timeout=5).
//
// --ems-pages: the expanded-memory manager's size in pages of 16 KiB
// (default 2048), or none for a machine without one.
//
// Exits with the program's status, or 124 when it ran past the timeout.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fileio/outfile.h"
#include "platform/emm.h"
#include "platform/host/terminal_line.h"
#include "platform/machine.h"
#include "platform/runner/headless_host.h"
#include "platform/scancodes.h"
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

// --help: the usage, the options, the script's verbs and the key names.
void print_help()
{
    print_usage(stdout);
    std::fputs("\nRuns PROGRAM in this process with no window, typing the keys of SCRIPT.\n"
               "\noptions (--name VALUE or --name=VALUE):\n"
               "  --keys SCRIPT      the key script, one command a line\n"
               "  --shot FILE.png    the last screen as a PNG picture, at the end (with no\n"
               "                     --keys, Esc ends the program at its first wait)\n"
               "  --dump FILE        the last screen raw (page 0, then the colour table)\n"
               "  --timeout SECONDS  stop the run after this long (default 10)\n"
               "  --ems-pages N|none the expanded-memory manager's size in 16 KiB pages\n"
               "                     (default 2048), or none for a machine without one\n"
               "\nkey script (# starts a comment, except in the text of type):\n"
               "  tap KEY            press KEY, wait until the program took it, release it\n"
               "  hold KEY MS [DELAY [RATE]]  hold KEY MS milliseconds, repeating as a\n"
               "                     keyboard does (DELAY ms, then RATE a second)\n"
               "  press KEY          hold KEY down\n"
               "  release KEY        let KEY go\n"
               "  type TEXT          wait until the program reads the console, type TEXT\n"
               "  send 0xNN ...      raw scan-code bytes\n"
               "  wait MS            pause MS milliseconds\n"
               "  shot FILE.png      the screen as a PNG, once the program is idle\n"
               "  dump FILE          the screen raw, once the program is idle\n"
               "\nkey names: a to z, 0 to 9, and",
        stdout);
    std::size_t column = 14;
    for (std::string_view name : pc::scan_key_names()) {
        if (column + name.size() + 1 > 78) {
            std::fputs("\n ", stdout);
            column = 1;
        }
        std::printf(" %.*s", static_cast<int>(name.size()), name.data());
        column += name.size() + 1;
    }
    std::fputs(
        "\n\nexit status: the program's; 124 when it ran past the timeout; 1 for an error of\n"
        "celkit-run's own (a bad option or script line, a file it cannot write).\n",
        stdout);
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
    std::string ems_text; // --ems-pages as given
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
            print_help();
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
        // --name=VALUE, or --name VALUE.
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::string* const field = name == "--keys" ? &cl.keys_path
            : name == "--shot"                      ? &cl.options.shot_path
            : name == "--dump"                      ? &cl.options.dump_path
            : name == "--timeout"                   ? &cl.options.timeout_text
            : name == "--ems-pages"                 ? &cl.ems_text
                                                    : nullptr;
        if (field == nullptr) {
            usage_error("unknown option '" + std::string(name) + "'");
        }
        if (equals == std::string_view::npos && i + 1 >= argc) {
            usage_error(std::string(name) + " needs a value");
        }
        *field = equals == std::string_view::npos ? argv[++i] : std::string(arg.substr(equals + 1));
        if (name == "--timeout") {
            cl.options.timeout = parse_seconds(cl.options.timeout_text);
        } else if (name == "--ems-pages") {
            cl.ems_pages = parse_ems_pages(cl.ems_text);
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

// Reads the key script under the timeout: a script that does not come
// (a FIFO whose writer never writes) ends the run as a program that does
// not end would.  What the reading took is taken off the program's time.
bool load_script_in_time(CommandLine& cl)
{
    std::mutex mutex;
    std::condition_variable done;
    bool loaded = false;
    const auto started = std::chrono::steady_clock::now();
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, cl.options.timeout, [&] { return loaded; })) {
            std::fprintf(stderr,
                "celkit-run: the key script %s did not come within %s seconds; stopped\n",
                cl.keys_path.c_str(), cl.options.timeout_text.c_str());
            std::_Exit(124);
        }
    });
    std::string error;
    const bool ok = runner::load_script(cl.keys_path, cl.options.script, error);
    {
        std::lock_guard lock(mutex);
        loaded = true;
    }
    done.notify_all();
    watchdog.join();
    if (!ok) {
        std::fprintf(stderr, "celkit-run: %s\n", error.c_str());
        return false;
    }
    cl.options.script_path = cl.keys_path;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    cl.options.timeout = std::max(cl.options.timeout - spent, std::chrono::milliseconds(1));
    return true;
}

// A screen file asked for with no key script: once the program first waits
// for a key it is given Esc, so it ends there and the file holds the screen
// it leaves, instead of a run that waits for the timeout.
void end_with_esc_for_screen_files(runner::RunOptions& options)
{
    if (options.shot_path.empty() && options.dump_path.empty()) {
        return;
    }
    std::string error;
    if (!runner::parse_script("(Esc at the first wait)", "tap esc\n", options.script, error)) {
        std::fprintf(stderr, "celkit-run: %s\n", error.c_str());
        std::exit(1);
    }
    options.script_path = "(Esc at the first wait)";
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
    // A screen file on standard output gets the picture alone.
    for (const std::string* path : {&cl.options.shot_path, &cl.options.dump_path}) {
        if (!path->empty()) {
            keep_standard_output_for(*path);
        }
    }
    if (!cl.keys_path.empty() && !load_script_in_time(cl)) {
        return 1;
    }
    if (cl.keys_path.empty()) {
        end_with_esc_for_screen_files(cl.options);
    }
    // The host lives to the end of the process: finish() never returns.
    static runner::HeadlessHost* host = new runner::HeadlessHost(std::move(cl.options));
    pc::set_host(host);
    host->start();
    const int status
        = cl.program->main(static_cast<int>(cl.program_argv.size()) - 1, cl.program_argv.data());
    host->finish(status);
}
