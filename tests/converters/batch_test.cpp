// The many-files form of cutcel and huegrab (-o DIR FILE...) as real
// processes: every file converted or refused on its own, the status, the
// output names, and the original command lines it must not be taken for.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tests/converters/converter_fixture.h"
#include "tests/support/paths.h"

namespace celkit::test {
namespace {

const std::string kCutcelBanner = banner_apart("CUTCEL - cutout to sprite converter");
const std::string kHuegrabBanner
    = "HUEGRAB - palette extractor\n\nCopyright (C) the celkit authors\n"
      "Written by the celkit authors for the celkit picture toolchain\n\n";

class Batch : public ConverterTest {
protected:
    Batch() { std::filesystem::create_directory(dir / "out"); }
};

// One bad cutout among good ones: the others are still converted, the bad
// one's old sprite file stays, the status tells the failure.
TEST_F(Batch, BadFileLosesNothingElse)
{
    const PcxPicture a = pattern_picture(8, 4, 1);
    const PcxPicture c = pattern_picture(5, 3, 2);
    put_picture("a.pcc", a);
    put("b.pcc", {'G', 'I', 'F'});
    put_picture("c.pcc", c);
    put("out/b.spr", {9, 9});
    const auto r = run("cutcel", {"-o", "out", "a.pcc", "b.pcc", "c.pcc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out, kCutcelBanner + "\n\nSucess !! a.pcc to out/a.spr\n\nSucess !! c.pcc to out/c.spr");
    EXPECT_EQ(r.err, "cutcel: b.pcc: not a PCX file: first byte is 0x47, not 0x0A\n");
    EXPECT_EQ(get("out/a.spr"), sprite_record(8, 4, a.pixels));
    EXPECT_EQ(get("out/b.spr"), (Bytes {9, 9}));
    EXPECT_EQ(get("out/c.spr"), sprite_record(5, 3, c.pixels));
    std::filesystem::remove(dir / "b.pcc");
    std::filesystem::remove(dir / "out/b.spr");
    const auto good = run("cutcel", {"-o", "out/", "a.pcc", "c.pcc"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out,
        kCutcelBanner + "\n\nSucess !! a.pcc to out/a.spr\n\nSucess !! c.pcc to out/c.spr");
    EXPECT_EQ(dir.names().size(), 3u) << "a.pcc, c.pcc, out: no temporary left";
}

// The output's name is the input's last part with its extension replaced;
// two inputs that would share one output do not overwrite each other.
TEST_F(Batch, OutputNames)
{
    const PcxPicture p = pattern_picture(2, 2);
    std::filesystem::create_directory(dir / "art");
    for (const char* name : {"art/walk.0.pcc", "noext", ".hidden", "art/x.pcc", "x.PCX"}) {
        put_picture(name, p);
    }
    const auto r = run("cutcel",
        {"-o", "out", "art/walk.0.pcc", "noext", ".hidden", "art/x.pcc", "x.PCX", "art/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
        kCutcelBanner
            + "\n\nSucess !! art/walk.0.pcc to out/walk.0.spr\n\nSucess !! noext to "
              "out/noext.spr\n\nSucess !! .hidden to out/.hidden.spr\n\nSucess !! art/x.pcc "
              "to out/x.spr");
    EXPECT_EQ(r.err,
        "cutcel: x.PCX: its output out/x.spr is that of art/x.pcc too, given before it: not "
        "converted\n"
        "cutcel: art/: names no file, so no output name comes from it\n");
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir / "out")) {
        written.push_back(e.path().filename());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(
        written, (std::vector<std::string> {".hidden.spr", "noext.spr", "walk.0.spr", "x.spr"}));
}

// Only "-o" with three arguments or more is the new form; the original
// two-argument line keeps its meaning even when it reads "-o DIR".
TEST_F(Batch, OriginalCommandLinesKeepTheirMeaning)
{
    const PcxPicture p = pattern_picture(3, 3);
    put_picture("-o", p);
    const auto two = run("cutcel", {"-o", "out.spr"});
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out, kCutcelBanner + "\n\nSucess !! -o to out.spr");
    EXPECT_EQ(get("out.spr"), sprite_record(3, 3, p.pixels));
    const auto three = run("cutcel", {"x", "out", "a.pcc"});
    EXPECT_EQ(three.status, 1);
    EXPECT_EQ(three.out, kCutcelBanner + "\n\nUsage:cutcel <pccflie> <sprfile>");

    // "-" is a file name to the original programs, never standard output.
    const auto dash = run("cutcel", {"-o", "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, kCutcelBanner + "\n\nSucess !! -o to -");
    EXPECT_EQ(get("-"), sprite_record(3, 3, p.pixels));
    const auto palette = run("huegrab", {"-o", "-"});
    EXPECT_EQ(palette.status, 1);
    EXPECT_EQ(palette.out.find('\0'), std::string::npos);
    EXPECT_EQ(get("-").size(), 768u);
}

TEST_F(Batch, FolderThatCannotTakeOutputs)
{
    put_picture("a.pcc", pattern_picture(2, 2));
    struct Case {
        const char* dir;
        const char* err;
    };
    for (const Case& c :
        {Case {"none", "cutcel: none: cannot write into it: No such file or directory\n"},
            Case {"a.pcc", "cutcel: a.pcc: cannot write into it: not a folder\n"}}) {
        const auto r = run("cutcel", {"-o", c.dir, "a.pcc"});
        EXPECT_EQ(r.status, 1) << c.dir;
        EXPECT_EQ(r.out, kCutcelBanner) << c.dir;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// A default ACL of the folder: owner rwx, group r-x, others nothing (the
// kernel's format of the attribute).  False where the file system has none.
bool give_default_acl(const std::filesystem::path& folder)
{
    constexpr std::uint32_t kVersion = 2;
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    struct Entry {
        std::uint16_t tag;
        std::uint16_t perm;
        std::uint32_t id;
    };
    const Entry entries[]
        = {{0x01, 7, kNoId}, {0x04, 5, kNoId}, {0x10, 5, kNoId}, {0x20, 0, kNoId}};
    Bytes value(4 + sizeof entries);
    std::memcpy(value.data(), &kVersion, 4);
    std::memcpy(value.data() + 4, entries, sizeof entries);
    return ::setxattr(folder.c_str(), "system.posix_acl_default", value.data(), value.size(), 0)
        == 0;
}

// A replaced output keeps its mode whatever the umask and the folder's
// default ACL would give a new file, from the first output into a folder to
// the last.
TEST_F(Batch, ReplacedOutputsKeepTheirMode)
{
    struct Case {
        const char* umask;
        mode_t mode;
        bool acl;
        uid_t owner = 0; // the old files'; another user's only when run as root
    };
    const Case cases[] = {
        {"022", 0644, false},
        {"022", 0600, false},
        {"022", 0664, false},
        {"077", 0644, false},
        {"000", 0666, false},
        {"022", 02755, false},
        {"022", 04755, false, 65534},
        {"022", 0644, true},
    };
    const char* const names[] = {"a", "b", "c", "d"};
    for (const char* name : names) {
        put_picture(std::string(name) + ".pcc", pattern_picture(2, 2));
    }
    for (const Case& c : cases) {
        const std::filesystem::path out = dir / "out";
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        if (c.owner != 0 && ::geteuid() != 0) {
            std::cout << "NOTICE: needs root to give files to another user, case skipped\n";
            continue;
        }
        if (c.acl && !give_default_acl(out)) {
            std::cout << "NOTICE: no default ACL here, case skipped\n";
            continue;
        }
        for (const char* name : names) {
            put("out/" + std::string(name) + ".spr", {9});
            const std::filesystem::path spr = out / (std::string(name) + ".spr");
            if (c.owner != 0) {
                ASSERT_EQ(::chown(spr.c_str(), c.owner, c.owner), 0) << "needs root";
            }
            ASSERT_EQ(::chmod(spr.c_str(), c.mode), 0);
        }
        ProcessOptions options;
        options.cwd = dir.path();
        const auto r = run_process("/bin/sh",
            {"-c", std::string("umask ") + c.umask + R"( && exec "$0" "$@")",
                program_path("cutcel").string(), "-o", "out", "a.pcc", "b.pcc", "c.pcc", "d.pcc"},
            options);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* name : names) {
            struct stat st { };
            ASSERT_EQ(::stat((out / (std::string(name) + ".spr")).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode)
                << name << ", umask " << c.umask << (c.acl ? ", default ACL" : "");
            EXPECT_EQ(st.st_uid, c.owner) << name;
            EXPECT_EQ(st.st_size, 8) << name;
        }
    }
}

// huegrab's single-file form always ends with 1; its many-files form tells
// success by 0.
TEST_F(Batch, HuegrabStatusTellsSuccess)
{
    put_picture("t.pcx", pattern_picture(4, 4));
    put_picture("u.pcx", pattern_picture(2, 2));
    const auto good = run("huegrab", {"-o", "out", "t.pcx", "u.pcx"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out,
        kHuegrabBanner
            + "Success !!! Making out/t.pal from t.pcx Success !!! Making out/u.pal from u.pcx ");
    EXPECT_EQ(get("out/t.pal").size(), 768u);
    EXPECT_EQ(get("out/u.pal").size(), 768u);
    const auto bad = run("huegrab", {"-o", "out", "t.pcx", "missing.pcx"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "huegrab: missing.pcx: cannot open: No such file or directory\n");
}

} // namespace
} // namespace celkit::test
