// Interfaces of the video component's classes. Member order is the call-table order.
#pragma once

#include <Velnar/Engine/Contracts.h>

#include <platform/BitmapFrame.h>
#include <platform/DisplayInformation.h>
#include <platform/Foundation.h>
#include <platform/SwapChainPanel.h>

namespace Velnar::Video {

// Default interface of "Velnar.Video.DeviceResources".
struct IDeviceResourcesPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A01, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x01}};
    // With a panel: builds every resource for it (on the UI thread); with none: releases
    // every resource but the Direct3D device.
    virtual HRESULT SetSwapChainPanel(plat::ISwapChainPanel* panel) = 0;
    // DeviceLock: not recursive. Entering it again on the thread that holds it, or
    // leaving it from a thread that does not, is E_ILLEGAL_METHOD_CALL.
    virtual HRESULT Lock() = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT CreateIndependentResources() = 0;
    // Needs the device layer, a DPI read from the display, and a panel while there is no
    // swap chain (E_ILLEGAL_METHOD_CALL otherwise).
    virtual HRESULT CreateSizeDependentResources() = 0;
    // Needs the Direct2D factory (E_ILLEGAL_METHOD_CALL otherwise).
    virtual HRESULT CreateDeviceResources() = 0;
};

// The overridable members of DeviceResources, in slot order. The seven hooks do nothing
// in DeviceResources; the five handlers are bound to the display and panel events.
struct IDeviceResourcesProtectedVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A02, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x02}};
    virtual HRESULT OnInitialized() = 0;
    virtual HRESULT OnIndependentResourcesCreated() = 0;
    virtual HRESULT OnSizeDependentResourcesCreated() = 0;
    virtual HRESULT OnDeviceResourcesCreated() = 0;
    virtual HRESULT OnReleased() = 0;
    virtual HRESULT OnDeviceLost() = 0;
    virtual HRESULT OnDeviceRestored() = 0;
    virtual HRESULT OnCompositionScaleChanged(plat::ISwapChainPanel* sender, IInspectable* args) = 0;
    virtual HRESULT OnPanelSizeChanged(IInspectable* sender, plat::ISizeChangedEventArgs* args) = 0;
    virtual HRESULT OnOrientationChanged(plat::IDisplayInformation* sender, IInspectable* args) = 0;
    virtual HRESULT OnDisplayContentsInvalidated(plat::IDisplayInformation* sender, IInspectable* args) = 0;
    virtual HRESULT OnDpiChanged(plat::IDisplayInformation* sender, IInspectable* args) = 0;
};

// The composable factory of DeviceResources: no members; activation is refused.
struct IDeviceResourcesProtectedFactory : IInspectable {
    static constexpr GUID iid{0x6D3B7A03, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x03}};
};

using LayoutChangedHandler = plat::TypedEventHandler<IInspectable*, IInspectable*>;

