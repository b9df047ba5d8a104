/*
 * Reads PNG files into memory, words the warnings about the transparent index, converts palettes
 * between 8-bit colours and palette bytes, and runs the job that a command line names. run_job
 * picks the job from a program's table, replaces "-" by a device path and lets take_standard_input
 * prepare the inputs before the job's own function runs. The argument array is rewritten in place,
 * so the job sees ordinary file names. Failures travel as a ConvertResult with a name and a
 * reason, which run_job hands to report_failure for the exit status.
 */
#include "tools/picture_exchange.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "fileio/infile.h"
#include "platform/dac.h"
#include "svga/extsvga_image.h"
#include "svga/pcx2mem.h"
#include "tools/common_console.h"

long FilePngSource::read_at(void* dst, std::size_t n, std::uint64_t offset, std::string& error)
{
    const long got = file_.read_at(dst, n, offset);
    // Only a negative count is a failure; a short or zero count goes back as it is, with `error`
    // untouched.
    if (got < 0) {
        error = file_.error();
    }
    return got;
}

// Opens nothing itself: it turns the state of an already constructed `file` into a result.
ConvertResult open_png(const std::string& name, const InFile& file)
{
    return file.is_open() ? ConvertResult {} : ConvertResult {name, file.error()};
}

namespace {

// Opens the PNG `name` and reads it whole into `picture` with `reader`.
template <typename Picture, typename Reader>
ConvertResult read_png_by(const std::string& name, PngLimit limit, Picture& picture, Reader reader)
{
    const InFile file(name.c_str());
    ConvertResult result = open_png(name, file);
    if (result.ok()) {
        // The source reads through `file`, so both stay alive until the reader returns.
        FilePngSource source(file);
        result = checked(name, reader(source, limit, picture));
    }
    return result;
}

} // namespace

ConvertResult read_png(const std::string& name, PngLimit limit, PngPicture& picture)
{
    return read_png_by(
        name, limit, picture, [](PngSource& source, PngLimit most, PngPicture& read) {
            return read_indexed_png(source, most, read);
        });
}

ConvertResult read_png(const std::string& name, PngLimit limit, RgbaPicture& picture)
{
    return read_png_by(name, limit, picture, &read_rgba_png);
}

std::string transparency_warning(const PngPicture& picture)
{
    // Negative means the PNG has no transparent colour, and 0 already agrees with how sprites are
    // drawn.
    if (picture.transparent_index <= 0) {
        return {};
    }
    return "index " + std::to_string(picture.transparent_index)
        + " is the PNG's transparent colour, but sprites are drawn with only index 0 "
          "transparent: its pixels will show";
}

std::string index0_warning(
    const std::vector<Colour8>& palette, int transparent_index, std::uint64_t zero_pixels)
{
    const Colour8 c = palette.empty() ? Colour8 {} : palette[0];
    // An empty palette counts as black. With no transparent colour (-1), a black index 0 gives no
    // warning, but (255, 0, 0) used by 3 pixels does; with transparent index 5 even black is
    // reported.
    const bool black = c == Colour8 {};
    if (zero_pixels == 0 || transparent_index == 0 || (transparent_index < 0 && black)) {
        return {};
    }
    const std::string head = "index 0 is (" + std::to_string(c[0]) + ", " + std::to_string(c[1])
        + ", " + std::to_string(c[2]) + "), used by " + std::to_string(zero_pixels)
        + (zero_pixels == 1 ? " pixel" : " pixels");
    const std::string why = ", but index 0 is transparent in every sprite and the background of "
                            "every screen: those pixels will not show";
    if (transparent_index > 0) {
        return head + ", and not the PNG's transparent colour" + why
            + " (--zero=transparent swaps index " + std::to_string(transparent_index)
            + " and index 0)";
    }
    return head + ", and not transparent in the PNG" + why
        + " (--zero=K swaps the index K meant to be transparent and index 0)";
}

void palette_to_8bit(const uchar* pal, Colour8* colours)
{
    for (std::uint32_t i = 0; i < kPaletteBytes; ++i) {
        // The mask keeps the low six bits, so 0xFF counts as 63. Byte 5 lands in colours[1][2].
        colours[i / 3][i % 3] = pc::dac_to_8bit(static_cast<std::uint8_t>(pal[i] & 0x3F));
    }
}

