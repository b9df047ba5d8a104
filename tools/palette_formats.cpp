#include "tools/palette_formats.h"

#include <cstdio>
#include <string_view>

#include "common/pixcore.h"
#include "fileio/infile.h"
#include "fileio/outfile.h"
#include "svga/picture_files.h"
#include "tools/common_console.h"

namespace {

constexpr std::size_t kMaxColours = 256;
// More than the longest palette text an editor writes (256 named lines).
constexpr std::size_t kMaxTextBytes = 1u << 20;
// An Adobe colour table: 256 colours, then optionally the count of colours
// used and the transparent index, 16 bits each, most significant byte first.
constexpr std::size_t kActBytes = 768;
constexpr std::size_t kActCountedBytes = 772;

// The lines of `text`, each without its LF or CR LF.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads a decimal number from 0 to 255 at the start of `text` after blanks,
// moving `text` past it.
bool take_value(std::string_view& text, std::uint8_t& value)
{
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    unsigned read = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        read = read * 10 + static_cast<unsigned>(text[digits] - '0');
        if (read > 255) {
            return false;
        }
    }
    if (digits == 0 || (digits < text.size() && !is_blank(text[digits]))) {
        return false;
    }
    value = static_cast<std::uint8_t>(read);
    text.remove_prefix(digits);
    return true;
}

// Reads "r g b" at the start of `line` into `colour`; `rest_free` tells
// whether more may follow (a GIMP colour's name), else only blanks may.
bool take_colour(std::string_view line, bool rest_free, Colour8& colour)
{
    if (!take_value(line, colour[0]) || !take_value(line, colour[1])
        || !take_value(line, colour[2])) {
        return false;
    }
    while (!line.empty() && is_blank(line.front())) {
        line.remove_prefix(1);
    }
    return rest_free || line.empty();
}

// "line N: 'text' <what>"
std::string line_fault(std::size_t index, std::string_view line, const char* what)
{
    return "line " + std::to_string(index + 1) + ": '" + std::string(line) + "' " + what;
}

// Reads the JASC text `lines`: the signature, the version "0100", the count
// (1 to 256), then that many colour lines; blank lines may follow.
ConvertResult parse_jasc(
    const char* name, const std::vector<std::string_view>& lines, std::vector<Colour8>& colours)
{
    if (lines.size() < 3 || lines[1] != "0100") {
        return {name,
            lines.size() < 2 ? std::string("ends before its version line \"0100\"")
                             : line_fault(1, lines[1], "is not the version \"0100\"")};
    }
    long count = 0;
    const std::string count_text(lines[2]);
    if (!parse_number(count_text.c_str(), 1, kMaxColours, count)) {
        return {name, line_fault(2, lines[2], "is not a colour count from 1 to 256")};
    }
    const auto wanted = static_cast<std::size_t>(count);
    if (lines.size() < 3 + wanted) {
        return {name,
            "ends after " + std::to_string(lines.size() - 3) + " of its " + count_text
                + " colours"};
    }
    colours.resize(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        if (!take_colour(lines[3 + i], false, colours[i])) {
            return {name, line_fault(3 + i, lines[3 + i], "is not three numbers from 0 to 255")};
        }
    }
    for (std::size_t i = 3 + wanted; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            return {name, line_fault(i, lines[i], "follows the last of its colours")};
        }
    }
    return {};
}

// Reads the GIMP text `lines`: the signature, then header lines ("Name:",
// "Columns:"), comments ("#") and blank lines among colour lines "r g b"
// with an optional name.
ConvertResult parse_gimp(
    const char* name, const std::vector<std::string_view>& lines, std::vector<Colour8>& colours)
{
    colours.clear();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '#' || line.starts_with("Name:")
            || line.starts_with("Columns:") || line.find_first_not_of(" \t") == line.npos) {
            continue;
        }
        Colour8 colour {};
        if (!take_colour(line, true, colour)) {
            return {name, line_fault(i, line, "is not three numbers from 0 to 255")};
        }
        if (colours.size() == kMaxColours) {
            return {name,
                "more than 256 colours (line " + std::to_string(i + 1)
                    + "): a palette file holds 256"};
        }
        colours.push_back(colour);
    }
    if (colours.empty()) {
        return {name, "holds no colour"};
    }
    return {};
}

