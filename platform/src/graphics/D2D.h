// The Direct2D objects of the stand-in. Drawing goes through Cairo onto the target
// bitmap's memory; geometries are kept as figures of lines and cubic Beziers.
#pragma once

#include "graphics/D3D.h"
#include "graphics/FactoryThreading.h"

#include <platform/D2D1.h>
#include <platform/Imaging.h>

#include <cairo.h>

#include <memory>
#include <vector>

namespace plat::detail {

// Owning handles of Cairo objects.
struct CairoSurfaceDeleter {
    // Drops one reference rather than freeing outright: a Cairo context drawing on the surface
    // holds its own, so the surface lasts until both are gone.
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
// Destroying the context also drops its reference on the surface it draws to.
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;

// Declared early because the geometries and resources below hold pointers to these classes before
// their definitions appear.
class D2DFactory;
class D2DDevice;

// ---- geometries ----

struct Segment {
    // Chooses how the points are read: for a cubic, p1 and p2 are the control points and p3 the
    // end. The start is not stored, as it is the previous segment's p3 or the figure's start. From
    // start (0,0), lines with p3 (10,0) and (10,10) run right and then down.
    bool cubic;
    D2D1_POINT_2F p1, p2, p3;  // a line uses p3 only
};

struct Figure {
    D2D1_POINT_2F start;
    std::vector<Segment> segments;
    // False for a hollow figure, which Flatten leaves out unless includeHollow is set and
    // AppendPath leaves out when filledOnly is set.
    bool filled;
    // Independent of filled: an open figure can still be filled.
    bool closed;
};

struct Outline {
    std::vector<Figure> figures;
    // Alternate filling counts crossings, so a figure nested inside another makes a hole whichever
    // way it is drawn.
    D2D1_FILL_MODE fillMode = D2D1_FILL_MODE_ALTERNATE;
};

using Polygon = std::vector<D2D1_POINT_2F>;

// A DIP is 1/96 inch, so this is a quarter of a pixel at 96 DPI and half a pixel at 192.
constexpr float kDefaultFlatteningTolerance = 0.25f;  // DIPs

// Each figure as a polygon, transformed, curves flattened within tolerance; hollow
// figures only when asked.
std::vector<Polygon> Flatten(const Outline& outline, const D2D1_MATRIX_3X2_F* transform, float tolerance,
                             bool includeHollow);
// Adds the outline to Cairo's current path (user space).
void AppendPath(cairo_t* cr, const Outline& outline, bool filledOnly);

// What every geometry of this stand-in answers besides its interface.
class GeometryCore {
public:
    // The reference keeps the factory, and with it the threading object that all its geometries
    // share, alive as long as the geometry.
    explicit GeometryCore(ComPtr<D2DFactory> factory) : factory_(std::move(factory)) {}
    virtual ~GeometryCore() = default;
    // D2DERR_WRONG_STATE for a path that is not closed yet.
    virtual const Outline& Shape() const = 0;
    // True by default for shapes whose outline is complete once constructed. PathGeometry
    // overrides it, because its outline is filled in later.
    virtual bool Ready() const { return true; }
    D2DFactory* Factory() const { return factory_.Get(); }
    // Only declared here: the body needs the full D2DFactory, which is defined further down.
    FactoryThreading& Threading() const;

    // The interface members in GeometryObject enter the factory's threading scope and then call
    // these. Code that calls them directly does not get that scope from the wrapper.
    HRESULT Bounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* bounds) const;
    HRESULT Contains(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, float tolerance, bool* contains) const;
    HRESULT Combine(ID2D1Geometry* input, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* inputTransform,
                    float tolerance, ID2D1SimplifiedGeometrySink* sink) const;

private:
    ComPtr<D2DFactory> factory_;
};

// The ID2D1Geometry members over GeometryCore, for each geometry interface I.
template <class D, class I>
class GeometryObject : public rt::Object<D, I, rt::NonAgile>, public GeometryCore {
public:
    using GeometryCore::GeometryCore;
    // Left without a body here because converting a D2DFactory pointer to its interface needs the
    // complete class.
    HRESULT GetFactory(ID2D1Factory** factory) override;
    HRESULT GetBounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* bounds) override {
        // The scope object lives until the return, so the whole calculation runs inside it and not
        // just the call that follows.
        FactoryThreading::Scope scope(Threading());
        return Bounds(transform, bounds);
    }
    HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, float tolerance,
                              bool* contains) override {
        FactoryThreading::Scope scope(Threading());
        return Contains(point, transform, tolerance, contains);
    }
    HRESULT CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* transform,
                                float tolerance, ID2D1SimplifiedGeometrySink* sink) override {
        // The scope also covers whatever Combine calls on the caller's sink, so sink code runs
        // while it is still held.
        FactoryThreading::Scope scope(Threading());
        return Combine(input, mode, transform, tolerance, sink);
    }
};

