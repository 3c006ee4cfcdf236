// Direct2D factory, device, device context, bitmaps and brushes; drawing through Cairo.
#include "graphics/D2D.h"
#include "graphics/MadeBitmaps.h"
#include "graphics/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::detail {
namespace {

// Upper bound for width and height in CreateBitmap. A row at this limit is 16384 * 4 = 65536
// bytes, so the 32-bit pitch test that follows the size test there cannot wrap.
constexpr uint32_t kMaxBitmapSize = 16384;

float Clamp01(float v) { return v >= 0 ? (v <= 1 ? v : 1) : 0; }  // NaN gives 0

// Zero passes because callers read a pair of zeros as 96 DPI; NaN, infinities and negative values
// fail.
bool ValidDpi(float dpi) { return std::isfinite(dpi) && dpi >= 0; }

// Takes a plain number because DrawBitmap and DrawImage pass different enums, which agree on 0 for
// nearest and 1 for linear. DrawBitmap lets nothing above 1 through, so the default serves
// DrawImage's higher modes.
cairo_filter_t FilterOf(uint32_t interpolation) {
    switch (interpolation) {
        case 0: return CAIRO_FILTER_NEAREST;
        case 1: return CAIRO_FILTER_BILINEAR;
        default: return CAIRO_FILTER_GOOD;
    }
}

// Used by DrawImage, which rejects modes past SOURCE_COPY beforehand. Within that range the
// default stands for SOURCE_OVER.
cairo_operator_t OperatorOf(D2D1_COMPOSITE_MODE mode) {
    switch (mode) {
        case D2D1_COMPOSITE_MODE_DESTINATION_OVER: return CAIRO_OPERATOR_DEST_OVER;
        case D2D1_COMPOSITE_MODE_SOURCE_IN: return CAIRO_OPERATOR_IN;
        case D2D1_COMPOSITE_MODE_DESTINATION_IN: return CAIRO_OPERATOR_DEST_IN;
        case D2D1_COMPOSITE_MODE_SOURCE_OUT: return CAIRO_OPERATOR_OUT;
        case D2D1_COMPOSITE_MODE_DESTINATION_OUT: return CAIRO_OPERATOR_DEST_OUT;
        case D2D1_COMPOSITE_MODE_SOURCE_ATOP: return CAIRO_OPERATOR_ATOP;
        case D2D1_COMPOSITE_MODE_DESTINATION_ATOP: return CAIRO_OPERATOR_DEST_ATOP;
        case D2D1_COMPOSITE_MODE_XOR: return CAIRO_OPERATOR_XOR;
        case D2D1_COMPOSITE_MODE_PLUS: return CAIRO_OPERATOR_ADD;
        case D2D1_COMPOSITE_MODE_SOURCE_COPY: return CAIRO_OPERATOR_SOURCE;
        default: return CAIRO_OPERATOR_OVER;
    }
}

// Cairo's format for a 32-bit BGRA layout: the fourth byte ignored or premultiplied alpha.
cairo_format_t CairoFormatOf(D2D1_PIXEL_FORMAT f) {
    return f.alphaMode == D2D1_ALPHA_MODE_IGNORE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
}

// The pixel format a bitmap gets, or failure: 32-bit BGRA only, alpha ignored or
// premultiplied (unknown: B8G8R8A8 premultiplied, X8 ignored).
HRESULT ResolveFormat(D2D1_PIXEL_FORMAT in, D2D1_PIXEL_FORMAT* out) {
    // From here on f is a concrete format, so the alpha rules below can depend on it.
    DXGI_FORMAT f = in.format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_B8G8R8A8_UNORM : in.format;
    if (!IsBgra(f)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    D2D1_ALPHA_MODE a = in.alphaMode;
    // An unknown alpha mode follows the format: X8 has no alpha to read and gives IGNORE, while A8
    // gives PREMULTIPLIED.
    if (a == D2D1_ALPHA_MODE_UNKNOWN)
        a = f == DXGI_FORMAT_B8G8R8X8_UNORM ? D2D1_ALPHA_MODE_IGNORE : D2D1_ALPHA_MODE_PREMULTIPLIED;
    // Cairo's 32-bit alpha format is premultiplied, so straight alpha has no surface to map to,
    // and X8 can carry no alpha at all.
    if (a == D2D1_ALPHA_MODE_STRAIGHT || (f == DXGI_FORMAT_B8G8R8X8_UNORM && a != D2D1_ALPHA_MODE_IGNORE))
        return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    // What still fails here is a number outside the enum, hence an argument error and not a format
    // error. The result is written after the last check, so a failure leaves *out untouched.
    if (a != D2D1_ALPHA_MODE_IGNORE && a != D2D1_ALPHA_MODE_PREMULTIPLIED) return E_INVALIDARG;
    *out = {f, a};
    return S_OK;
}

// The transform a drawing member maps DIPs with: the context's, then DPI / 96. False
// for one that flattens the plane (nothing is drawn under it).
bool DeviceMatrix(const D2D1_MATRIX_3X2_F& t, float dpiX, float dpiY, cairo_matrix_t* out) {
    cairo_matrix_t m, s;
    // Cairo takes its arguments as xx, yx, xy, yy, x0, y0, which is the same order as the Direct2D
    // fields, so no swap of _12 and _21 is needed.
    cairo_matrix_init(&m, t._11, t._12, t._21, t._22, t._31, t._32);
    cairo_matrix_init_scale(&s, dpiX / 96.0, dpiY / 96.0);
    // cairo_matrix_multiply applies its first operand first, so translations are in DIPs and get
    // scaled too: a shift of 10 at 192 DPI moves the drawing 20 pixels. Swapping the operands
    // would leave it at 10.
    cairo_matrix_multiply(out, &m, &s);
    // cairo_matrix_invert overwrites its argument, so the test runs on a copy and *out keeps the
    // forward matrix.
    cairo_matrix_t probe = *out;
    // A matrix such as one with an x scale of 0 has no inverse and gives false. The translation is
    // tested apart because it plays no part in whether a matrix can be inverted.
    return std::isfinite(out->x0) && std::isfinite(out->y0) && cairo_matrix_invert(&probe) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// ---- brushes ----

SolidColorBrush::SolidColorBrush(ComPtr<D2DDevice> device, const D2D1_COLOR_F& color,
                                 const D2D1_BRUSH_PROPERTIES* properties)
    : device_(std::move(device)), color_(color) {
    // Without properties, opacity_ and transform_ keep their initial values.
    if (properties) {
        opacity_ = properties->opacity;
        transform_ = properties->transform;
    }
}

// Takes no scope and makes no null check here because D2DDevice::GetFactory does both.
HRESULT SolidColorBrush::GetFactory(ID2D1Factory** factory) { return device_->GetFactory(factory); }

HRESULT SolidColorBrush::SetOpacity(float opacity) {
    // The scope is opened before any member is read or written and lasts until return. Brushes,
    // bitmaps and contexts all reach it through their device, so they share one threading object.
    FactoryThreading::Scope scope(device_->Threading());
    // Stored as given and clamped at use: 1.5 reads back as 1.5 but draws as 1.
    opacity_ = opacity;
    return S_OK;
}

HRESULT SolidColorBrush::GetOpacity(float* opacity) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!opacity) return E_POINTER;
    *opacity = opacity_;
    return S_OK;
}

HRESULT SolidColorBrush::SetTransform(const D2D1_MATRIX_3X2_F* transform) {
    FactoryThreading::Scope scope(device_->Threading());
    // Null input to a setter is E_INVALIDARG, whereas a null output pointer in the getters is
    // E_POINTER.
    if (!transform) return E_INVALIDARG;
    // Kept for GetTransform. A solid colour looks the same under any transform, so SetSource does
    // not read it.
    transform_ = *transform;
    return S_OK;
}

HRESULT SolidColorBrush::GetTransform(D2D1_MATRIX_3X2_F* transform) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!transform) return E_POINTER;
    *transform = transform_;
    return S_OK;
}