// Reads the Adobe colour table `bytes`: 768 bytes of 8-bit colours, or 772
// whose last four give the count of colours used (1 to 256).
ConvertResult parse_act(
    const char* name, const std::vector<std::uint8_t>& bytes, std::vector<Colour8>& colours)
{
    std::size_t count = kMaxColours;
    if (bytes.size() == kActCountedBytes) {
        count = static_cast<std::size_t>(bytes[kActBytes] << 8 | bytes[kActBytes + 1]);
        if (count == 0 || count > kMaxColours) {
            return {name,
                "colour count " + std::to_string(count)
                    + " in bytes 768-769 of a 772-byte colour table: not 1 to 256"};
        }
    }
    colours.resize(count);
    for (std::size_t i = 0; i < count * 3; ++i) {
        colours[i / 3][i % 3] = bytes[i];
    }
    return {};
}

// What is refused as no editor's palette: a description of the bytes found.
std::string unknown_palette_text(const std::vector<std::uint8_t>& bytes)
{
    char first[32] = "";
    if (!bytes.empty()) {
        std::snprintf(first, sizeof first, ", starting 0x%02X", bytes[0]);
    }
    return std::to_string(bytes.size()) + " bytes" + first
        + ": not a PNG, PCX, JASC or GIMP palette, nor an Adobe colour table of 768 or 772 "
          "bytes";
}

// Writes `text` as the file `name`, replaced only when complete.
ConvertResult write_text(const char* name, const std::string& text)
{
    OutFile out;
    if (!out.open(name) || !out.write(text.data(), text.size()) || !out.commit()) {
        return {name, out.error()};
    }
    return {};
}

} // namespace

ConvertResult read_editor_palette(const char* name, EditorPalette& palette)
{
    const InFile file(name);
    std::vector<std::uint8_t> bytes;
    if (!file.is_open() || !file.read_all(bytes, kMaxTextBytes)) {
        return {name, file.error()};
    }
    const PaletteFileLook look
        = classify_palette_file(bytes.data(), bytes.size(), static_cast<long long>(bytes.size()));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (look.look) {
    case PaletteLook::jasc:
        palette.format = "JASC palette";
        return parse_jasc(name, split_lines(text), palette.colours);
    case PaletteLook::gimp:
        palette.format = "GIMP palette";
        return parse_gimp(name, split_lines(text), palette.colours);
    case PaletteLook::palette:
        return {name,
            "holds only the values of a palette file (0 to 63, and huegrab's 0xE0 to 0xFF): "
            "it is one already"};
    default:
        break;
    }
    if (bytes.size() != kActBytes && bytes.size() != kActCountedBytes) {
        return {name, unknown_palette_text(bytes)};
    }
    palette.format = "Adobe colour table";
    return parse_act(name, bytes, palette.colours);
}

ConvertResult write_jasc_palette(const char* name, const Colour8* colours)
{
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (std::size_t i = 0; i < kMaxColours; ++i) {
        char line[32] = {};
        std::snprintf(
            line, sizeof line, "%d %d %d\r\n", colours[i][0], colours[i][1], colours[i][2]);
        text += line;
    }
    return write_text(name, text);
}

ConvertResult write_gimp_palette(const char* name, const std::string& title, const Colour8* colours)
{
    std::string text = "GIMP Palette\nName: " + title + "\nColumns: 16\n#\n";
    for (std::size_t i = 0; i < kMaxColours; ++i) {
        char line[48] = {};
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", colours[i][0], colours[i][1],
            colours[i][2], i);
        text += line;
    }
    return write_text(name, text);
}
