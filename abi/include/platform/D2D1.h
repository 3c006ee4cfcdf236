// Direct2D: the factory, devices over Direct3D devices, device contexts drawing onto
// bitmaps over DXGI surfaces, bitmaps, effects, geometries and brushes.
//
// Units: positions and sizes are device-independent pixels (DIPs); a context maps them
// to the target's pixels by its transform and then by its DPI / 96. Matrices act on row
// vectors: (x, y) becomes (x _11 + y _21 + _31, x _12 + y _22 + _32), and a product a * b
// applies a first. Colours are straight (not premultiplied) in 0..1.
//
// Effect images are measured in target pixels: DrawImage puts one pixel of an effect's
// output on one pixel of the target (before the transform), at the offset in DIPs.
//
// Drawing members outside BeginDraw/EndDraw answer D2DERR_WRONG_STATE. Resources of
// one factory (or, for bitmaps and brushes, one device) may be used only with contexts
// of the same; others are D2DERR_WRONG_FACTORY / D2DERR_WRONG_RESOURCE_DOMAIN.
//
// Fault points (sim::SetFault): "D2D1CreateFactory", "D2DFactory.CreateDevice",
// "D2DDevice.CreateDeviceContext", "D2DContext.CreateBitmap",
// "D2DContext.CreateBitmapFromDxgiSurface", "D2DContext.CreateEffect",
// "D2DContext.CreateSolidColorBrush", "D2DFactory.CreatePathGeometry".
#pragma once

#include <platform/ComPtr.h>
#include <platform/DWrite.h>
#include <platform/DXGI.h>

#include <cmath>

constexpr HRESULT D2DERR_WRONG_STATE = static_cast<HRESULT>(0x88990001);
constexpr HRESULT D2DERR_NOT_INITIALIZED = static_cast<HRESULT>(0x88990002);
constexpr HRESULT D2DERR_UNSUPPORTED_OPERATION = static_cast<HRESULT>(0x88990003);
constexpr HRESULT D2DERR_RECREATE_TARGET = static_cast<HRESULT>(0x8899000C);
constexpr HRESULT D2DERR_WRONG_FACTORY = static_cast<HRESULT>(0x88990012);
constexpr HRESULT D2DERR_WRONG_RESOURCE_DOMAIN = static_cast<HRESULT>(0x88990015);
constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = static_cast<HRESULT>(0x88982F80);
constexpr HRESULT D2DERR_CYCLIC_GRAPH = static_cast<HRESULT>(0x88990020);

