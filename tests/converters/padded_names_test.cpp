// Zero-padded frame names (CELKIT_FRAME_DIGITS) for cutreel and celreel:
// the cutouts an editor exports as cut_0000.pcc, cut_0001.pcc, ... linked
// in order, the original names kept without the variable, and a bad value
// refused before anything is read or written.
#include <string>
#include <vector>

#include "tests/converters/exchange_fixture.h"

namespace celkit::test {
namespace {

const char* const kPython = "/usr/bin/python3";

class PaddedNames : public ExchangeTest {
protected:
    ProcessResult with_digits(
        const std::string& program, const std::vector<std::string>& args, const std::string& digits)
    {
        ProcessOptions options;
        options.environment = {{"CELKIT_FRAME_DIGITS", digits}};
        return run(program, args, options);
    }

    // Cutouts cut_0000.pcc to cut_0011.pcc of 4 x 2, written by PIL, frame k
    // all of index k + 1.
    void put_padded_cutouts()
    {
        ProcessOptions options;
        options.cwd = dir.path();
        const auto r = run_process(kPython,
            {"-c",
                "from PIL import Image\n"
                "for k in range(12):\n"
                "    im = Image.new('P', (4, 2), k + 1)\n"
                "    im.putpalette([i % 64 for i in range(768)])\n"
                "    im.save('cut_%04d.pcc' % k, format='PCX')\n"},
            options);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

Bytes uniform_frames(int count, std::int16_t width, std::int16_t height)
{
    std::vector<Frame> frames;
    for (int k = 0; k < count; ++k) {
        frames.push_back({width, height,
            Bytes(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(k + 1))});
    }
    return animation_file(frames);
}

TEST_F(PaddedNames, CutreelLinksPaddedCutoutsInOrder)
{
    put_padded_cutouts();
    const auto r = with_digits("cutreel", {"cut_", "cut.ani", "12"}, "4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nSuccess 12 of cut_ to cut.ani "), std::string::npos) << r.out;
    EXPECT_EQ(get("cut.ani"), uniform_frames(12, 4, 2));
    // Without it the names are the original ones: cut_0.pcc is not there.
    const auto original = run("cutreel", {"cut_", "plain.ani", "12"});
    EXPECT_EQ(original.status, 1);
    EXPECT_EQ(original.err, "cutreel: cut_0.pcc: cannot open: No such file or directory\n");
    EXPECT_FALSE(exists("plain.ani"));
}

TEST_F(PaddedNames, CelreelLinksPaddedSprites)
{
    for (int k = 0; k < 11; ++k) {
        const std::string digits = std::to_string(k);
        put("walk_" + std::string(3 - digits.size(), '0') + digits + ".spr",
            sprite_file({2, 2, Bytes(4, static_cast<std::uint8_t>(k + 1))}));
    }
    const auto r = with_digits("celreel", {"walk_", "walk.ani", "11"}, "3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get("walk.ani"), uniform_frames(11, 2, 2));
    // Empty is as unset; 1 is the original names too.
    for (const char* digits : {"", "1"}) {
        const auto original = with_digits("celreel", {"walk_", "plain.ani", "11"}, digits);
        EXPECT_EQ(original.status, 1) << "'" << digits << "'";
        EXPECT_EQ(original.err, "celreel: walk_0.spr: cannot open: No such file or directory\n");
    }
}

TEST_F(PaddedNames, BadValueIsRefusedAndWritesNothing)
{
    put_padded_cutouts();
    put("old.ani", {7, 7});
    for (const char* program : {"cutreel", "celreel"}) {
        for (const char* digits : {"0", "11", "4x", "-2", "four"}) {
            const auto r = with_digits(program, {"cut_", "old.ani", "12"}, digits);
            EXPECT_EQ(r.status, 1) << program << " " << digits;
            EXPECT_EQ(r.err,
                std::string(program) + ": CELKIT_FRAME_DIGITS='" + digits
                    + "': not a number of digits from 1 to 10\n")
                << program;
            EXPECT_EQ(get("old.ani"), (Bytes {7, 7})) << program << " " << digits;
        }
    }
}

} // namespace
} // namespace celkit::test
