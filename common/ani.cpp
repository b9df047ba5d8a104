// ani: loading an animation file into conventional or expanded memory, and
// drawing and stepping its frames.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "common/ems.h"
#include "common/ems2.h"
#include "common/pixcore.h"
#include "common/subgame.h"
#include "fileio/infile.h"
#include "svga/extsvga_error.h"
#include "svga/fast.h"
#include "svga/sprite_file.h"

namespace {

// The two bytes at offset 0 hold the frame count, so records start at 2. Each record is 4 bytes of
// sizes followed directly by its pixels.
constexpr std::uint64_t kFirstRecord = 2;
constexpr std::uint64_t kSizesBytes = 4;
constexpr std::uint32_t kPageBytes = kEmsPageSize;
// Below this many bytes in all the frames share one page (the original's
// bound, one under a page).
constexpr std::int32_t kOnePageBelow = 16383;

// Ends the program with "<file>: <what>".
[[noreturn]] void refuse(const char* filename, const std::string& what)
{
    Error((std::string(filename) + ": " + what).c_str());
}

[[noreturn]] void refuse_frame(const char* filename, std::int16_t frame, const std::string& what)
{
    refuse(filename, "frame " + std::to_string(frame) + ": " + what);
}

// Where frame `ff` lies when every frame takes `frame_bytes` bytes: whole
// frames fill each page from offset 0, so none crosses a page's end.
Ani::EmsPlace place_of(std::int16_t ff, std::uint32_t frame_bytes)
{
    // Guards the division below: frames without pixels all lie at page 0, offset 0.
    if (frame_bytes == 0) {
        return {};
    }
    // With frames of 5000 bytes a page holds 3, so frame 7 lies on page 7 / 3 = 2 at offset 1 *
    // 5000. A size above kPageBytes would make per_page 0 and the next division invalid, which is
    // why Load_Ems passes one page as the limit for frame 0.
    const std::uint32_t per_page = kPageBytes / frame_bytes;
    const auto f = static_cast<std::uint32_t>(ff);
    return {static_cast<std::int16_t>(f / per_page), (f % per_page) * frame_bytes};
}

// The pages Load_Ems takes for `frames` frames of `frame_bytes` bytes each.
std::int16_t pages_for(std::int16_t frames, std::uint32_t frame_bytes)
{
    const std::int32_t total = static_cast<std::int32_t>(frame_bytes) * frames;
    // This also catches a count of zero or below and frames of zero bytes, so the division by
    // frame_bytes further down never sees 0.
    if (total < kOnePageBelow) {
        return 1;
    }
    const std::int32_t per_page = static_cast<std::int32_t>(kPageBytes / frame_bytes);
    const std::int32_t filled = (frames + per_page - 1) / per_page;
    // The larger of two counts wins, as whole frames can leave a page's tail empty. Ten frames of
    // 9000 bytes give 90000 / 16383 + 1 = 6 by total size, but only one fits per page, so 10 pages
    // are taken.
    return static_cast<std::int16_t>(std::max(total / kOnePageBelow + 1, filled));
}

// Reads the frame count, or ends the program naming the file.
std::int16_t read_frame_count(const InFile& file, const char* filename)
{
    std::int16_t count = 0;
    const celkit::Result read = read_le16(file, 0, "its frame count", count);
    if (!read.ok()) {
        refuse(filename, read.why());
    }
    return count;
}

} // namespace

Ani::~Ani()
{
    Clear();
}

// Leaves the object empty and every pointer null, so it can run again, from a load or from the
// destructor. Pages handed out by SetUsePage stay marked as taken; CloseEms returns the whole
// block.
void Ani::Clear()
{
    delete[] Sprites; // each frame's Clear releases its storage
    Sprites = nullptr;
    delete[] Allocated_Pages;
    Allocated_Pages = nullptr;
    delete[] Start_Frame;
    Start_Frame = nullptr;
    x = 0;
    y = 0;
    frames = 0;
    current_frames = 0;
    EmsPages = 0;
}

