// The real window: hueview under Xvfb, its picture on the X screen compared
// with the headless runner's dump, ended by a key sent through X; and the
// message when there is no display at all.
#ifdef CELKIT_HAVE_WINDOW
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Before Xlib, whose Status macro would rename a member here.
#include "fileio/pcxwrite.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dac.h"
#include "platform/sdl/x_connection.h"
#include "tests/display/hueview_screen.h"
#include "tests/display/viewer_screen.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"
#include "tools/programs.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Under AddressSanitizer, the system's display libraries (D-Bus, the GL
// driver SDL loads and unloads) leave allocations of their own at exit;
// hueview's own code is leak-checked by the headless runs.
std::string asan_options()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
}

// Where `tool` lies on PATH, or an empty path.
std::filesystem::path on_path(const std::string& tool)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / tool;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// A process started in the background, ended (SIGKILL) if still running
// when the object goes.
class Background {
public:
    // Starts `argv` with `env` added to this process's environment; the
    // child's fd 3 is `fd3` when given; output goes to `log`.
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::filesystem::path& log, int fd3 = -1)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = name == "WAYLAND_DISPLAY";
            for (const std::string& add : env) {
                replaced = replaced || add.substr(0, add.find('=')) == name;
            }
            if (!replaced) {
                environment.push_back(entry);
            }
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (fd3 >= 0) {
            posix_spawn_file_actions_adddup2(&actions, fd3, 3);
        }
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The exit status once it ended within `timeout` (-1 after a signal).
    std::optional<int> wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }
    void stop()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGTERM);
            wait(5s);
        }
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Where pixel (x, y) of a picture `width` pixels wide starts, with pixels of
// `bytes` bytes; x, y and width are never negative.
std::size_t pixel_at(int x, int y, int width, int bytes = 3)
{
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
               + static_cast<std::size_t>(x))
        * static_cast<std::size_t>(bytes);
}

// Reads a binary PPM (P6, maxval 255).
Picture parse_ppm(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) {
        return {};
    }
    p.rgb.resize(pixel_at(0, p.height, p.width));
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    return in ? p : Picture {};
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (on_path(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        // Xvfb picks a free display itself and tells its number on fd 3.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb_ = std::make_unique<Background>(
            std::vector<std::string> {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24",
                "-nolisten", "tcp", "-noreset"},
            std::vector<std::string> {}, dir_ / "xvfb.log", fds[1]);
        ::close(fds[1]);
        ASSERT_TRUE(xvfb_->started());
        std::string number;
        pollfd pfd {fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&pfd, 1, 15000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = ":" + number;
    }

    testsupport::ProcessResult x(const std::string& tool, const std::vector<std::string>& args)
    {
        testsupport::ProcessOptions options;
        options.environment = {{"DISPLAY", display_}};
        options.timeout = 20s;
        return testsupport::run_process(on_path(tool), args, options);
    }

    struct Area {
        int left, top, width, height;
    };
    // How many pixels of `area` on the X screen `right` refuses, given each
    // one's place in the area and its RGB bytes; the screen is taken again
    // for a while until none is refused, since a frame may still be on its
    // way.
    template <typename Right> std::size_t wrong_pixels(Area area, const Right& right)
    {
        std::size_t wrong = 0;
        for (int attempt = 0; attempt < 50; ++attempt) {
            const Picture shot
                = parse_ppm(x("import", {"-window", "root", "-depth", "8", "ppm:-"}).out);
            if (shot.width != 1600 || shot.height != 1200) {
                return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
            }
            wrong = 0;
            for (int y = 0; y < area.height; ++y) {
                for (int xx = 0; xx < area.width; ++xx) {
                    const std::size_t at = pixel_at(area.left + xx, area.top + y, shot.width);
                    wrong += !right(xx, y, &shot.rgb[at]);
                }
            }
            if (wrong == 0) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return wrong;
    }

    // How many pixels of `area` on the X screen differ from `picture` (RGB,
    // 640 x 480) shown at `scale`, centred, on black.
    std::size_t differences(const std::vector<std::uint8_t>& picture, Area area, int scale)
    {
        const int pic_left = (area.width - 640 * scale) / 2;
        const int pic_top = (area.height - 480 * scale) / 2;
        return wrong_pixels(area, [&](int xx, int y, const std::uint8_t* shown) {
            const std::uint8_t black[3] = {0, 0, 0};
            const int px = xx - pic_left;
            const int py = y - pic_top;
            const bool inside = px >= 0 && py >= 0 && px < 640 * scale && py < 480 * scale;
            const std::uint8_t* want
                = inside ? &picture[pixel_at(px / scale, py / scale, 640)] : black;
            return std::memcmp(shown, want, 3) == 0;
        });
    }

    // How many pixels of `area` on the X screen are neither black around the
    // picture nor one of the four pixels of `picture` (RGB, 640 x 480) that
    // they stand for, the picture shown at half its size, centred.
    std::size_t differences_halved(const std::vector<std::uint8_t>& picture, Area area)
    {
        const int pic_left = (area.width - 320) / 2;
        const int pic_top = (area.height - 240) / 2;
        return wrong_pixels(area, [&](int xx, int y, const std::uint8_t* shown) {
            const int px = xx - pic_left;
            const int py = y - pic_top;
            if (px < 0 || py < 0 || px >= 320 || py >= 240) {
                const std::uint8_t black[3] = {0, 0, 0};
                return std::memcmp(shown, black, 3) == 0;
            }
            for (int k = 0; k < 4; ++k) {
                const std::size_t from = pixel_at(px * 2 + k % 2, py * 2 + k / 2, 640);
                if (std::memcmp(shown, &picture[from], 3) == 0) {
                    return true;
                }
            }
            return false;
        });
    }

    testsupport::TempDir dir_;
    std::unique_ptr<Background> xvfb_;
    std::string display_;
};

std::string log_text(const std::filesystem::path& path)
{
    const auto bytes = testsupport::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Asks the window `id` on `display` to close, as a window manager's close
// button does (WM_DELETE_WINDOW).  False when the display cannot be opened.
bool close_window(const std::string& display, const std::string& id)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::stoul(id));
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return true;
}

