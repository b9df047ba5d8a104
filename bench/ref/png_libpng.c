/* png_libpng: the yardstick for pngcel: the same jobs on libpng alone.
 * Reads an indexed PNG (1, 2, 4 or 8 bits, unpacked to a byte an index;
 * damage refused as libpng refuses it) and writes the sprite, animation or
 * palette file in a temporary file renamed over the target; prints a
 * banner and a line of success.
 *
 *   png_libpng sprite <pngfile> <sprfile>
 *   png_libpng reel <prefix> <anifile>
 *   png_libpng sheet <pngfile> <anifile> <frame_width> <frame_height>
 *   png_libpng palette <pngfile> <palfile> */
#include <png.h>
#include <setjmp.h>

#include "ref_frames.h"

/* One decoded picture. Callers zero it before read_png fills it, so pixels stays NULL unless rows
   were asked for; otherwise it is a malloc'd block of width x height bytes, one index a byte with
   no padding between rows, that the caller frees. */
struct picture {
    unsigned width;
    unsigned height;
    unsigned char* pixels;
    png_color palette[256];
    /* How many of the 256 palette slots the file filled; the rest keep the caller's zeros. */
    int entries;
};

/* Reads `name` into `p` (its pixels too when `rows` is set); 0 on failure. */
static int read_png(const char* name, struct picture* p, int rows)
{
    FILE* in = fopen(name, "rb");
    if (in == NULL) {
        return 0;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    /* libpng reports an error by jumping back here, so a failure in any later libpng call ends in
       this one cleanup. png and info are set before the setjmp and not changed until they are
       destroyed, so their values still hold after the jump. */
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, NULL);
        fclose(in);
        return 0;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        /* Does not return: it jumps to the cleanup above. */
        png_error(png, "not indexed");
    }
    p->width = png_get_image_width(png, info);
    p->height = png_get_image_height(png, info);
    png_colorp entries = NULL;
    png_get_PLTE(png, info, &entries, &p->entries);
    /* The entries belong to libpng and go when the read struct is destroyed, hence the copy. */
    memcpy(p->palette, entries, (size_t)p->entries * sizeof *entries);
    if (rows) {
        /* Must come before png_read_update_info to take effect. Each row then fills exactly width
           bytes: 10 pixels at 4 bits are 5 bytes in the file but 10 here. */
        png_set_packing(png);
        png_read_update_info(png, info);
        p->pixels = malloc((size_t)p->width * p->height);
        for (unsigned y = 0; y < p->height; ++y) {
            png_read_row(png, p->pixels + (size_t)y * p->width, NULL);
        }
        /* Reads on past the pixels to the end of the file, so an error there still refuses the
           picture. */
        png_read_end(png, NULL);
    }
    png_destroy_read_struct(&png, &info, NULL);
    fclose(in);
    return 1;
}

/* Returns the exit status 1, so that a caller can report and leave in one statement. */
static int fail(const char* name, const char* why)
{
    fprintf(stderr, "png_libpng: %s: %s\n", name, why);
    return 1;
}

static int sprite(char** args)
{
    struct picture p = {0};
    if (!read_png(args[0], &p, 1)) {
        return fail(args[0], "cannot read");
    }
    char temp[4096];
    const int out = ref_create(args[1], temp, sizeof temp);
    unsigned char sizes[4];
    ref_sizes(sizes, p.width, p.height);
    if (out < 0 || !ref_put(out, sizes, 4) || !ref_put(out, p.pixels, (size_t)p.width * p.height)
        || !ref_finish(out, temp, args[1])) {
        return fail(args[1], "cannot write");
    }
    printf("Success !! %s (%u x %u) to %s\n", args[0], p.width, p.height, args[1]);
    free(p.pixels);
    return 0;
}

static int reel(char** args)
{
    static struct ref_frame frames[kRefMaxFrames];
    const int count = ref_list_frames(args[0], frames);
    if (count <= 0) {
        return fail(args[0], "no frames");
    }
    char temp[4096];
    const int out = ref_create(args[1], temp, sizeof temp);
    /* Low byte first: 300 frames give the bytes 44 and 1. */
    const unsigned char n[2] = {(unsigned char)(count & 0xFF), (unsigned char)(count >> 8)};
    int ok = out >= 0 && ref_put(out, n, 2);
    for (int i = 0; ok && i < count; ++i) {
        struct picture p = {0};
        if (!read_png(frames[i].name, &p, 1)) {
            /* The temporary file already holds the count and the earlier frames; dropping it
               leaves the target as it was. */
            unlink(temp);
            return fail(frames[i].name, "cannot read");
        }
        unsigned char sizes[4];
        ref_sizes(sizes, p.width, p.height);
        ok = ref_put(out, sizes, 4) && ref_put(out, p.pixels, (size_t)p.width * p.height);
        /* Freed even after a failed write, since ok is only tested at the next turn; one frame is
           in memory at a time. */
        free(p.pixels);
    }
    if (!ok || !ref_finish(out, temp, args[1])) {
        return fail(args[1], "cannot write");
    }
    printf("Success !! %d frames %s .. %s to %s\n", count, frames[0].name, frames[count - 1].name,
        args[1]);
    return 0;
}