void Ani::Move(int16_t xx, int16_t yy)
{
    x = xx;
    y = yy;
}

void Ani::Load(const char* filename)
{
    const InFile file(filename);
    if (!file.is_open()) {
        Error("Ani File Not Found");
    }
    const std::int16_t count = read_frame_count(file, filename);
    // Clear sets the position to 0, so it is carried across the reload by hand.
    const int16_t xx = x;
    const int16_t yy = y;
    Clear(); // the original kept what it held and leaked it
    Move(xx, yy);
    frames = count;
    // The count is signed: a negative one gives an empty array, the loop does not run, and the
    // drawing methods find no frame to draw.
    Sprites = new Sprite[static_cast<std::size_t>(std::max<std::int16_t>(count, 0))];
    std::uint64_t at = kFirstRecord;
    for (std::int16_t i = 0; i < count; ++i) {
        SpriteSizes sizes;
        celkit::Result fault = read_held_sizes(file, at, kPictureBufferBytes, sizes);
        if (!fault.ok()) {
            refuse_frame(filename, i, fault.why());
        }
        Sprite& frame = Sprites[i];
        frame.xsize = sizes.xsize;
        frame.ysize = sizes.ysize;
        // At least one byte is requested, even for a frame without pixels. The nothrow form
        // returns null on failure, so the message below is reached instead of an exception.
        frame.buff = new (std::nothrow) uchar[std::max<std::uint32_t>(sizes.bytes(), 1)];
        if (frame.buff == nullptr) {
            Error("Memory Not Enough !!"); // the file is closed on the way out
        }
        fault = read_sprite_pixels(file, at + kSizesBytes, sizes, frame.buff);
        if (!fault.ok()) {
            refuse_frame(filename, i, fault.why());
        }
        // Records are packed without gaps: a frame of 80 bytes moves the offset from 2 to 86.
        at += kSizesBytes + sizes.bytes();
    }
}

void Ani::Load_Ems(const char* filename)
{
    const InFile file(filename);
    if (!file.is_open()) {
        Error("Can't Open Ani File");
    }
    const std::int16_t count = read_frame_count(file, filename);
    SpriteSizes first;
    if (count > 0) {
        // Frame 0 is measured before anything is allocated, because its size decides how many
        // pages are needed. The limit is one page, since a frame has to fit the mapped page whole.
        const celkit::Result fault = read_held_sizes(file, kFirstRecord, kPageBytes, first);
        if (!fault.ok()) {
            refuse_frame(filename, 0, fault.why());
        }
    }
    const int16_t xx = x;
    const int16_t yy = y;
    Clear(); // the original kept what it held and leaked it
    Move(xx, yy);
    frames = count;
    Sprites = new Sprite[static_cast<std::size_t>(std::max<std::int16_t>(count, 0))];

    const std::uint32_t frame_bytes = first.bytes();
    EmsPages = pages_for(count, frame_bytes);
    Allocated_Pages = new int16_t[static_cast<std::size_t>(EmsPages)];
    // Start_Frame stays null when a single page holds everything.
    if (EmsPages > 1) {
        Start_Frame = new int16_t[static_cast<std::size_t>(EmsPages)];
        const auto per_page = static_cast<std::int32_t>(kPageBytes / frame_bytes);
        for (std::int16_t p = 0; p < EmsPages; ++p) {
            // The first frame of page p, held at 32767 to fit 16 bits: with frames of one byte,
            // page 2 would start at 32768.
            Start_Frame[p] = static_cast<int16_t>(std::min<std::int32_t>(p * per_page, 32767));
        }
    }
    for (std::int16_t k = 0; k < EmsPages; ++k) {
        // Logical pages are taken one at a time and need not be adjacent; Allocated_Pages
        // translates the animation's own page index. SetEms must have run before, or the first
        // request already returns -1. Even an animation without frames takes one page.
        Allocated_Pages[k] = SetUsePage();
        if (Allocated_Pages[k] == -1) {
            CloseEms();
            Error("Not Enough Expanded Memory Page !!!");
        }
    }

    std::uint64_t at = kFirstRecord;
    for (std::int16_t i = 0; i < count; ++i) {
        SpriteSizes sizes;
        celkit::Result fault = read_sprite_sizes(file, at, sizes);
        if (!fault.ok()) {
            refuse_frame(filename, i, fault.why());
        }
        // Placement is computed from frame 0's size alone, so both dimensions must match it, not
        // just the number of bytes.
        if (sizes.xsize != first.xsize || sizes.ysize != first.ysize) {
            refuse_frame(filename, i,
                "is " + std::to_string(sizes.xsize) + " x " + std::to_string(sizes.ysize)
                    + ", not the " + std::to_string(first.xsize) + " x "
                    + std::to_string(first.ysize) + " of frame 0 (frames in expanded memory "
                    + "must all have one size)");
        }
        const EmsPlace place = place_of(i, frame_bytes);
        // The page has to be mapped before the read, because the pixels go straight from the file
        // into the page frame.
        map_expanded_memory_pages(EMM_handle, 0, Allocated_Pages[place.page]);
        fault = read_sprite_pixels(file, at + kSizesBytes, sizes, pf_ptr + place.offset);
        if (!fault.ok()) {
            refuse_frame(filename, i, fault.why());
        }
        // Only the sizes are kept in Sprites; the pixels stay in expanded memory, where Put_Ems
        // finds them.
        Sprites[i].xsize = sizes.xsize;
        Sprites[i].ysize = sizes.ysize;
        at += kSizesBytes + frame_bytes;
    }
}

