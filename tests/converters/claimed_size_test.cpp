// celpng and pngcel on files whose headers claim far more than any picture
// should cost: sparse files of 2 GB, run under an address-space limit of
// 200 MiB.  What the limits refuse is refused from the headers, before a
// pixel is held; what they allow is read as a stream, so a file's size or
// claim never turns into memory.  Each refusal is the program's own line
// and status 1 (no crash, no bad_alloc), with nothing written.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>

#include "tests/converters/exchange_fixture.h"
#include "tests/support/paths.h"

namespace celkit::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kSparseBytes = 2'000'000'000;
constexpr std::uint64_t kAddressSpaceBytes = 200u << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes of shadow memory: no address-space limit.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

void put_be32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// One PNG chunk; `length` is written in place of the data's true length
// (for a chunk that runs on into the rest of the file), its check sum then
// left as the data's.
void put_chunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t length)
{
    put_be32(out, length);
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_be32(
        out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An 8-bit indexed PNG header claiming `width` x `height`, a PLTE of 16
// entries (entry k is k, 2k, 3k), then an IDAT whose length runs to the end
// of the file.
Bytes claiming_png(std::uint32_t width, std::uint32_t height)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    put_chunk(png, "IHDR", ihdr, 13);
    Bytes plte;
    for (int k = 0; k < 16; ++k) {
        plte.insert(plte.end(),
            {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k),
                static_cast<std::uint8_t>(3 * k)});
    }
    put_chunk(png, "PLTE", plte, 48);
    put_be32(png, 0x7FFFFFFF);
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    return png;
}

// The header of an animation of `count` frames of `width` x `height`, every
// record's sizes in place and the pixels left as holes.
std::vector<std::pair<std::uint64_t, Bytes>> claiming_animation(
    std::int16_t count, std::int16_t width, std::int16_t height)
{
    std::vector<std::pair<std::uint64_t, Bytes>> pieces
        = {{0, {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)}}};
    const std::uint64_t record = 4 + static_cast<std::uint64_t>(width) * height;
    for (std::int16_t i = 0; i < count; ++i) {
        pieces.push_back(
            {2 + static_cast<std::uint64_t>(i) * record, sprite_record(width, height, {})});
    }
    return pieces;
}

class ClaimedSize : public ExchangeTest {
protected:
    // Writes `pieces` (offset, bytes) into `name` and makes it `size` bytes
    // long, the rest a hole.
    void put_sparse(const std::string& name,
        const std::vector<std::pair<std::uint64_t, Bytes>>& pieces, std::uint64_t size)
    {
        const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        for (const auto& [offset, bytes] : pieces) {
            ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                static_cast<ssize_t>(bytes.size()));
        }
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }

    // Runs `program` in the folder under the address-space limit.
    ProcessResult run_limited(const std::string& program, std::vector<std::string> args)
    {
        ProcessOptions options;
        options.timeout = 15s;
        if (!kLimitAddressSpace) {
            return run(program, args, options);
        }
        options.cwd = dir.path();
        args.insert(args.begin(),
            {"--as=" + std::to_string(kAddressSpaceBytes), "--", program_path(program).string()});
        return run_process("/usr/bin/prlimit", args, options);
    }

    // Runs each case after `make`, in a folder holding game.pal and an
    // old.out, and expects the refusal: old.out unchanged, nothing added.
    struct Refusal {
        std::string what;
        std::function<void()> make;
        std::string program;
        std::vector<std::string> args;
        std::string file;
        std::string phrase;
    };
    void expect_all_refused(const std::vector<Refusal>& cases)
    {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.what);
            for (const std::string& name : dir.names()) {
                std::filesystem::remove_all(dir / name);
            }
            put("game.pal", distinct_palette_file());
            put("old.out", {'o', 'l', 'd'});
            c.make();
            const std::vector<std::string> before = dir.names();
            const auto r = run_limited(c.program, c.args);
            EXPECT_FALSE(r.timed_out);
            expect_refused(r, before, c.file, c.phrase);
            EXPECT_EQ(get("old.out"), (Bytes {'o', 'l', 'd'}));
        }
    }

    std::function<void()> sparse_png(
        const std::string& name, std::uint32_t width, std::uint32_t height)
    {
        return [=, this] { put_sparse(name, {{0, claiming_png(width, height)}}, kSparseBytes); };
    }
};

