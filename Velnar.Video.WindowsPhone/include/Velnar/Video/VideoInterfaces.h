// Interfaces of the video component's classes. Member order is the call-table order.
#pragma once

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

}  // namespace Velnar::Video
