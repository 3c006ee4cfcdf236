// "Velnar.Video.VideoRenderer": shows the machine's frames in the panel of DeviceResources.
// Per frame the host calls SubmitFrame (the pixels, through the selected 2x filter, into a
// Direct2D bitmap, or into an imaging bitmap feeding the colour-effect chain) and Render
// (the picture laid out and turned, then the overlays in the order they were added).
#pragma once

#include "DeviceResources.h"

#include <IVNVideoFilter.h>
#include <Velnar/Engine/Contracts.h>
#include <Velnar/Video/VideoInterfaces.h>
#include <runtime/Events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Velnar::Video {

// A property's storage: a setter stores, any thread may read meanwhile.
template <class T>
class Setting {
public:
    // Non-explicit, so a plain value initialises or converts to a setting. The atomic member makes
    // a Setting non-copyable, so assigning one setting to another needs a conversion first, as in
    // MinimumZoom = float(FitZoom).
    Setting(T value = T{}) noexcept : value_(value) {}
    // Relaxed order keeps one value whole but orders nothing between settings: a reader without
    // DeviceLock may see a new FrameWidth beside an old FrameHeight.
    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
    Setting& operator=(T value) noexcept {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> value_;
};

class VideoRenderer final
    : public rt::Extends<VideoRenderer, DeviceResources, IVideoRendererPublicNonVirtuals,
                         IVideoRendererProtectedNonVirtuals, plat::IClosable, Engine::IVNVideoRendererContext> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Video.VideoRenderer";
    using Factory = rt::StaticsFactory<VideoRenderer, IVideoRendererStatics>;

