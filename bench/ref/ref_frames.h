/* What the PNG reference programs share: the numbered frame files of a
 * prefix (<prefix><digits>.png in the prefix's folder, in the order of
 * their numbers), and the output written through a 64 KiB buffer. */
#ifndef REF_FRAMES_H
#define REF_FRAMES_H

#include <dirent.h>
#include <string.h>

#include "ref_output.h"

enum { kRefMaxFrames = 32767 };

struct ref_frame {
    char* name;
    long number;
};

static int ref_by_number(const void* a, const void* b)
{
    const long x = ((const struct ref_frame*)a)->number;
    const long y = ((const struct ref_frame*)b)->number;
    return (x > y) - (x < y);
}

/* Lists the frame files of `prefix` into `frames` (malloc'd names), sorted;
 * the count, or -1 when the folder cannot be read. */
static int ref_list_frames(const char* prefix, struct ref_frame* frames)
{
    const char* slash = strrchr(prefix, '/');
    char folder[4096] = ".";
    const char* base = prefix;
    if (slash != NULL) {
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - prefix + 1), prefix);
        base = slash + 1;
    }
    DIR* dir = opendir(folder);
    if (dir == NULL) {
        return -1;
    }
    const size_t base_bytes = strlen(base);
    int count = 0;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL && count < kRefMaxFrames) {
        const char* file = entry->d_name;
        const size_t bytes = strlen(file);
        if (bytes < base_bytes + 5 || strncmp(file, base, base_bytes) != 0
            || strcmp(file + bytes - 4, ".png") != 0) {
            continue;
        }
        char* end = NULL;
        const long number = strtol(file + base_bytes, &end, 10);
        if (end != file + bytes - 4) {
            continue;
        }
        const size_t name_bytes = strlen(prefix) + bytes - base_bytes + 1;
        frames[count].name = malloc(name_bytes);
        snprintf(frames[count].name, name_bytes, "%s%s", prefix, file + base_bytes);
        frames[count].number = number;
        ++count;
    }
    closedir(dir);
    qsort(frames, (size_t)count, sizeof *frames, ref_by_number);
    return count;
}

static unsigned char ref_buffer[64 * 1024];
static size_t ref_buffered;

/* Appends `n` bytes to the output `fd` through the buffer; 0 on failure. */
static int ref_put(int fd, const void* data, size_t n)
{
    if (ref_buffered + n > sizeof ref_buffer) {
        if (!ref_write(fd, ref_buffer, ref_buffered)) {
            return 0;
        }
        ref_buffered = 0;
    }
    if (n >= sizeof ref_buffer) {
        return ref_write(fd, data, n);
    }
    memcpy(ref_buffer + ref_buffered, data, n);
    ref_buffered += n;
    return 1;
}

/* Writes what is buffered and puts `temp` in place of `target`; 0 on failure. */
static int ref_finish(int fd, const char* temp, const char* target)
{
    const int ok = ref_write(fd, ref_buffer, ref_buffered);
    ref_buffered = 0;
    return ok && ref_commit(fd, temp, target);
}

/* The 16-bit little-endian sizes of a sprite record. */
static void ref_sizes(unsigned char* out, unsigned w, unsigned h)
{
    out[0] = (unsigned char)(w & 0xFF);
    out[1] = (unsigned char)(w >> 8 & 0xFF);
    out[2] = (unsigned char)(h & 0xFF);
    out[3] = (unsigned char)(h >> 8 & 0xFF);
}

#endif
