/* png_zlib: the yardstick for pngcel's reading of small pictures: the same
 * jobs with zlib alone.  Reads the whole file, checks every chunk's sum,
 * inflates all the IDAT data at once into the filtered rows, undoes the
 * filters and unpacks 1, 2 and 4 bits to a byte an index (no interlace);
 * writes as png_libpng does.
 *
 *   png_zlib sprite <pngfile> <sprfile>
 *   png_zlib reel <prefix> <anifile> */
#include <zlib.h>

#include "ref_frames.h"

enum { kMaxFile = 1 << 20, kMaxPixels = 65535 };

static unsigned be32(const unsigned char* p)
{
    return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
}

static int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/* Undoes the filters of `height` rows of `bytes` bytes (each after its
 * filter byte) in place; 0 for a filter that is not one. */
static int unfilter(unsigned char* rows, size_t bytes, unsigned height)
{
    for (unsigned y = 0; y < height; ++y) {
        unsigned char* r = rows + (size_t)y * (bytes + 1) + 1;
        const unsigned char* up = y > 0 ? r - (bytes + 1) : NULL;
        const int filter = r[-1];
        for (size_t x = 0; x < bytes; ++x) {
            const int a = x > 0 ? r[x - 1] : 0, b = up ? up[x] : 0, c = x > 0 && up ? up[x - 1] : 0;
            const int add = filter == 0 ? 0
                : filter == 1           ? a
                : filter == 2           ? b
                : filter == 3           ? (a + b) / 2
                : filter == 4           ? paeth(a, b, c)
                                        : -1;
            if (add < 0) {
                return 0;
            }
            r[x] = (unsigned char)(r[x] + add);
        }
    }
    return 1;
}

static unsigned char file[kMaxFile];
static unsigned char filtered[kMaxPixels * 2 + 65536];

/* Reads the indexed PNG `name` into `pixels`, its size into `w` and `h`; 0
 * on failure. */
static int read_png(const char* name, unsigned char* pixels, unsigned* w, unsigned* h)
{
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    const ssize_t size = fd >= 0 ? read(fd, file, sizeof file) : -1;
    if (fd >= 0) {
        close(fd);
    }
    if (size < 8 + 25 || memcmp(file, "\x89PNG\r\n\x1a\n", 8) != 0) {
        return 0;
    }
    z_stream z = {0};
    inflateInit(&z);
    z.next_out = filtered;
    unsigned depth = 8;
    size_t row_bytes = 0;
    int ended = 0;
    for (size_t at = 8; at + 12 <= (size_t)size && !ended;) {
        const unsigned length = be32(file + at);
        const unsigned char* type = file + at + 4;
        if (length > (size_t)size - at - 12
            || crc32(0, type, length + 4) != be32(file + at + 8 + length)) {
            break;
        }
        if (memcmp(type, "IHDR", 4) == 0) {
            *w = be32(type + 4);
            *h = be32(type + 8);
            depth = type[12];
            if (type[13] != 3 || type[16] != 0 || (size_t)*w * *h > kMaxPixels) {
                break;
            }
            row_bytes = ((size_t)*w * depth + 7) / 8;
            z.avail_out = (unsigned)((row_bytes + 1) * *h);
        } else if (memcmp(type, "IDAT", 4) == 0) {
            z.next_in = file + at + 8;
            z.avail_in = length;
            const int r = inflate(&z, Z_NO_FLUSH);
            ended = r == Z_STREAM_END;
            if (r != Z_OK && !ended) {
                break;
            }
        }
        at += 12 + (size_t)length;
    }
    inflateEnd(&z);
    if (!ended || z.avail_out != 0 || !unfilter(filtered, row_bytes, *h)) {
        return 0;
    }
    const unsigned per_byte = 8 / depth, mask = (1u << depth) - 1;
    for (unsigned y = 0; y < *h; ++y) {
        const unsigned char* r = filtered + (size_t)y * (row_bytes + 1) + 1;
        for (unsigned x = 0; x < *w; ++x) {
            const unsigned shift = 8 - depth - x % per_byte * depth;
            *pixels++ = (unsigned char)(r[x / per_byte] >> shift & mask);
        }
    }
    return 1;
}

static int fail(const char* name, const char* why)
{
    fprintf(stderr, "png_zlib: %s: %s\n", name, why);
    return 1;
}

static unsigned char pixels[kMaxPixels];

/* Writes the frames `names` (`count` of them; one without a count for a
 * sprite file) to `target`. */
static int convert(char** names, int count, int with_count, const char* target)
{
    char temp[4096];
    const int out = ref_create(target, temp, sizeof temp);
    const unsigned char n[2] = {(unsigned char)(count & 0xFF), (unsigned char)(count >> 8)};
    int ok = out >= 0 && (!with_count || ref_put(out, n, 2));
    for (int i = 0; ok && i < count; ++i) {
        unsigned w = 0, h = 0;
        if (!read_png(names[i], pixels, &w, &h)) {
            unlink(temp);
            return fail(names[i], "cannot read");
        }
        unsigned char sizes[4];
        ref_sizes(sizes, w, h);
        ok = ref_put(out, sizes, 4) && ref_put(out, pixels, (size_t)w * h);
    }
    if (!ok || !ref_finish(out, temp, target)) {
        return fail(target, "cannot write");
    }
    return 0;
}

int main(int argc, char** argv)
{
    ref_banner("PNGCEL - indexed PNG to sprites, animations and palettes");
    if (argc == 4 && strcmp(argv[1], "sprite") == 0) {
        const int status = convert(argv + 2, 1, 0, argv[3]);
        if (status == 0) {
            printf("Success !! %s to %s\n", argv[2], argv[3]);
        }
        return status;
    }
    if (argc == 4 && strcmp(argv[1], "reel") == 0) {
        static struct ref_frame frames[kRefMaxFrames];
        static char* names[kRefMaxFrames];
        const int count = ref_list_frames(argv[2], frames);
        if (count <= 0) {
            return fail(argv[2], "no frames");
        }
        for (int i = 0; i < count; ++i) {
            names[i] = frames[i].name;
        }
        const int status = convert(names, count, 1, argv[3]);
        if (status == 0) {
            printf("Success !! %d frames %s .. %s to %s\n", count, names[0], names[count - 1],
                argv[3]);
        }
        return status;
    }
    fprintf(stderr, "usage: png_zlib sprite|reel ARGS\n");
    return 1;
}
