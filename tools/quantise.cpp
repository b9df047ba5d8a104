#include "tools/quantise.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The colour table's 6 bits a value: the two low bits of 8 are dropped.
constexpr int kPosterizeBits = 2;
// Index 0 is the transparent pixel, so a palette holds 255 colours.
constexpr int kOpaqueColours = 255;
constexpr std::uint8_t kOpaque = 255;

template <auto Destroy> struct LiqDelete {
    template <typename T> void operator()(T* object) const { Destroy(object); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqDelete<liq_attr_destroy>>;
using LiqHistogram = std::unique_ptr<liq_histogram, LiqDelete<liq_histogram_destroy>>;
using LiqImage = std::unique_ptr<liq_image, LiqDelete<liq_image_destroy>>;
using LiqResult = std::unique_ptr<liq_result, LiqDelete<liq_result_destroy>>;

// A failure saying what libimagequant could not do, quoting its code.
celkit::Result liq_failure(const std::string& what, liq_error error)
{
    const char* why = error == LIQ_OUT_OF_MEMORY ? "out of memory"
        : error == LIQ_VALUE_OUT_OF_RANGE        ? "a value out of range"
        : error == LIQ_QUALITY_TOO_LOW           ? "the quality is too low"
                                                 : "refused";
    return celkit::Result::failure("cannot " + what + ": libimagequant says " + why + " (error "
        + std::to_string(static_cast<int>(error)) + ")");
}

// Makes every pixel of `picture` transparent (0, 0, 0, 0) when its alpha is
// 0, else wholly opaque; true when any pixel is transparent.
bool settle_alpha(RgbaPicture& picture)
{
    bool transparent = false;
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
        std::uint8_t* pixel = picture.pixels.data() + i;
        if (pixel[3] == 0) {
            std::fill(pixel, pixel + 4, std::uint8_t {0});
            transparent = true;
        } else {
            pixel[3] = kOpaque;
        }
    }
    return transparent;
}

// libimagequant's picture over the pixels of `picture` (not copied).
LiqImage liq_image_of(const liq_attr* attr, const RgbaPicture& picture)
{
    return LiqImage(liq_image_create_rgba(attr, picture.pixels.data(),
        static_cast<int>(picture.width), static_cast<int>(picture.height), 0.0));
}

int squared_distance(const Colour8& a, const liq_color& b)
{
    const int dr = a[0] - b.r;
    const int dg = a[1] - b.g;
    const int db = a[2] - b.b;
    return dr * dr + dg * dg + db * db;
}

// The index from 1 to `last` of `palette` nearest to `colour` (the first of
// equals, so an exact colour finds its first index).
std::uint8_t nearest_index(const Palette8& palette, int last, const liq_color& colour)
{
    int best = 1;
    int best_distance = squared_distance(palette[1], colour);
    for (int k = 2; k <= last && best_distance > 0; ++k) {
        const int distance = squared_distance(palette[static_cast<std::size_t>(k)], colour);
        if (distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

} // namespace

struct Quantiser::State {
    QuantiseSettings settings;
    LiqAttr attr {liq_attr_create()};
    LiqHistogram histogram;
    bool transparent = false; // some picture added has a transparent pixel
    int pictures = 0; // pictures added
    LiqResult built; // the new palette's result, kept to map a lone picture with
    Palette8 palette {};
    int last_index = 0; // the palette's colours are at indices 1 to last_index

    // Takes the opaque colours of `chosen` as the palette, at 1, 2, ...
    void take_palette(const liq_palette* chosen);
    // The result that maps `image`: the one that built the palette for the
    // one picture it was built from (its colours then follow that picture
    // closely, as libimagequant refines them), else a new one keeping the
    // palette's colours as they are.
    celkit::Result mapping_result(liq_image* image, LiqResult& result);

    // Builds the palette from the histogram: its opaque colours at 1, 2, ...
    celkit::Result build_new();
    // The palette's distinct colours, and the transparent one when a picture
    // has it, as colours libimagequant must keep in `image`.
    celkit::Result fix_palette(liq_image* image) const;
};

celkit::Result Quantiser::State::build_new()
{
    if (transparent) {
        const liq_error fixed = liq_histogram_add_fixed_color(histogram.get(), {0, 0, 0, 0}, 0.0);
        if (fixed != LIQ_OK) {
            return liq_failure("keep the transparent colour", fixed);
        }
    }
    liq_set_max_colors(attr.get(), kOpaqueColours + (transparent ? 1 : 0));
    liq_result* made = nullptr;
    const liq_error quantised = liq_histogram_quantize(histogram.get(), attr.get(), &made);
    built.reset(made);
    if (quantised != LIQ_OK) {
        return liq_failure("choose a palette", quantised);
    }
    take_palette(liq_get_palette(built.get()));
    return {};
}

void Quantiser::State::take_palette(const liq_palette* chosen)
{
    palette = {};
    last_index = 0;
    for (unsigned i = 0; i < chosen->count; ++i) {
        const liq_color& c = chosen->entries[i];
        if (c.a != 0 && last_index < kOpaqueColours) {
            palette[static_cast<std::size_t>(++last_index)] = {c.r, c.g, c.b};
        }
    }
    if (last_index == 0) {
        // Every pixel is transparent: one colour stands for the opaque ones.
        last_index = 1;
    }
}

celkit::Result Quantiser::State::mapping_result(liq_image* image, LiqResult& result)
{
    if (built && pictures == 1) {
        result = std::move(built);
        return {};
    }
    const celkit::Result fixed = fix_palette(image);
    if (!fixed.ok()) {
        return fixed;
    }
    liq_result* made = nullptr;
    const liq_error quantised = liq_image_quantize(image, attr.get(), &made);
    result.reset(made);
    return quantised == LIQ_OK ? celkit::Result {}
                               : liq_failure("map the picture onto the palette", quantised);
}

celkit::Result Quantiser::State::fix_palette(liq_image* image) const
{
    int fixed = 0;
    for (int k = 1; k <= last_index; ++k) {
        const Colour8& c = palette[static_cast<std::size_t>(k)];
        const auto first = palette.begin() + 1;
        if (std::find(first, first + k - 1, c) != first + k - 1) {
            continue;
        }
        const liq_error added = liq_image_add_fixed_color(image, {c[0], c[1], c[2], kOpaque});
        if (added != LIQ_OK) {
            return liq_failure("keep the palette's colours", added);
        }
        ++fixed;
    }
    if (transparent) {
        const liq_error added = liq_image_add_fixed_color(image, {0, 0, 0, 0});
        if (added != LIQ_OK) {
            return liq_failure("keep the transparent colour", added);
        }
        ++fixed;
    }
    liq_set_max_colors(attr.get(), std::max(fixed, 2));
    return {};
}

Quantiser::Quantiser(QuantiseSettings settings) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.settings = std::move(settings);
    if (s.attr) {
        liq_set_min_posterization(s.attr.get(), kPosterizeBits);
        s.histogram.reset(liq_histogram_create(s.attr.get()));
    }
    if (s.settings.given) {
        s.palette = *s.settings.given;
        s.palette[0] = {};
        s.last_index = kOpaqueColours;
    }
}

Quantiser::~Quantiser() = default;

celkit::Result Quantiser::add(RgbaPicture& picture)
{
    State& s = *state_;
    s.transparent = settle_alpha(picture) || s.transparent;
    ++s.pictures;
    if (s.settings.given) {
        return {}; // the palette is there already
    }
    if (!s.attr || !s.histogram) {
        return liq_failure("count colours", LIQ_OUT_OF_MEMORY);
    }
    const LiqImage image = liq_image_of(s.attr.get(), picture);
    if (!image) {
        return liq_failure("take the picture", LIQ_INVALID_POINTER);
    }
    const liq_error added = liq_histogram_add_image(s.histogram.get(), s.attr.get(), image.get());
    return added == LIQ_OK ? celkit::Result {} : liq_failure("count colours", added);
}

celkit::Result Quantiser::build()
{
    State& s = *state_;
    return s.settings.given ? celkit::Result {} : s.build_new();
}

celkit::Result Quantiser::map(RgbaPicture& picture, std::vector<std::uint8_t>& indices)
{
    State& s = *state_;
    if (!s.attr) {
        return liq_failure("map the picture onto the palette", LIQ_OUT_OF_MEMORY);
    }
    settle_alpha(picture);
    LiqImage image = liq_image_of(s.attr.get(), picture);
    if (!image) {
        return liq_failure("take the picture", LIQ_INVALID_POINTER);
    }
    const bool refined = s.built && s.pictures == 1;
    LiqResult result;
    const celkit::Result ready = s.mapping_result(image.get(), result);
    if (!ready.ok()) {
        return ready;
    }
    liq_set_dithering_level(result.get(), s.settings.dither == Dither::on ? 1.0f : 0.0f);
    indices.resize(std::size_t {picture.width} * picture.height);
    const liq_error remapped
        = liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size());
    if (remapped != LIQ_OK) {
        return liq_failure("map the picture onto the palette", remapped);
    }
    // libimagequant's own order of the colours, turned into the palette's.
    const liq_palette* used = liq_get_palette(result.get());
    if (refined) {
        s.take_palette(used);
    }
    std::array<std::uint8_t, 256> index_of {};
    for (unsigned i = 0; i < used->count; ++i) {
        const liq_color& c = used->entries[i];
        index_of[i] = c.a == 0 ? std::uint8_t {0} : nearest_index(s.palette, s.last_index, c);
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* pixel = picture.pixels.data() + 4 * i;
        std::uint8_t& index = indices[i];
        index = pixel[3] == 0 ? std::uint8_t {0} : index_of[index];
        if (index == 0 && pixel[3] != 0) {
            index = nearest_index(s.palette, s.last_index, {pixel[0], pixel[1], pixel[2], kOpaque});
        }
    }
    return {};
}

const Palette8& Quantiser::palette() const
{
    return state_->palette;
}