namespace plat {

struct IWICBitmapSource;

struct D2D1_POINT_2F {
    float x;
    float y;
};

struct D2D1_POINT_2U {
    uint32_t x;
    uint32_t y;
};

struct D2D1_SIZE_F {
    float width;
    float height;
};

struct D2D1_SIZE_U {
    uint32_t width;
    uint32_t height;
};

struct D2D1_RECT_F {
    float left;
    float top;
    float right;
    float bottom;
};

struct D2D1_RECT_U {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};

struct D2D1_COLOR_F {
    float r;
    float g;
    float b;
    float a;
};

struct D2D1_VECTOR_2F {
    float x;
    float y;
};

struct D2D1_MATRIX_3X2_F {
    float _11, _12;
    float _21, _22;
    float _31, _32;
};

// Row 1: what input red adds to output (r, g, b, a); rows 2-4 input green, blue,
// alpha; row 5 a constant.
struct D2D1_MATRIX_5X4_F {
    float m[5][4];
};

struct D2D1_ROUNDED_RECT {
    D2D1_RECT_F rect;
    float radiusX;
    float radiusY;
};

struct D2D1_ELLIPSE {
    D2D1_POINT_2F point;
    float radiusX;
    float radiusY;
};

struct D2D1_BEZIER_SEGMENT {
    D2D1_POINT_2F point1;
    D2D1_POINT_2F point2;
    D2D1_POINT_2F point3;
};

enum D2D1_FACTORY_TYPE : uint32_t {
    D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
    D2D1_FACTORY_TYPE_MULTI_THREADED = 1,
};

enum D2D1_DEBUG_LEVEL : uint32_t {
    D2D1_DEBUG_LEVEL_NONE = 0,
    D2D1_DEBUG_LEVEL_ERROR = 1,
    D2D1_DEBUG_LEVEL_WARNING = 2,
    D2D1_DEBUG_LEVEL_INFORMATION = 3,
};

struct D2D1_FACTORY_OPTIONS {
    D2D1_DEBUG_LEVEL debugLevel;
};

enum D2D1_ALPHA_MODE : uint32_t {
    D2D1_ALPHA_MODE_UNKNOWN = 0,
    D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
    D2D1_ALPHA_MODE_STRAIGHT = 2,
    D2D1_ALPHA_MODE_IGNORE = 3,  // the fourth byte is ignored: opaque
};

struct D2D1_PIXEL_FORMAT {
    DXGI_FORMAT format;
    D2D1_ALPHA_MODE alphaMode;
};

struct D2D1_BITMAP_PROPERTIES {
    D2D1_PIXEL_FORMAT pixelFormat;
    float dpiX;  // 0 and 0: 96
    float dpiY;
};

enum D2D1_BITMAP_OPTIONS : uint32_t {
    D2D1_BITMAP_OPTIONS_NONE = 0,
    D2D1_BITMAP_OPTIONS_TARGET = 0x1,
    D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 0x2,
    D2D1_BITMAP_OPTIONS_CPU_READ = 0x4,
    D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 0x8,
};

constexpr D2D1_BITMAP_OPTIONS operator|(D2D1_BITMAP_OPTIONS a, D2D1_BITMAP_OPTIONS b) {
    return static_cast<D2D1_BITMAP_OPTIONS>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

struct ID2D1ColorContext;

struct D2D1_BITMAP_PROPERTIES1 {
    D2D1_PIXEL_FORMAT pixelFormat;
    float dpiX;
    float dpiY;
    D2D1_BITMAP_OPTIONS bitmapOptions;
    ID2D1ColorContext* colorContext;  // must be null
};

struct D2D1_BRUSH_PROPERTIES {
    float opacity;
    D2D1_MATRIX_3X2_F transform;
};

enum D2D1_DEVICE_CONTEXT_OPTIONS : uint32_t {
    D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
    D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1,
};

enum D2D1_ANTIALIAS_MODE : uint32_t {
    D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0,
    D2D1_ANTIALIAS_MODE_ALIASED = 1,
};

enum D2D1_TEXT_ANTIALIAS_MODE : uint32_t {
    D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
    D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE = 1,  // drawn as grayscale
    D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
    D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3,
};

enum D2D1_BITMAP_INTERPOLATION_MODE : uint32_t {
    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};

enum D2D1_INTERPOLATION_MODE : uint32_t {
    D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_INTERPOLATION_MODE_LINEAR = 1,
    D2D1_INTERPOLATION_MODE_CUBIC = 2,
    D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
    D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
    D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};

enum D2D1_COMPOSITE_MODE : uint32_t {
    D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
    D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
    D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
    D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
    D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
    D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
    D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
    D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
    D2D1_COMPOSITE_MODE_XOR = 8,
    D2D1_COMPOSITE_MODE_PLUS = 9,
    D2D1_COMPOSITE_MODE_SOURCE_COPY = 10,
};

enum D2D1_FIGURE_BEGIN : uint32_t {
    D2D1_FIGURE_BEGIN_FILLED = 0,
    D2D1_FIGURE_BEGIN_HOLLOW = 1,
};

enum D2D1_FIGURE_END : uint32_t {
    D2D1_FIGURE_END_OPEN = 0,
    D2D1_FIGURE_END_CLOSED = 1,
};

enum D2D1_FILL_MODE : uint32_t {
    D2D1_FILL_MODE_ALTERNATE = 0,
    D2D1_FILL_MODE_WINDING = 1,
};

enum D2D1_COMBINE_MODE : uint32_t {
    D2D1_COMBINE_MODE_UNION = 0,
    D2D1_COMBINE_MODE_INTERSECT = 1,
    D2D1_COMBINE_MODE_XOR = 2,
    D2D1_COMBINE_MODE_EXCLUDE = 3,
};

enum D2D1_DRAW_TEXT_OPTIONS : uint32_t {
    D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
    D2D1_DRAW_TEXT_OPTIONS_NO_SNAP = 0x1,
    D2D1_DRAW_TEXT_OPTIONS_CLIP = 0x2,  // ink outside the layout box is cut off
};

enum D2D1_PROPERTY_TYPE : uint32_t {
    D2D1_PROPERTY_TYPE_UNKNOWN = 0,  // the property's own type
    D2D1_PROPERTY_TYPE_STRING = 1,
    D2D1_PROPERTY_TYPE_BOOL = 2,
    D2D1_PROPERTY_TYPE_UINT32 = 3,
    D2D1_PROPERTY_TYPE_INT32 = 4,
    D2D1_PROPERTY_TYPE_FLOAT = 5,
    D2D1_PROPERTY_TYPE_VECTOR2 = 6,
    D2D1_PROPERTY_TYPE_VECTOR3 = 7,
    D2D1_PROPERTY_TYPE_VECTOR4 = 8,
    D2D1_PROPERTY_TYPE_BLOB = 9,
    D2D1_PROPERTY_TYPE_IUNKNOWN = 10,
    D2D1_PROPERTY_TYPE_ENUM = 11,
    D2D1_PROPERTY_TYPE_ARRAY = 12,
    D2D1_PROPERTY_TYPE_CLSID = 13,
    D2D1_PROPERTY_TYPE_MATRIX_3X2 = 14,
    D2D1_PROPERTY_TYPE_MATRIX_4X3 = 15,
    D2D1_PROPERTY_TYPE_MATRIX_4X4 = 16,
    D2D1_PROPERTY_TYPE_MATRIX_5X4 = 17,
};

// The three effects. Each answers its properties by index; a value of the wrong size
// is E_INVALIDARG.
constexpr GUID CLSID_D2D1BitmapSource{0x5A1D2DE1, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0xE1}};
constexpr GUID CLSID_D2D1ColorMatrix{0x5A1D2DE2, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0xE2}};
constexpr GUID CLSID_D2D1Scale{0x5A1D2DE3, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0xE3}};