HRESULT SolidColorBrush::SetColor(const D2D1_COLOR_F* color) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!color) return E_INVALIDARG;
    // SetSource copies the colour into Cairo at draw time, so a change here affects later draws
    // and not those already made. Out-of-range components are kept and clamped there.
    color_ = *color;
    return S_OK;
}

HRESULT SolidColorBrush::GetColor(D2D1_COLOR_F* color) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!color) return E_POINTER;
    *color = color_;
    return S_OK;
}

// ---- bitmaps ----

Bitmap::Bitmap(ComPtr<D2DDevice> device, D2D1_SIZE_U size, D2D1_PIXEL_FORMAT format, float dpiX, float dpiY,
               D2D1_BITMAP_OPTIONS options, ComPtr<Texture> texture)
    : device_(std::move(device)),
      size_(size),
      format_(format),
      dpiX_(dpiX),
      dpiY_(dpiY),
      options_(options),
      texture_(std::move(texture)) {
    uint8_t* data = nullptr;
    // With a texture the bitmap draws straight into the texture's memory and pixels_ stays empty;
    // otherwise it owns a zeroed buffer, which is transparent black. The texture_ member keeps
    // that memory's owner alive.
    if (texture_) {
        data = texture_->Pixels();
    } else {
        // The cast to size_t comes first so that the whole product is computed in that type.
        pixels_.assign(size_t(size.width) * size.height * 4, 0);
        data = pixels_.data();
    }
    // Cairo neither copies nor frees this memory, so the buffer must outlive surface_ and pixels_
    // must not be resized afterwards. Rows are taken as tightly packed, width * 4 bytes apart,
    // which a texture's pixels must match as well.
    surface_.reset(cairo_image_surface_create_for_data(data, CairoFormatOf(format), static_cast<int>(size.width),
                                                       static_cast<int>(size.height),
                                                       static_cast<int>(size.width * 4)));
    // Cairo reports failure through an error surface and not a null pointer, so the status has to
    // be asked for. A constructor has no HRESULT to return, so any bad status is thrown as
    // E_OUTOFMEMORY.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) Throw(E_OUTOFMEMORY);
}

HRESULT Bitmap::GetFactory(ID2D1Factory** factory) { return device_->GetFactory(factory); }

// Converts pixels to DIPs: 200 pixels at 192 DPI give 200 * 96 / 192 = 100. The division relies on
// a non-zero DPI, which both creating members ensure by turning 0 into 96.
HRESULT Bitmap::GetSize(D2D1_SIZE_F* size) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!size) return E_POINTER;
    *size = {size_.width * 96.0f / dpiX_, size_.height * 96.0f / dpiY_};
    return S_OK;
}

HRESULT Bitmap::GetPixelSize(D2D1_SIZE_U* size) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!size) return E_POINTER;
    *size = size_;
    return S_OK;
}

HRESULT Bitmap::GetPixelFormat(D2D1_PIXEL_FORMAT* format) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!format) return E_POINTER;
    *format = format_;
    return S_OK;
}