void palette_from_8bit(const std::vector<Colour8>& colours, uchar* pal)
{
    // Clearing first leaves the entries past a short palette black; colours beyond the 256th are
    // ignored.
    std::fill(pal, pal + kPaletteBytes, uchar {0});
    const std::size_t entries = std::min<std::size_t>(colours.size(), 256);
    for (std::size_t i = 0; i < entries * 3; ++i) {
        pal[i] = shift_palette_byte(colours[i / 3][i % 3]);
    }
}

namespace {

// Writable arrays, because argument slots are char*; being static, they outlive every call that
// stores their address.
char g_stdin_name[] = "/dev/stdin";
char g_stdout_name[] = "/dev/stdout";

bool is_dash(const char* arg)
{
    return std::strcmp(arg, "-") == 0;
}

// An unnamed file in memory; -1 (errno set) where the run-time has none
// (the browser's, whose standard input is never a pipe anyway).
int memory_file()
{
#if defined(__EMSCRIPTEN__)
    errno = ENOSYS;
    return -1;
#else
    return memfd_create("standard input", MFD_CLOEXEC);
#endif
}

// Puts what the pipe on descriptor 0 brings into an unnamed file that then
// stands as descriptor 0, so that /dev/stdin may be opened, and read from
// its start, more than once (a job looks at a file before it reads it).
// Standard input that is no pipe or socket is left as it is.
ConvertResult hold_standard_input()
{
    struct stat st = {};
    if (fstat(STDIN_FILENO, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        return {};
    }
    const InFile in(g_stdin_name);
    std::vector<std::uint8_t> bytes;
    if (!in.is_open() || !in.read_all(bytes, InFile::kMaxStreamBytes)) {
        return {"-", in.error()};
    }
    const int fd = memory_file();
    bool ok = fd >= 0;
    // write may take only part of the bytes, so `done` advances by what was taken. An interrupted
    // call is repeated from the same place; a zero count or another error ends the loop.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        ok = put > 0 || (put < 0 && errno == EINTR);
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    // The file offset is now at the end and is not rewound: on Linux, opening /dev/stdin afresh
    // starts at 0. Descriptor 0 keeps the file alive once `fd` is closed.
    ok = ok && dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    // Taken before close, which may change errno.
    const std::string why = std::strerror(errno);
    if (fd >= 0) {
        close(fd);
    }
    return ok ? ConvertResult {} : ConvertResult {"-", "cannot hold standard input: " + why};
}

} // namespace

ConvertResult take_standard_input(char** names, int count)
{
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        if (is_dash(names[i])) {
            names[i] = g_stdin_name;
        }
        // Counts a spelled-out /dev/stdin too, so "-" together with "/dev/stdin" makes 2 and is
        // refused before anything is read.
        taken += std::strcmp(names[i], g_stdin_name) == 0 ? 1 : 0;
    }
    if (taken > 1) {
        return {"-",
            "standard input is given " + std::to_string(taken)
                + " times, but it can be read only once"};
    }
    return taken == 1 ? hold_standard_input() : ConvertResult {};
}

int run_job(const ExchangeProgram& program, int argc, char** argv)
{
    // Is -1 when no argument is given; the argc test below comes first, so argv[1] is not compared
    // then.
    const int count = argc - 2;
    for (const ConverterJob& job : program.jobs) {
        if (argc >= 2 && std::strcmp(argv[1], job.word) == 0 && count >= job.min_args
            && count <= job.max_args) {
            char** args = argv + 2;
            // `output_arg` counts from the first argument after the job word and must be below
            // `min_args`, or this could read the null that ends argv.
            if (is_dash(args[job.output_arg])) {
                args[job.output_arg] = g_stdout_name;
            }
            // Takes an index into argv itself: output_arg 1 is argv[3]. It runs after the
            // renaming, so it sees /dev/stdout rather than "-".
            keep_output_clean(argc, argv, 2 + job.output_arg);
            print_converter_banner(BannerLayout::stacked, program.title);
            ConvertResult result = take_standard_input(args, job.input_files);
            if (result.ok()) {
                result = job.run(args, count);
            }
            return result.ok() ? 0 : report_failure(program.name, result);
        }
    }
    // Also reached when the word matches but the number of arguments does not.
    print_converter_banner(BannerLayout::stacked, program.title);
    return refuse_command_line(program.name, argc, program.usage);
}