// Keeps the rectangle's parameters beside the outline that the shared geometry code works on. The
// class offers no setter, so the two cannot drift apart after construction.
class RoundedRectangleGeometry final : public GeometryObject<RoundedRectangleGeometry, ID2D1RoundedRectangleGeometry> {
public:
    RoundedRectangleGeometry(ComPtr<D2DFactory> factory, const D2D1_ROUNDED_RECT& rect);
    HRESULT GetRoundedRect(D2D1_ROUNDED_RECT* rect) override;
    const Outline& Shape() const override { return outline_; }

private:
    D2D1_ROUNDED_RECT rect_;
    Outline outline_;
};

// Built like the rounded rectangle: parameters and outline are members of one object without
// setters, and Shape hands out a reference that lasts only as long as the geometry.
class EllipseGeometry final : public GeometryObject<EllipseGeometry, ID2D1EllipseGeometry> {
public:
    EllipseGeometry(ComPtr<D2DFactory> factory, const D2D1_ELLIPSE& ellipse);
    HRESULT GetEllipse(D2D1_ELLIPSE* ellipse) override;
    const Outline& Shape() const override { return outline_; }

private:
    D2D1_ELLIPSE ellipse_;
    Outline outline_;
};

// A path starts Empty with no figures. Its sink fills the outline through Writable and then calls
// MarkClosed, and only from that moment does Ready answer true.
class PathGeometry final : public GeometryObject<PathGeometry, ID2D1PathGeometry> {
public:
    using GeometryObject::GeometryObject;
    HRESULT Open(ID2D1GeometrySink** sink) override;
    HRESULT GetFigureCount(uint32_t* count) override;
    HRESULT GetSegmentCount(uint32_t* count) override;
    // Returns the outline in whatever state it is, even half written, so check Ready before
    // relying on it.
    const Outline& Shape() const override { return outline_; }
    bool Ready() const override { return state_ == State::Closed; }

    enum class State { Empty, Open, Closed };
    // The sink writes through these while the path is open.
    Outline& Writable() { return outline_; }
    // Sets the state without looking at the previous one, so it belongs after the last write to
    // the outline.
    void MarkClosed() { state_ = State::Closed; }

private:
    State state_ = State::Empty;
    Outline outline_;
};

// ---- resources of a device ----

class SolidColorBrush final : public rt::Object<SolidColorBrush, ID2D1SolidColorBrush, rt::NonAgile> {
public:
    SolidColorBrush(ComPtr<D2DDevice> device, const D2D1_COLOR_F& color, const D2D1_BRUSH_PROPERTIES* properties);
    HRESULT GetFactory(ID2D1Factory** factory) override;
    HRESULT SetOpacity(float opacity) override;
    HRESULT GetOpacity(float* opacity) override;
    HRESULT SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
    HRESULT GetTransform(D2D1_MATRIX_3X2_F* transform) override;
    HRESULT SetColor(const D2D1_COLOR_F* color) override;
    HRESULT GetColor(D2D1_COLOR_F* color) override;

    // A borrowed pointer: the brush holds the reference, so take one before keeping the device
    // longer than the brush.
    D2DDevice* Domain() const { return device_.Get(); }
    // Opacity is not multiplied in. A colour with alpha 0.5 in a brush of opacity 0.5 has to be
    // painted with alpha 0.25.
    D2D1_COLOR_F Color() const { return color_; }
    float Opacity() const { return opacity_; }

private:
    ComPtr<D2DDevice> device_;
    D2D1_COLOR_F color_;
    float opacity_ = 1.0f;
    D2D1_MATRIX_3X2_F transform_ = D2D1IdentityMatrix();
};

// A bitmap with pixels of its own, or over a texture's memory (a target).
class Bitmap final : public rt::Object<Bitmap, ID2D1Bitmap1, rt::NonAgile> {
public:
    Bitmap(ComPtr<D2DDevice> device, D2D1_SIZE_U size, D2D1_PIXEL_FORMAT format, float dpiX, float dpiY,
           D2D1_BITMAP_OPTIONS options, ComPtr<Texture> texture);

    HRESULT GetFactory(ID2D1Factory** factory) override;
    // In Direct2D this size is in DIPs, that is pixels * 96 / DPI: 300 pixels at 144 DPI are 200.
    // PixelSize gives the unscaled numbers.
    HRESULT GetSize(D2D1_SIZE_F* size) override;
    HRESULT GetPixelSize(D2D1_SIZE_U* size) override;
    HRESULT GetPixelFormat(D2D1_PIXEL_FORMAT* format) override;
    HRESULT GetDpi(float* dpiX, float* dpiY) override;
    HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) override;
    HRESULT GetOptions(D2D1_BITMAP_OPTIONS* options) override;
    HRESULT GetSurface(IDXGISurface** surface) override;

    D2DDevice* Domain() const { return device_.Get(); }
    D2D1_SIZE_U PixelSize() const { return size_; }
    float DpiX() const { return dpiX_; }
    float DpiY() const { return dpiY_; }
    D2D1_BITMAP_OPTIONS Options() const { return options_; }
    // The Cairo view of the pixels; drawing into it must be followed by MarkDirty.
    cairo_surface_t* Surface() const { return surface_.get(); }
    // Null when the bitmap has pixels of its own.
    Texture* Over() const { return texture_.Get(); }