HRESULT Bitmap::GetDpi(float* dpiX, float* dpiY) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!dpiX || !dpiY) return E_POINTER;
    *dpiX = dpiX_;
    *dpiY = dpiY_;
    return S_OK;
}

// Writes caller pixels into the bitmap without conversion, so the source must already be in the
// bitmap's format. A null rectangle means the whole bitmap.
HRESULT Bitmap::CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, uint32_t pitch) {
    FactoryThreading::Scope scope(device_->Threading());
    D2D1_RECT_U r = dstRect ? *dstRect : D2D1_RECT_U{0, 0, size_.width, size_.height};
    // The rectangle is half-open, so right may equal the width. Passing this test is what keeps
    // the unsigned subtractions below from wrapping and the copy inside the buffer. An empty
    // rectangle is allowed.
    if (r.left > r.right || r.top > r.bottom || r.right > size_.width || r.bottom > size_.height) return E_INVALIDARG;
    const uint32_t rowBytes = (r.right - r.left) * 4;
    // A rectangle without rows copies nothing, so a null source is accepted for it. Otherwise one
    // source row must hold at least rowBytes.
    if (r.bottom > r.top && (!srcData || pitch < rowBytes)) return E_INVALIDARG;
    // Cairo must finish pending drawing before its memory is written directly, and must be told
    // afterwards with mark_dirty, or it could go on using stale cached contents.
    cairo_surface_flush(surface_.get());
    uint8_t* base = cairo_image_surface_get_data(surface_.get());
    const auto* src = static_cast<const uint8_t*>(srcData);
    // Source rows count from the rectangle's top, not the bitmap's. In a bitmap 10 pixels wide
    // with left 3 and top 2, the first row goes to byte 2 * 10 * 4 + 3 * 4 = 92 and comes from
    // source byte 0.
    for (uint32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(base + size_t(y) * size_.width * 4 + size_t(r.left) * 4, src + size_t(y - r.top) * pitch, rowBytes);
    cairo_surface_mark_dirty(surface_.get());
    return S_OK;
}

HRESULT Bitmap::GetOptions(D2D1_BITMAP_OPTIONS* options) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!options) return E_POINTER;
    *options = options_;
    return S_OK;
}

HRESULT Bitmap::GetSurface(IDXGISurface** surface) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!surface) return E_POINTER;
    *surface = nullptr;
    // A bitmap with its own buffer has no DXGI surface behind it, so the output stays null and the
    // call fails.
    if (!texture_) return D2DERR_UNSUPPORTED_OPERATION;
    ComPtr<IDXGISurface>(texture_.Get()).CopyTo(surface);
    return S_OK;
}

// ---- factory and device ----

HRESULT D2DFactory::CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                                   ID2D1RoundedRectangleGeometry** geometry) {
    FactoryThreading::Scope scope(threading_);
    return NativeCall(geometry, [&] {
        if (!rect) return E_INVALIDARG;
        // The geometry receives a reference to this factory; FillGeometry and DrawGeometry later
        // compare it with their device's factory and refuse a mismatch.
        return HandOut(rt::Make<RoundedRectangleGeometry>(ComPtr<D2DFactory>(this), *rect), geometry);
    });
}

HRESULT D2DFactory::CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) {
    FactoryThreading::Scope scope(threading_);
    return NativeCall(geometry, [&] {
        if (!ellipse) return E_INVALIDARG;
        return HandOut(rt::Make<EllipseGeometry>(ComPtr<D2DFactory>(this), *ellipse), geometry);
    });
}

HRESULT D2DFactory::CreatePathGeometry(ID2D1PathGeometry** geometry) {
    FactoryThreading::Scope scope(threading_);
    return NativeCall(geometry, [&] {
        CheckFaultPoint("D2DFactory.CreatePathGeometry");
        // The path geometry is made without a shape argument. Drawing members answer
        // D2DERR_WRONG_STATE until its Ready() returns true.
        return HandOut(rt::Make<PathGeometry>(ComPtr<D2DFactory>(this)), geometry);
    });
}

HRESULT D2DFactory::CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device1** device) {
    FactoryThreading::Scope scope(threading_);
    return NativeCall(device, [&] {
        // A null result, for an argument that does not lead to this platform's own Device, is
        // rejected before anything is made.
        Device* d = ImplOf<Device>(dxgiDevice);
        if (!d) return E_INVALIDARG;
        CheckFaultPoint("D2DFactory.CreateDevice");
        // The new device is given both the factory and the Direct3D device. Contexts use the
        // latter to check who owns a texture and whether the device was removed.
        return HandOut(rt::Make<D2DDevice>(ComPtr<D2DFactory>(this), ComPtr<Device>(d)), device);
    });
}

// Forwards to the ID2D1Device1 overload, which opens the scope. The reference made there passes to
// the caller as it is, and made starts as null so a failure that leaves it alone still yields
// null.
HRESULT D2DFactory::CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) {
    if (!device) return E_POINTER;
    ID2D1Device1* made = nullptr;
    HRESULT hr = CreateDevice(dxgiDevice, &made);
    *device = made;
    return hr;
}

HRESULT D2DDevice::GetFactory(ID2D1Factory** factory) {
    FactoryThreading::Scope scope(Threading());
    if (!factory) return E_POINTER;
    ComPtr<ID2D1Factory>(factory_.Get()).CopyTo(factory);
    return S_OK;
}

