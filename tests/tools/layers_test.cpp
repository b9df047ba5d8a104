// The include check of the layer table: the tree as it stands passes, and an
// include the table does not allow is named by file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace celkit::test {
namespace {

ProcessResult check_layers(const std::filesystem::path& root)
{
    return run_process("/usr/bin/env",
        {"python3", source_path("scripts/check_layers.py").string(), "--root", root.string()});
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(LayerTable, TheSourceTreeKeepsIt)
{
    const auto result = check_layers(source_path(""));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(LayerTable, AnIncludeItForbidsIsNamedByFileAndLine)
{
    TempDir tree;
    std::filesystem::create_directories(tree / "docs");
    std::filesystem::copy_file(source_path("docs/ARCHITECTURE.md"), tree / "docs/ARCHITECTURE.md");
    write_text(tree / "common/ems.h", "#pragma once\n");
    write_text(tree / "platform/runtime.h", "#pragma once\n");
    write_text(tree / "platform/machine.h", "#pragma once\n");
    // The drawing library may use the run-time, not the objects above it nor
    // the hosts' side of the machine.
    write_text(tree / "svga/planted.cpp",
        "#include \"platform/runtime.h\"\n#include \"common/ems.h\"\n"
        "#include \"platform/machine.h\"\n");
    write_text(tree / "stray/loose.cpp", "int loose;\n");

    const auto result = check_layers(tree.path());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("svga/planted.cpp:2: includes \"common/ems.h\" (layer 'common'), "
                              "which layer 'svga' may not include"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("svga/planted.cpp:3: includes \"platform/machine.h\" (layer 'pc')"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("planted.cpp:1:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("stray/loose.cpp:1: lies in no layer"), std::string::npos)
        << result.out;
}

} // namespace
} // namespace celkit::test
