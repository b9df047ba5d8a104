/*
 * Keeps the converters' console text in one shape and turns their text arguments into checked
 * numbers and file names. The converter banner, progress, result and refused command line
 * functions ask quiet_mode first, while print_banner and report_failure print regardless. A
 * refused count or digit width is reported on standard error here and comes back as an empty
 * optional, so a caller only has to stop. FrameNames prints nothing: it keeps one name buffer
 * between calls and, for frames asked for in turn, edits the number in place.
 */
#include "tools/common_console.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fileio/outfile.h"
#include "svga/extsvga_image.h"

namespace {

constexpr const char* kCopyright = "Copyright (C) the celkit authors";
constexpr const char* kCredit = "Written by the celkit authors for the celkit picture toolchain";

bool is_space(char c)
{
    // Compared by hand because std::isspace depends on the locale and must not be given a negative
    // char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

void keep_output_clean(int argc, char** argv, int output_index)
{
    // With too few arguments there is no output name to compare, so standard output stays as it is
    // until the command line is refused.
    if (output_index < argc) {
        keep_standard_output_for(argv[output_index]);
    }
}

void print_banner(BannerLayout layout, const char* title)
{
    // Put as plain text: nothing in it is formatted.
    const auto put = [](const char* text) { std::fputs(text, stdout); };
    // title_apart and lines stop without a line end, so whatever is printed next has to bring its
    // own; the other two layouts end with a blank line.
    switch (layout) {
    case BannerLayout::title_apart:
        put(title);
        put("\n\n");
        put(kCopyright);
        put("\n");
        put(kCredit);
        break;
    case BannerLayout::title_spaced:
        put(title);
        put("\n\n");
        put(kCopyright);
        put("\n");
        put(kCredit);
        put("\n\n");
        break;
    case BannerLayout::lines:
        put(title);
        put("\n");
        put(kCopyright);
        put("\n");
        put(kCredit);
        break;
    case BannerLayout::stacked:
        put(title);
        put("\n");
        put(kCopyright);
        put("\n");
        put(kCredit);
        put("\n\n");
        break;
    }
}

namespace {

// Reads CELKIT_QUIET: "1" asks for quiet mode; unset, "" or "0" do not;
// anything else is warned of and not taken.
bool read_quiet_variable()
{
    const char* const text = std::getenv(kQuietVariable);
    const std::string_view value = text == nullptr ? std::string_view() : text;
    if (value.empty() || value == "0") {
        return false;
    }
    if (value == "1") {
        return true;
    }
    // The precision caps the echoed value at 40 characters, and printf requires it to be an int,
    // hence the cast.
    std::fprintf(stderr, "celkit: warning: %s='%.*s' is not 0 or 1: the usual output is given\n",
        kQuietVariable, static_cast<int>(std::min<std::size_t>(value.size(), 40)), value.data());
    return false;
}

} // namespace

bool quiet_mode()
{
    // A function-local static is initialised on the first call only, so the warning about an odd
    // value appears at most once.
    static const bool quiet = read_quiet_variable();
    return quiet;
}

void print_converter_banner(BannerLayout layout, const char* title)
{
    if (!quiet_mode()) {
        print_banner(layout, title);
    }
}

void print_progress(const char* text)
{
    if (!quiet_mode()) {
        std::fputs(text, stdout);
    }
}

void report_result(const char* output, const char* format, ...)
{
    if (quiet_mode()) {
        // Data sent to standard output is the result itself: a name on
        // standard error would read as a failure.
        if (!output_is_standard_output(output)) {
            std::printf("%s\n", output);
        }
        return;
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

int refuse_command_line(const char* program, int argc, void (*usage)())
{
    if (!quiet_mode()) {
        usage();
        return 1;
    }
    const int given = argc - 1;
    // Buffered standard output goes first, so the banner and the error line keep their order when
    // both streams reach one place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %d argument%s not a command line it takes: see %s --help\n", program,
        given, given == 1 ? " is" : "s are", program);
    return 1;
}

int report_failure(const char* program, const std::string& file, const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", program, file.c_str(), what.c_str());
    return 1;
}

int report_failure(const char* program, const ConvertResult& result)
{
    return report_failure(program, result.file, result.what);
}

CountArgument read_count(const char* text)
{
    const char* p = text;
    while (is_space(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Only the low 16 bits are kept, so the arithmetic may wrap at 16 bits
    // all along: the low bits of a sum or product depend on no higher ones.
    std::uint16_t low16 = 0;
    bool past_32767 = false;
    unsigned long magnitude = 0; // stops growing once past 32767
    const char* const digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // For "65539" the last step is 6553 * 10 + 9 = 65539, which the cast wraps to 3.
        low16 = static_cast<std::uint16_t>(low16 * 10u + static_cast<unsigned>(*p - '0'));
        if (!past_32767) {
            magnitude = magnitude * 10 + static_cast<unsigned long>(*p - '0');
            past_32767 = magnitude > 32767;
        }
    }
    CountArgument arg;
    // Negation also wraps at 16 bits: "-5" becomes 65531, which reads as -5.
    arg.count
        = static_cast<std::int16_t>(negative ? static_cast<std::uint16_t>(0u - low16) : low16);
    const std::string quoted = std::string("frame count '") + text + "'";
    // The sign is tested apart from the count because wrapping can hide it: "-65533" gives 3 and
    // is still refused. "-0" has magnitude 0 and passes, while "40000" is refused because it wraps
    // to -25536.
    if ((negative && magnitude > 0) || arg.count < 0) {
        arg.refusal = quoted
            + (negative ? " is negative" : " is past 32767, and its low 16 bits read as negative")
            + " (" + std::to_string(arg.count) + "): give 0 to 32767 frames";
    } else if (p == digits || *p != '\0') {
        // Tested before the size, so "70000x" gets this warning, with the count 4464, and not the
        // one below.
        arg.warning = quoted + " is not a number: read as " + std::to_string(arg.count);
    } else if (past_32767) {
        arg.warning = quoted + " is past 32767: its low 16 bits give " + std::to_string(arg.count);
    }
    return arg;
}

std::optional<std::int16_t> frame_count(const char* program, const char* text)
{
    const CountArgument arg = read_count(text);
    if (!arg.refusal.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program, arg.refusal.c_str());
        return std::nullopt;
    }
    if (!arg.warning.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: warning: %s\n", program, arg.warning.c_str());
    }
    return arg.count;
}

std::optional<int> frame_digits(const char* program)
{
    const char* const text = std::getenv(kFrameDigitsVariable);
    if (text == nullptr || *text == '\0') {
        return 1;
    }
    long digits = 0;
    if (!parse_number(text, 1, kMostFrameDigits, digits)) {
        report_failure(program, std::string(kFrameDigitsVariable) + "='" + text + "'",
            "not a number of digits from 1 to " + std::to_string(kMostFrameDigits));
        return std::nullopt;
    }
    return static_cast<int>(digits);
}

FrameNames::FrameNames(const char* prefix, const char* extension, int min_digits)
    : prefix_bytes_(std::strlen(prefix)),
      min_digits_(static_cast<std::size_t>(std::clamp(min_digits, 1, kMostFrameDigits))),
      extension_bytes_(std::strlen(extension) + 1), extension_(extension)
{
    // Sized for the longest number an int can give and never resized later, so the pointers handed
    // out keep pointing into this one buffer.
    name_.resize(prefix_bytes_ + kMaxDigits + extension_bytes_);
    std::memcpy(name_.data(), prefix, prefix_bytes_);
}

bool FrameNames::count_up()
{
    char* const digits = name_.data() + prefix_bytes_;
    // Carries from the last digit leftwards: "0199" becomes "0200" with its padding kept. All
    // nines are left as zeros when this returns false, so the caller must write the number afresh.
    for (std::size_t i = digit_bytes_; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

const char* FrameNames::operator()(int index)
{
    // Frames are mostly named in turn: the next one only counts up.
    if (index > 0 && index - 1 == last_index_ && count_up()) {
        last_index_ = index;
        return name_.data();
    }
    // Reached for the first name, a jump, or a number that grows a digit, as from 9 to 10. The
    // conversion cannot run out of room, since kMaxDigits holds any 32-bit int.
    char* const digits = name_.data() + prefix_bytes_;
    char* digits_end = std::to_chars(digits, digits + kMaxDigits, index).ptr;
    const auto written = static_cast<std::size_t>(digits_end - digits);
    // Negative numbers are not padded, as zeros would land before the minus sign. For index 7 and
    // four digits, the 7 moves three places right and "000" fills the gap. The areas can overlap,
    // hence memmove.
    if (index >= 0 && written < min_digits_) {
        const std::size_t zeros = min_digits_ - written;
        std::memmove(digits + zeros, digits, written);
        std::memset(digits, '0', zeros);
        digits_end += zeros;
    }
    // Copied again each time because the number's length may have changed; the count includes the
    // terminating zero.
    std::memcpy(digits_end, extension_.c_str(), extension_bytes_);
    digit_bytes_ = static_cast<std::size_t>(digits_end - digits);
    last_index_ = index;
    return name_.data();
}

bool parse_number(const char* text, long low, long high, long& value)
{
    long read = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (read > high) {
            return false; // stop before the value can overflow
        }
        read = read * 10 + (*p - '0');
    }
    // Leading zeros are accepted, so "007" reads as 7, but an empty text, a sign or a space is
    // refused.
    if (p == text || *p != '\0' || read < low || read > high) {
        return false;
    }
    value = read;
    return true;
}