HRESULT D2DDevice::CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext1** context) {
    FactoryThreading::Scope scope(Threading());
    return NativeCall(context, [&] {
        // The options are range-checked here but not passed to the context.
        if (options > D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS) return E_INVALIDARG;
        CheckFaultPoint("D2DDevice.CreateDeviceContext");
        return HandOut(rt::Make<DeviceContext>(ComPtr<D2DDevice>(this)), context);
    });
}

// Same forwarding as the older CreateDevice overload: one reference, handed on unchanged, with
// null as the starting value.
HRESULT D2DDevice::CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) {
    if (!context) return E_POINTER;
    ID2D1DeviceContext1* made = nullptr;
    HRESULT hr = CreateDeviceContext(options, &made);
    *context = made;
    return hr;
}

// ---- the device context ----

DeviceContext::~DeviceContext() { EndPass(); }

HRESULT DeviceContext::GetFactory(ID2D1Factory** factory) { return device_->GetFactory(factory); }

HRESULT DeviceContext::GetDevice(ID2D1Device** device) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!device) return E_POINTER;
    ComPtr<ID2D1Device>(device_.Get()).CopyTo(device);
    return S_OK;
}

HRESULT DeviceContext::CreateBitmap(D2D1_SIZE_U size, const void* srcData, uint32_t pitch,
                                    const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) {
    FactoryThreading::Scope scope(device_->Threading());
    return NativeCall(bitmap, [&]() -> HRESULT {
        if (!properties) return E_INVALIDARG;
        D2D1_PIXEL_FORMAT format;
        if (HRESULT hr = ResolveFormat(properties->pixelFormat, &format); FAILED(hr)) return hr;
        float dpiX = properties->dpiX, dpiY = properties->dpiY;
        // The two DPI values must be both zero or both positive; a pair such as 0 and 96 is
        // refused. That is why testing dpiX alone is enough on the next line.
        if (!ValidDpi(dpiX) || !ValidDpi(dpiY) || (dpiX == 0) != (dpiY == 0)) return E_INVALIDARG;
        if (dpiX == 0) dpiX = dpiY = 96.0f;
        if (size.width > kMaxBitmapSize || size.height > kMaxBitmapSize) return E_INVALIDARG;
        // Relies on the size test above, without which width * 4 could wrap and let a short pitch
        // through.
        if (srcData && pitch < size.width * 4) return E_INVALIDARG;
        CheckFaultPoint("D2DContext.CreateBitmap");
        // Made without the TARGET option, so SetTarget will refuse this bitmap; it can serve as a
        // source for drawing.
        auto made = rt::Make<Bitmap>(device_, size, format, dpiX, dpiY, D2D1_BITMAP_OPTIONS_NONE, nullptr);
        // A null rectangle fills the whole bitmap. CopyFromMemory opens a scope on the same
        // threading object while this one is still open, so scopes must allow nesting on one
        // thread.
        if (srcData) ThrowIfFailed(made->CopyFromMemory(nullptr, srcData, pitch));
        // Reached once the pixels are in place, so a failed creation is not recorded. The byte
        // count includes row padding: 5 rows with a pitch of 64 give 320 even if the pixels are 10
        // wide. It is widened to 64 bits before multiplying.
        RecordBitmap({false, size.width, size.height, pitch, uint64_t(pitch) * size.height});
        return HandOut(std::move(made), bitmap);
    });
}

HRESULT DeviceContext::CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                                   ID2D1Bitmap1** bitmap) {
    FactoryThreading::Scope scope(device_->Threading());
    return NativeCall(bitmap, [&]() -> HRESULT {
        Texture* texture = ImplOf<Texture>(surface);
        if (!texture) return E_INVALIDARG;
        // The texture must come from the same Direct3D device this Direct2D device was created on.
        if (texture->Owner() != device_->Direct3D()) return D2DERR_WRONG_RESOURCE_DOMAIN;
        // The Bitmap constructor takes its memory from the texture's Pixels(), so a texture
        // without pixels cannot be wrapped.
        if (!texture->HasPixels()) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
        // Null properties mean the texture's own format, premultiplied alpha, 96 DPI and use as a
        // target. These defaults then pass through the same checks as a caller's values.
        D2D1_BITMAP_PROPERTIES1 p =
            properties ? *properties
                       : D2D1_BITMAP_PROPERTIES1{{texture->Desc().Format, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                                 96.0f,
                                                 96.0f,
                                                 D2D1_BITMAP_OPTIONS_TARGET,
                                                 nullptr};
        if (p.colorContext) return E_INVALIDARG;
        // Pixels are shared and not converted, so the caller may name the texture's exact format
        // or leave it unknown.
        if (p.pixelFormat.format != DXGI_FORMAT_UNKNOWN && p.pixelFormat.format != texture->Desc().Format)
            return E_INVALIDARG;
        D2D1_PIXEL_FORMAT format;
        // The format comes from the texture and just the alpha mode from the caller.
        if (HRESULT hr = ResolveFormat({texture->Desc().Format, p.pixelFormat.alphaMode}, &format); FAILED(hr))
            return hr;
        if (!ValidDpi(p.dpiX) || !ValidDpi(p.dpiY) || (p.dpiX == 0) != (p.dpiY == 0)) return E_INVALIDARG;
        if (p.dpiX == 0) p.dpiX = p.dpiY = 96.0f;
        // Since the defaults include TARGET, null properties also fail here for a texture not
        // bound as a render target.
        if ((p.bitmapOptions & D2D1_BITMAP_OPTIONS_TARGET) && !(texture->Desc().BindFlags & D3D11_BIND_RENDER_TARGET))
            return E_INVALIDARG;
        CheckFaultPoint("D2DContext.CreateBitmapFromDxgiSurface");
        // No pixels are copied: drawing on this bitmap changes the texture, and the bitmap holds a
        // reference to keep it alive.
        return HandOut(rt::Make<Bitmap>(device_, D2D1_SIZE_U{texture->Desc().Width, texture->Desc().Height}, format,
                                        p.dpiX, p.dpiY, p.bitmapOptions, ComPtr<Texture>(texture)),
                       bitmap);
    });
}

HRESULT DeviceContext::CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                             ID2D1SolidColorBrush** brush) {
    FactoryThreading::Scope scope(device_->Threading());
    return NativeCall(brush, [&] {
        if (!color) return E_INVALIDARG;
        CheckFaultPoint("D2DContext.CreateSolidColorBrush");
        // The brush is tied to this context's device, which SetSource checks, so any context of
        // the same device can use it.
        return HandOut(rt::Make<SolidColorBrush>(device_, *color, properties), brush);
    });
}

