// The console on the graphics screen: gotoxy, printf and scanf with its line
// echo, read from the real key path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/scancodes.h"
#include "platform/svgakit.h"
#include "tests/support/screen_fixture.h"

namespace celkit::test {
namespace {

using namespace std::chrono_literals;

class Console : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        pc::keyboard_start();
        gotoxy(1, 1);
    }
    void TearDown() override
    {
        // Joined before the keyboard stops, because the typist may still be sending or waiting for
        // a key to be read. In a test that types nothing there is no thread to join.
        if (typist_.joinable()) {
            typist_.join();
        }
        pc::keyboard_stop();
        ScreenTest::TearDown();
    }

    // Types `keys` (characters of the US layout, '\n' for Enter, '\b' for
    // Backspace) from another thread, each read before the next.
    void type(const std::string& keys)
    {
        // The text is captured by copy because the thread runs on after type() returns. Call
        // type() once per test: assigning to a std::thread that is still joinable terminates the
        // program.
        typist_ = std::thread([keys] {
            for (char c : keys) {
                const pc::ScanKey key
                    = c == '\b' ? *pc::scan_key_for("backspace") : pc::key_for_char(c)->key;
                const bool shift = c != '\b' && pc::key_for_char(c)->shift;
                const pc::ScanKey l_shift = *pc::scan_key_for("l_shift");
                if (shift) {
                    send(pc::make_bytes(l_shift));
                }
                send(pc::make_bytes(key));
                send(pc::break_bytes(key));
                if (shift) {
                    send(pc::break_bytes(l_shift));
                }
                // Waiting until the key has been read keeps a long text from overrunning the
                // keyboard's buffer.
                pc::keyboard_wait_consumed(10s);
            }
        });
    }
    static void send(pc::ScanBytes b) { pc::keyboard_send(b.bytes, b.count); }

    // The text cell (col, row) shows character `c`: its glyph's pixels in
    // the console colour, the rest of the cell 0.
    static bool cell_is(int col, int row, unsigned char c)
    {
        // A glyph is 16 bytes, one per pixel row, with bit 7 as the leftmost pixel. Cell (3, 2)
        // starts at pixel (16, 16).
        const std::uint8_t* shape = getFontVec() + c * 16u;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool set = (shape[y] & (0x80u >> x)) != 0;
                if (at((col - 1) * 8 + x, (row - 1) * 16 + y) != (set ? kConsoleTextColour : 0)) {
                    return false;
                }
            }
        }
        return true;
    }
    static bool row_shows(int col, int row, const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!cell_is(col + static_cast<int>(i), row, static_cast<unsigned char>(text[i]))) {
                return false;
            }
        }
        return true;
    }

    std::thread typist_;
};

TEST_F(Console, PrintfWritesAtTheCursorOnColourZeroCells)
{
    fill_pattern();
    const std::int16_t bank = curBank;
    gotoxy(3, 2);
    // Six characters from column 3 fill columns 3 to 8, which are pixels 16 to 63, so x = 64 is
    // the first pixel after the text.
    EXPECT_EQ(rtl::printf("Hi %d!", 42), 6);
    EXPECT_TRUE(row_shows(3, 2, "Hi 42!"));
    EXPECT_NE(at(0, 16), 0) << "cells before the cursor are untouched";
    EXPECT_NE(at(8 * 8, 16), 0) << "cells after the text are untouched";
    EXPECT_EQ(curBank, bank) << "the program's bank selection is kept";
}

TEST_F(Console, LineEndsReturnsAndBackspaces)
{
    // "cd" goes to row 2, X replaces c, and after the Backspace Y replaces X. The tab then moves
    // to column 9 and blanks the cells it passes, d among them.
    rtl::printf("ab\ncd\rX\bY\tZ");
    EXPECT_TRUE(row_shows(1, 1, "ab"));
    EXPECT_TRUE(row_shows(1, 2, "Y       Z"));
    gotoxy(80, 1);
    rtl::printf("ef");
    EXPECT_TRUE(cell_is(80, 1, 'e'));
    EXPECT_TRUE(cell_is(1, 2, 'f')) << "a full row goes on on the next";
}