private:
    ComPtr<D2DDevice> device_;
    D2D1_SIZE_U size_;
    D2D1_PIXEL_FORMAT format_;
    float dpiX_, dpiY_;
    D2D1_BITMAP_OPTIONS options_;
    ComPtr<Texture> texture_;
    std::vector<uint8_t> pixels_;
    // Declared after texture_ and pixels_ on purpose of lifetime: members are destroyed in reverse
    // order, so the Cairo view goes before the memory it looks at. Keep it last.
    CairoSurface surface_;
};

enum class EffectKind { BitmapSource, ColorMatrix, Scale };

// One class serves every kind of effect. It carries the settings of all of them side by side, and
// kind_ tells which ones count.
class Effect final : public rt::Object<Effect, ID2D1Effect, rt::NonAgile> {
public:
    Effect(ComPtr<D2DDevice> device, EffectKind kind);

    HRESULT GetPropertyCount(uint32_t* count) override;
    using ID2D1Properties::SetValue;
    // The using-declaration above keeps the base's other SetValue overloads visible, which this
    // override would otherwise hide.
    HRESULT SetValue(uint32_t index, D2D1_PROPERTY_TYPE type, const uint8_t* data, uint32_t dataSize) override;
    HRESULT GetValue(uint32_t index, D2D1_PROPERTY_TYPE type, uint8_t* data, uint32_t dataSize) override;
    HRESULT SetInput(uint32_t index, ID2D1Image* input, bool invalidate) override;
    HRESULT GetInput(uint32_t index, ID2D1Image** input) override;
    HRESULT GetInputCount(uint32_t* count) override;
    HRESULT GetOutput(ID2D1Image** output) override;

    D2DDevice* Domain() const { return device_.Get(); }
    // The output in pixels; null when there is nothing to draw (no source, no input).
    CairoSurface Render(int depth) const;
    bool Reaches(const Effect* other) const;

private:
    ComPtr<D2DDevice> device_;
    EffectKind kind_;
    // The input may be an EffectOutput, which in turn holds its Effect, so the last effect of a
    // chain keeps the earlier ones alive. A loop of such references would never be freed.
    ComPtr<ID2D1Image> input_;
    ComPtr<IWICBitmapSource> source_;
    // Together with the centre at the origin, a factor of 1 on both axes leaves the image at its
    // own size until a property changes it.
    D2D1_VECTOR_2F scale_{1, 1};
    D2D1_VECTOR_2F center_{0, 0};
    uint32_t interpolation_ = 0;
    // Four rows of factors for red, green, blue and alpha, then a row of offsets. This default
    // changes nothing: red 0.5 gives 0.5 * 1 + 0 = 0.5. An offset of 0.1 in the last row's first
    // column would give 0.6.
    D2D1_MATRIX_5X4_F matrix_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
    uint32_t alphaMode_ = 1;
    uint32_t clamp_ = 0;
};

// The image standing for an effect's output.
class EffectOutput final : public rt::Object<EffectOutput, ID2D1Image, rt::NonAgile> {
public:
    // The output holds the effect, but Effect has no member for its output, so the pair forms no
    // reference loop.
    explicit EffectOutput(ComPtr<Effect> effect) : effect_(std::move(effect)) {}
    HRESULT GetFactory(ID2D1Factory** factory) override;
    Effect* Source() const { return effect_.Get(); }

private:
    ComPtr<Effect> effect_;
};

// An image's pixels for drawing: a new reference to a surface, or null.
CairoSurface RenderImage(ID2D1Image* image, int depth);

// ---- factory, device, context ----

class D2DFactory final : public rt::Object<D2DFactory, ID2D1Factory2, rt::NonAgile> {
public:
    // The type is passed on once here; there is no setter, so the threading mode stays the same
    // for the factory's life.
    explicit D2DFactory(D2D1_FACTORY_TYPE type) : threading_(type) {}
    HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                           ID2D1RoundedRectangleGeometry** geometry) override;
    HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) override;
    HRESULT CreatePathGeometry(ID2D1PathGeometry** geometry) override;
    HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) override;
    // Differs from the overload above only in the interface it hands out; the out pointer's type
    // selects which one a caller gets.
    HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device1** device) override;

    // Shared by everything the factory made, which all hold the factory.
    FactoryThreading& Threading() { return threading_; }