HRESULT DeviceContext::CreateEffect(const GUID& effectId, ID2D1Effect** effect) {
    FactoryThreading::Scope scope(device_->Threading());
    return NativeCall(effect, [&] {
        EffectKind kind;
        // Three built-in effects are known. Any other id leaves before kind is read, so kind is
        // set whenever an effect is made.
        if (effectId == CLSID_D2D1BitmapSource)
            kind = EffectKind::BitmapSource;
        else if (effectId == CLSID_D2D1ColorMatrix)
            kind = EffectKind::ColorMatrix;
        else if (effectId == CLSID_D2D1Scale)
            kind = EffectKind::Scale;
        else
            return REGDB_E_CLASSNOTREG;
        CheckFaultPoint("D2DContext.CreateEffect");
        return HandOut(rt::Make<Effect>(device_, kind), effect);
    });
}

HRESULT DeviceContext::SetTarget(ID2D1Image* image) {
    FactoryThreading::Scope scope(device_->Threading());
    // The new target is checked in full before any member changes, so a rejected image leaves the
    // old target and the running pass as they were.
    ComPtr<Bitmap> bitmap;
    if (image) {
        Bitmap* b = ImplOf<Bitmap>(image);
        if (!b || !(b->Options() & D2D1_BITMAP_OPTIONS_TARGET)) return E_INVALIDARG;
        if (b->Domain() != device_.Get()) return D2DERR_WRONG_RESOURCE_DOMAIN;
        bitmap = ComPtr<Bitmap>(b);
    }
    // Must come before target_ is replaced, because EndPass flushes the surface target_ still
    // points to.
    EndPass();
    target_ = std::move(bitmap);
    // Between BeginDraw and EndDraw the pass goes on with the new target. Outside one, cr_ stays
    // empty and BeginDraw creates it. Transform and antialias settings survive the switch because
    // Prepare applies them again from members.
    if (drawing_ && target_) cr_.reset(cairo_create(target_->Surface()));
    return S_OK;
}

HRESULT DeviceContext::GetTarget(ID2D1Image** image) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!image) return E_POINTER;
    ComPtr<ID2D1Image>(target_.Get()).CopyTo(image);
    return S_OK;
}

HRESULT DeviceContext::SetTransform(const D2D1_MATRIX_3X2_F* transform) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!transform) return E_INVALIDARG;
    // Just stored; Prepare hands it to Cairo at the next draw, so it can be set before BeginDraw
    // or in the middle of a pass.
    transform_ = *transform;
    return S_OK;
}

HRESULT DeviceContext::GetTransform(D2D1_MATRIX_3X2_F* transform) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!transform) return E_POINTER;
    *transform = transform_;
    return S_OK;
}

HRESULT DeviceContext::SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) {
    FactoryThreading::Scope scope(device_->Threading());
    if (mode > D2D1_ANTIALIAS_MODE_ALIASED) return E_INVALIDARG;
    antialias_ = mode;
    return S_OK;
}

HRESULT DeviceContext::SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) {
    FactoryThreading::Scope scope(device_->Threading());
    if (mode > D2D1_TEXT_ANTIALIAS_MODE_ALIASED) return E_INVALIDARG;
    // Separate from antialias_: this one is passed to the text format in DrawText, while Prepare
    // gives the other to Cairo.
    textAntialias_ = mode;
    return S_OK;
}

HRESULT DeviceContext::GetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE* mode) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!mode) return E_POINTER;
    *mode = textAntialias_;
    return S_OK;
}

HRESULT DeviceContext::SetDpi(float dpiX, float dpiY) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!ValidDpi(dpiX) || !ValidDpi(dpiY) || (dpiX == 0) != (dpiY == 0)) return E_INVALIDARG;
    // After the pair test both values are zero together, so 0, 0 resets to 96. SetTarget leaves
    // these values alone, so the context's DPI can differ from that of its target bitmap.
    dpiX_ = dpiX == 0 ? 96.0f : dpiX;
    dpiY_ = dpiY == 0 ? 96.0f : dpiY;
    return S_OK;
}

HRESULT DeviceContext::GetDpi(float* dpiX, float* dpiY) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!dpiX || !dpiY) return E_POINTER;
    *dpiX = dpiX_;
    *dpiY = dpiY_;
    return S_OK;
}

// Uses the context's DPI and not the target's: a target 400 pixels wide gives 200 DIPs at a
// context DPI of 192. Without a target the size is 0 by 0.
HRESULT DeviceContext::GetSize(D2D1_SIZE_F* size) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!size) return E_POINTER;
    D2D1_SIZE_U px = target_ ? target_->PixelSize() : D2D1_SIZE_U{0, 0};
    *size = {px.width * 96.0f / dpiX_, px.height * 96.0f / dpiY_};
    return S_OK;
}