static int sheet(char** args)
{
    struct picture p = {0};
    const unsigned fw = (unsigned)atoi(args[2]);
    const unsigned fh = (unsigned)atoi(args[3]);
    /* The zero tests must precede the remainders, which would divide by zero. Text that atoi reads
       as 0 is refused here too, as is a sheet that the frames do not tile exactly. */
    if (!read_png(args[0], &p, 1) || fw == 0 || fh == 0 || p.width % fw || p.height % fh) {
        return fail(args[0], "cannot read");
    }
    const unsigned count = (p.width / fw) * (p.height / fh);
    char temp[4096];
    const int out = ref_create(args[1], temp, sizeof temp);
    const unsigned char n[2] = {(unsigned char)(count & 0xFF), (unsigned char)(count >> 8)};
    int ok = out >= 0 && ref_put(out, n, 2);
    for (unsigned i = 0; ok && i < count; ++i) {
        /* Frames run left to right, then down. In a sheet 96 wide with 32 x 48 frames, 3 to a row,
           frame 4 starts at x = 4 % 3 * 32 = 32 and y = 4 / 3 * 48 = 48. */
        const unsigned x = i % (p.width / fw) * fw;
        const unsigned y = i / (p.width / fw) * fh;
        unsigned char sizes[4];
        ref_sizes(sizes, fw, fh);
        ok = ref_put(out, sizes, 4);
        for (unsigned row = 0; ok && row < fh; ++row) {
            /* A frame's rows lie a whole sheet width apart, so each is written by itself. */
            ok = ref_put(out, p.pixels + (size_t)(y + row) * p.width + x, fw);
        }
    }
    if (!ok || !ref_finish(out, temp, args[1])) {
        return fail(args[1], "cannot write");
    }
    printf("Success !! %u frames of %u x %u from %s to %s\n", count, fw, fh, args[0], args[1]);
    free(p.pixels);
    return 0;
}

static int palette(char** args)
{
    struct picture p = {0};
    /* Without rows only the part before the image data is read: no pixels to free, and damage in
       them goes unnoticed. */
    if (!read_png(args[0], &p, 0)) {
        return fail(args[0], "cannot read");
    }
    unsigned char pal[768] = {0};
    for (int i = 0; i < p.entries; ++i) {
        /* The shift keeps the sign: 100 becomes 25, but 200 is taken as -56, becomes -14 and is
           stored as 242. */
        pal[3 * i] = (unsigned char)((signed char)p.palette[i].red >> 2);
        pal[3 * i + 1] = (unsigned char)((signed char)p.palette[i].green >> 2);
        pal[3 * i + 2] = (unsigned char)((signed char)p.palette[i].blue >> 2);
    }
    char temp[4096];
    const int out = ref_create(args[1], temp, sizeof temp);
    if (out < 0 || !ref_put(out, pal, sizeof pal) || !ref_finish(out, temp, args[1])) {
        return fail(args[1], "cannot write");
    }
    printf("Success !! the %d colours of %s to %s\n", p.entries, args[0], args[1]);
    return 0;
}

int main(int argc, char** argv)
{
    ref_banner("PNGCEL - indexed PNG to sprites, animations and palettes");
    /* The exact argc guarantees every args element the job reads, as args[0] is argv[2]. */
    if (argc == 4 && strcmp(argv[1], "sprite") == 0) {
        return sprite(argv + 2);
    }
    if (argc == 4 && strcmp(argv[1], "reel") == 0) {
        return reel(argv + 2);
    }
    if (argc == 6 && strcmp(argv[1], "sheet") == 0) {
        return sheet(argv + 2);
    }
    if (argc == 4 && strcmp(argv[1], "palette") == 0) {
        return palette(argv + 2);
    }
    fprintf(stderr, "usage: png_libpng sprite|reel|sheet|palette ARGS\n");
    return 1;
}