TEST_F(Console, TheLastRowScrollsTheScreenUp)
{
    // The newline on row 29 just moves the cursor to row 30. The one on row 30 scrolls by one row,
    // so "upper" ends on row 28 and "lower" on row 29.
    gotoxy(1, 29);
    rtl::printf("upper\n");
    gotoxy(1, 30);
    rtl::printf("lower\nnext");
    EXPECT_TRUE(row_shows(1, 28, "upper"));
    EXPECT_TRUE(row_shows(1, 29, "lower"));
    EXPECT_TRUE(row_shows(1, 30, "next"));
}

TEST_F(Console, GotoxyOutsideTheScreenIsIgnored)
{
    // Columns run from 1 to 80 and rows from 1 to 30. The three calls after this one each break
    // one bound, so the cursor stays at (5, 5).
    gotoxy(5, 5);
    gotoxy(0, 1);
    gotoxy(81, 1);
    gotoxy(1, 31);
    rtl::printf("x");
    EXPECT_TRUE(cell_is(5, 5, 'x'));
}

TEST_F(Console, ScanfReadsOneWordAndEchoesTheLine)
{
    rtl::printf("Name:");
    // The Backspace removes the b, which leaves "  acd ef". The first scanf skips the blanks and
    // stops after "acd"; " ef" stays for the second.
    type("  ab\bcd ef\n");
    char word[16] = {};
    ASSERT_EQ(rtl::scanf("%15s", word), 1);
    EXPECT_STREQ(word, "acd");
    EXPECT_TRUE(row_shows(6, 1, "  acd ef "));
    // What is left of the line is the next call's, with no new typing.
    ASSERT_EQ(rtl::scanf("%15s", word), 1);
    EXPECT_STREQ(word, "ef");
}

TEST_F(Console, ScanfWidthAndTheRowsEndBoundTheWord)
{
    // Columns 75 to 80 hold six characters, so the line ends up as "abcdef" and g to j are
    // refused.
    gotoxy(75, 1);
    type("abcdefghij\n");
    char word[32] = {};
    ASSERT_EQ(rtl::scanf("%3s", word), 1);
    EXPECT_STREQ(word, "abc");
    EXPECT_TRUE(row_shows(75, 1, "abcdef")) << "echo stops at the row's end";
    ASSERT_EQ(rtl::scanf("%31s", word), 1);
    EXPECT_STREQ(word, "def") << "characters past the row were not taken";
}

TEST_F(Console, BackspaceAtTheLineStartErasesNothing)
{
    fill_pattern();
    gotoxy(1, 3);
    rtl::printf("> ");
    // Both Backspaces come before a character has been typed, so the prompt must stay and q lands
    // in column 3.
    type("\b\bq\n");
    char word[4] = {};
    ASSERT_EQ(rtl::scanf("%3s", word), 1);
    EXPECT_STREQ(word, "q");
    EXPECT_TRUE(row_shows(1, 3, "> q"));
}

TEST_F(Console, AClosedDisplayEndsConsoleInput)
{
    pc::keyboard_close();
    char word[8] = "keep";
    // With input closed, scanf fails without storing anything and getch returns Esc rather than
    // block.
    EXPECT_EQ(rtl::scanf("%7s", word), EOF);
    EXPECT_STREQ(word, "keep");
    EXPECT_EQ(getch(), 0x1B);
}

// Without the fixture no graphics screen is set up, and printf writes where gtest can capture it.
TEST(ConsoleInTextMode, PrintfGoesToStandardOutput)
{
    ASSERT_FALSE(pc::graphics_mode());
    testing::internal::CaptureStdout();
    rtl::printf("plain %s", "text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain text");
}

} // namespace
} // namespace celkit::test
