/* link_sprites: the yardstick for celreel.  Reads each sprite file
 * <prefix>0.spr ... <prefix>N-1.spr (4 bytes of sizes, then the pixels) into
 * one reused buffer and appends its record to the animation (the count,
 * then each sprite's record) through a 64 KiB buffer, in a temporary file
 * renamed over the target once every sprite was read, removed when one
 * cannot be; prints celreel's console text.
 *
 *   link_sprites <prefix> <anifile> <count> */
#include <string.h>

#include "ref_output.h"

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
    const size_t prefix_bytes = strlen(argv[1]);
    char* name = malloc(prefix_bytes + 16);
    static unsigned char pixels[65535];
    char temp[4096];
    const int out = ref_create(argv[2], temp, sizeof temp);
    const unsigned char n[2] = {(unsigned char)(count & 0xFF), (unsigned char)(count >> 8 & 0xFF)};
    int ok = out >= 0 && put(out, n, 2);
    for (int i = 0; ok && i < count; ++i) {
        frame_name(name, argv[1], prefix_bytes, i);
        unsigned char size[4];
        const int in = open(name, O_RDONLY | O_CLOEXEC);
        if (in < 0 || pread(in, size, 4, 0) != 4) {
            fprintf(stderr, "link_sprites: %s: cannot read\n", name);
            unlink(temp);
            return 1;
        }
        const int w = (short)(size[0] | size[1] << 8);
        const int h = (short)(size[2] | size[3] << 8);
        const size_t bytes = (size_t)w * (size_t)h;
        if (w < 0 || h < 0 || bytes > sizeof pixels
            || pread(in, pixels, bytes, 4) != (ssize_t)bytes) {
            fprintf(stderr, "link_sprites: %s: short\n", name);
            unlink(temp);
            return 1;
        }
        close(in);
        ok = put(out, size, 4) && put(out, pixels, bytes);
    }
    if (!ok || !ref_write(out, out_buffer, buffered) || !ref_commit(out, temp, argv[2])) {
        fprintf(stderr, "link_sprites: %s: cannot write\n", argv[2]);
        if (out >= 0) {
            unlink(temp);
        }
        return 1;
    }
    printf("Completed !! %s is made from %d numbers of %s??.spr", argv[2], count, argv[1]);
    free(name);
    return 0;
}
