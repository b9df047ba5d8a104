// Where the tests find the build's programs and the source tree.
#pragma once

#include <filesystem>
#include <string>

namespace celkit::test {

// Path of a program built in this tree (cutcel, celkit-run, ...).
std::filesystem::path program_path(const std::string& name);
// Path below the source tree's root.
std::filesystem::path source_path(const std::string& relative);

} // namespace celkit::test
