// The test subclass of DeviceResources ("Velnar.Testing.TestDeviceResources", in the
// test-only component libVelnar.Testing.Video.so): it records every hook and handler it
// receives and shows the fields tests check.
#pragma once

#include <platform/D2D1.h>
#include <platform/D3D11.h>
#include <platform/DisplayInformation.h>
#include <platform/DWrite.h>
#include <platform/Imaging.h>

namespace Velnar::Testing {

inline constexpr char16_t kTestDeviceResourcesClass[] = u"Velnar.Testing.TestDeviceResources";
inline constexpr char kTestVideoLibrary[] = "libVelnar.Testing.Video.so";

struct DeviceResourcesState {
    plat::Size LogicalSize;
    plat::Size OutputSize;
    plat::Size RenderTargetSize;
    plat::D3D11_VIEWPORT ScreenViewport;
    float Dpi;
    float CompositionScaleX;
    float CompositionScaleY;
    plat::DisplayOrientations NativeOrientation;
    plat::DisplayOrientations CurrentOrientation;
    plat::D2D1_MATRIX_3X2_F OrientationTransform2D;
    bool HasPanel;
    bool HasRenderTargetView;
    bool HasDepthStencilView;
    bool HasTargetBitmap;
};

struct ITestDeviceResources : IInspectable {
    static constexpr GUID iid{0x7E57B001, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0x01}};
    // The hooks and handlers received so far, in order, separated by ','.
    virtual HRESULT get_Log(HSTRING* log) = 0;
    virtual HRESULT ClearLog() = 0;
    virtual HRESULT GetState(DeviceResourcesState* state) = 0;
    virtual HRESULT GetDevice(plat::ID3D11Device2** device) = 0;
    virtual HRESULT GetSwapChain(plat::IDXGISwapChain1** swapChain) = 0;
    virtual HRESULT GetDirect2DContext(plat::ID2D1DeviceContext1** context) = 0;
    virtual HRESULT GetDirect2DFactory(plat::ID2D1Factory2** factory) = 0;
    virtual HRESULT GetDirectWriteFactory(plat::IDWriteFactory2** factory) = 0;
    virtual HRESULT GetImagingFactory(plat::IWICImagingFactory2** factory) = 0;
    virtual HRESULT Present() = 0;
    virtual HRESULT Trim() = 0;
    // The named hook (as logged) fails with code the next time it runs.
    virtual HRESULT FailHook(HSTRING hook, HRESULT code) = 0;
};

}  // namespace Velnar::Testing