TEST_F(ClaimedSize, PngsOfTwoGigabytesAreRefusedWithoutReadingThemWhole)
{
    const std::string sprite_limit = "16384 x 16384 is 268435456 pixels, more than 65535";
    expect_all_refused({
        {"a sprite beyond its limit", sparse_png("a.png", 16384, 16384), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", sprite_limit},
        {"a sheet beyond its limit", sparse_png("a.png", 0x7FFFFFFF, 0x7FFFFFFF), "pngcel",
            {"sheet", "a.png", "old.out", "128", "128"}, "a.png",
            "more than 268435456 (the largest sheet taken)"},
        // Within the limits: the pixels are read as they come and the first
        // row is already damaged.
        {"a sheet at its limit", sparse_png("a.png", 16384, 16384), "pngcel",
            {"sheet", "a.png", "old.out", "128", "128"}, "a.png", "damaged PNG: "},
        {"a sprite at its limit", sparse_png("a.png", 255, 257), "pngcel",
            {"sprite", "a.png", "old.out"}, "a.png", "damaged PNG: "},
        {"one of the numbered frames", sparse_png("walk_2.png", 255, 257), "pngcel",
            {"reel", "walk_", "old.out"}, "walk_2.png", "damaged PNG: "},
    });
}

TEST_F(ClaimedSize, APalettesPngIsReadOnlyToItsPalette)
{
    // The claim and the pixels behind it cost nothing: the palette is taken.
    for (const std::uint64_t size : {std::uint64_t {0}, kSparseBytes}) {
        SCOPED_TRACE(size);
        if (size == 0) {
            put("a.png", claiming_png(16384, 16384));
        } else {
            put_sparse("a.png", {{0, claiming_png(16384, 16384)}}, size);
        }
        const auto r = run_limited("pngcel", {"palette", "a.png", "a.pal"});
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes expected(768, 0);
        for (int i = 0; i < 48; ++i) {
            expected[static_cast<std::size_t>(i)]
                = static_cast<std::uint8_t>((i / 3) * (i % 3 + 1) >> 2);
        }
        EXPECT_EQ(get("a.pal"), expected);
    }
}

TEST_F(ClaimedSize, AnimationsOfTwoGigabytesAreJudgedByTheirSizesFirst)
{
    // 32767 frames of 255 x 255: 2.1 GB, every pixel a hole.
    const auto pieces = claiming_animation(32767, 255, 255);
    const std::uint64_t whole = 2 + 32767ull * (4 + 255 * 255);
    const auto animation = [=, this](std::uint64_t size) {
        return [=, this] { put_sparse("a.ani", pieces, size); };
    };
    expect_all_refused({
        {"a sheet beyond its limit", animation(whole), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out"}, "old.out",
            "a sheet of 32767 x 1 frames of 255 x 255 is 2130674175 pixels, more than 268435456"},
        {"a sheet in rows, beyond its limit", animation(whole), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out", "181"}, "old.out",
            "a sheet of 181 x 182 frames of 255 x 255"},
        {"the last frame cut short, as a sheet", animation(whole - 1), "celpng",
            {"sheet", "a.ani", "game.pal", "old.out"}, "a.ani",
            "frame 32766 at offset 2130740216: shorter than its header promises: 1 of its 255 x "
            "255 = 65025 pixel bytes missing"},
        {"the last frame cut short, as a GIF", animation(whole - 1), "celpng",
            {"gif", "a.ani", "game.pal", "old.out", "100"}, "a.ani",
            "frame 32766 at offset 2130740216: shorter than its header promises"},
    });
}

} // namespace
} // namespace celkit::test