// Bitmap source: no inputs; its output is the imaging bitmap, one pixel per pixel.
enum D2D1_BITMAPSOURCE_PROP : uint32_t {
    D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE = 0,   // an IWICBitmapSource* (8 bytes); the effect keeps a reference
    D2D1_BITMAPSOURCE_PROP_SCALE = 1,               // D2D1_VECTOR_2F, default (1, 1)
    D2D1_BITMAPSOURCE_PROP_INTERPOLATION_MODE = 2,  // D2D1_BITMAPSOURCE_INTERPOLATION_MODE
};

enum D2D1_BITMAPSOURCE_INTERPOLATION_MODE : uint32_t {
    D2D1_BITMAPSOURCE_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_BITMAPSOURCE_INTERPOLATION_MODE_LINEAR = 1,
    D2D1_BITMAPSOURCE_INTERPOLATION_MODE_CUBIC = 2,
    D2D1_BITMAPSOURCE_INTERPOLATION_MODE_FANT = 6,
    D2D1_BITMAPSOURCE_INTERPOLATION_MODE_MIPMAP_LINEAR = 7,
};

// Colour matrix: one input; each pixel's straight colour (r, g, b, a, 1) times the matrix.
enum D2D1_COLORMATRIX_PROP : uint32_t {
    D2D1_COLORMATRIX_PROP_COLOR_MATRIX = 0,  // D2D1_MATRIX_5X4_F, default identity
    D2D1_COLORMATRIX_PROP_ALPHA_MODE = 1,    // uint32_t: 1 premultiplied, 2 straight (default 1)
    D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT = 2,  // bool (4 bytes); output is always clamped to 0..1
};