HRESULT DeviceContext::GetPixelSize(D2D1_SIZE_U* size) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!size) return E_POINTER;
    *size = target_ ? target_->PixelSize() : D2D1_SIZE_U{0, 0};
    return S_OK;
}

HRESULT DeviceContext::BeginDraw() {
    FactoryThreading::Scope scope(device_->Threading());
    // A second BeginDraw fails and is recorded, but the pass already running continues and its
    // EndDraw returns the error if it was the first.
    if (drawing_) return Record(D2DERR_WRONG_STATE);
    drawing_ = true;
    // Drops failures left from before this pass, including those recorded by draw calls made
    // outside one.
    error_ = S_OK;
    // A pass may start without a target, and SetTarget can supply it later. Draws made before then
    // record D2DERR_WRONG_STATE.
    if (target_) cr_.reset(cairo_create(target_->Surface()));
    return S_OK;
}

// Drops the Cairo context, then flushes so that code reading the pixels directly sees the finished
// drawing. It does nothing if no context is open, and it leaves drawing_ alone because SetTarget
// calls it in mid-pass.
void DeviceContext::EndPass() {
    if (!cr_) return;
    cr_.reset();
    if (target_) cairo_surface_flush(target_->Surface());
}

HRESULT DeviceContext::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
    FactoryThreading::Scope scope(device_->Threading());
    // No tags are tracked, so callers that ask for them get 0, on failure too.
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    if (!drawing_) return D2DERR_WRONG_STATE;
    // The pass is closed before the checks below, so whatever EndDraw returns, a new BeginDraw is
    // possible.
    EndPass();
    drawing_ = false;
    // A removed device outranks recorded errors. Draw calls skip their work quietly in that state,
    // so this is where the caller learns of it.
    if (FAILED(device_->Direct3D()->RemovedReason())) return D2DERR_RECREATE_TARGET;
    if (!target_) return D2DERR_WRONG_STATE;
    return error_;
}

// Keeps the first failure of a pass for EndDraw and ignores later ones: E_INVALIDARG followed by
// D2DERR_WRONG_STATE reports E_INVALIDARG. It returns its argument so callers can record and
// return in one statement.
HRESULT DeviceContext::Record(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(error_)) error_ = hr;
    return hr;
}

// Readies the Cairo context for one draw. S_OK comes with a usable cr; S_FALSE means draw nothing
// although the call is no failure; an error has been recorded where needed. Callers therefore
// return any result but S_OK as it is, without recording it again.
HRESULT DeviceContext::Prepare(cairo_t** cr) {
    *cr = nullptr;
    // Not recorded, since BeginDraw would clear it anyway.
    if (!drawing_) return D2DERR_WRONG_STATE;
    if (!cr_) return Record(D2DERR_WRONG_STATE);                       // no target
    if (FAILED(device_->Direct3D()->RemovedReason())) return S_FALSE;  // EndDraw reports it
    cairo_matrix_t m;
    // A transform that flattens the plane is legal input, so the draw is skipped without an error.
    if (!DeviceMatrix(transform_, dpiX_, dpiY_, &m)) return S_FALSE;
    // Matrix, antialiasing and operator are set for every draw because earlier draws leave theirs
    // behind, as DrawImage does with its operator. The matrix must also precede cairo_set_source,
    // which fixes a pattern to the user space in force at that moment.
    cairo_set_matrix(cr_.get(), &m);
    cairo_set_antialias(cr_.get(),
                        antialias_ == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(cr_.get(), CAIRO_OPERATOR_OVER);
    *cr = cr_.get();
    return S_OK;
}

// Returns failures without recording them; the drawing members do that.
HRESULT DeviceContext::SetSource(cairo_t* cr, ID2D1Brush* brush) {
    auto* b = ImplOf<SolidColorBrush>(brush);
    if (!b) return E_INVALIDARG;
    if (b->Domain() != device_.Get()) return D2DERR_WRONG_RESOURCE_DOMAIN;
    D2D1_COLOR_F c = b->Color();
    // Alpha and opacity are clamped separately and then multiplied, so alpha 0.5 with opacity 0.5
    // paints at 0.25. Cairo expects unpremultiplied components here.
    cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a) * Clamp01(b->Opacity()));
    return S_OK;
}

HRESULT DeviceContext::Clear(const D2D1_COLOR_F* color) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!drawing_) return D2DERR_WRONG_STATE;
    if (!cr_) return Record(D2DERR_WRONG_STATE);
    // Draws nothing on a removed device and leaves the report to EndDraw.
    if (FAILED(device_->Direct3D()->RemovedReason())) return S_OK;
    // A null colour clears to transparent black.
    D2D1_COLOR_F c = color ? *color : D2D1_COLOR_F{0, 0, 0, 0};
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    // Prepare is not used here: with the identity matrix the paint covers the whole target, even
    // under a transform that would flatten other drawing. Save and restore keep this matrix and
    // operator from leaking out.
    cairo_identity_matrix(cr);
    // SOURCE replaces pixels, alpha included. With OVER, a transparent clear colour would change
    // nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
    cairo_paint(cr);
    cairo_restore(cr);
    return S_OK;
}

