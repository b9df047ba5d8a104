#include "fileio/gifwrite.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// What giflib's output function shares with the writer: the sink, and its
// words when it failed.
struct GifOutput {
    ByteSink sink;
    std::string error;
};

int put_gif_bytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* output = static_cast<GifOutput*>(gif->UserData);
    if (!output->sink(data, static_cast<std::size_t>(length), output->error)) {
        return 0;
    }
    return length;
}

// Owns giflib's writer and colour map; closing writes the trailer.
class GifWriter {
public:
    explicit GifWriter(ByteSink sink) : output_ {std::move(sink), {}}
    {
        gif_ = EGifOpen(&output_, put_gif_bytes, &error_);
    }
    ~GifWriter()
    {
        close();
        GifFreeMapObject(map_);
    }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    GifFileType* gif() const { return gif_; }
    // Makes (and keeps) a colour map of `count` colours (a power of two
    // from 2 to 256); nullptr when out of memory.
    ColorMapObject* map_of(const GifColorType* colours, int count)
    {
        map_ = GifMakeMapObject(count, colours);
        return map_;
    }
    // Writes the trailer; false (with the reason in error()) when it fails.
    bool close()
    {
        if (gif_ == nullptr) {
            return true;
        }
        const bool closed = EGifCloseFile(gif_, &error_) == GIF_OK;
        gif_ = nullptr;
        return closed;
    }
    // Why the last call failed: the sink's words, or giflib's own error code.
    std::string error() const
    {
        if (!output_.error.empty()) {
            return output_.error;
        }
        const int code = gif_ != nullptr ? gif_->Error : error_;
        const char* text = GifErrorString(code);
        return std::string("cannot encode GIF: ") + (text != nullptr ? text : "unknown error");
    }

private:
    GifOutput output_;
    GifFileType* gif_ = nullptr;
    ColorMapObject* map_ = nullptr;
    int error_ = 0;
};

// The colour table of the colours `used` of `palette`: entry 0 for the
// clear index 0, then each colour once, in the order of the indices; its
// size a power of two, at least 2.  `to_table` maps each index to its entry.
struct ColourTable {
    GifColorType colours[256] = {};
    int count = 0;
    std::uint8_t to_table[256] = {};
};

ColourTable colour_table(const Colour8* palette, const std::bitset<256>& used)
{
    ColourTable table;
    table.colours[0] = {palette[0][0], palette[0][1], palette[0][2]};
    int entries = 1;
    for (int i = 1; i < 256; ++i) {
        if (!used[static_cast<std::size_t>(i)]) {
            continue;
        }
        const GifColorType colour = {palette[i][0], palette[i][1], palette[i][2]};
        int at = 1;
        while (at < entries
            && (table.colours[at].Red != colour.Red || table.colours[at].Green != colour.Green
                || table.colours[at].Blue != colour.Blue)) {
            ++at;
        }
        if (at == entries) {
            table.colours[entries++] = colour;
        }
        table.to_table[i] = static_cast<std::uint8_t>(at);
    }
    table.count = 2;
    while (table.count < entries) {
        table.count *= 2;
    }
    return table;
}

// The application extension that makes viewers repeat the animation for ever.
bool put_endless_loop(GifFileType* gif)
{
    static const GifByteType kName[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, kName) == GIF_OK
        && EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// The frame's delay, its clear index 0 and how it is disposed of.
bool put_frame_control(GifFileType* gif, std::uint16_t delay_cs, int disposal)
{
    GraphicsControlBlock control = {};
    control.DisposalMode = disposal;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = 0;
    GifByteType extension[4] = {};
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK;
}

// One frame's pixels whole, row after row, their indices mapped through
// `to_table`.  A frame of size 0 becomes one transparent pixel, since a GIF
// image holds at least one.  giflib masks the rows it is given in place, so
// they are copied into `row` first.
bool put_frame(GifFileType* gif, const GifFrame& frame, const std::uint8_t* to_table,
    std::vector<GifPixelType>& row)
{
    const bool empty = frame.width == 0 || frame.height == 0;
    const int width = empty ? 1 : frame.width;
    const int height = empty ? 1 : frame.height;
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK) {
        return false;
    }
    row.assign(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        if (!empty) {
            const std::uint8_t* from = frame.pixels + static_cast<std::size_t>(y) * frame.width;
            std::transform(from, from + frame.width, row.begin(),
                [to_table](std::uint8_t index) { return to_table[index]; });
        }
        if (EGifPutLine(gif, row.data(), width) != GIF_OK) {
            return false;
        }
    }
    return true;
}

