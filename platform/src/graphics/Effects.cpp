// Direct2D effects: bitmap source, colour matrix and scale, rendered on demand into
// Cairo image surfaces measured in pixels.
#include "graphics/D2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::detail {
namespace {

// Render and RenderImage each add 1, so every effect in a chain uses up two levels. Starting from
// RenderImage at depth 0, a chain of 32 effects still reaches its bitmap at depth 64; one more
// effect gives no image.
constexpr int kMaxGraphDepth = 64;
// The largest width or height, in pixels, of a scaled or imported surface.
constexpr double kMaxEffectSize = 16384;

struct PropertyInfo {
    D2D1_PROPERTY_TYPE type;
    uint32_t size;
};

// The one table of which property indexes each kind has, with their types and exact byte sizes.
// SetValue and GetValue refuse an index it doesn't know, which is why their last else branch can
// stand for the one remaining property. A new property needs an entry here and a branch in both.
PropertyInfo InfoOf(EffectKind kind, uint32_t index, bool* known) {
    *known = true;
    switch (kind) {
        case EffectKind::BitmapSource:
            if (index == D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE)
                return {D2D1_PROPERTY_TYPE_IUNKNOWN, sizeof(IUnknown*)};
            if (index == D2D1_BITMAPSOURCE_PROP_SCALE) return {D2D1_PROPERTY_TYPE_VECTOR2, sizeof(D2D1_VECTOR_2F)};
            if (index == D2D1_BITMAPSOURCE_PROP_INTERPOLATION_MODE) return {D2D1_PROPERTY_TYPE_ENUM, sizeof(uint32_t)};
            break;
        case EffectKind::ColorMatrix:
            if (index == D2D1_COLORMATRIX_PROP_COLOR_MATRIX)
                return {D2D1_PROPERTY_TYPE_MATRIX_5X4, sizeof(D2D1_MATRIX_5X4_F)};
            if (index == D2D1_COLORMATRIX_PROP_ALPHA_MODE) return {D2D1_PROPERTY_TYPE_ENUM, sizeof(uint32_t)};
            if (index == D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT) return {D2D1_PROPERTY_TYPE_BOOL, sizeof(uint32_t)};
            break;
        case EffectKind::Scale:
            if (index == D2D1_SCALE_PROP_SCALE || index == D2D1_SCALE_PROP_CENTER_POINT)
                return {D2D1_PROPERTY_TYPE_VECTOR2, sizeof(D2D1_VECTOR_2F)};
            if (index == D2D1_SCALE_PROP_INTERPOLATION_MODE) return {D2D1_PROPERTY_TYPE_ENUM, sizeof(uint32_t)};
            break;
    }
    *known = false;
    return {};
}

CairoSurface NewSurface(int width, int height, cairo_format_t format = CAIRO_FORMAT_ARGB32) {
    CairoSurface s(cairo_image_surface_create(format, width, height));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // checked before the pixels are touched.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) Throw(E_OUTOFMEMORY);
    return s;
}

// Modes above 1 all share Cairo's good filter, so the cubic and other higher modes that SetValue
// accepts look alike.
cairo_filter_t FilterOf(uint32_t mode) {
    return mode == 0 ? CAIRO_FILTER_NEAREST : mode == 1 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD;
}

// The input scaled about the origin; the output covers ceil(size x scale) pixels.
CairoSurface ScaleSurface(cairo_surface_t* in, D2D1_VECTOR_2F scale, uint32_t interpolation) {
    // Written as a negated test so that a NaN scale is refused along with zero and negative ones.
    if (!(scale.x > 0 && scale.y > 0)) return nullptr;
    // Rounding up keeps a partly covered last column: 5 pixels at scale 1.5 give 7.5, so the
    // output is 8 wide.
    const double w = std::ceil(cairo_image_surface_get_width(in) * double(scale.x));
    const double h = std::ceil(cairo_image_surface_get_height(in) * double(scale.y));
    // The limits are tested on doubles, before the casts to int, because a huge or infinite
    // product can't be converted. The negated form also catches NaN.
    if (!(w >= 1 && h >= 1 && w <= kMaxEffectSize && h <= kMaxEffectSize)) return nullptr;
    CairoSurface out = NewSurface(static_cast<int>(w), static_cast<int>(h));
    Cairo cr(cairo_create(out.get()));
    cairo_scale(cr.get(), scale.x, scale.y);
    cairo_set_source_surface(cr.get(), in, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr.get());
    cairo_pattern_set_filter(p, FilterOf(interpolation));
    // Samples past the edge repeat the border pixels. Without this the filter would blend in
    // transparent black and fade the edges.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr.get(), 0, 0, cairo_image_surface_get_width(in), cairo_image_surface_get_height(in));
    cairo_fill(cr.get());
    cr.reset();
    // Callers read the pixels through the raw data pointer, so drawing must have reached memory
    // first.
    cairo_surface_flush(out.get());
    return out;
}

// Copies a WIC bitmap into a Cairo surface. A failed call on the source, an empty or too large
// size or another pixel format gives a null surface, which Render passes on as no image; only a
// failed allocation throws.
CairoSurface FromImagingSource(IWICBitmapSource* source) {
    uint32_t w = 0, h = 0;
    WICPixelFormatGUID format{};
    if (FAILED(source->GetSize(&w, &h)) || FAILED(source->GetPixelFormat(&format))) return nullptr;
    if (w == 0 || h == 0 || w > kMaxEffectSize || h > kMaxEffectSize) return nullptr;
    const bool opaque = format == GUID_WICPixelFormat32bppBGR;
    const bool straight = format == GUID_WICPixelFormat32bppBGRA;
    if (!opaque && !straight && !(format == GUID_WICPixelFormat32bppPBGRA)) return nullptr;
    // The BGR format has no meaningful fourth byte. RGB24 makes Cairo ignore it, where ARGB32
    // would read it as alpha.
    CairoSurface s = NewSurface(int(w), int(h), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    const int stride = cairo_image_surface_get_stride(s.get());
    uint8_t* data = cairo_image_surface_get_data(s.get());
    // Passes Cairo's own stride, so that the source writes its rows exactly where Cairo expects
    // them and no second copy is needed. The null rectangle asks for the whole bitmap.
    if (FAILED(source->CopyPixels(nullptr, uint32_t(stride), uint32_t(stride) * h, data))) return nullptr;
    if (straight) {
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* p = data + size_t(y) * stride;
            // Cairo wants premultiplied colour. Adding 127 before the division rounds to nearest:
            // a channel of 200 at alpha 128 gives (25600 + 127) / 255, which is 100.
            for (uint32_t x = 0; x < w; ++x, p += 4)
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
        }
    }
    // The pixels were written behind Cairo's back, so it must be told to drop anything it cached
    // for this surface.
    cairo_surface_mark_dirty(s.get());
    return s;
}

// NaN fails the first comparison and becomes 0, and values above 1 become 255. Halves round up:
// 0.5 gives 127.5, stored as 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround((v >= 0 ? (v <= 1 ? v : 1) : 0) * 255.0f)); }

}  // namespace

