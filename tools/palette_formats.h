// The palettes today's editors write, read into 8-bit colours and written
// from them: JASC text (.pal), GIMP text (.gpl) and the Adobe colour table
// (.act, 768 raw bytes or 772 with a colour count).  Which one a file is
// comes from its content (classify_palette_file), never from its name.
#pragma once

#include <string>
#include <vector>

#include "fileio/colour8.h"
#include "svga/extsvga_image.h"

// The colours of an editor's palette, in order (at most 256), and the name
// of its format for messages ("JASC palette").
struct EditorPalette {
    std::vector<Colour8> colours;
    const char* format = "";
};

// Reads the JASC, GIMP or Adobe palette `name` into `palette` (PNG and PCX
// pictures are the caller's to read).  Refuses a
// file that is none of them (a 768-byte file of 6-bit values is a palette
// file already), a text whose lines are not as its format writes them (the
// message names the line and quotes it), a colour value past 255 and more
// than 256 colours.
ConvertResult read_editor_palette(const char* name, EditorPalette& palette);

// Writes the 256 `colours` as the JASC palette `name`: "JASC-PAL", "0100",
// "256", then "r g b" a line, each line ended by CR LF.  Replaced only when
// complete.
ConvertResult write_jasc_palette(const char* name, const Colour8* colours);

// Writes the 256 `colours` as the GIMP palette `name` called `title`: the
// header "GIMP Palette", "Name: <title>", "Columns: 16", "#", then
// "%3d %3d %3d\tIndex N" a line.  Replaced only when complete.
ConvertResult write_gimp_palette(
    const char* name, const std::string& title, const Colour8* colours);
