/* cut_many: the yardstick for cutcel's many-files form.  For each cutout:
 * reads the header, takes the file only when its first byte is 0x0A and it
 * is longer than 897 bytes, reads the data area and expands its runs into a
 * 65535-byte buffer, and writes the first width x height bytes as a sprite
 * file DIR/<name>.spr (the sizes, then the pixels) the way every reference
 * program writes (a temporary file renamed over the target); prints
 * cutcel's console text.
 *
 *   cut_many DIR PCCFILE... */
#include <string.h>

#include "ref_output.h"

enum { kPictureBytes = 65535, kHeaderBytes = 128, kOverheadBytes = 897 };

static unsigned char pixels[kPictureBytes];
static unsigned char data[1 << 20];

/* Expands the PCX runs of data[0, n) into `pixels`; the bytes written. */
static size_t expand(size_t n)
{
    size_t in = 0, out = 0;
    while (in < n && out < kPictureBytes) {
        const unsigned char b = data[in++];
        if (b < 0xC0) {
            pixels[out++] = b;
        } else if (in < n) {
            size_t count = b & 0x3F;
            if (count > kPictureBytes - out) {
                count = kPictureBytes - out;
            }
            memset(pixels + out, data[in++], count);
            out += count;
        }
    }
    return out;
}

/* DIR/<the last part of `input` without its extension>.spr into `name`. */
static void output_name(char* name, size_t name_bytes, const char* dir, const char* input)
{
    const char* base = strrchr(input, '/');
    base = base ? base + 1 : input;
    const char* dot = strrchr(base, '.');
    const int stem = dot && dot > base ? (int)(dot - base) : (int)strlen(base);
    snprintf(name, name_bytes, "%s/%.*s.spr", dir, stem, base);
}

/* Converts `input` into `output`; 0 on failure, told on standard error. */
static int convert(const char* input, const char* output)
{
    const int in = open(input, O_RDONLY | O_CLOEXEC);
    unsigned char header[kHeaderBytes];
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || pread(in, header, sizeof header, 0) < 1
        || header[0] != 0x0A || st.st_size <= kOverheadBytes
        || (size_t)st.st_size - kOverheadBytes > sizeof data) {
        fprintf(stderr, "cut_many: %s: not a PCX cutout\n", input);
        if (in >= 0) {
            close(in);
        }
        return 0;
    }
    const size_t data_bytes = (size_t)st.st_size - kOverheadBytes;
    const ssize_t got = pread(in, data, data_bytes, kHeaderBytes);
    close(in);
    const int w = (header[8] | header[9] << 8) - (header[4] | header[5] << 8) + 1;
    const int h = (header[10] | header[11] << 8) - (header[6] | header[7] << 8) + 1;
    if (got != (ssize_t)data_bytes || w < 0 || h < 0 || expand(data_bytes) < (size_t)(w * h)) {
        fprintf(stderr, "cut_many: %s: damaged\n", input);
        return 0;
    }
    const unsigned char sizes[4]
        = {(unsigned char)w, (unsigned char)(w >> 8), (unsigned char)h, (unsigned char)(h >> 8)};
    char temp[4096];
    const int out = ref_create(output, temp, sizeof temp);
    if (out < 0 || !ref_write(out, sizes, 4) || !ref_write(out, pixels, (size_t)(w * h))
        || !ref_commit(out, temp, output)) {
        fprintf(stderr, "cut_many: %s: cannot write\n", output);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: cut_many DIR PCCFILE...\n");
        return 1;
    }
    printf("CUTCEL - cutout to sprite converter\n\nCopyright (C) the celkit authors\n"
           "Written by the celkit authors for the celkit picture toolchain");
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        char name[4096];
        output_name(name, sizeof name, argv[1], argv[i]);
        if (convert(argv[i], name)) {
            printf("\n\nSucess !! %s to %s", argv[i], name);
        } else {
            failed = 1;
        }
    }
    return failed;
}