Effect::Effect(ComPtr<D2DDevice> device, EffectKind kind) : device_(std::move(device)), kind_(kind) {}

// The count is fixed because InfoOf knows exactly three properties for each of the three kinds.
HRESULT Effect::GetPropertyCount(uint32_t* count) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!count) return E_POINTER;
    *count = 3;
    return S_OK;
}

// Checks the index, size and type against InfoOf, then stores the value in the field for this
// kind. Values with a restricted range are read into a local first, so a refused call leaves the
// earlier setting in place. Nothing is rendered here; Render uses the fields when the effect is
// drawn.
HRESULT Effect::SetValue(uint32_t index, D2D1_PROPERTY_TYPE type, const uint8_t* data, uint32_t dataSize) {
    FactoryThreading::Scope scope(device_->Threading());
    bool known = false;
    PropertyInfo info = InfoOf(kind_, index, &known);
    // D2D1_PROPERTY_TYPE_UNKNOWN lets the caller skip the type check, but the size must still
    // match exactly.
    if (!known || !data || dataSize != info.size || (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != info.type))
        return E_INVALIDARG;
    // Copies bytes because data need not be aligned for the target type. The length comes from the
    // target, so its size must equal the one InfoOf gives for that property.
    auto read = [&](auto& value) { std::memcpy(&value, data, sizeof(value)); };
    switch (kind_) {
        case EffectKind::BitmapSource:
            if (index == D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE) {
                IUnknown* unknown = nullptr;
                read(unknown);
                ComPtr<IWICBitmapSource> source;
                // A null pointer is allowed and clears the source. An object that isn't a WIC
                // bitmap source is refused and the previous source stays.
                if (unknown && FAILED(unknown->QueryInterface(IWICBitmapSource::iid, source.PutVoid())))
                    return E_INVALIDARG;
                source_ = std::move(source);
            } else if (index == D2D1_BITMAPSOURCE_PROP_SCALE) {
                read(scale_);
            } else {
                uint32_t mode = 0;
                read(mode);
                // Accepts 0, 1, 2, 6 and 7; the gap from 3 to 5 is refused.
                if (mode > 2 && mode != 6 && mode != 7) return E_INVALIDARG;
                interpolation_ = mode;
            }
            return S_OK;
        case EffectKind::ColorMatrix:
            if (index == D2D1_COLORMATRIX_PROP_COLOR_MATRIX) {
                read(matrix_);
            } else if (index == D2D1_COLORMATRIX_PROP_ALPHA_MODE) {
                uint32_t mode = 0;
                read(mode);
                // Render tests for 1 and treats the other accepted value, 2, as the mode without
                // premultiplication.
                if (mode != 1 && mode != 2) return E_INVALIDARG;
                alphaMode_ = mode;
            } else {
                read(clamp_);
            }
            return S_OK;
        case EffectKind::Scale:
            if (index == D2D1_SCALE_PROP_SCALE) {
                read(scale_);
            } else if (index == D2D1_SCALE_PROP_CENTER_POINT) {
                read(center_);
            } else {
                uint32_t mode = 0;
                read(mode);
                // The mode is unsigned, so the upper bound alone is enough.
                if (mode > D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC) return E_INVALIDARG;
                interpolation_ = mode;
            }
            return S_OK;
    }
    return E_INVALIDARG;
}

