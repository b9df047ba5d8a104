// What the PNG and GIF converters (celpng, pngcel) share: the colour
// conversions between palette files and 8-bit pictures, and the size limits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <string>

#include "common/pixcore.h"
#include "fileio/colour8.h"
#include "fileio/infile.h"
#include "fileio/pngio.h"

// The largest sheet either converter makes or reads, in pixels: 4,096 frames
// of 256 x 256, far beyond what an animation holds in practice, and small
// enough to keep in memory whole.
inline constexpr std::uint64_t kSheetMaxPixels = std::uint64_t {1} << 28;
// The largest width or height of a sprite or frame (a 16-bit signed size).
inline constexpr long kMaxSide = 32767;
// The most frames an animation file counts (a 16-bit signed count).
inline constexpr long kMaxFrames = 32767;

// The 256 entries of the palette file bytes `pal` (768) in 8 bits, each as
// the window shows it: its low six bits widened with (v << 2) | (v >> 4).
void palette_to_8bit(const uchar* pal, Colour8* colours);

// The palette file bytes (768) of `colours`, each 8-bit value shifted right
// by two as a signed byte exactly as huegrab does; entries past the last
// colour given are 0.  A palette file written by huegrab comes back byte for
// byte after palette_to_8bit.
void palette_from_8bit(const std::vector<Colour8>& colours, uchar* pal);

struct ConvertResult;

// An InFile as the PNG reader's source; the file must outlive it.
class FilePngSource : public PngSource {
public:
    explicit FilePngSource(const InFile& file) : file_(file) { }
    long read_at(void* dst, std::size_t n, std::uint64_t offset, std::string& error) override;

private:
    const InFile& file_;
};

// The PNG `name` opened as `file`; a failure naming it when it cannot be.
ConvertResult open_png(const std::string& name, const InFile& file);

// Reads the indexed PNG `name` whole into `picture`; refuses more pixels
// than `limit`, and what read_indexed_png refuses.
ConvertResult read_png(const std::string& name, PngLimit limit, PngPicture& picture);

// Reads the PNG `name` of any colour type whole into `picture` as RGBA;
// refuses more pixels than `limit`, and what read_rgba_png refuses.
ConvertResult read_png(const std::string& name, PngLimit limit, RgbaPicture& picture);

// The warning for a PNG whose transparent colour is an index other than 0:
// the indices pass unchanged, so those pixels will be drawn.  Empty when its
// transparent colour is index 0 or it has none.
std::string transparency_warning(const PngPicture& picture);

// The warning for a PNG whose pixels use index 0 (`zero_pixels` of them)
// while index 0 is not the PNG's transparent colour: index 0 is transparent
// in every sprite put and the background of every screen, so those pixels,
// in the colour `palette` gives index 0, will not show.  Given when its tRNS
// makes another index its transparent colour (`transparent_index` > 0), or
// when it has no transparent colour (-1) and index 0 is not black (0, 0, 0):
// a black index 0 without a transparent colour is taken as the game's own
// background, as editors export it.  Empty when no pixel is 0 or index 0 is
// the transparent colour.  The warning names the --zero option that moves
// the meant colour to index 0.
std::string index0_warning(
    const std::vector<Colour8>& palette, int transparent_index, std::uint64_t zero_pixels);

// Gives each of the `count` file names `names` that is "-" the name of
// standard input ("/dev/stdin"), and when standard input (so named, or given
// as "/dev/stdin") is a pipe, puts what it brings into an unnamed file that
// stands as standard input, so that a reader may open it more than once and
// read it from its start each time.  Fails when standard input is given more
// than once, or cannot be held.
ConvertResult take_standard_input(char** names, int count);

// One job of a converter whose first argument names the job: its word, how
// many arguments follow the word (at least, at most), which of them is the
// output (0 the first after the word), how many of the first arguments name
// files read (where "-" is standard input) and what does it.
struct ConverterJob {
    const char* word;
    int min_args;
    int max_args;
    int output_arg;
    int input_files;
    ConvertResult (*run)(char** args, int count);
};

// The two programs' front: a name, the banner's title, the jobs and the
// usage text.
struct ExchangeProgram {
    const char* name;
    const char* title;
    std::span<const ConverterJob> jobs;
    void (*usage)();
};

// Runs the job that argv[1] names with the arguments after it, after the
// banner (console text goes to standard error when the output is standard
// output's file); the output given as "-" is standard output, an input file
// given as "-" standard input (once at most), and returns the exit status: 0 when it succeeded, 1
// after its failure line (through report_failure), or 1 after the usage text when no job matches
// the word and the argument count.
int run_job(const ExchangeProgram& program, int argc, char** argv);
