// Helpers of the video tests: devices, swap chains and Direct2D contexts made the way
// the platform's users make them.
#pragma once

#include <TestSupport.h>

#include <platform/D2D1.h>
#include <platform/D3D11.h>
#include <platform/DisplayInformation.h>
#include <platform/DWrite.h>
#include <platform/Imaging.h>
#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>

#include <cstdlib>
#include <functional>

namespace video_test {

using plat::ComPtr;

// BGRA support is requested because Direct2D can only be layered over a Direct3D 11 device created
// with that flag, as the Direct2D struct below does. The null feature level list with count 0
// selects the runtime's default levels.
inline ComPtr<plat::ID3D11Device> NewDevice(plat::D3D_DRIVER_TYPE type = plat::D3D_DRIVER_TYPE_HARDWARE) {
    ComPtr<plat::ID3D11Device> device;
    EXPECT_EQ(D3D11CreateDevice(nullptr, type, nullptr, plat::D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                plat::D3D11_SDK_VERSION, device.Put(), nullptr, nullptr),
              S_OK);
    return device;
}

// The software flag exists only in DXGI_ADAPTER_DESC1, so the adapter is queried for IDXGIAdapter1
// first. Flags is a bit mask, hence the test of a single bit rather than a comparison of the whole
// value.
inline bool IsSoftware(plat::ID3D11Device* device) {
    ComPtr<plat::IDXGIAdapter> adapter;
    ComPtr<plat::ID3D11Device>(device).As<plat::IDXGIDevice3>()->GetAdapter(adapter.Put());
    plat::DXGI_ADAPTER_DESC1 desc{};
    adapter.As<plat::IDXGIAdapter1>()->GetDesc1(&desc);
    return (desc.Flags & plat::DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
}

// Index 0 is the adapter DXGI enumerates first, which it treats as the default one.
inline plat::LUID DefaultLuid(plat::IDXGIFactory2* factory) {
    ComPtr<plat::IDXGIAdapter1> adapter;
    EXPECT_EQ(factory->EnumAdapters1(0, adapter.Put()), S_OK);
    plat::DXGI_ADAPTER_DESC desc{};
    adapter->GetDesc(&desc);
    return desc.AdapterLuid;
}

inline ComPtr<plat::IDXGISwapChain1> NewSwapChain(plat::ID3D11Device* device, uint32_t width, uint32_t height) {
    ComPtr<plat::IDXGIAdapter> adapter;
    ComPtr<plat::ID3D11Device>(device).As<plat::IDXGIDevice3>()->GetAdapter(adapter.Put());
    // The factory is reached through the device's own adapter, not created anew, because DXGI
    // expects a swap chain to come from the factory behind its device.
    ComPtr<plat::IDXGIFactory2> factory;
    adapter->GetParent(plat::IDXGIFactory2::iid, factory.PutVoid());
    // The fields are positional and depend on each other: the flip model needs at least two
    // buffers and a sample count of 1, and a composition chain accepts only stretch scaling. It
    // also has no window to take a size from, so width and height must not be 0.
    plat::DXGI_SWAP_CHAIN_DESC1 desc{width,
                                     height,
                                     plat::DXGI_FORMAT_B8G8R8A8_UNORM,
                                     0,
                                     {1, 0},
                                     plat::DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                     2,
                                     plat::DXGI_SCALING_STRETCH,
                                     plat::DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                     plat::DXGI_ALPHA_MODE_IGNORE,
                                     0};
    ComPtr<plat::IDXGISwapChain1> chain;
    EXPECT_EQ(factory->CreateSwapChainForComposition(device, &desc, nullptr, chain.Put()), S_OK);
    return chain;
}

inline ComPtr<plat::IDisplayInformationStatics> DisplayStatics() {
    ComPtr<plat::IDisplayInformationStatics> statics;
    EXPECT_EQ(test::GetFactory(plat::kDisplayInformationClass, statics), S_OK);
    return statics;
}

inline ComPtr<plat::IWICImagingFactory2> NewImagingFactory() {
    // The interface comes back in pItf rather than through an out parameter. With a single
    // request, S_OK from the call means that this one interface was obtained.
    plat::MULTI_QI request{&plat::IWICImagingFactory2::iid, nullptr, S_OK};
    EXPECT_EQ(CoCreateInstanceFromApp(plat::CLSID_WICImagingFactory2, nullptr, plat::CLSCTX_INPROC_SERVER, nullptr, 1,
                                      &request),
              S_OK);
    // Attach takes over the reference the call already handed out; adding another would leak the
    // factory.
    auto unknown = ComPtr<IUnknown>::Attach(request.pItf);
    return unknown.TryAs<plat::IWICImagingFactory2>();
}

inline ComPtr<plat::IDWriteFactory2> NewWriteFactory() {
    // DWriteCreateFactory returns its result as IUnknown whatever IID is asked for, so the typed
    // pointer needs a further query. The shared type lets callers in one process reuse font
    // caches.
    ComPtr<IUnknown> factory;
    EXPECT_EQ(DWriteCreateFactory(plat::DWRITE_FACTORY_TYPE_SHARED, plat::IDWriteFactory2::iid, factory.Put()), S_OK);
    return factory.TryAs<plat::IDWriteFactory2>();
}

// A Direct2D factory, device and context over a Direct3D device.
struct Direct2D {
    // Each step needs the one before: the factory makes the device from the DXGI side of d3d, and
    // the device makes the context. The context starts without a target, so call TargetOver before
    // drawing. Single-threaded means calls into these objects must not overlap across threads.
    explicit Direct2D(plat::ID3D11Device* d3d) {
        EXPECT_EQ(D2D1CreateFactory(plat::D2D1_FACTORY_TYPE_SINGLE_THREADED, plat::ID2D1Factory2::iid, nullptr,
                                    factory.PutVoid()),
                  S_OK);
        auto dxgi = ComPtr<plat::ID3D11Device>(d3d).As<plat::IDXGIDevice3>();
        EXPECT_EQ(factory->CreateDevice(dxgi.Get(), device.Put()), S_OK);
        EXPECT_EQ(device->CreateDeviceContext(plat::D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.Put()), S_OK);
    }

    // A target bitmap over a B8G8R8A8 texture, set as the context's target.
    ComPtr<plat::ID2D1Bitmap1> TargetOver(plat::ID3D11Texture2D* texture, float dpi = 96.0f) {
        auto surface = ComPtr<plat::ID3D11Texture2D>(texture).As<plat::IDXGISurface>();
        // The format must agree with the texture's. CANNOT_DRAW lets the texture be bound as a
        // render target only, at the price that the bitmap can't serve as a source for drawing.
        plat::D2D1_BITMAP_PROPERTIES1 props{{plat::DXGI_FORMAT_B8G8R8A8_UNORM, plat::D2D1_ALPHA_MODE_PREMULTIPLIED},
                                            dpi,
                                            dpi,
                                            plat::D2D1_BITMAP_OPTIONS_TARGET | plat::D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                            nullptr};
        ComPtr<plat::ID2D1Bitmap1> bitmap;
        EXPECT_EQ(context->CreateBitmapFromDxgiSurface(surface.Get(), &props, bitmap.Put()), S_OK);
        context->SetTarget(bitmap.Get());
        // Setting a target leaves the context's DPI unchanged, so it is matched to the bitmap
        // here. At 192 DPI, for example, a rectangle 100 units wide covers 200 pixels.
        context->SetDpi(dpi, dpi);
        return bitmap;
    }

    // One pass clearing the target to colour.
    void Fill(plat::D2D1_COLOR_F color) {
        // Must not be called between another BeginDraw and EndDraw on this context. Clear returns
        // nothing; its errors, such as a missing target, surface in the result of EndDraw.
        context->BeginDraw();
        context->Clear(&color);
        EXPECT_EQ(context->EndDraw(nullptr, nullptr), S_OK);
    }

    // The brush is tied to this context's device and can't be used with contexts of another one.
    // Null properties give opacity 1 and no transform.
    ComPtr<plat::ID2D1SolidColorBrush> Brush(plat::D2D1_COLOR_F color) {
        ComPtr<plat::ID2D1SolidColorBrush> brush;
        EXPECT_EQ(context->CreateSolidColorBrush(&color, nullptr, brush.Put()), S_OK);
        return brush;
    }

    ComPtr<plat::ID2D1Factory2> factory;
    ComPtr<plat::ID2D1Device1> device;
    ComPtr<plat::ID2D1DeviceContext1> context;
};

// Channels of 0xAARRGGBB.
inline int Red(uint32_t p) { return int(p >> 16 & 0xFF); }
// The shift binds tighter than the mask: for 0xFF804020, shifting by 8 gives 0xFF8040 and the mask
// keeps 0x40, or 64. The int result lets Near subtract channels without wrapping below zero.
inline int Green(uint32_t p) { return int(p >> 8 & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }

// Compares channel by channel with an inclusive limit and ignores alpha. With tolerance 2,
// 0xFF804020 matches 0x00824020 (red differs by 2) but not 0x00834020 (by 3).
inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

}  // namespace video_test