// Default interface of "Velnar.Video.VideoRenderer". A setter only stores its value; it
// takes effect at the next ApplySettings, Refresh or frame-size change.
struct IVideoRendererPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A11, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x11}};
    // 0 contain, 1 cover, 2 stretch, 3 custom; any other value lays out as contain.
    virtual HRESULT get_LandscapeScaling(int32_t* value) = 0;
    virtual HRESULT put_LandscapeScaling(int32_t value) = 0;
    // 0 the frame's, 1 4:3, 2 16:9, 3 the panel's; any other value as 0.
    virtual HRESULT get_LandscapeAspect(int32_t* value) = 0;
    virtual HRESULT put_LandscapeAspect(int32_t value) = 0;
    // Custom scaling only: 1 start, 2 end, any other value centred.
    virtual HRESULT get_LandscapeAlignment(int32_t* value) = 0;
    virtual HRESULT put_LandscapeAlignment(int32_t value) = 0;
    // The picture's height in frame heights.
    virtual HRESULT get_LandscapeZoom(float* value) = 0;
    virtual HRESULT put_LandscapeZoom(float value) = 0;
    virtual HRESULT get_PortraitScaling(int32_t* value) = 0;
    virtual HRESULT put_PortraitScaling(int32_t value) = 0;
    virtual HRESULT get_PortraitAspect(int32_t* value) = 0;
    virtual HRESULT put_PortraitAspect(int32_t value) = 0;
    virtual HRESULT get_PortraitAlignment(int32_t* value) = 0;
    virtual HRESULT put_PortraitAlignment(int32_t value) = 0;
    virtual HRESULT get_PortraitZoom(float* value) = 0;
    virtual HRESULT put_PortraitZoom(float value) = 0;
    // 0 none, 1 grey, 2 sepia; any other value as 0.
    virtual HRESULT get_ColorEffect(int32_t* value) = 0;
    virtual HRESULT put_ColorEffect(int32_t value) = 0;
    // Stored and answered only.
    virtual HRESULT get_ExtraSetting(int32_t* value) = 0;
    virtual HRESULT put_ExtraSetting(int32_t value) = 0;
    // 0 nearest neighbour, 1 linear, 2 2xSaI, 3 hq2x; any other value as 0.
    virtual HRESULT get_FilterMode(int32_t* value) = 0;
    virtual HRESULT put_FilterMode(int32_t value) = 0;
    virtual HRESULT get_MinimumZoom(float* value) = 0;
    virtual HRESULT get_MaximumZoom(float* value) = 0;
    virtual HRESULT get_FitZoom(float* value) = 0;
    virtual HRESULT get_FrameWidth(int32_t* value) = 0;
    virtual HRESULT get_FrameHeight(int32_t* value) = 0;
    // Quarter turns counter-clockwise, 0 to 3; any other value as 0. Takes effect at Refresh.
    virtual HRESULT get_Rotation(int32_t* value) = 0;
    virtual HRESULT put_Rotation(int32_t value) = 0;
    // Sender the renderer, no argument; raised at the end of each settings pass with the
    // renderer's lock held.
    virtual HRESULT add_LayoutChanged(LayoutChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_LayoutChanged(EventRegistrationToken token) = 0;
    virtual HRESULT AddRenderer(Engine::IVNVideoRenderer* overlay) = 0;
    virtual HRESULT RemoveRenderer(Engine::IVNVideoRenderer* overlay) = 0;
    // Null disconnects. The frame size changes only when the source raises FormatChanged.
    virtual HRESULT SetVideoSource(Engine::IVNVideoSource* source) = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT Trim() = 0;
    virtual HRESULT Render() = 0;
    virtual HRESULT ReleaseFrame() = 0;
    // Sizes of 0 or less mean no frame; one of more than 2^32 - 1 bytes (also once
    // doubled by the selected 2x filter) is E_INVALIDARG and changes nothing.
    virtual HRESULT SetFrameSize(int32_t width, int32_t height) = 0;
    // At least FrameWidth x FrameHeight x 4 bytes (E_INVALIDARG otherwise); null does nothing.
    virtual HRESULT SubmitFrame(plat::IBuffer* frame) = 0;
    virtual HRESULT ApplySettings() = 0;
};

struct IVideoRendererProtectedNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A12, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x12}};
};

struct IVideoRendererStatics : IInspectable {
    static constexpr GUID iid{0x6D3B7A13, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x13}};
    using InstanceType = IVideoRendererPublicNonVirtuals;
    virtual HRESULT get_Instance(IVideoRendererPublicNonVirtuals** value) = 0;
};

namespace Internal {

// Default interface of "Velnar.Video.Internal.StaticsVideoRenderer": no members.
struct IStaticsVideoRendererPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A21, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x21}};
};

// Default interface of "Velnar.Video.Internal.StaticsVideoSource".
struct IStaticsVideoSourcePublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A22, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x22}};
    // Null: back to 256 x 240 noise at once. A frame: its decode is started and the image
    // shown once it completes, on the UI thread when called there, else a worker thread.
    virtual HRESULT SetImage(plat::IBitmapFrame* frame) = 0;
};

struct IStaticsVideoSourceProtectedVirtuals : IInspectable {
    static constexpr GUID iid{0x6D3B7A23, 0x2C4E, 0x4B1F, {0x8E, 0x20, 0x5A, 0x71, 0x0C, 0x3D, 0x9B, 0x23}};
};

}  // namespace Internal
}  // namespace Velnar::Video
