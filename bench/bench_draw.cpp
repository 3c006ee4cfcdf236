// One video frame through the graphics stand-in: clear, DrawBitmap of a 512 x 480
// picture (a 256 x 240 frame doubled by a filter) into an 800 x 480 target, Present;
// and the cost of a Direct2D member's thread check.
#include <platform/D2D1.h>
#include <platform/D3D11.h>
#include <platform/ComPtr.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace plat;

// Builds the whole chain once: Direct3D device, swap chain, Direct2D context drawing into the back
// buffer, and the picture to draw. Members are released in reverse order of declaration, so the
// bitmaps go before the context and the Direct3D device goes last.
struct Output {
    Output() {
        // Direct2D can share a Direct3D device only if it was created with BGRA support.
        D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                          D3D11_SDK_VERSION, device.Put(), nullptr, nullptr);
        // The swap chain has to come from the factory that owns the device's adapter, so the code
        // walks up from device to adapter to factory.
        auto dxgi = device.As<IDXGIDevice3>();
        ComPtr<IDXGIAdapter> adapter;
        dxgi->GetAdapter(adapter.Put());
        ComPtr<IDXGIFactory2> factory;
        adapter->GetParent(IDXGIFactory2::iid, factory.PutVoid());
        // A composition swap chain has no window to take a size from, so 800 x 480 is explicit; it
        // also requires the flip-sequential model, stretch scaling and at least two buffers.
        DXGI_SWAP_CHAIN_DESC1 desc{800,
                                   480,
                                   DXGI_FORMAT_B8G8R8A8_UNORM,
                                   0,
                                   {1, 0},
                                   DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                   2,
                                   DXGI_SCALING_STRETCH,
                                   DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                   DXGI_ALPHA_MODE_IGNORE,
                                   0};
        factory->CreateSwapChainForComposition(device.Get(), &desc, nullptr, swapChain.Put());
        D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory2::iid, nullptr, d2dFactory.PutVoid());
        // Made from the same DXGI device as the swap chain, so the context can draw straight into
        // its buffers.
        d2dFactory->CreateDevice(dxgi.Get(), d2dDevice.Put());
        d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.Put());
        ComPtr<IDXGISurface2> surface;
        // Under the flip model buffer 0 stands for the current back buffer after each Present, so
        // one target bitmap serves every frame.
        swapChain->GetBuffer(0, IDXGISurface2::iid, surface.PutVoid());
        // The format must match the swap chain's, and a back buffer can be wrapped only as a
        // target that cannot itself be drawn. At 96 DPI one unit is one pixel, so BM_Frame's
        // rectangles are in pixels.
        D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                      96,
                                      96,
                                      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                      nullptr};
        context->CreateBitmapFromDxgiSurface(surface.Get(), &props, target.Put());
        context->SetTarget(target.Get());

        std::vector<uint32_t> pixels(512 * 480);
        for (uint32_t& p : pixels) p = 0xFF000000u | uint32_t(std::rand() & 0xFFFFFF);
        D2D1_BITMAP_PROPERTIES frameProps{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96, 96};
        // The pitch is 512 * 4 = 2048 bytes a row. CreateBitmap copies the pixels, so the vector
        // may end with the constructor.
        context->CreateBitmap({512, 480}, pixels.data(), 512 * 4, &frameProps, frame.Put());
    }

    ComPtr<ID3D11Device> device;
    ComPtr<IDXGISwapChain1> swapChain;
    ComPtr<ID2D1Factory2> d2dFactory;
    ComPtr<ID2D1Device1> d2dDevice;
    ComPtr<ID2D1DeviceContext1> context;
    ComPtr<ID2D1Bitmap1> target;
    ComPtr<ID2D1Bitmap> frame;
};

// range(0): interpolation; range(1): 0 the picture at its size in the centre, 1 stretched
// over the whole target.
void BM_Frame(benchmark::State& state) {
    // Built before the loop, so device and bitmap creation are not timed.
    Output out;
    const auto mode = static_cast<D2D1_BITMAP_INTERPOLATION_MODE>(state.range(0));
    // Centred: (800 - 512) / 2 = 144 and 144 + 512 = 656, at full height. Stretched, the width
    // grows by 800 / 512 = 1.5625 and the height stays, so only columns are resampled.
    const D2D1_RECT_F dest = state.range(1) ? D2D1_RECT_F{0, 0, 800, 480} : D2D1_RECT_F{144, 0, 656, 480};
    const D2D1_COLOR_F black{0, 0, 0, 1};
    for (auto _ : state) {
        out.context->BeginDraw();
        // Covers the 144-pixel bars on both sides that the centred picture leaves untouched.
        out.context->Clear(&black);
        out.context->DrawBitmap(out.frame.Get(), &dest, 1.0f, mode, nullptr);
        // Direct2D may batch commands until EndDraw, so it belongs inside the timed loop, before
        // Present shows the buffer.
        out.context->EndDraw(nullptr, nullptr);
        benchmark::DoNotOptimize(out.swapChain->Present(1, 0));
    }
    state.SetLabel(std::string(mode ? "linear" : "nearest") + (state.range(1) ? ", stretched" : ", centred"));
}
// Four runs: each interpolation mode with each placement.
BENCHMARK(BM_Frame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// One member that does almost nothing, so the factory's thread check is most of it;
// range(0) is the factory type.
void BM_CheapMember(benchmark::State& state) {
    // The type is fixed when the factory is created and its geometries inherit it, so each run
    // needs its own factory.
    const auto type = static_cast<D2D1_FACTORY_TYPE>(state.range(0));
    ComPtr<ID2D1Factory2> factory;
    D2D1CreateFactory(type, ID2D1Factory2::iid, nullptr, factory.PutVoid());
    const D2D1_ROUNDED_RECT rect{{0, 0, 10, 10}, 2, 2};
    ComPtr<ID2D1RoundedRectangleGeometry> geometry;
    factory->CreateRoundedRectangleGeometry(&rect, geometry.Put());
    D2D1_ROUNDED_RECT read{};
    // The call merely copies the stored rectangle out, so the gap between the two runs is mainly
    // the cost of locking.
    for (auto _ : state) benchmark::DoNotOptimize(geometry->GetRoundedRect(&read));
    state.SetLabel(type == D2D1_FACTORY_TYPE_MULTI_THREADED ? "multi-threaded" : "single-threaded");
}
BENCHMARK(BM_CheapMember)->Arg(D2D1_FACTORY_TYPE_SINGLE_THREADED)->Arg(D2D1_FACTORY_TYPE_MULTI_THREADED);

}  // namespace

BENCHMARK_MAIN();