// The mirror of SetValue, with the same checks and the same order of branches. The two must change
// together, or a value would be read back from the wrong field.
HRESULT Effect::GetValue(uint32_t index, D2D1_PROPERTY_TYPE type, uint8_t* data, uint32_t dataSize) {
    FactoryThreading::Scope scope(device_->Threading());
    bool known = false;
    PropertyInfo info = InfoOf(kind_, index, &known);
    if (!known || !data || dataSize != info.size || (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != info.type))
        return E_INVALIDARG;
    auto write = [&](const auto& value) { std::memcpy(data, &value, sizeof(value)); };
    switch (kind_) {
        case EffectKind::BitmapSource:
            if (index == D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE) {
                IUnknown* unknown = source_.Get();
                if (unknown) unknown->AddRef();  // the caller owns what it reads
                write(unknown);
            } else if (index == D2D1_BITMAPSOURCE_PROP_SCALE) {
                write(scale_);
            } else {
                write(interpolation_);
            }
            break;
        case EffectKind::ColorMatrix:
            if (index == D2D1_COLORMATRIX_PROP_COLOR_MATRIX)
                write(matrix_);
            else if (index == D2D1_COLORMATRIX_PROP_ALPHA_MODE)
                write(alphaMode_);
            else
                write(clamp_);
            break;
        case EffectKind::Scale:
            if (index == D2D1_SCALE_PROP_SCALE)
                write(scale_);
            else if (index == D2D1_SCALE_PROP_CENTER_POINT)
                write(center_);
            else
                write(interpolation_);
            break;
    }
    return S_OK;
}

// Follows the chain of inputs from this effect, itself included, until it meets the other effect
// or an input that isn't an effect output. Each effect has at most one input, so a plain loop is
// enough, and it ends because SetInput refuses any link that would close a ring.
bool Effect::Reaches(const Effect* other) const {
    for (const Effect* e = this; e;) {
        if (e == other) return true;
        auto* out = ImplOf<EffectOutput>(e->input_.Get());
        e = out ? out->Source() : nullptr;
    }
    return false;
}

HRESULT Effect::SetInput(uint32_t index, ID2D1Image* input, bool) {
    FactoryThreading::Scope scope(device_->Threading());
    if (kind_ == EffectKind::BitmapSource || index != 0) return E_INVALIDARG;
    // If A already feeds B, giving B's output to A is refused, since B reaches A. An effect's own
    // output is refused too, as the walk starts with the effect itself.
    if (auto* out = ImplOf<EffectOutput>(input); out && out->Source()->Reaches(this)) return D2DERR_CYCLIC_GRAPH;
    // A null input is accepted and disconnects the effect, which then renders nothing.
    input_ = ComPtr<ID2D1Image>(input);
    return S_OK;
}

HRESULT Effect::GetInput(uint32_t index, ID2D1Image** input) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!input) return E_POINTER;
    *input = nullptr;
    if (kind_ == EffectKind::BitmapSource || index != 0) return E_INVALIDARG;
    // Hands out a further reference, or null when no input is set.
    input_.CopyTo(input);
    return S_OK;
}

HRESULT Effect::GetInputCount(uint32_t* count) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!count) return E_POINTER;
    *count = kind_ == EffectKind::BitmapSource ? 0 : 1;
    return S_OK;
}

