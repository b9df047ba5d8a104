// Loading a palette into the display's colour table.
#pragma once

#include <cstdint>

// Reads the palette file `filename` (768 bytes: red, green, blue of entries
// 0 to 255) and loads it with SetDAC.  A shorter file loads what it has and
// 0 for the rest; bytes past 768 are not read.
// A file that looks like another kind of palette or picture (a JASC or
// GIMP palette, a PNG, a PCX, 8-bit values, more than 768 bytes) is loaded
// all the same, after a warning that names the command that converts it
// (classify_palette_file).  A file that cannot be opened
// or read ends the program through Error("Cannot Found Palette File") with
// the colour table untouched.
void SetPal(const char* filename);
// Loads the 768 bytes of `palette` into the colour table through the ports,
// entry 0 first, values unchanged (the table keeps their low six bits).
void SetDAC(const std::uint8_t* palette);
