// Reading key scripts: every command, comments, and the errors that name
// the file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runner/key_script.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

using runner::Command;
using runner::Op;

// A parse failure is recorded without ending the test, so the caller goes on with whatever
// commands were returned; check the size before indexing where several are expected.
std::vector<Command> parse_ok(const std::string& text)
{
    std::vector<Command> commands;
    std::string error;
    EXPECT_TRUE(runner::parse_script("keys.txt", text, commands, error)) << error;
    return commands;
}

TEST(KeyScript, ReadsEveryCommand)
{
    const auto cmds = parse_ok("# a comment\n"
                               "\n"
                               "tap space\n"
                               "  press l_shift   # held\n"
                               "release l_shift\n"
                               "tap grey_up\n"
                               "type Hi there # not a comment\r\n"
                               "send 0xE0 0x48 0x1d\n"
                               "wait 250\n"
                               "shot out dir/a.png\n"
                               "dump d.bin # the screen\n");
    // An assertion, not an expectation, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(cmds.size(), 9u);
    EXPECT_EQ(cmds[0].op, Op::tap);
    EXPECT_EQ(cmds[0].key.make, 0x39);
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].op, Op::press);
    EXPECT_EQ(cmds[1].key.make, 0x2A);
    EXPECT_EQ(cmds[2].op, Op::release);
    EXPECT_TRUE(cmds[3].key.extended);
    EXPECT_EQ(cmds[4].op, Op::type);
    // The text of type runs to the end of the line, so the # stays in it, while the \r of the CRLF
    // ending is dropped.
    EXPECT_EQ(cmds[4].text, "Hi there # not a comment");
    EXPECT_EQ(cmds[5].op, Op::send);
    EXPECT_EQ(cmds[5].bytes, (std::vector<std::uint8_t> {0xE0, 0x48, 0x1D}));
    EXPECT_EQ(cmds[6].op, Op::wait);
    EXPECT_EQ(cmds[6].wait_ms, 250);
    EXPECT_EQ(cmds[7].op, Op::shot);
    // A file name may hold a blank, since shot takes the rest of its line as one name.
    EXPECT_EQ(cmds[7].text, "out dir/a.png");
    EXPECT_EQ(cmds[8].op, Op::dump);
    // Unlike type, dump loses a trailing comment, along with the blank before it.
    EXPECT_EQ(cmds[8].text, "d.bin");
    EXPECT_EQ(cmds[8].line, 11);
}

TEST(KeyScript, TypeKeepsItsTextAsWritten)
{
    // Only the one blank that ends the command word is dropped. The second blank in front of
    // "two", the double blank inside and the trailing one all belong to the text.
    EXPECT_EQ(parse_ok("type  two  blanks ")[0].text, " two  blanks ");
    // A bare type is valid and gives empty text, whereas shot and dump without a name are errors.
    EXPECT_EQ(parse_ok("type\n")[0].text, "");
}

TEST(KeyScript, BadLinesNameTheFileTheLineAndTheProblem)
{
    struct Case {
        const char* text;
        const char* expected; // in the message, after "keys.txt:2: "
    };
    // Key names are matched with their case, so SPACE is unknown. A byte needs the 0x prefix and
    // may not exceed two hex digits; in "send 0x1C 28" the message names the second word, not the
    // good first one. The comment is cut before dump looks for its name, which leaves "dump #
    // nothing" with none.
    const Case cases[] = {
        {"jump space", "unknown command 'jump'"},
        {"tap", "'tap' takes one key name"},
        {"tap space enter", "'tap' takes one key name"},
        {"press SPACE", "unknown key name 'SPACE'"},
        {"release A", "unknown key name 'A'"},
        {"send", "'send' needs at least one byte"},
        {"send 0x1C 28", "'28' is not a byte written 0xNN"},
        {"send 0x100", "'0x100' is not a byte written 0xNN"},
        {"send 0xg1", "'0xg1' is not a byte written 0xNN"},
        {"wait", "'wait' takes one number of milliseconds"},
        {"wait -5", "'-5' is not a number of milliseconds"},
        {"wait 10ms", "'10ms' is not a number of milliseconds"},
        {"type caf\xc3\xa9", "no key types the character"},
        {"shot", "'shot' needs a file name"},
        {"dump # nothing", "'dump' needs a file name"},
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        std::string error;
        EXPECT_FALSE(
            runner::parse_script("keys.txt", std::string("tap space\n") + c.text, commands, error))
            << c.text;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        EXPECT_EQ(error.rfind("keys.txt:2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(KeyScript, UnreadableFileIsNamed)
{
    TempDir dir;
    std::vector<Command> commands;
    std::string error;
    const std::string path = (dir / "missing.keys").string();
    EXPECT_FALSE(runner::load_script(path, commands, error));
    // With no line to blame, the message begins with the path alone and carries no line number.
    EXPECT_EQ(error.rfind(path + ": cannot read the key script", 0), 0u) << error;
}

} // namespace
} // namespace celkit::test