// A rectangle of the screen; empty when its width or height is 0.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width == 0 || height == 0; }
    long area() const { return static_cast<long>(width) * height; }
};

// The smallest rectangle holding `a` and `b`.
Rect united(const Rect& a, const Rect& b)
{
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// The smallest rectangle holding every pixel of `area`, on a screen
// `stride` pixels wide, for which `differs(x, y, index)` holds.
template <typename Differs> Rect bounds_where(const Rect& area, int stride, Differs differs)
{
    int left = area.x + area.width;
    int right = -1;
    int top = area.y + area.height;
    int bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)
            + static_cast<std::size_t>(area.x);
        for (int x = area.x; x < area.x + area.width; ++x, ++i) {
            if (differs(x, y, i)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? Rect {} : Rect {left, top, right - left + 1, bottom - top + 1};
}

// The rectangles at the top left corner `a` and `b` cover together, as
// three that do not overlap: `a`, what of `b` is right of `a` and what is
// below it.
std::array<Rect, 3> corner_union(const Rect& a, const Rect& b)
{
    return {a, Rect {a.width, 0, std::max(0, b.width - a.width), b.height},
        Rect {0, a.height, std::min(a.width, b.width), std::max(0, b.height - a.height)}};
}

// bounds_where over the pixels of the corner rectangles `a` and `b`.
template <typename Differs>
Rect bounds_within(const Rect& a, const Rect& b, int stride, Differs differs)
{
    Rect found;
    for (const Rect& part : corner_union(a, b)) {
        found = united(found, bounds_where(part, stride, differs));
    }
    return found;
}

bool inside(const Rect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The pictures a viewer shows, a whole screen each (index 0 clear), for
// cropping each frame to what it changes.  A frame is written only once the
// next is known, since the next decides how it is disposed of.  Each
// picture is clear outside its extent, a rectangle at the top left corner
// (that of its frame), and only extents are looked at, so a frame costs
// time for its own size and not the screen's.
class FrameCropper {
public:
    // Holds the screen's pictures unless the screen is too large to hold
    // three times (then enabled() is false and frames are written whole).
    FrameCropper(int width, int height) : width_(width)
    {
        const long pixels = static_cast<long>(width) * height;
        if (pixels > 0 && pixels <= kMaxPixels) {
            const auto size = static_cast<std::size_t>(pixels);
            shown_.assign(size, 0);
            base_.assign(size, 0);
            next_.assign(size, 0);
        }
    }

    bool enabled() const { return !shown_.empty(); }
    bool has_pending() const { return pending_; }
    const Rect& pending_rect() const { return rect_; }
    std::uint16_t pending_delay_cs() const { return delay_cs_; }

    // Puts `frame` at the top left corner of an otherwise clear screen, as
    // the next picture, its indices mapped through `to_table`.
    void place(const GifFrame& frame, const std::uint8_t* to_table)
    {
        for (int y = 0; y < next_extent_.height; ++y) {
            std::fill_n(next_.begin() + static_cast<long>(offset(0, y)), next_extent_.width, 0);
        }
        next_extent_ = {0, 0, frame.width, frame.height};
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* from = frame.pixels + static_cast<std::size_t>(y) * frame.width;
            std::transform(from, from + frame.width,
                next_.begin() + static_cast<long>(offset(0, y)),
                [to_table](std::uint8_t index) { return to_table[index]; });
        }
    }

    // The disposal of the pending frame that lets the next picture be drawn
    // over it in the smaller rectangle: leaving it (only when the next
    // picture clears no pixel it shows), or clearing its rectangle, grown
    // over every pixel the next picture clears.
    int choose_disposal()
    {
        const Rect cleared = bounds_where(shown_extent_, width_,
            [this](int, int, std::size_t i) { return next_[i] == 0 && shown_[i] != 0; });
        const Rect grown = united(rect_, cleared);
        const Rect cleared_change
            = bounds_within(shown_extent_, next_extent_, width_, [&](int x, int y, std::size_t i) {
                  return next_[i] != (inside(grown, x, y) ? 0 : shown_[i]);
              });
        const long clear_cost = cleared_change.area() + grown.area() - rect_.area();
        if (cleared.empty()) {
            const Rect kept_change = bounds_within(shown_extent_, next_extent_, width_,
                [this](int, int, std::size_t i) { return next_[i] != shown_[i]; });
            if (kept_change.area() <= clear_cost) {
                return DISPOSE_DO_NOT;
            }
        }
        rect_ = grown;
        return DISPOSE_BACKGROUND;
    }

    // Row `y` of the pending frame's rectangle: the pixels it shows, and 0
    // where it shows what was there already.
    void pending_row(int y, std::vector<GifPixelType>& row) const
    {
        row.resize(static_cast<std::size_t>(rect_.width));
        const std::size_t at = offset(rect_.x, rect_.y + y);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const std::uint8_t shown = shown_[at + x];
            row[x] = shown == base_[at + x] ? 0 : shown;
        }
    }

    // Makes the next picture the pending one, drawn over the pending
    // picture disposed of by `disposal` (over a clear screen when none was
    // pending), in the rectangle of what it changes.
    void advance(int disposal, std::uint16_t delay_cs)
    {
        if (pending_) {
            for (const Rect& part : corner_union(shown_extent_, base_extent_)) {
                for (int y = part.y; y < part.y + part.height; ++y) {
                    const auto at = static_cast<long>(offset(part.x, y));
                    std::copy_n(shown_.begin() + at, part.width, base_.begin() + at);
                }
            }
            base_extent_ = shown_extent_;
            if (disposal == DISPOSE_BACKGROUND) {
                for (int y = rect_.y; y < rect_.y + rect_.height; ++y) {
                    std::fill_n(
                        base_.begin() + static_cast<long>(offset(rect_.x, y)), rect_.width, 0);
                }
            }
        }
        rect_ = bounds_within(base_extent_, next_extent_, width_,
            [this](int, int, std::size_t i) { return next_[i] != base_[i]; });
        if (rect_.empty()) {
            rect_ = {0, 0, 1, 1}; // a GIF image holds at least one pixel
        }
        shown_.swap(next_);
        std::swap(shown_extent_, next_extent_);
        delay_cs_ = delay_cs;
        pending_ = true;
    }

private:
    static constexpr long kMaxPixels = 1L << 22;

    std::size_t offset(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)
            + static_cast<std::size_t>(x);
    }

    int width_ = 0;
    std::vector<std::uint8_t> shown_; // the picture after the pending frame
    std::vector<std::uint8_t> base_; // what the pending frame is drawn over
    std::vector<std::uint8_t> next_;
    Rect shown_extent_;
    Rect base_extent_;
    Rect next_extent_;
    Rect rect_; // the pending frame's
    std::uint16_t delay_cs_ = 0;
    bool pending_ = false;
};

