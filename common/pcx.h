// pcx: the full-screen picture loader of the sprite cutter.
#pragma once

// Shows the 640 x 480 PCX picture `filename` on the screen and loads its
// colours into the colour table.  The file is taken to hold one 8-bit plane
// of 640 bytes per line with no gaps: the header and the palette marker are
// not read; the palette is the last 768 bytes, each shifted right by two.
// The run-length coded data from offset 128 is expanded straight into video
// memory through the window, bank after bank, until 307200 pixels are
// written (a run that ends past them is written whole); every byte read past
// the end of the file counts as 255.  A file that cannot be opened ends the
// program through Error, with a line naming the file on standard error.
void LoadPutPcx(const char* filename);
