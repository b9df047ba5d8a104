/* first_frame: starts a graphical command on the X display $DISPLAY and
 * tells when its first complete frame was on the screen, then how much CPU
 * it used while it waited.
 *
 *   first_frame SETTLE_MS IDLE_S COMMAND [ARG ...]
 *
 * From the command's start, the screen is sampled (eight rows across the
 * whole root window) about every millisecond for SETTLE_MS milliseconds; the
 * picture at the end counts as complete, and the first frame is the first
 * moment the samples showed it.  Then the command's CPU ticks (user + system,
 * all threads) are counted over IDLE_S seconds (0: not measured), and it is
 * ended with SIGTERM (SIGKILL after two seconds).  Prints one line:
 *
 *   first_frame_ms=<ms> idle_ticks=<n> idle_s=<s> ticks_per_s=<hz>
 *
 * Exit status 2 when the display cannot be opened or the command not started,
 * 3 when the screen never changed. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kRows = 8 };

static void sleep_us(double us)
{
    const time_t whole_s = (time_t)(us / 1e6);
    struct timespec t = {whole_s, (long)((us - (double)whole_s * 1e6) * 1e3)};
    nanosleep(&t, NULL);
}

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* FNV-1a of the sampled rows. */
static uint64_t sample(Display* x, Window root, int width, int height)
{
    uint64_t hash = 1469598103934665603ull;
    for (int k = 0; k < kRows; ++k) {
        XImage* row = XGetImage(x, root, 0, height * (2 * k + 1) / (2 * kRows), (unsigned)width,
            1, AllPlanes, ZPixmap);
        if (row == NULL) {
            continue;
        }
        const unsigned char* p = (const unsigned char*)row->data;
        for (int i = 0; i < row->bytes_per_line; ++i) {
            hash = (hash ^ p[i]) * 1099511628211ull;
        }
        XDestroyImage(row);
    }
    return hash;
}

/* User + system ticks of process `pid`, or -1. */
static long cpu_ticks(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (f == NULL) {
        return -1;
    }
    char text[1024];
    const size_t got = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[got] = '\0';
    const char* p = strrchr(text, ')'); /* the name may hold spaces */
    unsigned long utime = 0;
    unsigned long stime = 0;
    if (p == NULL
        || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime)
            != 2) {
        return -1;
    }
    return (long)(utime + stime);
}

static void end_child(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, NULL, WNOHANG) == pid) {
            return;
        }
        sleep_us(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: first_frame SETTLE_MS IDLE_S COMMAND [ARG ...]\n");
        return 2;
    }
    const double settle_ms = atof(argv[1]);
    const double idle_s = atof(argv[2]);
    Display* x = XOpenDisplay(NULL);
    if (x == NULL) {
        fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(x);
    const int width = DisplayWidth(x, DefaultScreen(x));
    const int height = DisplayHeight(x, DefaultScreen(x));
    const uint64_t before = sample(x, root, width, height);

    const double start_ms = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    if (pid < 0) {
        return 2;
    }
    uint64_t last = before;
    double last_change_ms = -1;
    /* The moments the samples changed, and what they showed from then on. */
    enum { kMaxChanges = 4096 };
    static double when[kMaxChanges];
    static uint64_t what[kMaxChanges];
    int changes = 0;
    while (now_ms() - start_ms < settle_ms) {
        const uint64_t h = sample(x, root, width, height);
        if (h != last && changes < kMaxChanges) {
            last = h;
            last_change_ms = now_ms() - start_ms;
            when[changes] = last_change_ms;
            what[changes] = h;
            ++changes;
        }
        sleep_us(500);
    }
    if (last_change_ms < 0) {
        fprintf(stderr, "first_frame: the screen never changed\n");
        end_child(pid);
        return 3;
    }
    double first_ms = last_change_ms;
    for (int i = 0; i < changes; ++i) {
        if (what[i] == last) {
            first_ms = when[i];
            break;
        }
    }
    long idle_ticks = 0;
    if (idle_s > 0) {
        const long t0 = cpu_ticks(pid);
        sleep_us(idle_s * 1e6);
        idle_ticks = cpu_ticks(pid) - t0;
    }
    end_child(pid);
    XCloseDisplay(x);
    printf("first_frame_ms=%.1f idle_ticks=%ld idle_s=%g ticks_per_s=%ld\n", first_ms, idle_ticks,
        idle_s, sysconf(_SC_CLK_TCK));
    return 0;
}
