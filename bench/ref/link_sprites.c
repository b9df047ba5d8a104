/* link_sprites: the yardstick for celreel.  Reads every sprite file
 * <prefix>0.spr ... <prefix>N-1.spr (4 bytes of sizes, then the pixels) into
 * a buffer of its own, then writes the animation: the count, then each
 * sprite's record, through a 64 KiB buffer; releases the buffers at the end,
 * as celreel's sprites are; prints celreel's console text.
 *
 *   link_sprites <prefix> <anifile> <count> */
#include <string.h>

#include "ref_output.h"

struct frame {
    unsigned char size[4];
    unsigned char* pixels;
    size_t bytes;
};

static unsigned char out_buffer[64 * 1024];
static size_t buffered;

static int put(int fd, const void* data, size_t n)
{
    if (buffered + n > sizeof out_buffer) {
        if (!ref_write(fd, out_buffer, buffered)) {
            return 0;
        }
        buffered = 0;
    }
    if (n >= sizeof out_buffer) {
        return ref_write(fd, data, n);
    }
    memcpy(out_buffer + buffered, data, n);
    buffered += n;
    return 1;
}

/* `prefix`, the decimal digits of `i` and ".spr" into `name`. */
static void frame_name(char* name, const char* prefix, size_t prefix_bytes, int i)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = (char)('0' + i % 10);
        i /= 10;
    } while (i > 0);
    memcpy(name, prefix, prefix_bytes);
    char* p = name + prefix_bytes;
    while (n > 0) {
        *p++ = digits[--n];
    }
    memcpy(p, ".spr", 5);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: link_sprites <prefix> <anifile> <count>\n");
        return 1;
    }
    ref_banner("CELREEL - sprites to animation linker");
    printf("Making Ani File ... \n");
    const int count = atoi(argv[3]);
    struct frame* frames = calloc((size_t)(count > 0 ? count : 1), sizeof *frames);
    const size_t prefix_bytes = strlen(argv[1]);
    char* name = malloc(prefix_bytes + 16);
    for (int i = 0; i < count; ++i) {
        frame_name(name, argv[1], prefix_bytes, i);
        const int in = open(name, O_RDONLY | O_CLOEXEC);
        if (in < 0 || pread(in, frames[i].size, 4, 0) != 4) {
            fprintf(stderr, "link_sprites: %s: cannot read\n", name);
            return 1;
        }
        const int w = (short)(frames[i].size[0] | frames[i].size[1] << 8);
        const int h = (short)(frames[i].size[2] | frames[i].size[3] << 8);
        frames[i].bytes = (size_t)w * (size_t)h;
        frames[i].pixels = malloc(frames[i].bytes + 1);
        if (w < 0 || h < 0 || pread(in, frames[i].pixels, frames[i].bytes, 4)
            != (ssize_t)frames[i].bytes) {
            fprintf(stderr, "link_sprites: %s: short\n", name);
            return 1;
        }
        close(in);
    }
    char temp[4096];
    const int out = ref_create(argv[2], temp, sizeof temp);
    const unsigned char n[2] = {(unsigned char)(count & 0xFF), (unsigned char)(count >> 8 & 0xFF)};
    int ok = out >= 0 && put(out, n, 2);
    for (int i = 0; ok && i < count; ++i) {
        ok = put(out, frames[i].size, 4) && put(out, frames[i].pixels, frames[i].bytes);
    }
    if (!ok || !ref_write(out, out_buffer, buffered) || !ref_commit(out, temp, argv[2])) {
        fprintf(stderr, "link_sprites: %s: cannot write\n", argv[2]);
        return 1;
    }
    printf("Completed !! %s is made from %d numbers of %s??.spr", argv[2], count, argv[1]);
    for (int i = 0; i < count; ++i) {
        free(frames[i].pixels);
    }
    free(frames);
    free(name);
    return 0;
}
