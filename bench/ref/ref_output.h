/* What the reference programs share: the console text and the output as
 * celkit's converters make them: a three-line banner first, the output
 * written beside the target under a temporary name and renamed over it once
 * complete. */
#ifndef REF_OUTPUT_H
#define REF_OUTPUT_H

#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

/* The banner: a title, a copyright line and a credit. */
static inline void ref_banner(const char* title)
{
    printf("%s\n%s\n%s\n\n", title, "Copyright (C) the celkit authors",
        "Written by the celkit authors for the celkit picture toolchain");
}

/* Opens a temporary file beside `target` (its name in `temp`); -1 on failure. */
static int ref_create(const char* target, char* temp, size_t temp_bytes)
{
    struct stat st;
    if (stat(target, &st) == 0 && access(target, W_OK) != 0) {
        return -1;
    }
    const int length = snprintf(temp, temp_bytes, "%s.%d.tmp", target, (int)getpid());
    if (length < 0 || (size_t)length >= temp_bytes) {
        return -1;
    }
    return open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

/* Writes all `n` bytes of `data` to `fd`; 0 on failure. */
static int ref_write(int fd, const void* data, size_t n)
{
    const unsigned char* p = (const unsigned char*)data;
    while (n > 0) {
        const ssize_t r = write(fd, p, n);
        if (r <= 0) {
            return 0;
        }
        p += r;
        n -= (size_t)r;
    }
    return 1;
}

/* Closes `fd` and puts `temp` in place of `target`; 0 on failure. */
static int ref_commit(int fd, const char* temp, const char* target)
{
    return close(fd) == 0 && rename(temp, target) == 0;
}

#endif