    // ---- properties: the setters only store ----
    HRESULT get_LandscapeScaling(int32_t* v) override { return Get(v, LandscapeScaling); }
    // 0 contains, 1 covers, 2 stretches, 3 uses the stored zoom; other values lay out as contain.
    // A settings pass with 0 or 1 resets this orientation's aspect and alignment to 0, and with 2
    // sets the aspect to 3 and the alignment to 0, so the caller's earlier choices are
    // overwritten.
    HRESULT put_LandscapeScaling(int32_t v) override { return Store(LandscapeScaling, v); }
    HRESULT get_LandscapeAspect(int32_t* v) override { return Get(v, LandscapeAspect); }
    // 1 is 4:3, 2 is 16:9, 3 is the panel's own ratio, and other values keep the frame's.
    HRESULT put_LandscapeAspect(int32_t v) override { return Store(LandscapeAspect, v); }
    HRESULT get_LandscapeAlignment(int32_t* v) override { return Get(v, LandscapeAlignment); }
    // Read only with scaling 3: 1 is the start edge, 2 the end edge, others centre. An unturned
    // picture 600 wide on an 800 wide panel, with room across the width, starts at 0, 200 or 100.
    HRESULT put_LandscapeAlignment(int32_t v) override { return Store(LandscapeAlignment, v); }
    HRESULT get_LandscapeZoom(float* v) override { return Get(v, LandscapeZoom); }
    // Also written by the layout: UpdateVideoRect stores the zoom it arrived at, in every scaling
    // mode. A 256 x 240 frame contained unturned in an 800 x 480 panel leaves 480 / 240 = 2 here.
    HRESULT put_LandscapeZoom(float v) override { return Store(LandscapeZoom, v); }
    HRESULT get_PortraitScaling(int32_t* v) override { return Get(v, PortraitScaling); }
    HRESULT put_PortraitScaling(int32_t v) override { return Store(PortraitScaling, v); }
    HRESULT get_PortraitAspect(int32_t* v) override { return Get(v, PortraitAspect); }
    HRESULT put_PortraitAspect(int32_t v) override { return Store(PortraitAspect, v); }
    HRESULT get_PortraitAlignment(int32_t* v) override { return Get(v, PortraitAlignment); }
    HRESULT put_PortraitAlignment(int32_t v) override { return Store(PortraitAlignment, v); }
    HRESULT get_PortraitZoom(float* v) override { return Get(v, PortraitZoom); }
    HRESULT put_PortraitZoom(float v) override { return Store(PortraitZoom, v); }
    HRESULT get_ColorEffect(int32_t* v) override { return Get(v, ColorEffect); }
    // 1 is grey, 2 sepia, others none. The new value counts once ApplyColorEffect runs; until then
    // uploads and drawing follow the ColorMatrixEffect that exists.
    HRESULT put_ColorEffect(int32_t v) override { return Store(ColorEffect, v); }
    HRESULT get_ExtraSetting(int32_t* v) override { return Get(v, ExtraSetting); }
    HRESULT put_ExtraSetting(int32_t v) override { return Store(ExtraSetting, v); }
    HRESULT get_FilterMode(int32_t* v) override { return Get(v, FilterMode); }
    // 1 selects linear interpolation, 2 Tovik2xSaI, 3 PeldaHq2x; others draw with nearest
    // neighbour. Uploads keep using the present Filter until a settings pass rebuilds it.
    HRESULT put_FilterMode(int32_t v) override { return Store(FilterMode, v); }
    // The smaller of 1 and FitZoom: a 1024 x 768 frame on an 800 x 480 panel fits at 480 / 768 =
    // 0.625, which becomes the minimum, while a frame that fits at 2 keeps 1.
    HRESULT get_MinimumZoom(float* v) override { return Get(v, MinimumZoom); }
    HRESULT get_MaximumZoom(float* v) override { return Get(v, MaximumZoom); }
    HRESULT get_FitZoom(float* v) override { return Get(v, FitZoom); }
    HRESULT get_FrameWidth(int32_t* v) override { return Get(v, FrameWidth); }
    HRESULT get_FrameHeight(int32_t* v) override { return Get(v, FrameHeight); }
    HRESULT get_Rotation(int32_t* v) override { return Get(v, Rotation); }
    // Storing does not turn the picture. ApplySettings lays out the rectangle for the new
    // rotation, but VideoTransform is rebuilt only in LayOutForNewSize.
    HRESULT put_Rotation(int32_t v) override { return Store(Rotation, v); }
    HRESULT add_LayoutChanged(LayoutChangedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return LayoutChanged.Add(handler); });
    }
    HRESULT remove_LayoutChanged(EventRegistrationToken token) override {
        return Call([&] { LayoutChanged.Remove(token); });
    }

    // ---- members ----
    HRESULT AddRenderer(Engine::IVNVideoRenderer* overlay) override {
        return Call([&] { AddOverlay(overlay); });
    }
    HRESULT RemoveRenderer(Engine::IVNVideoRenderer* overlay) override {
        return Call([&] { RemoveOverlay(overlay); });
    }
    HRESULT SetVideoSource(Engine::IVNVideoSource* source) override {
        return Call([&] { ConnectSource(source); });
    }
    HRESULT Refresh() override {
        return Call([&] { RefreshLayout(); });
    }
    HRESULT Trim() override {
        return Call([&] { DeviceResources::Trim(); });
    }
    HRESULT Render() override {
        return Call([&] { DrawFrame(); });
    }
    HRESULT ReleaseFrame() override {
        return Call([&] { ReleaseBitmaps(); });
    }
    HRESULT SetFrameSize(int32_t width, int32_t height) override {
        return Call([&] { ResizeFrame(width, height); });
    }
    HRESULT SubmitFrame(plat::IBuffer* frame) override {
        return Call([&] { UploadFrame(frame); });
    }
    HRESULT ApplySettings() override {
        return Call([&] { ApplyAll(); });
    }

    // ---- the renderer context; no member takes DeviceLock ----
    HRESULT get_OutputSize(plat::Size* v) override { return Get(v, OutputSize); }
    HRESULT get_LogicalSize(plat::Size* v) override { return Get(v, LogicalSize); }
    HRESULT get_Direct2DFactory(Engine::IVNObjectContextPublicNonVirtuals** v) override {
        return Call(v, [&] { return ActivateObjectContext(PointerValue(Direct2DFactory.Get())); });
    }
    HRESULT get_Direct2DDevice(Engine::IVNObjectContextPublicNonVirtuals** v) override {
        return Call(v, [&] { return ActivateObjectContext(PointerValue(Direct2DDevice.Get())); });
    }
    HRESULT get_Direct2DContext(Engine::IVNObjectContextPublicNonVirtuals** v) override {
        return Call(v, [&] { return ActivateObjectContext(PointerValue(Direct2DContext.Get())); });
    }
    HRESULT get_DirectWriteFactory(Engine::IVNObjectContextPublicNonVirtuals** v) override {
        return Call(v, [&] { return ActivateObjectContext(PointerValue(DirectWriteFactory.Get())); });
    }
    HRESULT get_ImagingFactory(Engine::IVNObjectContextPublicNonVirtuals** v) override {
        return Call(v, [&] { return ActivateObjectContext(PointerValue(ImagingFactory.Get())); });
    }
    HRESULT get_VideoRect(plat::Rect* v) override {
        return Call(v, [&] { return VideoRect(); });
    }

    // ---- the hooks of DeviceResources; none takes DeviceLock ----
    HRESULT OnIndependentResourcesCreated() override {
        return Call([&] { GiveOverlaysContext(); });
    }
    HRESULT OnDeviceResourcesCreated() override {
        return Call([&] { MakeDeviceBoundState(); });
    }
    HRESULT OnSizeDependentResourcesCreated() override {
        return Call([&] { LayOutForNewSize(); });
    }

