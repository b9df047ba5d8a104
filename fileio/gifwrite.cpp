#include "fileio/gifwrite.h"

#include <gif_lib.h>

#include <cstring>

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
    // Makes (and keeps) a colour map of the 256 colours of `palette`;
    // nullptr when out of memory.
    ColorMapObject* map_of(const Colour8* palette)
    {
        GifColorType colours[256];
        for (int i = 0; i < 256; ++i) {
            colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
        }
        map_ = GifMakeMapObject(256, colours);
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

bool put_frame_control(GifFileType* gif, std::uint16_t delay_cs)
{
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = 0;
    GifByteType extension[4] = {};
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK;
}

// One frame's pixels, row after row.  A frame of size 0 becomes one
// transparent pixel, since a GIF image holds at least one.  giflib masks the
// rows it is given in place, so they are copied into `row` first.
bool put_frame(GifFileType* gif, const GifFrame& frame, std::vector<GifPixelType>& row)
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
            std::memcpy(
                row.data(), frame.pixels + static_cast<std::size_t>(y) * frame.width, row.size());
        }
        if (EGifPutLine(gif, row.data(), width) != GIF_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

struct GifFrameWriter::State {
    explicit State(ByteSink sink) : writer(std::move(sink)) { }

    GifWriter writer;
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
    ColorMapObject* map = writer.map_of(animation.palette);
    if (map == nullptr) {
        error = "cannot encode GIF: out of memory";
        return false;
    }
    if (EGifPutScreenDesc(gif, animation.width, animation.height, 8, 0, map) != GIF_OK
        || !put_endless_loop(gif)) {
        error = writer.error();
        return false;
    }
    return true;
}

bool GifFrameWriter::put_frame(const GifFrame& frame, std::uint16_t delay_cs, std::string& error)
{
    GifFileType* gif = state_->writer.gif();
    if (!put_frame_control(gif, delay_cs) || !::put_frame(gif, frame, state_->row)) {
        error = state_->writer.error();
        return false;
    }
    return true;
}

bool GifFrameWriter::finish(std::string& error)
{
    if (!state_->writer.close()) {
        error = state_->writer.error();
        return false;
    }
    return true;
}

bool encode_animated_gif(
    const GifAnimation& animation, std::vector<std::uint8_t>& out, std::string& error)
{
    out.clear();
    GifFrameWriter writer(sink_into(out));
    if (!writer.start(animation, error)) {
        return false;
    }
    for (const GifFrame& frame : animation.frames) {
        if (!writer.put_frame(frame, animation.delay_cs, error)) {
            return false;
        }
    }
    return writer.finish(error);
}
