/*
 * Joins names to the build's two root directories; an absolute name replaces the root instead.
 */
#include "tests/support/paths.h"

namespace celkit::test {

std::filesystem::path program_path(const std::string& name)
{
    return std::filesystem::path(CELKIT_BINARY_DIR) / name;
}

std::filesystem::path source_path(const std::string& relative)
{
    return std::filesystem::path(CELKIT_SOURCE_DIR) / relative;
}

} // namespace celkit::test
