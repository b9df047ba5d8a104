// The real window: hueview under Xvfb, its picture on the X screen compared
// with the headless runner's dump, ended by a key sent through X; and the
// message when there is no display at all.
#ifdef CELKIT_HAVE_WINDOW
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Before Xlib, whose Status macro would rename a member here.
#include "fileio/pcxwrite.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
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

namespace celkit::test {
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
        ProcessOptions options;
        options.fd_3 = fds[1];
        xvfb_ = std::make_unique<BackgroundProcess>(on_path("Xvfb"),
            std::vector<std::string> {
                "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"},
            dir_ / "xvfb.log", options);
        ::close(fds[1]);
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

    // Starts `program` of this build on the X server with `args`, in the
    // test's folder; what it writes goes to <program>.log there.
    BackgroundProcess start_on_display(const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::string>>& more_environment = {})
    {
        ProcessOptions options;
        options.cwd = dir_.path();
        options.environment
            = {{"DISPLAY", display_}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", asan_options()}};
        options.environment.insert(
            options.environment.end(), more_environment.begin(), more_environment.end());
        options.unset_environment = {"WAYLAND_DISPLAY"};
        return BackgroundProcess(program_path(program), args, dir_ / (program + ".log"), options);
    }

    ProcessResult x(const std::string& tool, const std::vector<std::string>& args)
    {
        ProcessOptions options;
        options.environment = {{"DISPLAY", display_}};
        options.timeout = 20s;
        return run_process(on_path(tool), args, options);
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

    TempDir dir_;
    std::unique_ptr<BackgroundProcess> xvfb_;
    std::string display_;
};

std::string log_text(const std::filesystem::path& path)
{
    const auto bytes = read_bytes(path);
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
    write_bytes(dir_ / "test.pal", test_palette());
    const std::string pal = (dir_ / "test.pal").string();

    // The screen the window must show, from the headless runner.
    write_bytes(dir_ / "keys.txt", {'t', 'a', 'p', ' ', '_', 'q', '\n'});
    ProcessOptions headless;
    headless.cwd = dir_.path();
    const auto ran = run_process(program_path("celkit-run"),
        {"--keys", "keys.txt", "--dump", "d.bin", "hueview", "test.pal"}, headless);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto expected = dump_rgb(read_bytes(dir_ / "d.bin"));

    BackgroundProcess hueview = start_on_display("hueview", {pal});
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

// Processor time (user and system, every thread) that process `pid` has
// used, to the nanosecond; empty when its clock cannot be read.
std::optional<std::chrono::nanoseconds> cpu_time(pid_t pid)
{
    clockid_t clock {};
    timespec used {};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
        return {};
    }
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// Whether the programs run under the thread sanitizer, whose own thread
// wakes ten times a second whatever the program does: on a loaded machine
// it alone takes 1-10 ms in 2 s, so a program's sleep is measured in the
// plain build only (the sanitized one still runs every key through).
#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerThread = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSanitizerThread = true;
#else
constexpr bool kSanitizerThread = false;
#endif
#else
constexpr bool kSanitizerThread = false;
#endif

// The processor time, in milliseconds, that process `pid` uses in the next
// `span` of wall time; -1 when its clock cannot be read.
double cpu_ms_in(pid_t pid, std::chrono::milliseconds span)
{
    const auto before = cpu_time(pid);
    std::this_thread::sleep_for(span);
    const auto after = cpu_time(pid);
    if (!before || !after) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(*after - *before).count();
}

// Waits, up to `bound`, for a tenth of a second in which process `pid` uses
// under 1 % of a processor: it has done with the keys sent before and waits.
bool settles(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        const double used_ms = cpu_ms_in(pid, 100ms);
        if (used_ms < 0) {
            return false;
        }
        if (used_ms < 1) {
            return true;
        }
    }
    return false;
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

// The 8-bit colour channel `c` that index `index` of `p`'s palette shows.
std::uint8_t shown_channel(const PcxPicture& p, std::uint8_t index, std::size_t c)
{
    return pc::dac_to_8bit(static_cast<std::uint8_t>(p.palette[index * 3u + c] >> 2));
}

// The picture as the window shows it, with the box drawn (outline inverted,
// corners twice), as RGB.
std::vector<std::uint8_t> shown_with_box(const PcxPicture& p, int bx, int by, int bw, int bh)
{
    std::vector<std::uint8_t> page = p.pixels;
    xor_box_outline(page, bx, by, bw, bh);
    std::vector<std::uint8_t> rgb(page.size() * 3);
    for (std::size_t at = 0; at < page.size(); ++at) {
        for (std::size_t c = 0; c < 3; ++c) {
            rgb[at * 3 + c] = shown_channel(p, page[at], c);
        }
    }
    return rgb;
}

// Whether `shot` shows rows `first_row` to `last_row` of `page` (640 x 480
// indices in `p`'s palette) doubled, the page's corner at (left, top).
bool shot_shows_rows(const Picture& shot, const PcxPicture& p, int left, int top,
    const std::vector<std::uint8_t>& page, int first_row, int last_row)
{
    if (shot.width != 1600 || shot.height != 1200) {
        return false;
    }
    for (int y = first_row * 2; y < (last_row + 1) * 2; ++y) {
        for (int xx = 0; xx < 1280; ++xx) {
            const std::uint8_t index = page[pixel_at(xx / 2, y / 2, 640, 1)];
            const std::size_t at = pixel_at(left + xx, top + y, 1600);
            for (std::size_t c = 0; c < 3; ++c) {
                if (shot.rgb[at + c] != shown_channel(p, index, c)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Takes the X screen of `display` again and again, for up to 10 s, until
// `seen` accepts a shot; whether it did.
bool screen_comes_to(const std::string& display, const std::function<bool(const Picture&)>& seen)
{
    ProcessOptions options;
    options.environment = {{"DISPLAY", display}};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (seen(parse_ppm(
                run_process(on_path("import"), {"-window", "root", "-depth", "8", "ppm:-"}, options)
                    .out))) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Waits (up to 10 s) until the window at (left, top), shown at 2x, has
// `text` in its top text row as the console writes it (colour 15 on colour
// 0 of `p`'s palette) and nothing else there.
bool top_row_shows(
    const std::string& display, const PcxPicture& p, int left, int top, const std::string& text)
{
    std::vector<std::uint8_t> page(640u * 480u, 0);
    draw_console_text(page, 1, 1, text);
    return screen_comes_to(display,
        [&](const Picture& shot) { return shot_shows_rows(shot, p, left, top, page, 0, 15); });
}

// Waits (up to 10 s) until the window at (left, top), shown at 2x, shows the
// rows of grabcel's 50 x 50 box at (x, by) over `p` for an x of at least
// `least_x` (on grabcel's steps of 5 from 0); that x, or -1.
int box_reaches(
    const std::string& display, const PcxPicture& p, int left, int top, int least_x, int by)
{
    int found = -1;
    screen_comes_to(display, [&](const Picture& shot) {
        for (int bx = least_x; bx + 50 <= 640; bx += 5) {
            std::vector<std::uint8_t> page = p.pixels;
            xor_box_outline(page, bx, by, 50, 50);
            if (shot_shows_rows(shot, p, left, top, page, by, by + 49)) {
                found = bx;
                return true;
            }
        }
        return false;
    });
    return found;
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
    BackgroundProcess grabcel = start_on_display("grabcel", {"pic.pcx"});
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
    // Held until the X server's repeat has moved the box past the press's
    // step: at least to x 15.
    EXPECT_GE(box_reaches(display_, picture, left, top, 15, 10), 15)
        << "the held arrow never repeated";
    EXPECT_EQ(x("xdotool", {"keyup", "Right"}).status, 0);
    key({"shift+Right", "shift+Right", "shift+Down"}); // 52 x 51
    key({"ctrl+Down"}); // 52 x 56
    key({"Shift_R+Up", "Shift_R+Left"}); // y 9, x one less

    // Waiting for keys: no CPU time, and the window shows the box.  Once
    // the last key is dealt with, 3 s of waiting are measured to the
    // nanosecond; a window still looking 30 times a second would use some
    // milliseconds of them.
    EXPECT_TRUE(settles(grabcel.pid(), 3s)) << "grabcel kept working after the last key";
    const double used_ms = cpu_ms_in(grabcel.pid(), 3s);
    EXPECT_GE(used_ms, 0) << "grabcel's processor clock cannot be read";
    if (!kSanitizerThread) {
        EXPECT_LE(used_ms, 6) << "milliseconds of processor time in 3 s of waiting (0.2 % is 6)";
    }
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

    const auto spr = read_bytes(dir_ / "box.spr");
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
    ASSERT_TRUE(pcx_write_file((dir_ / "close.pcx").string(), picture, error)) << error;
    for (bool in_dialogue : {false, true}) {
        BackgroundProcess grabcel = start_on_display("grabcel", {"close.pcx"});
        const auto found
            = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^grabcel "});
        ASSERT_EQ(found.status, 0) << found.err;
        const std::string window = found.out.substr(0, found.out.find('\n'));
        if (in_dialogue) {
            ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
            EXPECT_EQ(
                x("xdotool", {"key", "--delay", "30", "Return", "y", "Return", "n"}).status, 0);
            const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
            EXPECT_TRUE(top_row_shows(display_, picture, geometry_value(shell, "X"),
                geometry_value(shell, "Y"), "Filename:n"))
                << "the dialogue never showed the name typed";
        }
        ASSERT_TRUE(close_window(display_, window));
        EXPECT_EQ(grabcel.wait(5s), std::optional<int>(0))
            << "grabcel did not end when its window closed; it wrote:\n"
            << log_text(dir_ / "grabcel.log");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "n.spr"));
    }
}

TEST_F(RealWindow, ReelrunStepsOnRealSpacePressesAndSleepsWhileIdle)
{
    const ViewerFolder art;
    const std::string ani = (art.path() / "walk.ani").string();
    const std::string pal = (art.path() / "game.pal").string();
    // The screens the window must show, from the headless runner.
    const auto ran = art.run({"reelrun", ani, pal},
        "dump f0.bin\ntap space\ndump f1.bin\ntap space\ndump f2.bin\ntap esc\n");
    ASSERT_EQ(ran.status, 0) << ran.err;

    BackgroundProcess reelrun = start_on_display("reelrun", {ani, pal});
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
        EXPECT_EQ(differences(dump_rgb(dump), area, 2), 0u)
            << "the window after " << presses << " Space presses differs from the dump";
    }

    // Nothing happens without a key: the program and its window sleep.  Once
    // the last press is dealt with, 2 s are measured; 0.2 % of them is 4 ms.
    EXPECT_TRUE(settles(reelrun.pid(), 3s)) << "reelrun kept working after the last press";
    const double used_ms = cpu_ms_in(reelrun.pid(), 2s);
    EXPECT_GE(used_ms, 0) << "reelrun's processor clock cannot be read";
    if (!kSanitizerThread) {
        EXPECT_LE(used_ms, 4) << "milliseconds of processor time while idle";
    }

    EXPECT_EQ(x("xdotool", {"key", "Escape"}).status, 0);
    EXPECT_EQ(reelrun.wait(10s), std::optional<int>(0)) << "reelrun did not end on Esc; it wrote:\n"
                                                        << log_text(dir_ / "reelrun.log");
}

TEST_F(RealWindow, ClosingTheWindowEndsHueviewAsEscDoes)
{
    write_bytes(dir_ / "test.pal", test_palette());
    BackgroundProcess hueview = start_on_display("hueview", {(dir_ / "test.pal").string()});
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
    ASSERT_EQ(found.status, 0) << found.err;
    ASSERT_TRUE(close_window(display_, found.out.substr(0, found.out.find('\n'))));
    EXPECT_EQ(hueview.wait(5s), std::optional<int>(0))
        << "hueview did not end when its window closed; it wrote:\n"
        << log_text(dir_ / "hueview.log");
}

// The window's own keys never reach the program: hueview ends on any key,
// so it still runs after Ctrl+F5 (the screen saved under a new name, the
// same picture as --shot writes) and Alt+Enter; the scale asked for opens
// the window at that size.
TEST_F(RealWindow, TheWindowsOwnKeysNeverReachTheProgram)
{
    write_bytes(dir_ / "test.pal", test_palette());
    write_bytes(dir_ / "keys.txt", {'t', 'a', 'p', ' ', '_', 'q', '\n'});
    ProcessOptions headless;
    headless.cwd = dir_.path();
    const auto ran = run_process(program_path("celkit-run"),
        {"--keys", "keys.txt", "--shot", "expected.png", "hueview", "test.pal"}, headless);
    ASSERT_EQ(ran.status, 0) << ran.err;

    BackgroundProcess hueview = start_on_display("hueview", {"test.pal"}, {{"CELKIT_SCALE", "1"}});
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const auto size_of = [&] {
        const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
        return std::pair {geometry_value(shell, "WIDTH"), geometry_value(shell, "HEIGHT")};
    };
    EXPECT_EQ(size_of(), (std::pair {640, 480}));
    ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);

    const auto comes = [&](const std::string& name) {
        for (int i = 0; i < 100 && !std::filesystem::exists(dir_ / name); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return std::filesystem::exists(dir_ / name);
    };
    // A name already taken is passed over, its file left alone.
    write_bytes(dir_ / "hueview_002.png", {'m', 'i', 'n', 'e'});
    for (const char* name : {"hueview_001.png", "hueview_003.png"}) {
        ASSERT_EQ(x("xdotool", {"key", "ctrl+F5"}).status, 0);
        ASSERT_TRUE(comes(name)) << name << "; hueview wrote:\n" << log_text(dir_ / "hueview.log");
        EXPECT_TRUE(read_bytes(dir_ / name) == read_bytes(dir_ / "expected.png")) << name;
    }
    EXPECT_TRUE(
        read_bytes(dir_ / "hueview_002.png") == std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
    // Alt+Enter asks the window manager for the whole screen (a bare X server
    // has none to grant it): what is seen here is that Enter never reaches
    // hueview.
    ASSERT_EQ(x("xdotool", {"key", "alt+Return"}).status, 0);
    ASSERT_EQ(x("xdotool", {"key", "alt+KP_Enter"}).status, 0);
    EXPECT_EQ(hueview.wait(300ms), std::nullopt) << "a window key reached hueview";

    ASSERT_EQ(x("xdotool", {"key", "space"}).status, 0);
    EXPECT_EQ(hueview.wait(10s), std::optional<int>(0)) << log_text(dir_ / "hueview.log");
    EXPECT_NE(log_text(dir_ / "hueview.log").find("hueview: the screen saved as hueview_003.png"),
        std::string::npos)
        << log_text(dir_ / "hueview.log");
}

// Alt+Enter never reaches grabcel, whose Enter opens the save dialogue:
// Esc right after it still ends grabcel, where the dialogue would take it
// as typed text.
TEST_F(RealWindow, AltEnterDoesNotOpenGrabcelsSaveDialogue)
{
    std::string error;
    ASSERT_TRUE(pcx_write_file((dir_ / "pic.pcx").string(), random_picture(), error)) << error;
    BackgroundProcess grabcel = start_on_display("grabcel", {"pic.pcx"});
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^grabcel "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
    ASSERT_EQ(
        x("xdotool", {"key", "--delay", "30", "alt+Return", "alt+KP_Enter", "Escape"}).status, 0);
    EXPECT_EQ(grabcel.wait(5s), std::optional<int>(0))
        << "grabcel did not end on Esc after Alt+Enter; it wrote:\n"
        << log_text(dir_ / "grabcel.log");
}

// A scale that is not a whole number from 1 to 8 is named, and the usual
// scale used.
TEST_F(RealWindow, AScaleItCannotUseIsNamed)
{
    write_bytes(dir_ / "test.pal", test_palette());
    BackgroundProcess hueview
        = start_on_display("hueview", {"test.pal"}, {{"CELKIT_SCALE", "2.5"}});
    const auto found = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^hueview "});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    const std::string shell = x("xdotool", {"getwindowgeometry", "--shell", window}).out;
    EXPECT_EQ(geometry_value(shell, "WIDTH"), 1280) << shell;
    ASSERT_EQ(x("xdotool", {"windowfocus", "--sync", window}).status, 0);
    ASSERT_EQ(x("xdotool", {"key", "space"}).status, 0);
    EXPECT_EQ(hueview.wait(10s), std::optional<int>(0));
    EXPECT_NE(log_text(dir_ / "hueview.log")
                  .find("celkit: warning: CELKIT_SCALE='2.5' is not a whole number from 1 to 8"),
        std::string::npos)
        << log_text(dir_ / "hueview.log");
}

// However the X connection or the window goes, the program ends within 2 s
// with status 1 and says why: no thread of it may keep the process alive,
// and no raw X error stands in for the message.
TEST_F(RealWindow, LostXConnectionEndsTheProgram)
{
    const ViewerFolder art;
    const std::string pal = (art.path() / "game.pal").string();
    const std::string ani = (art.path() / "walk.ani").string();
    const std::string spr = (art.path() / "walk0.spr").string();
    struct Case {
        std::string program;
        std::vector<std::string> files;
        std::string how;
    };
    const Case cases[] = {
        {"hueview", {pal}, "client killed"}, {"hueview", {pal}, "window destroyed"},
        {"reelrun", {ani, pal}, "window destroyed"}, {"celview", {spr, pal}, "window destroyed"},
        {"hueview", {pal}, "server ended"}, // the last: no display after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + ", " + c.how);
        BackgroundProcess program = start_on_display(c.program, c.files);
        const auto found
            = x("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + c.program + " "});
        ASSERT_EQ(found.status, 0) << found.err;
        const std::string window = found.out.substr(0, found.out.find('\n'));
        if (c.how == "client killed") {
            // As xkill does: the server closes the client's connection.
            ASSERT_EQ(x("xdotool", {"windowkill", window}).status, 0);
        } else if (c.how == "window destroyed") {
            // Another client destroys the window; the connection stays.
            ASSERT_EQ(x("xdotool", {"windowclose", window}).status, 0);
        } else {
            xvfb_->stop();
        }
        EXPECT_EQ(program.wait(2s), std::optional<int>(1));
        const std::string said = log_text(dir_ / (c.program + ".log"));
        EXPECT_NE(said.find(c.program + ": lost the connection to the X display; stopped"),
            std::string::npos)
            << said;
        EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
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
    TempDir dir;
    write_bytes(dir / "test.pal", test_palette());
    ProcessOptions options;
    options.environment
        = {{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}};
    const auto r = run_process(program_path("hueview"), {(dir / "test.pal").string()}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("hueview: no display to open a window on"), std::string::npos) << r.err;
    // The usage text needs no display at all.
    const auto usage = run_process(program_path("hueview"), {}, options);
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, "");
    EXPECT_NE(usage.out.find("Usage:hueview <palfile>"), std::string::npos);
}

TEST(NoDisplay, OnlyTheGraphicalProgramsLinkTheWindowLibrary)
{
    for (const celkit::ProgramInfo& p : celkit::programs()) {
        const auto bytes = read_bytes(program_path(p.name));
        ASSERT_FALSE(bytes.empty()) << p.name;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_EQ(text.find("libSDL2") != std::string_view::npos, p.graphical) << p.name;
    }
    const auto runner = read_bytes(program_path("celkit-run"));
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(runner.data()), runner.size())
                  .find("libSDL2"),
        std::string_view::npos);
}

} // namespace
} // namespace celkit::test
#endif