int geometry_value(const std::string& shell, const std::string& name)
{
    const auto at = shell.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + name.size() + 1);
}

TEST_F(RealWindow, HueviewShowsItsGridScaledLetterboxedAndEndsOnAKey)
{
    testsupport::write_bytes(dir_ / "test.pal", displaytest::test_palette());
    const std::string pal = (dir_ / "test.pal").string();

    // The screen the window must show, from the headless runner.
    testsupport::write_bytes(dir_ / "keys.txt", {'t', 'a', 'p', ' ', '_', 'q', '\n'});
    testsupport::ProcessOptions headless;
    headless.cwd = dir_.path();
    const auto ran = testsupport::run_process(testsupport::program_path("celkit-run"),
        {"--keys", "keys.txt", "--dump", "d.bin", "hueview", "test.pal"}, headless);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto expected = displaytest::dump_rgb(testsupport::read_bytes(dir_ / "d.bin"));

    Background hueview({testsupport::program_path("hueview").string(), pal},
        {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
        dir_ / "hueview.log");
    ASSERT_TRUE(hueview.started());
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    EXPECT_EQ(x("xdotool", {"getwindowname", window}).out, "hueview " + pal + "\n");
    const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
    const int left = geometry_value(shell, "X");
    const int top = geometry_value(shell, "Y");
    ASSERT_EQ(geometry_value(shell, "WIDTH"), 1280) << shell;
    ASSERT_EQ(geometry_value(shell, "HEIGHT"), 960) << shell;

    // Every screen pixel of the window is its picture pixel, doubled.  The
    // first frame may still be on its way: look again for a while.
    EXPECT_EQ(differences(expected, {left, top, 1280, 960}, 2), 0u)
        << "pixels of the window that differ from the dump, doubled";

    // Made smaller, the window shows the picture at the largest whole scale
    // that fits (here 1), centred on black.
    ASSERT_EQ(x("xdotool", {"windowsize", "--sync", window, "1000", "900"}).status, 0);
    EXPECT_EQ(differences(expected, {left, top, 1000, 900}, 1), 0u)
        << "pixels of the resized window that differ from the dump, letterboxed";
    // Smaller than the picture, it shows the picture shrunk to fit (here to
    // half), nearest pixels, centred on black.
    ASSERT_EQ(x("xdotool", {"windowsize", "--sync", window, "320", "300"}).status, 0);
    EXPECT_EQ(differences_halved(expected, {left, top, 320, 300}), 0u)
        << "pixels of the window made smaller than the picture that differ from the dump, halved";

    EXPECT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
    EXPECT_EQ(x("xdotool", {"key", "space"}).status, 0);
    EXPECT_EQ(hueview.wait(10s), std::optional<int>(0))
        << "hueview did not end on the key; it wrote:\n"
        << log_text(dir_ / "hueview.log");
    EXPECT_NE(x("xdotool", {"search", "--name", "^hueview "}).status, 0)
        << "its window is still there";
}

// CPU time (user and system) that process `pid` has used, in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stol(field);
        }
    }
    return ticks;
}