// Writes the pending frame of `cropper`, to be disposed of by `disposal`.
bool put_pending(
    GifFileType* gif, const FrameCropper& cropper, int disposal, std::vector<GifPixelType>& row)
{
    const Rect& r = cropper.pending_rect();
    if (!put_frame_control(gif, cropper.pending_delay_cs(), disposal)
        || EGifPutImageDesc(gif, r.x, r.y, r.width, r.height, false, nullptr) != GIF_OK) {
        return false;
    }
    for (int y = 0; y < r.height; ++y) {
        cropper.pending_row(y, row);
        if (EGifPutLine(gif, row.data(), r.width) != GIF_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

struct GifFrameWriter::State {
    explicit State(ByteSink sink) : writer(std::move(sink)) { }

    GifWriter writer;
    std::unique_ptr<FrameCropper> cropper;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    ColourTable table;
    std::vector<GifPixelType> row;
};

GifFrameWriter::GifFrameWriter(ByteSink sink) : state_(std::make_unique<State>(std::move(sink))) { }

GifFrameWriter::~GifFrameWriter() = default;

bool GifFrameWriter::start(const GifAnimation& animation, std::string& error)
{
    GifWriter& writer = state_->writer;
    GifFileType* gif = writer.gif();
    if (gif == nullptr) {
        error = writer.error();
        return false;
    }
    EGifSetGifVersion(gif, true);
    state_->table = colour_table(animation.palette, animation.used);
    ColorMapObject* map = writer.map_of(state_->table.colours, state_->table.count);
    if (map == nullptr) {
        error = "cannot encode GIF: out of memory";
        return false;
    }
    if (EGifPutScreenDesc(gif, animation.width, animation.height, 8, 0, map) != GIF_OK
        || !put_endless_loop(gif)) {
        error = writer.error();
        return false;
    }
    state_->width = animation.width;
    state_->height = animation.height;
    state_->cropper = std::make_unique<FrameCropper>(animation.width, animation.height);
    return true;
}

bool GifFrameWriter::put_frame(const GifFrame& frame, std::uint16_t delay_cs, std::string& error)
{
    if (frame.width > state_->width || frame.height > state_->height) {
        error = "cannot encode GIF: a frame of " + std::to_string(frame.width) + " x "
            + std::to_string(frame.height) + " is larger than the screen of "
            + std::to_string(state_->width) + " x " + std::to_string(state_->height);
        return false;
    }
    GifFileType* gif = state_->writer.gif();
    FrameCropper* cropper = state_->cropper.get();
    bool written = true;
    if (cropper == nullptr || !cropper->enabled()) {
        written = put_frame_control(gif, delay_cs, DISPOSE_BACKGROUND)
            && ::put_frame(gif, frame, state_->table.to_table, state_->row);
    } else {
        cropper->place(frame, state_->table.to_table);
        int disposal = DISPOSE_BACKGROUND;
        if (cropper->has_pending()) {
            disposal = cropper->choose_disposal();
            written = put_pending(gif, *cropper, disposal, state_->row);
        }
        cropper->advance(disposal, delay_cs);
    }
    if (!written) {
        error = state_->writer.error();
    }
    return written;
}

bool GifFrameWriter::finish(std::string& error)
{
    const FrameCropper* cropper = state_->cropper.get();
    if (cropper != nullptr && cropper->has_pending()
        && !put_pending(state_->writer.gif(), *cropper, DISPOSE_BACKGROUND, state_->row)) {
        error = state_->writer.error();
        return false;
    }
    if (!state_->writer.close()) {
        error = state_->writer.error();
        return false;
    }
    return true;
}

void mark_used(const GifFrame& frame, std::bitset<256>& used)
{
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        used.set(frame.pixels[i]);
    }
}

bool encode_animated_gif(
    const GifAnimation& animation, std::vector<std::uint8_t>& out, std::string& error)
{
    out.clear();
    GifAnimation used_only = animation;
    used_only.used.reset();
    for (const GifFrame& frame : animation.frames) {
        mark_used(frame, used_only.used);
    }
    GifFrameWriter writer(sink_into(out));
    if (!writer.start(used_only, error)) {
        return false;
    }
    for (const GifFrame& frame : animation.frames) {
        if (!writer.put_frame(frame, animation.delay_cs, error)) {
            return false;
        }
    }
    return writer.finish(error);
}