// Recomputes the place from frame 0's sizes, matching what Load_Ems used while storing. The frame
// number is not checked here; Put_Ems does that before calling.
Ani::EmsPlace Ani::Ems_Place(int16_t ff) const
{
    if (Sprites == nullptr || frames < 1) {
        return {};
    }
    const SpriteSizes first {Sprites[0].xsize, Sprites[0].ysize};
    return place_of(ff, first.bytes());
}

void Ani::Put(int16_t ff)
{
    if (Sprites == nullptr || ff < 0 || ff >= frames) {
        return;
    }
    // The frame takes the animation's position at each draw, replacing its own.
    Sprites[ff].Move(x, y);
    Sprites[ff].Put();
}

void Ani::Put(int16_t xx, int16_t yy, int16_t ff)
{
    // The new position remains in effect for later draws, even when ff is out of range and nothing
    // is drawn.
    Move(xx, yy);
    Put(ff);
}

void Ani::Put()
{
    if (frames < 1) {
        return;
    }
    // Stepping comes before drawing, so the frame shown is the one current_frames holds after
    // Turn.
    Turn(current_frames, static_cast<int16_t>(frames - 1));
    Put(x, y, current_frames);
}

void Ani::Put_Ems(int16_t ff)
{
    // EmsPages is 0 unless Load_Ems filled the object, so an animation read by Load is turned away
    // before Allocated_Pages, then null, is used.
    if (Sprites == nullptr || EmsPages < 1 || ff < 0 || ff >= frames) {
        return;
    }
    const EmsPlace place = Ems_Place(ff);
    // Mapped again for each draw: physical page 0 is shared, and another animation or frame may
    // have replaced its contents since.
    map_expanded_memory_pages(EMM_handle, 0, Allocated_Pages[place.page]);
    PutSprite_Fast(x, y, Sprites[ff].xsize, Sprites[ff].ysize, pf_ptr + place.offset);
}

void Ani::Put_Ems(int16_t xx, int16_t yy, int16_t ff)
{
    Move(xx, yy);
    Put_Ems(ff);
}

void Ani::Put_Ems()
{
    if (frames < 1) {
        return;
    }
    Turn(current_frames, static_cast<int16_t>(frames - 1));
    Put_Ems(x, y, current_frames);
}