// Scale: one input, scaled about the origin; the output is ceil(size x scale) pixels.
enum D2D1_SCALE_PROP : uint32_t {
    D2D1_SCALE_PROP_SCALE = 0,               // D2D1_VECTOR_2F, default (1, 1)
    D2D1_SCALE_PROP_CENTER_POINT = 1,        // D2D1_VECTOR_2F, default (0, 0)
    D2D1_SCALE_PROP_INTERPOLATION_MODE = 2,  // D2D1_SCALE_INTERPOLATION_MODE
};

enum D2D1_SCALE_INTERPOLATION_MODE : uint32_t {
    D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
    D2D1_SCALE_INTERPOLATION_MODE_LINEAR = 1,
    D2D1_SCALE_INTERPOLATION_MODE_CUBIC = 2,
    D2D1_SCALE_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
    D2D1_SCALE_INTERPOLATION_MODE_ANISOTROPIC = 4,
    D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};

using D2D1_TAG = uint64_t;

struct ID2D1Factory;
struct ID2D1Device;

struct ID2D1Resource : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D2D01, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x01}};
    virtual HRESULT GetFactory(ID2D1Factory** factory) = 0;
};

// Something a context can draw or draw into: a bitmap or an effect's output.
struct ID2D1Image : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D02, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x02}};
};

struct ID2D1Bitmap : ID2D1Image {
    using BaseInterface = ID2D1Image;
    static constexpr GUID iid{0x5A1D2D03, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x03}};
    virtual HRESULT GetSize(D2D1_SIZE_F* size) = 0;  // DIPs: pixels x 96 / DPI
    virtual HRESULT GetPixelSize(D2D1_SIZE_U* size) = 0;
    virtual HRESULT GetPixelFormat(D2D1_PIXEL_FORMAT* format) = 0;
    virtual HRESULT GetDpi(float* dpiX, float* dpiY) = 0;
    // dstRect null: the whole bitmap; it must lie inside the bitmap (E_INVALIDARG).
    virtual HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) = 0;
};

struct ID2D1Bitmap1 : ID2D1Bitmap {
    using BaseInterface = ID2D1Bitmap;
    static constexpr GUID iid{0x5A1D2D04, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x04}};
    virtual HRESULT GetOptions(D2D1_BITMAP_OPTIONS* options) = 0;
    // The surface a bitmap was made over; D2DERR_UNSUPPORTED_OPERATION for others.
    virtual HRESULT GetSurface(IDXGISurface** surface) = 0;
};

struct ID2D1Brush : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D05, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x05}};
    virtual HRESULT SetOpacity(float opacity) = 0;
    virtual HRESULT GetOpacity(float* opacity) = 0;
    virtual HRESULT SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
    virtual HRESULT GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
    using BaseInterface = ID2D1Brush;
    static constexpr GUID iid{0x5A1D2D06, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x06}};
    virtual HRESULT SetColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT GetColor(D2D1_COLOR_F* color) = 0;
};

// Not made by this stand-in: strokes are solid with flat caps and mitred joins.
struct ID2D1StrokeStyle : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D07, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x07}};
};

// Figures: BeginFigure, segments, EndFigure; then Close. A call out of that order is
// D2DERR_WRONG_STATE, and a sink is written once (Close ends it).
struct ID2D1SimplifiedGeometrySink : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D2D08, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x08}};
    virtual HRESULT SetFillMode(D2D1_FILL_MODE mode) = 0;
    virtual HRESULT BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) = 0;
    virtual HRESULT AddLines(const D2D1_POINT_2F* points, uint32_t count) = 0;
    virtual HRESULT AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) = 0;
    virtual HRESULT EndFigure(D2D1_FIGURE_END end) = 0;
    virtual HRESULT Close() = 0;
};

