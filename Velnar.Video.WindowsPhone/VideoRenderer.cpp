#include "VideoRenderer.h"

#include <PeldaHq2x.h>
#include <Tovik2xSaI.h>

#include <platform/Activation.h>
#include <platform/HString.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

namespace Velnar::Video {

using namespace plat;
using Engine::IVNObjectContextFactory;
using Engine::IVNObjectContextPublicNonVirtuals;
using Engine::IVNVideoRenderer;
using Engine::IVNVideoRendererContext;
using Engine::IVNVideoSource;

namespace {

constexpr char16_t kObjectContextClass[] = u"Velnar.Engine.VNObjectContext";

// Each row is what input red, green, blue and alpha (then a constant) add to the output
// red, green, blue and alpha.
constexpr D2D1_MATRIX_5X4_F kGreyMatrix{{{0.299f, 0.299f, 0.299f, 0},
                                         {0.587f, 0.587f, 0.587f, 0},
                                         {0.114f, 0.114f, 0.114f, 0},
                                         {0, 0, 0, 1},
                                         {0, 0, 0, 0}}};
constexpr D2D1_MATRIX_5X4_F kSepiaMatrix{{{0.393f, 0.349f, 0.272f, 0},
                                          {0.769f, 0.686f, 0.534f, 0},
                                          {0.189f, 0.168f, 0.131f, 0},
                                          {0, 0, 0, 1},
                                          {0, 0, 0, 0}}};

// Whether a picture of width x height pixels keeps its row pitch within an Int32 and its
// bytes within a UInt32, as every bitmap it is uploaded to counts them.
bool Fits(uint64_t width, uint64_t height) {
    return 4 * width <= uint64_t(std::numeric_limits<int32_t>::max()) &&
           4 * width * height <= uint64_t(std::numeric_limits<uint32_t>::max());
}

bool IsDoubling(int32_t filterMode) { return filterMode == 2 || filterMode == 3; }

// A panel extent the layout can divide by.
bool Usable(float extent) { return extent > 0 && std::isfinite(extent); }

bool AllFinite(const D2D1_MATRIX_3X2_F& m) {
    return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
           std::isfinite(m._31) && std::isfinite(m._32);
}

// DeviceLock for a scope, left on every exit.
class Locked {
public:
    explicit Locked(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~Locked() {
        if (section_.HeldByThisThread()) section_.Leave();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CriticalSection& section_;
};

// One drawing pass, ended on every path; EndDraw's result is not examined (a lost device
// is found by Present).
class DrawingPass {
public:
    explicit DrawingPass(ID2D1DeviceContext1* context) : context_(context) { context_->BeginDraw(); }
    ~DrawingPass() { context_->EndDraw(nullptr, nullptr); }
    DrawingPass(const DrawingPass&) = delete;
    DrawingPass& operator=(const DrawingPass&) = delete;

private:
    ID2D1DeviceContext1* context_;
};

}  // namespace

// ---- overlays ----

void VideoRenderer::AddOverlay(IVNVideoRenderer* overlay) {
    if (!overlay) Throw(E_INVALIDARG);
    Locked lock(DeviceLock);
    for (const auto& o : Overlays)
        if (SameObject(o.Get(), overlay)) return;
    Overlays.emplace_back(overlay);
}

void VideoRenderer::RemoveOverlay(IVNVideoRenderer* overlay) {
    ComPtr<IVNVideoRenderer> removed;  // released after the lock is left
    Locked lock(DeviceLock);
    auto it =
        std::find_if(Overlays.begin(), Overlays.end(), [&](const auto& o) { return SameObject(o.Get(), overlay); });
    if (it == Overlays.end()) return;
    removed = std::move(*it);
    Overlays.erase(it);
}

// A copy to walk: an overlay's member may add or remove overlays.
std::vector<ComPtr<IVNVideoRenderer>> VideoRenderer::SnapshotOverlays() const { return Overlays; }

void VideoRenderer::GiveOverlaysContext() {
    for (const auto& overlay : SnapshotOverlays()) {
        ThrowIfFailed(overlay->SetRendererContext(static_cast<IVNVideoRendererContext*>(this)));
        ThrowIfFailed(overlay->CreateIndependentResources());
    }
}

void VideoRenderer::MakeDeviceBoundState() {
    FrameBitmap = nullptr;  // it belongs to the device that was replaced
    CreateEffects();
    ApplyColorEffect();
    for (const auto& overlay : SnapshotOverlays()) ThrowIfFailed(overlay->CreateDeviceResources());
}

void VideoRenderer::LayOutForNewSize() {
    UpdateVideoTransform();
    UpdateZoomLimits();
    UpdateVideoRect();
    for (const auto& overlay : SnapshotOverlays()) ThrowIfFailed(overlay->CreateSizeDependentResources());
}

// ---- the source ----

ComPtr<IVNVideoSource> VideoRenderer::CurrentSource() {
    std::lock_guard lock(sourceMutex_);
    return Source;
}

void VideoRenderer::ConnectSource(IVNVideoSource* source) {
    ComPtr<IVNVideoSource> previous;
    EventRegistrationToken previousToken{};
    {
        std::lock_guard lock(sourceMutex_);
        previous = Source;
        previousToken = SourceToken;
    }
    // The calls into the sources are made outside sourceMutex_: a source may be raising.
    if (previous && previousToken.value != 0) {
        ThrowIfFailed(previous->remove_FormatChanged(previousToken));
        std::lock_guard lock(sourceMutex_);
        SourceToken = {};
    }
    {
        std::lock_guard lock(sourceMutex_);
        Source = ComPtr<IVNVideoSource>(source);
    }
    if (!source) return;
    auto handler = rt::WeakHandler<Engine::VideoFormatChangedHandler>(this, &VideoRenderer::OnSourceFormatChanged);
    EventRegistrationToken token{};
    ThrowIfFailed(source->add_FormatChanged(handler.Get(), &token));
    std::lock_guard lock(sourceMutex_);
    SourceToken = token;
}

void VideoRenderer::DisconnectSource() noexcept {
    ComPtr<IVNVideoSource> source;
    EventRegistrationToken token{};
    {
        std::lock_guard lock(sourceMutex_);
        source = std::move(Source);
        token = std::exchange(SourceToken, {});
    }
    // A source closed meanwhile answers RO_E_CLOSED and holds no handler any more.
    if (source && token.value != 0) source->remove_FormatChanged(token);
}

void VideoRenderer::OnSourceFormatChanged(IVNVideoSource*, IInspectable*) {
    if (IsClosed()) return;
    ComPtr<IVNVideoSource> source = CurrentSource();
    if (!source) return;
    int32_t height = 0, width = 0;
    ThrowIfFailed(source->get_Height(&height));
    ThrowIfFailed(source->get_Width(&width));
    ResizeFrame(width, height);
}

// ---- the frame ----

bool VideoRenderer::HasFrame() const { return FrameWidth > 0 && FrameHeight > 0; }

void VideoRenderer::ReleaseBitmaps() noexcept {
    ImagingBitmap = nullptr;
    FrameBitmap = nullptr;
}

// Runs `body` under DeviceLock, then raises LayoutChanged if the body's settings pass came to
// it, outside the lock (a handler may call back into the renderer or wait on another thread),
// and only then lets the body's failure out.
template <class Body>
void VideoRenderer::PassThenRaise(Body&& body) {
    bool raise = false;
    std::exception_ptr failure;
    {
        Locked lock(DeviceLock);
        try {
            body(raise);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (raise) RaiseLayoutChanged();
    if (failure) std::rethrow_exception(failure);
}

void VideoRenderer::ResizeFrame(int32_t width, int32_t height) {
    PassThenRaise([&](bool& raise) {
        if (IsClosed()) return;  // a source's handler that raced Close
        const bool frame = width > 0 && height > 0;
        if (frame) {
            const uint64_t w = uint32_t(width), h = uint32_t(height);
            if (!Fits(w, h) || (IsDoubling(FilterMode) && !Fits(2 * w, 2 * h))) Throw(E_INVALIDARG);
        }
        FrameStride = frame ? width * 4 : 0;
        FrameWidth = width;
        FrameHeight = height;
        ReleaseBitmaps();
        SettingsPass(raise);
    });
}

void VideoRenderer::ApplyAll() {
    PassThenRaise([&](bool& raise) { SettingsPass(raise); });
}

void VideoRenderer::RefreshLayout() {
    PassThenRaise([&](bool& raise) {
        if (!Direct2DDevice) return;
        ThrowIfFailed(CreateSizeDependentResources());
        SettingsPass(raise);
    });
}

void VideoRenderer::SettingsPass(bool& raise) {
    const int32_t mode = FilterMode;
    BitmapInterpolation = ScaleInterpolation = mode == 1 ? 1 : 0;
    RebuildFilter(mode);
    UpdateZoomLimits();
    UpdateVideoRect();
    ApplyColorEffect();
    raise = true;
    if (FilterRefused) Throw(E_INVALIDARG);  // told once the rest of the pass has run
}

void VideoRenderer::RebuildFilter(int32_t mode) {
    ReleaseBitmaps();
    Filter.reset();
    FilterRefused = false;
    if (HasFrame() && IsDoubling(mode)) {
        if (!Fits(2 * uint64_t(FrameWidth), 2 * uint64_t(FrameHeight))) {
            FilterRefused = true;
        } else {
            try {
                if (mode == 2)
                    Filter = std::make_unique<Tovik2xSaI>(FrameWidth, FrameHeight);
                else
                    Filter = std::make_unique<PeldaHq2x>(FrameWidth, FrameHeight);
            } catch (const std::invalid_argument&) {
                FilterRefused = true;  // its bordered copy would not fit
            }
        }
    }
    if (!FilterRefused) PullSourceFrame();
}

void VideoRenderer::PullSourceFrame() {
    if (!HasFrame() || !Direct2DContext) return;
    ComPtr<IVNVideoSource> source = CurrentSource();
    if (!source) return;
    ComPtr<IBuffer> buffer;
    ThrowIfFailed(source->get_FrameBuffer(buffer.Put()));
    if (!buffer) return;
    const uint8_t* bytes = FrameBytes(buffer.Get());
    if (!bytes) return;
    // Both bitmaps: ApplyColorEffect, next in the pass, drops the one the drawing path does not use.
    const Picture picture = Filtered(bytes);
    if (!FrameBitmap) MakeFrameBitmap(picture);
    if (!ImagingBitmap) MakeImagingBitmap(picture);
}

// The frame's bytes, or null when the buffer holds fewer than the frame needs.
const uint8_t* VideoRenderer::FrameBytes(IBuffer* buffer) const {
    uint32_t length = 0;
    ThrowIfFailed(buffer->get_Length(&length));
    if (uint64_t(length) < uint64_t(uint32_t(FrameWidth)) * uint32_t(FrameHeight) * 4) return nullptr;
    uint8_t* bytes = nullptr;
    ThrowIfFailed(ComPtr<IBuffer>(buffer).As<IBufferByteAccess>()->Buffer(&bytes));
    return bytes;
}

VideoRenderer::Picture VideoRenderer::Filtered(const uint8_t* bytes) {
    Picture picture{bytes, uint32_t(FrameWidth), uint32_t(FrameHeight), uint32_t(FrameStride)};
    if (!Filter) return picture;
    // The filters read whole pixels; a host's buffer need not be aligned for them.
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(bytes);
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint32_t) != 0) {
        AlignedFrame.resize(size_t(FrameStride / 4) * uint32_t(FrameHeight));
        std::memcpy(AlignedFrame.data(), bytes, AlignedFrame.size() * sizeof(uint32_t));
        pixels = AlignedFrame.data();
    }
    const auto scale = uint32_t(Filter->ScaleFactor());
    picture.data = reinterpret_cast<const uint8_t*>(Filter->Apply(pixels));
    picture.width *= scale;
    picture.height *= scale;
    picture.stride *= scale;
    return picture;
}

void VideoRenderer::MakeFrameBitmap(const Picture& picture) {
    if (!Direct2DContext) return;
    const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, Dpi, Dpi};
    Direct2DContext->CreateBitmap({picture.width, picture.height}, picture.data, picture.stride, &properties,
                                  FrameBitmap.Put());
}

void VideoRenderer::MakeImagingBitmap(const Picture& picture) {
    if (!ImagingFactory) return;
    ImagingFactory->CreateBitmapFromMemory(picture.width, picture.height, GUID_WICPixelFormat32bppBGR, picture.stride,
                                           picture.stride * picture.height, picture.data, ImagingBitmap.Put());
}

void VideoRenderer::CopyIntoImagingBitmap(const Picture& picture) {
    const WICRect all{0, 0, int32_t(picture.width), int32_t(picture.height)};
    ComPtr<IWICBitmapLock> lock;
    if (FAILED(ImagingBitmap->Lock(&all, WICBitmapLockWrite, lock.Put())) || !lock) return;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    if (FAILED(lock->GetDataPointer(&size, &data)) || !data) return;
    std::memcpy(data, picture.data, std::min<uint64_t>(size, uint64_t(picture.stride) * picture.height));
}

void VideoRenderer::UploadFrame(IBuffer* frame) {
    Locked lock(DeviceLock);
    if (!frame || !HasFrame()) return;
    const uint8_t* bytes = FrameBytes(frame);
    if (!bytes) Throw(E_INVALIDARG);
    if (FilterRefused) return;
    const bool effect = bool(ColorMatrixEffect);
    if (effect ? !ImagingBitmap && !ImagingFactory : !FrameBitmap && !Direct2DContext) return;
    const Picture picture = Filtered(bytes);
    if (!effect) {
        if (FrameBitmap)
            FrameBitmap->CopyFromMemory(nullptr, picture.data, picture.stride);
        else
            MakeFrameBitmap(picture);  // the new bitmap holds this frame
    } else if (!ImagingBitmap) {
        MakeImagingBitmap(picture);
    } else {
        CopyIntoImagingBitmap(picture);
    }
}

// ---- drawing ----

void VideoRenderer::DrawFrame() {
    Locked lock(DeviceLock);
    if (IsClosed() || !Direct2DContext) return;
    ComPtr<ID2D1DeviceContext1> context = Direct2DContext;  // Present may replace it after a device loss
    {
        DrawingPass pass(context.Get());
        context->Clear(&ClearColor);
        context->SetTransform(&VideoTransform);
        DrawPicture(context.Get());
        context->SetTransform(&OrientationTransform2D);
        // By index: an overlay may close the renderer, which empties the list.
        for (size_t i = 0; i < Overlays.size(); ++i) {
            ComPtr<IVNVideoRenderer> overlay = Overlays[i];
            ThrowIfFailed(overlay->Render());
        }
    }
    Present();
}

void VideoRenderer::DrawPicture(ID2D1DeviceContext1* context) {
    const D2D1_RECT_F bounds = Bounds();
    if (!ColorMatrixEffect) {
        if (FrameBitmap)
            context->DrawBitmap(FrameBitmap.Get(), &bounds, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE(BitmapInterpolation),
                                nullptr);
        return;
    }
    // ApplyColorEffect makes the colour matrix only while both of these exist.
    if (!ImagingBitmap || !BitmapSourceEffect || !ScaleEffect) return;
    IWICBitmapSource* source = ImagingBitmap.Get();
    BitmapSourceEffect->SetValue(D2D1_BITMAPSOURCE_PROP_WIC_BITMAP_SOURCE, source);
    ColorMatrixEffect->SetInputEffect(0, BitmapSourceEffect.Get());
    ScaleEffect->SetInputEffect(0, ColorMatrixEffect.Get());
    ComPtr<ID2D1Image> image;
    ScaleEffect->GetOutput(image.Put());
    if (!image) return;
    const D2D1_POINT_2F at{bounds.left, bounds.top};
    context->DrawImage(image.Get(), &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

void VideoRenderer::RaiseLayoutChanged() { LayoutChanged.Raise(AsInspectable(), static_cast<IInspectable*>(nullptr)); }

// ---- the renderer context ----

ComPtr<IVNObjectContextPublicNonVirtuals> VideoRenderer::ActivateObjectContext(int64_t value) {
    HStringReference name(kObjectContextClass);
    ComPtr<IVNObjectContextFactory> factory;
    ThrowIfFailed(RoGetActivationFactory(name.Get(), IVNObjectContextFactory::iid, factory.PutVoid()));
    ComPtr<IVNObjectContextPublicNonVirtuals> context;
    ThrowIfFailed(factory->CreateInstance(value, context.Put()));
    return context;
}

Rect VideoRenderer::VideoRect() {
    const D2D1_RECT_F b = Bounds();
    Rect rect{};
    ThrowIfFailed(MakeRect(b.left, b.top, b.right - b.left, b.bottom - b.top, &rect));
    return rect;
}

D2D1_RECT_F VideoRenderer::Bounds() {
    std::lock_guard lock(boundsMutex_);
    return VideoBounds;
}

void VideoRenderer::SetBounds(const D2D1_RECT_F& bounds) {
    std::lock_guard lock(boundsMutex_);
    VideoBounds = bounds;
}

// ---- layout: W x H is the panel in device-independent pixels, fw x fh the frame ----

VideoRenderer::ActiveSet VideoRenderer::Active() {
    if (CurrentOrientation == DisplayOrientations::Portrait ||
        CurrentOrientation == DisplayOrientations::PortraitFlipped)
        return {PortraitScaling, PortraitAspect, PortraitAlignment, PortraitZoom};
    return {LandscapeScaling, LandscapeAspect, LandscapeAlignment, LandscapeZoom};
}

// Nothing is laid out without a frame and a panel to divide by.
bool VideoRenderer::HasLayoutSizes() { return HasFrame() && Usable(LogicalSize.Width) && Usable(LogicalSize.Height); }

double VideoRenderer::GetAspectRatio() {
    const double frame = double(FrameWidth) / double(FrameHeight);
    switch (int32_t(Active().Aspect)) {
        case 1: return 4.0 / 3.0;
        case 2: return 16.0 / 9.0;
        case 3: return LogicalSize.Height == 0.0f ? frame : double(LogicalSize.Width / LogicalSize.Height);
        default: return frame;
    }
}

bool VideoRenderer::IsQuarterTurn() {
    const int32_t rotation = Rotation;
    return rotation == 1 || rotation == 3;
}

void VideoRenderer::UpdateZoomLimits() {
    MinimumZoom = 1.0f;
    FitZoom = 1.0f;
    MaximumZoom = 3.0f;
    ActiveSet set = Active();
    // Contain and cover keep the frame's own ratio; stretch lays out with the panel's.
    switch (int32_t(set.Scaling)) {
        case 0:
        case 1:
            set.Aspect = 0;
            set.Alignment = 0;
            break;
        case 2:
            set.Aspect = 3;
            set.Alignment = 0;
            break;
        default: break;
    }
    if (!HasLayoutSizes()) return;
    const float W = LogicalSize.Width, H = LogicalSize.Height;
    const float fw = float(int32_t(FrameWidth)), fh = float(int32_t(FrameHeight));
    const double a = GetAspectRatio(), r = double(W / H);
    if (a > r) {
        FitZoom = W / fw;
        MaximumZoom = H / fh;
    } else {
        MaximumZoom = float(double(H) * a / double(fh));
        FitZoom = H / fh;
    }
    if (!(FitZoom > MinimumZoom)) MinimumZoom = float(FitZoom);
    // A NaN zoom is not at least the minimum either.
    const float zoom = set.Zoom;
    if (!(zoom >= MinimumZoom))
        set.Zoom = float(MinimumZoom);
    else if (zoom > MaximumZoom)
        set.Zoom = float(MaximumZoom);
}

void VideoRenderer::UpdateVideoRect() {
    if (!HasLayoutSizes()) {
        SetBounds({0, 0, 0, 0});
        if (ScaleEffect) ScaleEffect->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{1.0f, 1.0f});
        return;
    }
    ActiveSet set = Active();
    const float W = LogicalSize.Width, H = LogicalSize.Height;
    const int32_t fw = FrameWidth, fh = FrameHeight;
    const double a = GetAspectRatio(), r = double(W / H);
    const double Hf = double(fh), Wf = Hf * a;
    const bool quarter = IsQuarterTurn();
    const int32_t scaling = set.Scaling;

    double zw = 0, zh = 0;
    switch (scaling) {
        case 1:  // cover
            if (!quarter)
                zw = zh = a > r ? H / Hf : W / Wf;
            else
                zw = zh = 1 / a > r ? H / Wf : W / Hf;
            break;
        case 2:  // stretch
            zw = quarter ? H / Wf : W / Wf;
            zh = quarter ? W / Hf : H / Hf;
            break;
        case 3: {  // custom; the limits clamped the zoom, but a setter may have run since
            float zoom = set.Zoom;
            if (!(zoom >= MinimumZoom))
                zoom = MinimumZoom;
            else if (zoom > MaximumZoom)
                zoom = MaximumZoom;
            zw = zh = double(zoom);
            break;
        }
        default:  // contain
            if (!quarter)
                zw = zh = a > r ? W / Wf : H / Hf;
            else
                zw = zh = 1 / a > r ? W / Hf : H / Wf;
            break;
    }
    const double dw = zw * Wf, dh = zh * Hf;

    float left = float((double(W) - dw) * 0.5), top = float((double(H) - dh) * 0.5);
    const int32_t alignment = set.Alignment;
    if (scaling == 3 && (alignment == 1 || alignment == 2)) {
        // h: the picture leaves room across the panel's width (on the screen, once turned).
        const bool h = quarter ? 1 / a > r : !(a > r);
        const bool start = alignment == 1;
        if (!quarter) {
            if (h)
                left = start ? 0.0f : float(double(W) - dw);
            else
                top = start ? 0.0f : float(double(H) - dh);
        } else {
            // Offset from the centre so that, turned about it, the picture meets an edge.
            if (h)
                left = start ? float(double(W - H) * 0.5) : float(double(W + H) * 0.5 - dw);
            else
                top = start ? float(double(H - W) * 0.5) : float(double(W + H) * 0.5 - dh);
        }
    }
    const D2D1_RECT_F bounds{left, top, float(double(left) + dw), float(double(top) + dh)};
    SetBounds(bounds);

    const float zoom = float(double(bounds.bottom - bounds.top) / Hf);
    if (zoom > 0) set.Zoom = zoom;

    if (ScaleEffect) {
        const float dpi = Usable(Dpi) ? Dpi : 96.0f;
        float sx = (bounds.right - bounds.left) / float(fw) * dpi / 96.0f;
        float sy = (bounds.bottom - bounds.top) / float(fh) * dpi / 96.0f;
        if (Filter) {
            sx /= float(Filter->ScaleFactor());
            sy /= float(Filter->ScaleFactor());
        }
        ScaleEffect->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{sx, sy});
    }
}

void VideoRenderer::UpdateVideoTransform() {
    float angle = 0;
    switch (int32_t(Rotation)) {
        case 1: angle = -90.0f; break;
        case 2: angle = 180.0f; break;
        case 3: angle = -270.0f; break;
        default: VideoTransform = OrientationTransform2D; return;
    }
    D2D1_MATRIX_3X2_F turn;
    D2D1MakeRotateMatrix(angle, {LogicalSize.Width * 0.5f, LogicalSize.Height * 0.5f}, &turn);
    const D2D1_MATRIX_3X2_F transform = turn * OrientationTransform2D;
    VideoTransform = AllFinite(transform) ? transform : D2D1IdentityMatrix();  // a panel of no usable size
}

void VideoRenderer::CreateEffects() {
    BitmapSourceEffect = nullptr;
    ScaleEffect = nullptr;
    if (!Direct2DContext) return;
    // A creation that fails leaves its field empty; nothing below uses an empty one.
    Direct2DContext->CreateEffect(CLSID_D2D1BitmapSource, BitmapSourceEffect.Put());
    if (BitmapSourceEffect)
        BitmapSourceEffect->SetValue(D2D1_BITMAPSOURCE_PROP_INTERPOLATION_MODE,
                                     uint32_t(D2D1_BITMAPSOURCE_INTERPOLATION_MODE_NEAREST_NEIGHBOR));
    Direct2DContext->CreateEffect(CLSID_D2D1Scale, ScaleEffect.Put());
    if (ScaleEffect)
        ScaleEffect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE,
                              uint32_t(D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR));
}

void VideoRenderer::ApplyColorEffect() {
    if (!Direct2DContext) return;
    ColorMatrixEffect = nullptr;
    const int32_t effect = ColorEffect;
    // Without the chain's two other effects the picture is drawn without a colour effect.
    if ((effect == 1 || effect == 2) && BitmapSourceEffect && ScaleEffect) {
        Direct2DContext->CreateEffect(CLSID_D2D1ColorMatrix, ColorMatrixEffect.Put());
        if (ColorMatrixEffect)
            ColorMatrixEffect->SetValue(D2D1_COLORMATRIX_PROP_COLOR_MATRIX, effect == 1 ? kGreyMatrix : kSepiaMatrix);
    }
    if (ColorMatrixEffect)
        FrameBitmap = nullptr;
    else
        ImagingBitmap = nullptr;
    if (ScaleEffect) ScaleEffect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, uint32_t(ScaleInterpolation));
}

// ---- closing ----

void VideoRenderer::OnClose() {
    DisconnectSource();
    std::vector<ComPtr<IVNVideoRenderer>> overlays;  // released once DeviceLock is left
    {
        // A source's handler or a Render on another thread finishes first; Close from
        // inside a drawing pass or a LayoutChanged handler already holds the lock.
        const bool held = DeviceLock.HeldByThisThread();
        if (!held) DeviceLock.Enter();
        Filter.reset();
        FrameBitmap = nullptr;
        ImagingBitmap = nullptr;
        ColorMatrixEffect = nullptr;
        ScaleEffect = nullptr;
        BitmapSourceEffect = nullptr;
        overlays.swap(Overlays);
        if (!held) DeviceLock.Leave();
    }
    CloseResources();
}

}  // namespace Velnar::Video