// A 640 x 480 picture of random pixels 1 to 255 (every 50 x 50 crop is found
// at one place only) with a random palette.
PcxPicture random_picture()
{
    std::mt19937 rng(7);
    PcxPicture p;
    p.width = 640;
    p.height = 480;
    p.pixels.resize(640u * 480u);
    for (auto& v : p.pixels) {
        v = static_cast<std::uint8_t>(1 + rng() % 255);
    }
    for (auto& v : p.palette) {
        v = static_cast<std::uint8_t>(rng());
    }
    return p;
}

// Where the w x h crop `pixels` lies in `picture`, or (-1, -1).
std::pair<int, int> find_crop(
    const PcxPicture& picture, const std::vector<std::uint8_t>& pixels, int w, int h)
{
    for (int y = 0; y + h <= 480; ++y) {
        for (int x = 0; x + w <= 640; ++x) {
            bool same = true;
            for (int r = 0; r < h && same; ++r) {
                same = std::memcmp(&picture.pixels[pixel_at(x, y + r, 640, 1)],
                           &pixels[pixel_at(0, r, w, 1)], static_cast<std::size_t>(w))
                    == 0;
            }
            if (same) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

// The picture as the window shows it, with the box drawn (outline inverted,
// corners twice), as RGB.
std::vector<std::uint8_t> shown_with_box(const PcxPicture& p, int bx, int by, int bw, int bh)
{
    std::vector<std::uint8_t> page = p.pixels;
    testsupport::xor_box_outline(page, bx, by, bw, bh);
    std::vector<std::uint8_t> rgb(page.size() * 3);
    for (std::size_t at = 0; at < page.size(); ++at) {
        for (std::size_t c = 0; c < 3; ++c) {
            rgb[at * 3 + c]
                = pc::dac_to_8bit(static_cast<std::uint8_t>(p.palette[page[at] * 3u + c] >> 2));
        }
    }
    return rgb;
}

// Waits (up to 10 s) until the window at (left, top), shown at 2x, has
// `text` in its top text row as the console writes it (colour 15 on colour
// 0 of `p`'s palette) and nothing else there.
bool top_row_shows(
    const std::string& display, const PcxPicture& p, int left, int top, const std::string& text)
{
    std::vector<std::uint8_t> page(640u * 480u, 0);
    displaytest::draw_console_text(page, 1, 1, text);
    const auto colour = [&p](std::uint8_t index, int c) {
        return pc::dac_to_8bit(static_cast<std::uint8_t>(
            p.palette[static_cast<std::size_t>(index) * 3 + static_cast<std::size_t>(c)] >> 2));
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        testsupport::ProcessOptions options;
        options.environment = {{"DISPLAY", display}};
        const Picture shot = parse_ppm(testsupport::run_process(
            on_path("import"), {"-window", "root", "-depth", "8", "ppm:-"}, options)
                                           .out);
        bool same = shot.width == 1600;
        for (int y = 0; y < 32 && same; ++y) {
            for (int xx = 0; xx < 1280 && same; ++xx) {
                const std::uint8_t index = page[pixel_at(xx / 2, y / 2, 640, 1)];
                const std::size_t at = pixel_at(left + xx, top + y, 1600);
                for (int c = 0; c < 3; ++c) {
                    same = same && shot.rgb[at + static_cast<std::size_t>(c)] == colour(index, c);
                }
            }
        }
        if (same) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// grabcel in a real window with real key events: arrows alone, held with
// the X server's repeat, with right Shift, left Shift and Ctrl; while it
// waits it costs nothing and its window always shows the box; the save
// dialogue typed through X writes exactly the box's pixels.
TEST_F(RealWindow, GrabcelSavesTheBoxMovedWithRealKeys)
{
    const PcxPicture picture = random_picture();
    std::string error;
    ASSERT_TRUE(pcx_write_file((dir_ / "pic.pcx").string(), picture, error)) << error;
    Background grabcel({testsupport::program_path("grabcel").string(), "pic.pcx"},
        {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
        dir_ / "grabcel.log");
    ASSERT_TRUE(grabcel.started());
    // posix_spawn keeps the test's folder: name the file from there.
    std::filesystem::copy_file(
        dir_ / "pic.pcx", "pic.pcx", std::filesystem::copy_options::overwrite_existing);
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^grabcel "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
    const int left = geometry_value(shell, "X");
    const int top = geometry_value(shell, "Y");
    ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);

    const auto key = [&](const std::vector<std::string>& args) {
        std::vector<std::string> full = {"key", "--delay", "30"};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(x("xdotool", full).status, 0);
    };
    key({"Down", "Down", "Right"}); // (5, 10)
    EXPECT_EQ(x("xdotool", {"keydown", "Right"}).status, 0);
    std::this_thread::sleep_for(1200ms); // the X server repeats it
    EXPECT_EQ(x("xdotool", {"keyup", "Right"}).status, 0);
    key({"shift+Right", "shift+Right", "shift+Down"}); // 52 x 51
    key({"ctrl+Down"}); // 52 x 56
    key({"Shift_R+Up", "Shift_R+Left"}); // y 9, x one less

    // Waiting for keys: no CPU time, and the window shows the box.
    std::this_thread::sleep_for(300ms);
    const long before = cpu_ticks(grabcel.pid());
    std::this_thread::sleep_for(3s);
    const long used = cpu_ticks(grabcel.pid()) - before;
    EXPECT_LE(used, 3) << "clock ticks used in 3 s of waiting (1 % is 3)";
    const Picture idle_shot
        = parse_ppm(x("import", {"-window", "root", "-depth", "8", "ppm:-"}).out);

    // Each answer is typed once the dialogue shows its question, as a user
    // would: keys typed before it reach the box loop, not the console.
    const auto shows = [&](const std::string& text) {
        EXPECT_TRUE(top_row_shows(display_, picture, left, top, text))
            << "the top row never showed " << text;
    };
    key({"Return"});
    shows("Save (y/n)?");
    EXPECT_EQ(x("xdotool", {"type", "--delay", "30", "y"}).status, 0);
    key({"Return"});
    shows("Filename:");
    EXPECT_EQ(x("xdotool", {"type", "--delay", "30", "box"}).status, 0);
    key({"Return"});
    shows("Success !! Press Any Key");
    key({"space"});
    key({"Escape"});
    ASSERT_EQ(grabcel.wait(10s), std::optional<int>(0)) << log_text(dir_ / "grabcel.log");

    const auto spr = testsupport::read_bytes("box.spr");
    std::filesystem::remove("box.spr");
    std::filesystem::remove("pic.pcx");
    ASSERT_EQ(spr.size(), 4u + 52u * 56u);
    EXPECT_EQ(spr[0] | spr[1] << 8, 52);
    EXPECT_EQ(spr[2] | spr[3] << 8, 56);
    const auto [bx, by] = find_crop(picture, {spr.begin() + 4, spr.end()}, 52, 56);
    EXPECT_EQ(by, 9);
    // 5 + 5 for the press and each repeat, then one to the left.
    EXPECT_GE(bx, 14);
    EXPECT_EQ((bx + 1) % 5, 0) << bx;

    // The screenshot taken while it waited: the picture with the box, doubled.
    ASSERT_EQ(idle_shot.width, 1600);
    const auto want = shown_with_box(picture, bx, by, 52, 56);
    std::size_t wrong = 0;
    for (int y = 0; y < 960; ++y) {
        for (int xx = 0; xx < 1280; ++xx) {
            const std::size_t at = pixel_at(left + xx, top + y, 1600);
            const std::size_t pic = pixel_at(xx / 2, y / 2, 640);
            wrong += std::memcmp(&idle_shot.rgb[at], &want[pic], 3) != 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels of the waiting window that differ from the picture and box";
}

// Closing the window ends grabcel as Esc does, in its box loop and in its
// save dialogue (where nothing is written).
TEST_F(RealWindow, ClosingTheWindowEndsGrabcelAsEscDoes)
{
    const PcxPicture picture = random_picture();
    std::string error;
    ASSERT_TRUE(pcx_write_file("close.pcx", picture, error)) << error;
    for (bool in_dialogue : {false, true}) {
        Background grabcel({testsupport::program_path("grabcel").string(), "close.pcx"},
            {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
            dir_ / "grabcel.log");
        ASSERT_TRUE(grabcel.started());
        const auto found
            = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^grabcel "});
        ASSERT_EQ(found.status, 0) << found.err;
        const std::string window = found.out.substr(0, found.out.find('\n'));
        if (in_dialogue) {
            ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
            EXPECT_EQ(
                x("xdotool", {"key", "--delay", "30", "Return", "y", "Return", "n"}).status, 0);
            std::this_thread::sleep_for(300ms);
        }
        ASSERT_TRUE(close_window(display_, window));
        EXPECT_EQ(grabcel.wait(5s), std::optional<int>(0))
            << "grabcel did not end when its window closed; it wrote:\n"
            << log_text(dir_ / "grabcel.log");
        EXPECT_FALSE(std::filesystem::exists("n.spr"));
    }
    std::filesystem::remove("close.pcx");
}

TEST_F(RealWindow, ReelrunStepsOnRealSpacePressesAndSleepsWhileIdle)
{
    const displaytest::ViewerFolder art;
    const std::string ani = (art.path() / "walk.ani").string();
    const std::string pal = (art.path() / "game.pal").string();
    // The screens the window must show, from the headless runner.
    const auto ran = art.run({"reelrun", ani, pal},
        "dump f0.bin\ntap space\ndump f1.bin\ntap space\ndump f2.bin\ntap esc\n");
    ASSERT_EQ(ran.status, 0) << ran.err;

    Background reelrun({testsupport::program_path("reelrun").string(), ani, pal},
        {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
        dir_ / "reelrun.log");
    ASSERT_TRUE(reelrun.started());
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^reelrun "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
    const Area area {geometry_value(shell, "X"), geometry_value(shell, "Y"), 1280, 960};
    ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
    for (int presses = 0; presses <= 2; ++presses) {
        if (presses > 0) {
            ASSERT_EQ(x("xdotool", {"key", "space"}).status, 0);
        }
        const auto dump = art.file("f" + std::to_string(presses) + ".bin");
        EXPECT_EQ(differences(displaytest::dump_rgb(dump), area, 2), 0u)
            << "the window after " << presses << " Space presses differs from the dump";
    }

    // Nothing happens without a key: the program and its window sleep.  Two
    // seconds allow 200 ticks; under 1 % is at most 2.
    std::this_thread::sleep_for(1s); // the window drops to its idle rate
    const long before = cpu_ticks(reelrun.pid());
    std::this_thread::sleep_for(2s);
    EXPECT_LE(cpu_ticks(reelrun.pid()) - before, 2) << "processor time while idle";

    EXPECT_EQ(x("xdotool", {"key", "Escape"}).status, 0);
    EXPECT_EQ(reelrun.wait(10s), std::optional<int>(0)) << "reelrun did not end on Esc; it wrote:\n"
                                                        << log_text(dir_ / "reelrun.log");
}

TEST_F(RealWindow, ClosingTheWindowEndsHueviewAsEscDoes)
{
    testsupport::write_bytes(dir_ / "test.pal", displaytest::test_palette());
    Background hueview(
        {testsupport::program_path("hueview").string(), (dir_ / "test.pal").string()},
        {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
        dir_ / "hueview.log");
    ASSERT_TRUE(hueview.started());
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
    ASSERT_EQ(found.status, 0) << found.err;
    ASSERT_TRUE(close_window(display_, found.out.substr(0, found.out.find('\n'))));
    EXPECT_EQ(hueview.wait(5s), std::optional<int>(0))
        << "hueview did not end when its window closed; it wrote:\n"
        << log_text(dir_ / "hueview.log");
}

// However the X connection goes, the program ends within 2 s with status 1
// and says why: no thread of it may keep the process alive.
TEST_F(RealWindow, LostXConnectionEndsTheProgram)
{
    testsupport::write_bytes(dir_ / "test.pal", displaytest::test_palette());
    for (const char* how : {"client killed", "server ended"}) {
        Background hueview(
            {testsupport::program_path("hueview").string(), (dir_ / "test.pal").string()},
            {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=" + asan_options()},
            dir_ / "hueview.log");
        ASSERT_TRUE(hueview.started());
        const auto found
            = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
        ASSERT_EQ(found.status, 0) << found.err;
        if (std::string(how) == "client killed") {
            // As xkill does: the server closes the client's connection.
            ASSERT_EQ(
                x("xdotool", {"windowkill", found.out.substr(0, found.out.find('\n'))}).status, 0);
        } else {
            xvfb_->stop();
        }
        EXPECT_EQ(hueview.wait(2s), std::optional<int>(1)) << how;
        EXPECT_NE(log_text(dir_ / "hueview.log")
                      .find("hueview: lost the connection to the X display; stopped"),
            std::string::npos)
            << how << ": " << log_text(dir_ / "hueview.log");
    }
}

// The program's thread wakes the window through X; the last wake-up can
// reach the server after the window has closed.  That failed request must
// not end the process, while every other failed request still does (Xlib's
// own handler ends it with 1).
TEST_F(RealWindow, OnlyAWakeUpToAClosedWindowIsLetPass)
{
    struct Case {
        const char* request;
        int status;
    };
    for (const Case& c : {Case {"send event", 0}, Case {"map window", 1}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(STDERR_FILENO); // Xlib's report of the second case
            Display* x = XOpenDisplay(display_.c_str());
            if (x == nullptr) {
                ::_exit(3);
            }
            pc::watch_x_connection("test");
            const Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 8, 8, 0, 0, 0);
            XDestroyWindow(x, gone);
            if (std::string(c.request) == "send event") {
                XEvent wake {};
                wake.xclient.type = ClientMessage;
                wake.xclient.window = gone;
                wake.xclient.format = 32;
                XSendEvent(x, gone, False, NoEventMask, &wake);
            } else {
                XMapWindow(x, gone);
            }
            XSync(x, False);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.request;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.request;
    }
}

TEST(NoDisplay, GraphicalProgramSaysSoAndEndsWith1)
{
    testsupport::TempDir dir;
    testsupport::write_bytes(dir / "test.pal", displaytest::test_palette());
    testsupport::ProcessOptions options;
    options.environment
        = {{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}};
    const auto r = testsupport::run_process(
        testsupport::program_path("hueview"), {(dir / "test.pal").string()}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("hueview: no display to open a window on"), std::string::npos) << r.err;
    // The usage text needs no display at all.
    const auto usage = testsupport::run_process(testsupport::program_path("hueview"), {}, options);
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, "");
    EXPECT_NE(usage.out.find("Usage:hueview <palfile>"), std::string::npos);
}

TEST(NoDisplay, OnlyTheGraphicalProgramsLinkTheWindowLibrary)
{
    for (const celkit::ProgramInfo& p : celkit::programs()) {
        const auto bytes = testsupport::read_bytes(testsupport::program_path(p.name));
        ASSERT_FALSE(bytes.empty()) << p.name;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_EQ(text.find("libSDL2") != std::string_view::npos, p.graphical) << p.name;
    }
    const auto runner = testsupport::read_bytes(testsupport::program_path("celkit-run"));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(runner.data()), runner.size())
                  .find("libSDL2"),
        std::string_view::npos);
}

} // namespace
#endif