// Makes a new image object on each call. It only refers to the effect, so property changes made
// after this call still show when the image is drawn.
HRESULT Effect::GetOutput(ID2D1Image** output) {
    FactoryThreading::Scope scope(device_->Threading());
    return NativeCall(output, [&] { return HandOut(rt::Make<EffectOutput>(ComPtr<Effect>(this)), output); });
}

// Pulls the image through the graph: a bitmap source reads its pixels, the other kinds first
// render their input and then work on it. A null surface means there is nothing to draw and passes
// up the chain unchanged. Results aren't cached, so each call does the whole work again.
CairoSurface Effect::Render(int depth) const {
    if (depth > kMaxGraphDepth) return nullptr;
    if (kind_ == EffectKind::BitmapSource) {
        if (!source_) return nullptr;
        CairoSurface s = FromImagingSource(source_.Get());
        // At scale 1 the imported surface is returned as it is, which avoids a second surface and
        // a resampling pass.
        if (s && (scale_.x != 1.0f || scale_.y != 1.0f)) return ScaleSurface(s.get(), scale_, interpolation_);
        return s;
    }
    CairoSurface in = RenderImage(input_.Get(), depth + 1);
    if (!in) return nullptr;
    if (kind_ == EffectKind::Scale) return ScaleSurface(in.get(), scale_, interpolation_);

    const int w = cairo_image_surface_get_width(in.get()), h = cairo_image_surface_get_height(in.get());
    // The fourth byte of an RGB24 pixel is undefined, so alpha is taken as 1 below instead of
    // being read.
    const bool opaqueIn = cairo_image_surface_get_format(in.get()) == CAIRO_FORMAT_RGB24;
    const bool premultiplied = alphaMode_ == 1;
    CairoSurface out = NewSurface(w, h);
    // Pending Cairo drawing on the input must be finished before its bytes are read directly.
    cairo_surface_flush(in.get());
    const uint8_t* src = cairo_image_surface_get_data(in.get());
    uint8_t* dst = cairo_image_surface_get_data(out.get());
    const int srcStride = cairo_image_surface_get_stride(in.get()),
              dstStride = cairo_image_surface_get_stride(out.get());
    const auto& m = matrix_.m;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * srcStride;
        uint8_t* d = dst + size_t(y) * dstStride;
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            float a = opaqueIn ? 1.0f : s[3] / 255.0f;
            // The bytes lie in memory as blue, green, red, alpha, so red is at index 2.
            float r = s[2] / 255.0f, g = s[1] / 255.0f, b = s[0] / 255.0f;
            // Premultiplied mode works on straight colour: undo the premultiplication first.
            if (premultiplied && a > 0 && a < 1) {
                r /= a;
                g /= a;
                b /= a;
            }
            float out4[4];
            // The pixel is a row vector times the 5x4 matrix, whose last row is a constant offset.
            // With m[0][0] = 0.5, m[4][0] = 0.25 and the rest of that column 0, a red of 0.8 gives
            // 0.65.
            for (int c = 0; c < 4; ++c) out4[c] = r * m[0][c] + g * m[1][c] + b * m[2][c] + a * m[3][c] + m[4][c];
            float oa = std::clamp(out4[3], 0.0f, 1.0f);
            // Colour is clamped before it is multiplied by alpha, so a premultiplied channel can't
            // exceed its alpha. A red of 1.4 with alpha 0.5 is stored as 128, the same as alpha.
            float k = premultiplied ? oa : 1.0f;
            d[2] = ToByte(std::clamp(out4[0], 0.0f, 1.0f) * k);
            d[1] = ToByte(std::clamp(out4[1], 0.0f, 1.0f) * k);
            d[0] = ToByte(std::clamp(out4[2], 0.0f, 1.0f) * k);
            d[3] = ToByte(oa);
        }
    }
    cairo_surface_mark_dirty(out.get());
    return out;
}

HRESULT EffectOutput::GetFactory(ID2D1Factory** factory) { return effect_->Domain()->GetFactory(factory); }

CairoSurface RenderImage(ID2D1Image* image, int depth) {
    if (!image || depth > kMaxGraphDepth) return nullptr;
    if (auto* b = ImplOf<Bitmap>(image)) {
        if (b->Options() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW) return nullptr;
        // Shares the bitmap's own surface by adding a reference, without copying. Callers must
        // therefore only read from the result, as Render does, or they would change the bitmap
        // itself.
        return CairoSurface(cairo_surface_reference(b->Surface()));
    }
    if (auto* e = ImplOf<EffectOutput>(image)) return e->Source()->Render(depth + 1);
    return nullptr;
}

}  // namespace plat::detail