struct ID2D1GeometrySink : ID2D1SimplifiedGeometrySink {
    using BaseInterface = ID2D1SimplifiedGeometrySink;
    static constexpr GUID iid{0x5A1D2D09, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x09}};
    virtual HRESULT AddLine(D2D1_POINT_2F point) = 0;
    virtual HRESULT AddBezier(const D2D1_BEZIER_SEGMENT* bezier) = 0;
};

struct ID2D1Geometry : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D0A, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0A}};
    // transform may be null. An empty geometry answers an empty rectangle (left > right).
    virtual HRESULT GetBounds(const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) = 0;
    // tolerance 0: the default flattening tolerance (0.25 DIP).
    virtual HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* worldTransform, float tolerance,
                                      bool* contains) = 0;
    // Both outlines are flattened (tolerance 0: 0.25 DIP) and combined; the result's
    // closed filled polygons are written to sink, which is left open for the caller to
    // Close. input must come from the same factory.
    virtual HRESULT CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode,
                                        const D2D1_MATRIX_3X2_F* inputTransform, float tolerance,
                                        ID2D1SimplifiedGeometrySink* sink) = 0;
};

struct ID2D1RoundedRectangleGeometry : ID2D1Geometry {
    using BaseInterface = ID2D1Geometry;
    static constexpr GUID iid{0x5A1D2D0B, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0B}};
    virtual HRESULT GetRoundedRect(D2D1_ROUNDED_RECT* rect) = 0;
};

struct ID2D1EllipseGeometry : ID2D1Geometry {
    using BaseInterface = ID2D1Geometry;
    static constexpr GUID iid{0x5A1D2D0C, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0C}};
    virtual HRESULT GetEllipse(D2D1_ELLIPSE* ellipse) = 0;
};

// Empty until Open's sink is closed; Open works once (D2DERR_WRONG_STATE after).
struct ID2D1PathGeometry : ID2D1Geometry {
    using BaseInterface = ID2D1Geometry;
    static constexpr GUID iid{0x5A1D2D0D, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0D}};
    virtual HRESULT Open(ID2D1GeometrySink** sink) = 0;
    virtual HRESULT GetFigureCount(uint32_t* count) = 0;
    virtual HRESULT GetSegmentCount(uint32_t* count) = 0;
};

struct ID2D1Properties : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D2D0E, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0E}};
    virtual HRESULT GetPropertyCount(uint32_t* count) = 0;
    // An unknown index, a type other than UNKNOWN or the property's own, or a size that
    // is not the property's is E_INVALIDARG.
    virtual HRESULT SetValue(uint32_t index, D2D1_PROPERTY_TYPE type, const uint8_t* data, uint32_t dataSize) = 0;
    virtual HRESULT GetValue(uint32_t index, D2D1_PROPERTY_TYPE type, uint8_t* data, uint32_t dataSize) = 0;

    // A value of its own type and size.
    template <class T>
    HRESULT SetValue(uint32_t index, const T& value) {
        return SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    }
};

struct ID2D1Effect : ID2D1Properties {
    using BaseInterface = ID2D1Properties;
    static constexpr GUID iid{0x5A1D2D0F, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x0F}};
    // An index past the effect's inputs is E_INVALIDARG; an input that would make the
    // graph cyclic is D2DERR_CYCLIC_GRAPH.
    virtual HRESULT SetInput(uint32_t index, ID2D1Image* input, bool invalidate = true) = 0;
    virtual HRESULT GetInput(uint32_t index, ID2D1Image** input) = 0;
    virtual HRESULT GetInputCount(uint32_t* count) = 0;
    // An image standing for this effect's output; it keeps the effect alive.
    virtual HRESULT GetOutput(ID2D1Image** output) = 0;

    HRESULT SetInputEffect(uint32_t index, ID2D1Effect* input, bool invalidate = true) {
        ComPtr<ID2D1Image> output;
        if (input) {
            if (HRESULT hr = input->GetOutput(output.Put()); FAILED(hr)) return hr;
        }
        return SetInput(index, output.Get(), invalidate);
    }
};

