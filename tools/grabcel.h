// grabcel's own module: the box and the save dialogue, visible to the tests.
#pragma once

#include <cstdint>

// The box: columns Cursor_X .. Cursor_X + Box_Xsize - 1, rows Cursor_Y ..
// Cursor_Y + Box_Ysize - 1.  Never limited: every step is 16-bit arithmetic.
extern std::int16_t Cursor_X;
extern std::int16_t Cursor_Y;
extern std::int16_t Box_Xsize;
extern std::int16_t Box_Ysize;

// The sixteen key tests of one turn: four rows of modifiers (right Shift:
// move by 1; none: move by 5; left Shift: size by 1; Ctrl: size by 5), each
// applying only when r_shift, l_shift and ctrl are exactly its values, and in
// it up, down, left, right, each acting on a set arrow flag and clearing it.
void grabcel_key_tests();

// One turn of the box loop: erase the box, the key tests, draw the box.
void grabcel_turn();

// The save dialogue: takes the box's pixels, asks in the top text row
// whether and under which name (".spr" added) to save them, writes the
// sprite file, and puts the top rows and the box back.  The keyboard handler
// is removed while it reads the console.  A box of a negative size, or of
// more than 65535 pixels, is not saved: the top row says why.
void GrabCel();

int grabcel_main(int argc, char** argv);
