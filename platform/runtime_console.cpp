// The console of the run-time library: gotoxy, printf and scanf.  On the
// graphics screen the text is drawn into page 0 cell by cell, as the video
// BIOS writes characters in a graphics mode; in text mode the terminal is
// used.  Program thread only.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/keyboard_internal.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/svgakit.h"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTabWidth = 8;
constexpr int kBackspace = 0x08;
constexpr int kEnter = 0x0D;

struct Console {
    int col = 1; // 1-based; kConsoleColumns + 1 after the last cell of a row
    int row = 1;
    std::string line; // the line typed last, with its '\n'
    std::size_t next = 0; // the first character of `line` not yet read
};

Console g_console;

// Draws character `c` into cell (col, row) of page 0: its glyph's pixels in
// the text colour, the rest of the cell in colour 0.  Video memory is
// written directly: the program's bank selection stays as it was.
void draw_cell(int col, int row, unsigned char c)
{
    std::uint8_t* video = video_memory();
    const std::uint8_t* shape = getFontVec() + static_cast<std::size_t>(c) * kCellHeight;
    const std::size_t x = static_cast<std::size_t>(col - 1) * kCellWidth;
    const std::size_t y = static_cast<std::size_t>(row - 1) * kCellHeight;
    for (int r = 0; r < kCellHeight; ++r) {
        std::uint8_t* pixel = video + (y + static_cast<std::size_t>(r)) * kScreenWidth + x;
        for (int column = 0; column < kCellWidth; ++column) {
            const bool set = (shape[r] & (0x80u >> column)) != 0;
            pixel[column] = set ? kConsoleTextColour : 0;
        }
    }
}

// Moves the picture of page 0 up one text row and blanks the last row.
void scroll_up()
{
    std::uint8_t* video = video_memory();
    const std::size_t row_bytes = std::size_t {kScreenWidth} * kCellHeight;
    std::memmove(video, video + row_bytes, kPageBytes - row_bytes);
    std::memset(video + kPageBytes - row_bytes, 0, row_bytes);
}

void new_line()
{
    g_console.col = 1;
    if (g_console.row == kConsoleRows) {
        scroll_up();
    } else {
        ++g_console.row;
    }
}

// Writes one character at the cursor, as the BIOS's teletype output does.
void put_char(unsigned char c)
{
    switch (c) {
    case '\n':
        new_line();
        return;
    case '\r':
        g_console.col = 1;
        return;
    case '\b':
        if (g_console.col > 1) {
            --g_console.col;
        }
        return;
    case '\a':
        return;
    case '\t':
        do {
            put_char(' ');
        } while ((g_console.col - 1) % kTabWidth != 0);
        return;
    default:
        break;
    }
    if (g_console.col > kConsoleColumns) {
        new_line();
    }
    draw_cell(g_console.col, g_console.row, c);
    ++g_console.col;
}

void put_text(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        put_char(static_cast<unsigned char>(text[i]));
    }
}

// One key of console input, or -1 when the display was closed.  Extended
// keys (0, then their scan code) give 0.
int read_key()
{
    const int c = getch();
    if (c == 0) {
        getch(); // the scan code of an extended key: not a character
        return 0;
    }
    if (c == 0x1B && keyboard_closed()) {
        return -1;
    }
    return c;
}

// Reads one line at the cursor into g_console.line, echoing it.  False when
// the display was closed before Enter (the line is dropped).  An extended
// key whose 0 a getch caller took (an arrow at "press any key") has left its
// scan code for the next getch: that is not the line's first character.
bool read_line()
{
    drop_pending_scan();
    std::string typed;
    for (;;) {
        const int c = read_key();
        if (c < 0) {
            return false;
        }
        if (c == kEnter) {
            new_line();
            g_console.line = typed + '\n';
            g_console.next = 0;
            return true;
        }
        if (c == kBackspace) {
            if (!typed.empty()) {
                typed.pop_back();
                --g_console.col;
                draw_cell(g_console.col, g_console.row, ' ');
            }
            continue;
        }
        // A printable character, while the row has room for it.
        if (c >= 0x20 && c != 0x7F && g_console.col <= kConsoleColumns) {
            typed += static_cast<char>(c);
            draw_cell(g_console.col, g_console.row, static_cast<unsigned char>(c));
            ++g_console.col;
        }
    }
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space of the console input, reading lines as needed.  False
// when the input ended.
bool skip_space()
{
    for (;;) {
        while (g_console.next < g_console.line.size() && is_space(g_console.line[g_console.next])) {
            ++g_console.next;
        }
        if (g_console.next < g_console.line.size()) {
            return true;
        }
        if (!read_line()) {
            return false;
        }
    }
}

// Copies the next word (at most `width` characters, 0: no limit) to `out`
// with its terminating zero.  The caller skipped the white space before it.
void take_word(char* out, std::size_t width)
{
    std::size_t n = 0;
    while (g_console.next < g_console.line.size() && !is_space(g_console.line[g_console.next])
        && (width == 0 || n < width)) {
        out[n++] = g_console.line[g_console.next++];
    }
    out[n] = '\0';
}

// scanf on the graphics screen: `%s` and `%Ns` conversions, white space.
int scan_graphics(const char* format, std::va_list args)
{
    int stored = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (is_space(*f)) {
            continue; // white space in the format: words skip it anyway
        }
        if (*f != '%') {
            break; // literal characters are not supported
        }
        std::size_t width = 0;
        while (f[1] >= '0' && f[1] <= '9') {
            width = width * 10 + static_cast<std::size_t>(f[1] - '0');
            ++f;
        }
        if (f[1] != 's') {
            break;
        }
        ++f;
        if (!skip_space()) {
            return stored == 0 ? EOF : stored;
        }
        take_word(va_arg(args, char*), width);
        ++stored;
    }
    return stored;
}

} // namespace
} // namespace pc

void gotoxy(int col, int row)
{
    if (col >= 1 && col <= kConsoleColumns && row >= 1 && row <= kConsoleRows) {
        pc::g_console.col = col;
        pc::g_console.row = row;
    }
}

namespace rtl {

int printf(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    if (!pc::graphics_mode()) {
        const int n = std::vprintf(format, args);
        va_end(args);
        return n;
    }
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        pc::put_text(text.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    return n;
}

int scanf(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const int n = pc::graphics_mode() ? pc::scan_graphics(format, args) : std::vscanf(format, args);
    va_end(args);
    return n;
}

} // namespace rtl