struct ID2D1RenderTarget : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D10, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x10}};
    // B8G8R8A8 (alpha ignored or premultiplied) or B8G8R8X8 (ignored); others are
    // D2DERR_UNSUPPORTED_PIXEL_FORMAT. srcData null leaves the pixels zero. The bitmap
    // keeps its own copy.
    virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* srcData, uint32_t pitch,
                                 const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) = 0;
    // properties null: opacity 1, identity transform.
    virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                          ID2D1SolidColorBrush** brush) = 0;
    // strokeStyle must be null.
    virtual HRESULT DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float strokeWidth = 1.0f,
                                 ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
    // opacityBrush must be null.
    virtual HRESULT FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush = nullptr) = 0;
    virtual HRESULT FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
    // Lines break at spaces to fit the box's width (unless the format says no wrap);
    // the lines are placed by the format's alignments. Natural measuring only.
    virtual HRESULT DrawText(const char16_t* string, uint32_t length, IDWriteTextFormat* format,
                             const D2D1_RECT_F* layoutRect, ID2D1Brush* brush,
                             D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE,
                             DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) = 0;
    // destinationRectangle null: the bitmap's size at the origin; sourceRectangle null:
    // the whole bitmap (DIPs of the bitmap). Bitmaps made with CANNOT_DRAW are
    // E_INVALIDARG. Edges are clamped, never blended with transparent black.
    virtual HRESULT DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, float opacity,
                               D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                               const D2D1_RECT_F* sourceRectangle) = 0;
    virtual HRESULT SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
    virtual HRESULT GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
    virtual HRESULT SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) = 0;
    virtual HRESULT SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) = 0;
    virtual HRESULT GetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE* mode) = 0;
    // The whole target, whatever the transform; color null: transparent black.
    virtual HRESULT Clear(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT BeginDraw() = 0;
    // D2DERR_RECREATE_TARGET once the Direct3D device is lost; D2DERR_WRONG_STATE
    // without a BeginDraw or without a target. Tags may be null.
    virtual HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
    // 0 and 0: 96. Negative or not finite: E_INVALIDARG.
    virtual HRESULT SetDpi(float dpiX, float dpiY) = 0;
    virtual HRESULT GetDpi(float* dpiX, float* dpiY) = 0;
    virtual HRESULT GetSize(D2D1_SIZE_F* size) = 0;  // the target's, in DIPs
    virtual HRESULT GetPixelSize(D2D1_SIZE_U* size) = 0;
};

struct ID2D1DeviceContext : ID2D1RenderTarget {
    using BaseInterface = ID2D1RenderTarget;
    static constexpr GUID iid{0x5A1D2D11, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x11}};
    // The surface must be a B8G8R8A8 texture of this context's Direct3D device
    // (D2DERR_WRONG_RESOURCE_DOMAIN otherwise). properties null: premultiplied, 96 DPI,
    // TARGET.
    virtual HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                                ID2D1Bitmap1** bitmap) = 0;
    // CLSID_D2D1BitmapSource, CLSID_D2D1ColorMatrix or CLSID_D2D1Scale; others are
    // REGDB_E_CLASSNOTREG.
    virtual HRESULT CreateEffect(const GUID& effectId, ID2D1Effect** effect) = 0;
    virtual HRESULT GetDevice(ID2D1Device** device) = 0;
    // A bitmap made with TARGET, or null. Setting a target during a draw ends drawing
    // to the old one.
    virtual HRESULT SetTarget(ID2D1Image* image) = 0;
    virtual HRESULT GetTarget(ID2D1Image** image) = 0;
    // targetOffset null: the origin; imageRectangle null: the whole image (in its pixels).
    virtual HRESULT DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset, const D2D1_RECT_F* imageRectangle,
                              D2D1_INTERPOLATION_MODE interpolationMode, D2D1_COMPOSITE_MODE compositeMode) = 0;
};

struct ID2D1DeviceContext1 : ID2D1DeviceContext {
    using BaseInterface = ID2D1DeviceContext;
    static constexpr GUID iid{0x5A1D2D12, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x12}};
};