HRESULT DeviceContext::FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) {
    FactoryThreading::Scope scope(device_->Threading());
    // The cast goes from the public interface to the shared implementation class and gives null
    // for a null or foreign geometry. Opacity brushes are refused.
    auto* g = dynamic_cast<GeometryCore*>(geometry);
    if (!g || opacityBrush) return Record(E_INVALIDARG);
    if (g->Factory() != device_->Factory()) return Record(D2DERR_WRONG_FACTORY);
    if (!g->Ready()) return Record(D2DERR_WRONG_STATE);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    if (HRESULT hr = SetSource(cr, brush); FAILED(hr)) return Record(hr);
    cairo_new_path(cr);
    AppendPath(cr, g->Shape(), true);
    // This rule stays set on the Cairo context afterwards. FillRectangle does not reset it because
    // a single rectangle fills the same under either rule.
    cairo_set_fill_rule(
        cr, g->Shape().fillMode == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    return S_OK;
}

HRESULT DeviceContext::DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, float strokeWidth,
                                    ID2D1StrokeStyle* strokeStyle) {
    FactoryThreading::Scope scope(device_->Threading());
    auto* g = dynamic_cast<GeometryCore*>(geometry);
    if (!g || strokeStyle) return Record(E_INVALIDARG);
    if (g->Factory() != device_->Factory()) return Record(D2DERR_WRONG_FACTORY);
    if (!g->Ready()) return Record(D2DERR_WRONG_STATE);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    if (HRESULT hr = SetSource(cr, brush); FAILED(hr)) return Record(hr);
    // Written as a negated comparison so NaN is caught with zero and negative widths; all of them
    // draw nothing and succeed. It follows SetSource so that a bad brush is still reported.
    if (!(strokeWidth > 0) || !std::isfinite(strokeWidth)) return S_OK;
    cairo_new_path(cr);
    AppendPath(cr, g->Shape(), false);
    // Cairo measures the width in user space, so it scales with transform and DPI: under the
    // identity transform a width of 2 at 192 DPI covers 4 pixels.
    cairo_set_line_width(cr, strokeWidth);
    // Custom stroke styles are refused above, so the stroke has one fixed look: mitred joins with
    // a limit of 10 and flat caps.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    return S_OK;
}

HRESULT DeviceContext::FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!rect) return Record(E_INVALIDARG);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    if (HRESULT hr = SetSource(cr, brush); FAILED(hr)) return Record(hr);
    cairo_new_path(cr);
    // Reversed edges give a negative width or height, which cairo_rectangle accepts, covering the
    // same area.
    cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(cr);
    return S_OK;
}

HRESULT DeviceContext::DrawText(const char16_t* string, uint32_t length, IDWriteTextFormat* format,
                                const D2D1_RECT_F* layoutRect, ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options,
                                DWRITE_MEASURING_MODE) {
    FactoryThreading::Scope scope(device_->Threading());
    auto* f = ImplOf<TextFormat>(format);
    // A null string is fine when the length is 0. The unnamed measuring mode has no effect on the
    // result.
    if ((length && !string) || !f || !layoutRect) return Record(E_INVALIDARG);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    if (HRESULT hr = SetSource(cr, brush); FAILED(hr)) return Record(hr);
    // Text drawing can throw, so it runs under Guard, and the resulting HRESULT is recorded like
    // the other draw failures.
    return Record(rt::Guard([&] {
        f->Draw(cr, {string, length}, *layoutRect, (options & D2D1_DRAW_TEXT_OPTIONS_CLIP) != 0, textAntialias_);
    }));
}

HRESULT DeviceContext::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, float opacity,
                                  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                                  const D2D1_RECT_F* sourceRectangle) {
    FactoryThreading::Scope scope(device_->Threading());
    auto* b = ImplOf<Bitmap>(bitmap);
    // The current target cannot be its own source, as its pixels would be read while being
    // written.
    if (!b || (b->Options() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW) || b == target_.Get() ||
        interpolationMode > D2D1_BITMAP_INTERPOLATION_MODE_LINEAR)
        return Record(E_INVALIDARG);
    if (b->Domain() != device_.Get()) return Record(D2DERR_WRONG_RESOURCE_DOMAIN);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    D2D1_SIZE_F dips;
    // The size is in the bitmap's own DPI, so by default 200 pixels at 192 DPI cover 100 DIPs of
    // the destination.
    b->GetSize(&dips);
    D2D1_RECT_F src = sourceRectangle ? *sourceRectangle : D2D1_RECT_F{0, 0, dips.width, dips.height};
    D2D1_RECT_F dst = destinationRectangle ? *destinationRectangle : D2D1_RECT_F{0, 0, dips.width, dips.height};
    const double srcW = src.right - src.left, srcH = src.bottom - src.top;
    const double dstW = dst.right - dst.left, dstH = dst.bottom - dst.top;
    // The source must have a positive size, and the negated test also stops a NaN there. The
    // destination just has to be non-zero, because a negative width or height mirrors the image.
    if (!(srcW > 0 && srcH > 0 && dstW != 0 && dstH != 0) || b->PixelSize().width == 0 || b->PixelSize().height == 0)
        return S_OK;
    // User space (DIPs of the destination) to the bitmap's pixels.
    cairo_matrix_t m;
    // A Cairo pattern matrix runs from user space to the source, the reverse of the drawing
    // direction. With source x 10 to 60, destination x 100 to 200 and a 192 DPI bitmap, x = 200
    // becomes 100, then 50, then 60, then pixel 120; x = 100 ends at pixel 20.
    cairo_matrix_init_translate(&m, -dst.left, -dst.top);
    cairo_matrix_t step;
    cairo_matrix_init_scale(&step, srcW / dstW, srcH / dstH);
    cairo_matrix_multiply(&m, &m, &step);
    cairo_matrix_init_translate(&step, src.left, src.top);
    cairo_matrix_multiply(&m, &m, &step);
    cairo_matrix_init_scale(&step, b->DpiX() / 96.0, b->DpiY() / 96.0);
    cairo_matrix_multiply(&m, &m, &step);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(b->Surface());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, FilterOf(interpolationMode));
    // Repeats the border pixels outward, so filtering at the edges does not blend in transparency
    // from outside the bitmap.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // The Cairo context holds its own reference to the pattern, so ours can go at once.
    cairo_pattern_destroy(pattern);
    cairo_new_path(cr);
    cairo_rectangle(cr, dst.left, dst.top, dstW, dstH);
    float alpha = Clamp01(opacity);
    if (alpha >= 1.0f) {
        cairo_fill(cr);
    } else {
        // cairo_fill takes no extra alpha, so the rectangle becomes a clip and the source is
        // painted through it. The restore removes the clip, which would otherwise confine the
        // draws that follow.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    return S_OK;
}