private:
    FactoryThreading threading_;
};

class D2DDevice final : public rt::Object<D2DDevice, ID2D1Device1, rt::NonAgile> {
public:
    D2DDevice(ComPtr<D2DFactory> factory, ComPtr<Device> device)
        : factory_(std::move(factory)), device_(std::move(device)) {}
    HRESULT GetFactory(ID2D1Factory** factory) override;
    HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) override;
    HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext1** context) override;

    D2DFactory* Factory() const { return factory_.Get(); }
    // Goes through the factory instead of keeping a threading object per device, so devices of one
    // factory share the same one with each other and with its geometries.
    FactoryThreading& Threading() const { return factory_->Threading(); }
    Device* Direct3D() const { return device_.Get(); }

private:
    // A context or brush holds its device, and the device holds its factory here, so anything
    // still in use keeps the whole chain above it alive.
    ComPtr<D2DFactory> factory_;
    ComPtr<Device> device_;
};

// Drawing happens in passes between BeginDraw and EndDraw. Transform, DPI and antialias modes are
// stored as members and so outlast the Cairo context, which exists only while drawing.
class DeviceContext final : public rt::Object<DeviceContext, ID2D1DeviceContext1, rt::NonAgile> {
public:
    explicit DeviceContext(ComPtr<D2DDevice> device) : device_(std::move(device)) {}
    ~DeviceContext() override;

    HRESULT GetFactory(ID2D1Factory** factory) override;
    HRESULT CreateBitmap(D2D1_SIZE_U size, const void* srcData, uint32_t pitch,
                         const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) override;
    HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                  ID2D1SolidColorBrush** brush) override;
    HRESULT DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float strokeWidth,
                         ID2D1StrokeStyle* strokeStyle) override;
    HRESULT FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) override;
    HRESULT FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override;
    HRESULT DrawText(const char16_t* string, uint32_t length, IDWriteTextFormat* format, const D2D1_RECT_F* layoutRect,
                     ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuringMode) override;
    HRESULT DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, float opacity,
                       D2D1_BITMAP_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle) override;
    HRESULT SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
    HRESULT GetTransform(D2D1_MATRIX_3X2_F* transform) override;
    HRESULT SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override;
    HRESULT SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override;
    HRESULT GetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE* mode) override;
    HRESULT Clear(const D2D1_COLOR_F* color) override;
    HRESULT BeginDraw() override;
    HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
    HRESULT SetDpi(float dpiX, float dpiY) override;
    HRESULT GetDpi(float* dpiX, float* dpiY) override;
    HRESULT GetSize(D2D1_SIZE_F* size) override;
    HRESULT GetPixelSize(D2D1_SIZE_U* size) override;
    HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                        ID2D1Bitmap1** bitmap) override;
    HRESULT CreateEffect(const GUID& effectId, ID2D1Effect** effect) override;
    HRESULT GetDevice(ID2D1Device** device) override;
    HRESULT SetTarget(ID2D1Image* image) override;
    HRESULT GetTarget(ID2D1Image** image) override;
    HRESULT DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset, const D2D1_RECT_F* imageRectangle,
                      D2D1_INTERPOLATION_MODE interpolationMode, D2D1_COMPOSITE_MODE compositeMode) override;

private:
    // The Cairo context of the current pass with the transform and DPI applied, or the
    // failure that stops a drawing member (also kept for EndDraw).
    HRESULT Prepare(cairo_t** cr);
    // Since error_ keeps the first failure of the pass, a later one must not replace it.
    HRESULT Record(HRESULT hr);
    void EndPass();
    HRESULT SetSource(cairo_t* cr, ID2D1Brush* brush);

    ComPtr<D2DDevice> device_;
    // Typed as the concrete Bitmap, although SetTarget accepts any image, because drawing needs
    // the bitmap's Cairo surface.
    ComPtr<Bitmap> target_;
    // Declared after target_ so that it is destroyed first: the Cairo context references the
    // surface, but not the pixel memory beneath it, which belongs to the bitmap or its texture.
    Cairo cr_;  // while drawing to target_
    bool drawing_ = false;
    HRESULT error_ = S_OK;  // the first failure of the pass
    // Works in DIPs; the DPI scale comes on top. With the identity transform, x = 10 lands on
    // pixel 10 at 96 DPI and on pixel 15 at 144.
    D2D1_MATRIX_3X2_F transform_ = D2D1IdentityMatrix();
    float dpiX_ = 96.0f, dpiY_ = 96.0f;
    D2D1_ANTIALIAS_MODE antialias_ = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    D2D1_TEXT_ANTIALIAS_MODE textAntialias_ = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
};

}  // namespace plat::detail