struct ID2D1Device : ID2D1Resource {
    using BaseInterface = ID2D1Resource;
    static constexpr GUID iid{0x5A1D2D13, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x13}};
    virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) = 0;
};

struct ID2D1Device1 : ID2D1Device {
    using BaseInterface = ID2D1Device;
    static constexpr GUID iid{0x5A1D2D14, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x14}};
    using ID2D1Device::CreateDeviceContext;
    virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext1** context) = 0;
};

// A single-threaded factory is used by one thread at a time; this stand-in does not
// serialize it.
struct ID2D1Factory : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D2D15, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x15}};
    // Radii are clamped to half the rectangle's width and height; negative ones are 0.
    virtual HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                                   ID2D1RoundedRectangleGeometry** geometry) = 0;
    virtual HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) = 0;
    virtual HRESULT CreatePathGeometry(ID2D1PathGeometry** geometry) = 0;
};

struct ID2D1Factory1 : ID2D1Factory {
    using BaseInterface = ID2D1Factory;
    static constexpr GUID iid{0x5A1D2D16, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x16}};
    // dxgiDevice: a Direct3D device of this stand-in (as its IDXGIDevice).
    virtual HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) = 0;
};

struct ID2D1Factory2 : ID2D1Factory1 {
    using BaseInterface = ID2D1Factory1;
    static constexpr GUID iid{0x5A1D2D17, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x17}};
    using ID2D1Factory1::CreateDevice;
    virtual HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device1** device) = 0;
};

inline D2D1_MATRIX_3X2_F D2D1IdentityMatrix() { return {1, 0, 0, 1, 0, 0}; }

// a then b.
inline D2D1_MATRIX_3X2_F operator*(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
    return {a._11 * b._11 + a._12 * b._21,         a._11 * b._12 + a._12 * b._22,
            a._21 * b._11 + a._22 * b._21,         a._21 * b._12 + a._22 * b._22,
            a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}

// angle in degrees, positive turning clockwise on the screen (y points down), about
// center. Multiples of 90 degrees give sines and cosines of exactly 0, 1 or -1.
inline void D2D1MakeRotateMatrix(float angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
    if (!matrix) return;
    double s = 0, c = 1;
    double quarters = static_cast<double>(angle) / 90.0;
    if (std::isfinite(quarters) && quarters == std::floor(quarters)) {
        // ((q % 4) + 4) % 4, on a double so no integer conversion can overflow.
        double q = std::fmod(std::fmod(quarters, 4.0) + 4.0, 4.0);
        const double sines[4] = {0, 1, 0, -1}, cosines[4] = {1, 0, -1, 0};
        s = sines[static_cast<int>(q)];
        c = cosines[static_cast<int>(q)];
    } else {
        double radians = static_cast<double>(angle) * 3.14159265358979323846 / 180.0;
        s = std::sin(radians);
        c = std::cos(radians);
    }
    const double cx = center.x, cy = center.y;
    *matrix = {static_cast<float>(c),
               static_cast<float>(s),
               static_cast<float>(-s),
               static_cast<float>(c),
               static_cast<float>(cx - cx * c + cy * s),
               static_cast<float>(cy - cx * s - cy * c)};
}

}  // namespace plat

extern "C" {
// options may be null (no debug layer). The objects of a multi-threaded factory (the
// factory, its devices, contexts, geometries, brushes, bitmaps, effects) run one member
// at a time. A single-threaded factory's objects may be used from any thread, but from
// one at a time: a member entered while another thread is inside one of them is
// reported to the failure observer (sim::SetFailureObserver) with RPC_E_WRONG_THREAD,
// the message "single-threaded Direct2D factory used from two threads at once" and the
// late member as the place, and then waits for the other thread to leave it.
PLAT_API HRESULT D2D1CreateFactory(plat::D2D1_FACTORY_TYPE type, REFIID riid, const plat::D2D1_FACTORY_OPTIONS* options,
                                   void** factory);
}