protected:
    void OnClose() override;

private:
    // The bytes of an upload as drawn: the frame, or the filter's doubled output.
    struct Picture {
        // Borrowed: without a filter it points into the caller's buffer, so a Picture must be used
        // up while that buffer is held.
        const uint8_t* data;
        uint32_t width;
        uint32_t height;
        uint32_t stride;
    };
    // The settings of the orientation in use.
    struct ActiveSet {
        // References to the stored properties, so a clamp or reset made through the set is what
        // the getters return afterwards.
        Setting<int32_t>& Scaling;
        Setting<int32_t>& Aspect;
        Setting<int32_t>& Alignment;
        Setting<float>& Zoom;
    };

    template <class T>
    HRESULT Store(Setting<T>& setting, T value) {
        return Call([&] { setting = value; });
    }
    template <class I>
    static int64_t PointerValue(I* p) {
        // A null pointer gives 0. The number carries no reference of its own, so it does not keep
        // the object alive.
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
    }

    // Null is refused with E_INVALIDARG; an overlay already in the list, compared by object
    // identity, is ignored, so it is never drawn twice.
    void AddOverlay(Engine::IVNVideoRenderer* overlay);
    void RemoveOverlay(Engine::IVNVideoRenderer* overlay);
    // Null only disconnects. The handler is weak, so a source does not keep the renderer alive.
    // Frame size is not read here; it comes with the next FormatChanged or SetFrameSize.
    void ConnectSource(Engine::IVNVideoSource* source);
    void DisconnectSource() noexcept;
    plat::ComPtr<Engine::IVNVideoSource> CurrentSource();
    // Asks the current source rather than the sender, so a late event from a replaced source
    // cannot bring back its size.
    void OnSourceFormatChanged(Engine::IVNVideoSource* sender, IInspectable* args);
    void RefreshLayout();
    // An overlay that fails ends the pass through DrawingPass and skips Present, so that frame is
    // not shown.
    void DrawFrame();
    // The plain path stretches FrameBitmap to the bounds. The effect path takes only the top left
    // corner from them; its size comes from the scale set in UpdateVideoRect.
    void DrawPicture(plat::ID2D1DeviceContext1* context);
    void ReleaseBitmaps() noexcept;
    // Checks the size, doubled if the filter mode doubles, before storing anything, so a refused
    // size leaves the old frame in place. A zero or negative extent is accepted and means no
    // frame.
    void ResizeFrame(int32_t width, int32_t height);
    // A null buffer or no frame size is quietly ignored, but a buffer too short for the frame is
    // E_INVALIDARG.
    void UploadFrame(plat::IBuffer* frame);
    void ApplyAll();
    // A refused filter still raises LayoutChanged, because SettingsPass sets raise before it
    // throws; the caller gets E_INVALIDARG after the handlers have run.
    template <class Body>
    void PassThenRaise(Body&& body);
    void RaiseLayoutChanged();

    // With DeviceLock held. A pass that reaches its end sets `raise`: the caller raises
    // LayoutChanged once it has left the lock.
    void SettingsPass(bool& raise);
    // Must precede UpdateVideoRect, which divides the effect scale by the filter's factor: 256
    // pixels shown 512 wide at 96 dpi need a scale of 2, but only 1 once a filter has doubled
    // them.
    void RebuildFilter(int32_t mode);
    // Refills the bitmaps just released, so a changed setting shows without waiting for the next
    // SubmitFrame.
    void PullSourceFrame();
    bool HasFrame() const;
    // 256 x 240 needs 245760 bytes; a longer buffer is accepted and its tail ignored.
    const uint8_t* FrameBytes(plat::IBuffer* buffer) const;
    Picture Filtered(const uint8_t* bytes);
    void MakeFrameBitmap(const Picture& picture);
    void MakeImagingBitmap(const Picture& picture);
    // Relies on the bitmap having the picture's size, which holds because ReleaseBitmaps runs
    // whenever the frame size or filter changes. A failed lock keeps the previous picture.
    void CopyIntoImagingBitmap(const Picture& picture);

    void GiveOverlaysContext();
    // CreateEffects comes first because the colour matrix is made only when the bitmap source and
    // scale effects exist.
    void MakeDeviceBoundState();
    // The limits come before the rectangle, which clamps a custom zoom to them.
    void LayOutForNewSize();
    std::vector<plat::ComPtr<Engine::IVNVideoRenderer>> SnapshotOverlays() const;

    plat::ComPtr<Engine::IVNObjectContextPublicNonVirtuals> ActivateObjectContext(int64_t value);
    plat::Rect VideoRect();
    plat::D2D1_RECT_F Bounds();
    void SetBounds(const plat::D2D1_RECT_F& bounds);

    // The layout.
    ActiveSet Active();
    bool HasLayoutSizes();
    // Divides by FrameHeight, so callers check HasLayoutSizes first.
    double GetAspectRatio();
    void UpdateZoomLimits();
    // For a quarter turn the rectangle is laid out unturned about the panel's centre and may
    // overhang it: 256 x 240 contained in 480 x 800 gets zoom 2 and left (480 - 512) / 2 = -16,
    // yet once turned it is 480 wide.
    void UpdateVideoRect();
    bool IsQuarterTurn();
    void UpdateVideoTransform();
    void CreateEffects();
    // Keeps only the bitmap the chosen path draws, so it must follow PullSourceFrame, which fills
    // both.
    void ApplyColorEffect();

    Setting<int32_t> LandscapeScaling;
    Setting<int32_t> LandscapeAspect;
    Setting<int32_t> LandscapeAlignment;
    Setting<float> LandscapeZoom{1.0f};
    Setting<int32_t> PortraitScaling;
    Setting<int32_t> PortraitAspect;
    Setting<int32_t> PortraitAlignment;
    Setting<float> PortraitZoom{1.0f};
    Setting<int32_t> ColorEffect;
    Setting<int32_t> ExtraSetting;
    Setting<int32_t> FilterMode;
    Setting<float> MinimumZoom{1.0f};
    Setting<float> MaximumZoom{3.0f};
    Setting<float> FitZoom{1.0f};
    Setting<int32_t> FrameWidth;
    Setting<int32_t> FrameHeight;
    Setting<int32_t> Rotation;
    rt::EventSource<LayoutChangedHandler> LayoutChanged{this};

    // Under DeviceLock.
    int32_t FrameStride = 0;
    std::unique_ptr<IVNVideoFilter> Filter;
    std::vector<uint32_t> AlignedFrame;  // a misaligned frame's copy for the filter
    bool FilterRefused = false;          // the doubled frame would not fit: nothing is uploaded
    std::vector<plat::ComPtr<Engine::IVNVideoRenderer>> Overlays;
    plat::D2D1_COLOR_F ClearColor{0, 0, 0, 1.0f};
    int32_t BitmapInterpolation = 0;
    int32_t ScaleInterpolation = 0;
    plat::ComPtr<plat::ID2D1Effect> BitmapSourceEffect;
    plat::ComPtr<plat::ID2D1Effect> ScaleEffect;
    plat::ComPtr<plat::ID2D1Effect> ColorMatrixEffect;
    plat::ComPtr<plat::IWICBitmap> ImagingBitmap;
    plat::ComPtr<plat::ID2D1Bitmap> FrameBitmap;
    plat::D2D1_MATRIX_3X2_F VideoTransform{};

    std::mutex boundsMutex_;  // VideoRect reads the bounds without DeviceLock
    plat::D2D1_RECT_F VideoBounds{};

    std::mutex sourceMutex_;  // SetVideoSource and the source's handler run on any thread
    rt::AgileRef<Engine::IVNVideoSource> Source;
    // A zero value means no handler is registered, and removal is then skipped.
    EventRegistrationToken SourceToken{};
};

}  // namespace Velnar::Video
