// pixcore: the types shared by every module of celkit.
//
// Sizes, positions and counts are 16-bit, as on the original machine; pixel
// values are unsigned bytes.  Where the original read a byte as a signed
// `char` the code says so explicitly with a cast to int8_t.
#pragma once

#include <cstdint>
#include <string>

using uchar = std::uint8_t; // unsigned 8-bit
using ushort = std::uint16_t; // unsigned 16-bit
using uword = std::uint16_t; // the original 16-bit `uint` (renamed: clashes with the C library)
using ulong32 = std::uint32_t; // the original 32-bit `ulong` (renamed likewise)
using bool16 = std::int16_t; // the original 16-bit `bool`: 0 or not 0
using ptr = void*;
using farptr = void*;

// One colour-table entry: 6-bit intensities in the low bits of each byte.
struct Color {
    uchar red = 0;
    uchar green = 0;
    uchar blue = 0;
};

// The 256 colours of a picture: 768 bytes, entry k is the colour of pixel k.
struct Palette {
    Color pal256[256];
};
static_assert(sizeof(Color) == 3);
static_assert(sizeof(Palette) == 768);

inline constexpr std::uint32_t kPictureBufferBytes = 65535; // every picture buffer
inline constexpr std::uint32_t kPaletteBytes = 768;

// How Sprite::Load_Checked went.
struct SpriteLoadReport {
    enum class Status {
        loaded, // the sprite holds the file's picture
        cannot_open, // the file cannot be opened; the sprite is unchanged
        refused, // sizes it cannot hold, or unreadable; the sprite is unchanged
    };
    Status status = Status::cannot_open;
    std::string what; // why it was refused, quoting the value found
    std::uint32_t missing_bytes = 0; // pixel bytes the file lacked; they read as 0
    // Loaded, but likely not a sprite file: an animation file, or bytes
    // past the pixels its sizes promise (sprite_file_warning); else empty.
    std::string warning;
};

// One rectangular picture of palette indices and where it is drawn: its
// pixels in `buff` (after Load) or at offset 0 of one expanded-memory page
// (after Load_Ems).  The object owns `buff` and `Allocated_Page`, not the
// page itself (taken until CloseEms); copying is not allowed.
class Sprite {
public:
    Sprite() = default;
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Releases what the sprite owns and makes it empty.
    void Clear();
    // Sets the drawing position; draws nothing.
    void Move(int16_t xx, int16_t yy);
    // Reads a sprite file into a new `buff`, releasing what the sprite held
    // (the position stays).  Ends the program through Error when the file
    // cannot be opened ("Can Not Found Sprite File"), or, naming the file,
    // when its sizes cannot be held or it is shorter than they promise.
    void Load(const char* filename);
    // As Load, but hands every failure back instead of ending the program.
    // Refuses negative sizes and a width x height above 65535; a file
    // shorter than its header promises loads, the missing bytes 0, with
    // `missing_bytes` and `what` telling so.
    SpriteLoadReport Load_Checked(const char* filename);
    // Reads a sprite file straight into the next free expanded-memory page
    // (SetUsePage; SetEms must have run), releasing what the sprite held.
    // The page stays mapped into physical page 0.  Ends through Error: "Can
    // Not Found Sprite File"; "This Sprite is very Large " past 16383
    // pixels; "Not Enough Expanded Memory Page !!!" (after CloseEms) when no
    // page is free; naming the file, a negative size or a short file.
    void Load_Ems(const char* filename);

    // Draw from `buff` at (x, y): the transparent put, the slide, the fade-in
    // and the fade-out (each cut to the screen).  Nothing without a buffer.
    void Put();
    void Put_Slide();
    void Put_FadeIn();
    void Put_FadeOut();
    // Draw a sprite of expanded memory: map its page into physical page 0,
    // then the fast transparent put (not cut) or the banked slide put from
    // the window.  Nothing for a sprite not loaded with Load_Ems.
    void Put_Fast_Ems();
    void Put_Slide_Fast_Ems();

    int16_t x = 0;
    int16_t y = 0;
    int16_t xsize = 0;
    int16_t ysize = 0;
    int16_t EmsPages = 0;
    int16_t* Allocated_Page = nullptr;
    uchar* buff = nullptr;
};

// An animation: `frames` Sprites drawn one at a time at (x, y), held in
// conventional memory (Load) or packed into expanded-memory pages
// (Load_Ems).  Owns `Sprites`, `Allocated_Pages` and `Start_Frame`, not the
// pages themselves; copying is not allowed.
class Ani {
public:
    Ani() = default;
    ~Ani();
    Ani(const Ani&) = delete;
    Ani& operator=(const Ani&) = delete;

    // Releases every frame and list and makes the animation empty.
    void Clear();
    // Sets the drawing position; draws nothing.
    void Move(int16_t xx, int16_t yy);
    // Loads every frame into its own buffer, releasing what the animation
    // held (the position stays, the stepping starts again at 0).  Ends
    // through Error: "Ani File Not Found"; "Memory Not Enough !!"; naming the
    // file and the frame, sizes it cannot hold or a file shorter than its
    // counts promise.
    void Load(const char* filename);
    // Loads every frame straight into expanded-memory pages (SetEms must
    // have run), each frame wholly inside one page: with D0 the first
    // frame's byte count and F = 16384 / D0 frames a page, frame f lies in
    // page f / F at offset (f mod F) x D0 (one page, at f x D0, when the
    // whole is under 16383 bytes).  Takes max(T / 16383 + 1, frames / F
    // rounded up) pages, T = D0 x frames.  Ends through Error: "Can't Open
    // Ani File"; "Not Enough Expanded Memory Page !!!" (after CloseEms);
    // naming the file and the frame, a frame past 16384 bytes, of another
    // size than the first, or a file shorter than its counts promise.
    void Load_Ems(const char* filename);

    // Draws frame `ff` (0 .. frames - 1; any other index draws nothing) of
    // an animation loaded with Load: the transparent put at (x, y).
    void Put(int16_t ff);
    void Put(int16_t xx, int16_t yy, int16_t ff);
    // Steps current_frames with Turn, then draws that frame.
    void Put();
    // Draws frame `ff` of an animation loaded with Load_Ems: maps its page
    // into physical page 0 and puts it fast from the window (pixels of 0
    // undrawn, not cut).
    void Put_Ems(int16_t ff);
    void Put_Ems(int16_t xx, int16_t yy, int16_t ff);
    void Put_Ems();

    // Where Load_Ems put frame `ff`: its page's index in Allocated_Pages and
    // the byte offset in that page.
    struct EmsPlace {
        int16_t page = 0;
        std::uint32_t offset = 0;
    };
    EmsPlace Ems_Place(int16_t ff) const;

    int16_t x = 0;
    int16_t y = 0;
    int16_t frames = 0;
    int16_t current_frames = 0;
    int16_t EmsPages = 0;
    int16_t* Allocated_Pages = nullptr;
    int16_t* Start_Frame = nullptr;
    Sprite* Sprites = nullptr;
};
