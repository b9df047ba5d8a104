// Writing a copy of the screen: the raw dump and the PNG picture.
#pragma once

#include <string>

#include "platform/scanout.h"

namespace pc {

// Writes `screen` raw to `path`: the 307,200 bytes of page 0, row after row,
// then the 768 bytes of the colour table.  False with `error` set (naming the
// file) when it cannot be written; the old file is then left as it was.
bool write_screen_dump(const std::string& path, const pc::ScreenCopy& screen, std::string& error);

// Writes `screen` through its colour table as a 640 x 480 RGB PNG, the same
// way.
bool write_screen_png(const std::string& path, const pc::ScreenCopy& screen, std::string& error);

} // namespace pc