HRESULT DeviceContext::DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset,
                                 const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolationMode,
                                 D2D1_COMPOSITE_MODE compositeMode) {
    FactoryThreading::Scope scope(device_->Threading());
    if (!image || interpolationMode > D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC ||
        compositeMode > D2D1_COMPOSITE_MODE_SOURCE_COPY)
        return Record(E_INVALIDARG);
    // Stays null for an image that cannot be drawn, either the current target or an object that is
    // neither a bitmap nor an effect output. An effect output takes the device of its source
    // effect.
    D2DDevice* domain = nullptr;
    if (auto* b = ImplOf<Bitmap>(image))
        domain = b == target_.Get() ? nullptr : b->Domain();
    else if (auto* e = ImplOf<EffectOutput>(image))
        domain = e->Source()->Domain();
    if (!domain) return Record(E_INVALIDARG);
    if (domain != device_.Get()) return Record(D2DERR_WRONG_RESOURCE_DOMAIN);
    cairo_t* cr;
    if (HRESULT hr = Prepare(&cr); hr != S_OK) return hr;
    CairoSurface pixels = RenderImage(image, 0);
    // No surface means there is nothing to draw, which is not an error.
    if (!pixels) return S_OK;
    const double w = cairo_image_surface_get_width(pixels.get()), h = cairo_image_surface_get_height(pixels.get());
    // This rectangle is in image pixels; unlike in DrawBitmap, the bitmap's DPI plays no part.
    D2D1_RECT_F r = imageRectangle ? *imageRectangle : D2D1_RECT_F{0, 0, float(w), float(h)};
    D2D1_POINT_2F at = targetOffset ? *targetOffset : D2D1_POINT_2F{0, 0};
    const double rw = r.right - r.left, rh = r.bottom - r.top;
    if (!(rw > 0 && rh > 0)) return S_OK;
    // One image pixel on one target pixel: DIPs to image pixels.
    const double sx = dpiX_ / 96.0, sy = dpiY_ / 96.0;
    cairo_matrix_t m;
    // At 192 DPI with offset 10 and r.left 5, x = 10 maps to image pixel 5 and x = 11 to 7. One
    // DIP spans two target pixels there, so pixels still match one to one until the context's
    // transform scales them.
    cairo_matrix_init_translate(&m, -at.x, -at.y);
    cairo_matrix_t step;
    cairo_matrix_init_scale(&step, sx, sy);
    cairo_matrix_multiply(&m, &m, &step);
    cairo_matrix_init_translate(&step, r.left, r.top);
    cairo_matrix_multiply(&m, &m, &step);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pixels.get());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, FilterOf(interpolationMode));
    // Where the rectangle reaches past the image, the nearest border pixels are repeated.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Replaces the OVER that Prepare set, and the next Prepare puts it back. Cairo's IN, OUT,
    // DEST_IN and DEST_ATOP also affect target pixels outside the filled rectangle.
    cairo_set_operator(cr, OperatorOf(compositeMode));
    cairo_set_source(cr, pattern);
    // The context's reference keeps the pattern, and the pattern keeps the surface, so both remain
    // valid as its source after pixels goes out of scope.
    cairo_pattern_destroy(pattern);
    cairo_new_path(cr);
    // Dividing by the scale turns image pixels into DIPs: 100 pixels at 192 DPI make a rectangle
    // of 50 DIPs, which is 100 target pixels again.
    cairo_rectangle(cr, at.x, at.y, rw / sx, rh / sy);
    cairo_fill(cr);
    return S_OK;
}

}  // namespace plat::detail

extern "C" HRESULT D2D1CreateFactory(plat::D2D1_FACTORY_TYPE type, REFIID riid,
                                     const plat::D2D1_FACTORY_OPTIONS* options, void** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // The debug level is checked for range and has no further effect here.
    if (type > plat::D2D1_FACTORY_TYPE_MULTI_THREADED ||
        (options && options->debugLevel > plat::D2D1_DEBUG_LEVEL_INFORMATION))
        return E_INVALIDARG;
    return rt::Guard([&] {
        plat::detail::CheckFaultPoint("D2D1CreateFactory");
        auto made = rt::Make<plat::detail::D2DFactory>(type);
        // QueryInterface gives the caller its own reference. If riid is not supported, the local
        // reference is the last one and the factory is freed on return.
        return made->QueryInterface(riid, factory);
    });
}
