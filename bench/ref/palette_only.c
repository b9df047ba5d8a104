/* palette_only: the yardstick for huegrab.  Reads the 128-byte header and the
 * last 768 bytes of a PCX picture, takes the file only when its first byte is
 * 0x0A and it is longer than 897 bytes, and writes the palette, each byte
 * shifted right by two as a signed 8-bit value, as a 768-byte file, with
 * huegrab's console text.
 *
 *   palette_only <pcxfile> <palfile> */
#include "ref_output.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: palette_only <pcxfile> <palfile>\n");
        return 1;
    }
    ref_banner("HUEGRAB - palette extractor");
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    unsigned char header[128];
    if (in < 0 || pread(in, header, sizeof header, 0) < 1 || header[0] != 0x0A) {
        fprintf(stderr, "palette_only: %s: not a PCX file\n", argv[1]);
        return 1;
    }
    const off_t length = lseek(in, 0, SEEK_END);
    unsigned char palette[768];
    if (length <= 897 || pread(in, palette, sizeof palette, length - 768) != 768) {
        fprintf(stderr, "palette_only: %s: too short\n", argv[1]);
        return 1;
    }
    close(in);
    for (int i = 0; i < 768; ++i) {
        palette[i] = (unsigned char)((signed char)palette[i] >> 2);
    }
    char temp[4096];
    const int out = ref_create(argv[2], temp, sizeof temp);
    if (out < 0 || !ref_write(out, palette, sizeof palette) || !ref_commit(out, temp, argv[2])) {
        fprintf(stderr, "palette_only: %s: cannot write\n", argv[2]);
        return 1;
    }
    printf("Success !!! Making %s from %s ", argv[2], argv[1]);
    return 1;
}
