/* alternate: times whole commands run in turn, the order turned by one each
 * round (A B C, B C A, C A B, ...), so that the machine's drift meets each of
 * them alike and none always comes first or always follows the same one,
 * and gives each one's medians and the median of its ratios to the second
 * command taken round by round.
 *
 *   alternate RUNS COMMAND_1 [ARG ...] -- COMMAND_2 [ARG ...] [-- ...]
 *
 * A command ends only when every process it started has ended too (this
 * program takes in the orphans as their subreaper), and their CPU time is
 * the command's: a helper process that outlives the command would
 * otherwise do its last work, and have its exit counted, in the time of
 * whichever command runs next.
 *
 * Each command runs three times unmeasured, then RUNS times, with standard
 * input, output and error on /dev/null.  Wall time is the monotonic clock
 * from just before the fork to the reaping; CPU time is the child's user +
 * system time.  Prints one line a command:
 *
 *   <n> wall_ms=<median> min_ms=<fastest> max_ms=<slowest> cpu_ms=<median> ratio=<median>
 *
 * Exit status 2 on a usage error or a command that cannot be started. */
#define _DEFAULT_SOURCE /* wait4 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8, kWarmups = 3 };

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* The user + system milliseconds of `usage`. */
static double cpu_of(const struct rusage* usage)
{
    return (double)(usage->ru_utime.tv_sec + usage->ru_stime.tv_sec) * 1e3
        + (double)(usage->ru_utime.tv_usec + usage->ru_stime.tv_usec) / 1e3;
}

/* Reaps every process left behind (the orphans this subreaper took in);
 * their CPU milliseconds. */
static double reap_descendants(void)
{
    double cpu_ms = 0;
    struct rusage usage;
    int status = 0;
    while (wait4(-1, &status, 0, &usage) > 0) {
        cpu_ms += cpu_of(&usage);
    }
    return cpu_ms;
}

/* Runs `argv` once; its wall and CPU milliseconds.  0 when it could not
 * start. */
static int run_once(char** argv, double* wall_ms, double* cpu_ms)
{
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid < 0) {
        return 0;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        return 0;
    }
    *cpu_ms = cpu_of(&usage) + reap_descendants();
    *wall_ms = now_ms() - start;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The median of `n` values (sorts them). */
static double median(double* v, int n)
{
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv)
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L) != 0) {
        perror("alternate: cannot become the subreaper of the commands' processes");
        return 2;
    }
    const int runs = argc > 1 ? atoi(argv[1]) : 0;
    char** commands[kMaxCommands];
    int count = 0;
    int starts = 1; /* the next word starts a command */
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL; /* ends the command before it */
            starts = 1;
        } else if (starts && count < kMaxCommands) {
            commands[count++] = argv + i;
            starts = 0;
        }
    }
    if (runs < 1 || count < 2) {
        fprintf(stderr,
            "usage: alternate RUNS COMMAND [ARG ...] -- COMMAND [ARG ...] [-- ...]\n");
        return 2;
    }
    double* wall = calloc((size_t)(runs * count), sizeof *wall);
    double* cpu = calloc((size_t)(runs * count), sizeof *cpu);
    double* ratio = calloc((size_t)(runs * count), sizeof *ratio);
    double* column = calloc((size_t)runs, sizeof *column);
    for (int round = -kWarmups; round < runs; ++round) {
        const int first = ((round % count) + count) % count;
        for (int k = 0; k < count; ++k) {
            const int c = (first + k) % count;
            double w = 0;
            double u = 0;
            if (!run_once(commands[c], &w, &u)) {
                fprintf(stderr, "alternate: cannot run %s\n", commands[c][0]);
                return 2;
            }
            if (round >= 0) {
                wall[c * runs + round] = w;
                cpu[c * runs + round] = u;
            }
        }
    }
    for (int c = 0; c < count; ++c) {
        for (int r = 0; r < runs; ++r) {
            ratio[c * runs + r] = wall[c * runs + r] / wall[1 * runs + r];
        }
    }
    for (int c = 0; c < count; ++c) {
        memcpy(column, wall + c * runs, (size_t)runs * sizeof *column);
        const double wall_median = median(column, runs);
        const double fastest = column[0];
        const double slowest = column[runs - 1];
        const double cpu_median = median(cpu + c * runs, runs);
        printf("%d wall_ms=%.3f min_ms=%.3f max_ms=%.3f cpu_ms=%.3f ratio=%.3f\n", c + 1,
            wall_median, fastest, slowest, cpu_median, median(ratio + c * runs, runs));
    }
    return 0;
}
