// Console helpers shared by the converters: banners, failure lines and the
// reading of count arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ConvertResult;

// How a program lays out the three banner pieces (title, copyright line,
// author credit); the wording is celkit's own.
enum class BannerLayout {
    title_apart, // "title" "\n\ncopyright" "\nauthor"              (cutcel, cutreel)
    title_spaced, // "title\n\n" "copyright\n" "author\n\n"          (huegrab)
    stacked, // "title\n" "copyright\n" "author\n" "\n"         (celreel)
    lines, // "title" "\ncopyright" "\nauthor"                   (grabcel)
};

// When argv[`output_index`] (the program's output) is the file standard
// output writes to (`cutcel a.pcc /dev/stdout > a.spr`), sends the console
// text to standard error from here on, so the file gets the data alone.
// Call before anything is printed.
void keep_output_clean(int argc, char** argv, int output_index);

// Prints the banner of a program called `title` on standard output.
void print_banner(BannerLayout layout, const char* title);

// The environment variable that asks the converters to run quiet.
inline constexpr const char* kQuietVariable = "CELKIT_QUIET";

// Whether the converters run quiet: CELKIT_QUIET=1 in the environment.
// Quiet, a converter prints no banner, no progress and no usage text, and
// one line per result: the name of the file it wrote and a line end; its
// failures and warnings go to standard error as ever.  Unset, empty or 0:
// the programs' usual output.  Any other value is warned of (once, on
// standard error) and not taken.  The variable is read once.
bool quiet_mode();

// The banner of a converter: print_banner, or nothing in quiet mode.
void print_converter_banner(BannerLayout layout, const char* title);

// A converter's console text that is neither banner nor result (a progress
// line), printed as it stands; nothing in quiet mode.
void print_progress(const char* text);

// A converter's result after writing `output`: in quiet mode `output` and a
// line end (nothing when `output` is standard output's file, whose data is
// the result); otherwise the program's own result text, `format` with its
// arguments as printf takes them.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((format(printf, 2, 3)))
#endif
void report_result(const char* output, const char* format, ...);

// The ending a count of `n` gives a plain English noun: "" for one, "s"
// for any other number ("1 frame", "2 frames", "0 frames").
inline const char* plural_ending(long long n)
{
    return n == 1 ? "" : "s";
}

// A command line that `program` does not take (`argc` counting the
// program's name): `usage` prints the usage text on standard output, after
// the banner; in quiet mode one line on standard error instead ("<program>:
// N arguments are not a command line it takes: see <program> --help").
// Returns the exit status 1.
int refuse_command_line(const char* program, int argc, void (*usage)());

// Reports a failure as "<program>: <file>: <what>" on standard error (after
// flushing standard output) and returns the exit status 1.
int report_failure(const char* program, const std::string& file, const std::string& what);
int report_failure(const char* program, const ConvertResult& result);

// A frame count argument read the way the run-time's atol reads it
// (leading white space, an optional sign, digits up to the first other
// character; no digits give 0), of which the low 16 bits are kept: "65539"
// gives 3.
struct CountArgument {
    std::int16_t count = 0;
    // Why the count cannot be linked (a negative number, or one whose low
    // 16 bits read as negative, which no reader could take); empty when it
    // can.
    std::string refusal;
    // What the user likely did not mean: a text that is not a number ("abc"
    // is 0, "12x" is 12), or a number past 32767 cut to its low 16 bits.
    std::string warning;
};
CountArgument read_count(const char* text);

// Reads the frame count argument `text` for `program`: prints its warning
// on standard error; on refusal reports it (report_failure) and returns
// nothing.
std::optional<std::int16_t> frame_count(const char* program, const char* text);

// The environment variable that gives cutreel and celreel zero-padded frame
// names.
inline constexpr const char* kFrameDigitsVariable = "CELKIT_FRAME_DIGITS";
inline constexpr int kMostFrameDigits = 10;

// The fewest digits of the frame numbers in the names `program` reads:
// CELKIT_FRAME_DIGITS, a number from 1 to 10 (4 gives cut_0000.pcc,
// cut_0001.pcc, ...); 1, the original names, when it is unset or empty.  Any
// other value is reported (report_failure) and gives nothing.
std::optional<int> frame_digits(const char* program);

// The names of one numbered series: prefix, the index in decimal without
// leading zeros (or with zeros in front up to `min_digits` digits), then the
// extension; built in one buffer that serves every frame.
class FrameNames {
public:
    // `min_digits` from 1 to kMostFrameDigits (a value past either end is
    // taken as that end).
    FrameNames(const char* prefix, const char* extension, int min_digits = 1);
    // The name of frame `index` (zero-terminated); valid until the next call.
    const char* operator()(int index);

private:
    static constexpr std::size_t kMaxDigits = 11; // "-2147483648"
    // Adds one to the number in the name in place; false when it needs one
    // digit more (all nines).
    bool count_up();

    std::size_t prefix_bytes_ = 0;
    std::size_t min_digits_ = 1; // zeros go in front of a shorter number
    int last_index_ = -1; // the index the name holds; -1: none yet
    std::size_t digit_bytes_ = 0; // its digits
    std::size_t extension_bytes_ = 0; // its terminating zero included
    std::string extension_;
    // The prefix, room for the digits and the extension.
    std::vector<char> name_;
};

// A number argument of the newer programs, read strictly: decimal digits
// only, from `low` to `high`.  False (with `value` untouched) for anything
// else, so a typing slip is refused instead of read as 0.
bool parse_number(const char* text, long low, long high, long& value);
