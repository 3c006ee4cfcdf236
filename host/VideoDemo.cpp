// The video output's first half: DeviceResources (through the test subclass, from the
// test component library) attached to a simulated panel on a portrait phone held in
// landscape, drawing through its Direct2D context, presenting, and the panel as PNG.
#include "Demo.h"

#include <TestDeviceResources.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>

#include <filesystem>
#include <vector>

namespace {

using namespace plat;
using Velnar::Testing::ITestDeviceResources;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;

// The on-screen pad's kind of shape: a bar and a circle united, filled and outlined.
void DrawPad(ID2D1DeviceContext1* context, ID2D1Factory2* factory) {
    D2D1_ROUNDED_RECT bar{{40, 200, 200, 250}, 10, 10};
    D2D1_ELLIPSE button{{200, 225}, 45, 45};
    ComPtr<ID2D1RoundedRectangleGeometry> rounded;
    ComPtr<ID2D1EllipseGeometry> circle;
    ComPtr<ID2D1PathGeometry> pad;
    ComPtr<ID2D1GeometrySink> sink;
    factory->CreateRoundedRectangleGeometry(&bar, rounded.Put());
    factory->CreateEllipseGeometry(&button, circle.Put());
    factory->CreatePathGeometry(pad.Put());
    pad->Open(sink.Put());
    rounded->CombineWithGeometry(circle.Get(), D2D1_COMBINE_MODE_UNION, nullptr, 0, sink.Get());
    sink->Close();
    D2D1_COLOR_F fill{0, 0, 0, 0.5f}, outline{1, 1, 1, 0.8f};
    ComPtr<ID2D1SolidColorBrush> fillBrush, outlineBrush;
    context->CreateSolidColorBrush(&fill, nullptr, fillBrush.Put());
    context->CreateSolidColorBrush(&outline, nullptr, outlineBrush.Put());
    context->FillGeometry(pad.Get(), fillBrush.Get(), nullptr);
    context->DrawGeometry(pad.Get(), outlineBrush.Get(), 2.0f, nullptr);
}

// A 16 x 15 checkerboard frame scaled up with nearest-neighbour sampling.
void DrawFrame(ID2D1DeviceContext1* context, float dpi) {
    std::vector<uint32_t> pixels(16 * 15);
    for (uint32_t y = 0; y < 15; ++y)
        for (uint32_t x = 0; x < 16; ++x) pixels[y * 16 + x] = ((x ^ y) & 1) ? 0xFF3060C0u : 0xFFE0C040u;
    D2D1_BITMAP_PROPERTIES props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, dpi, dpi};
    ComPtr<ID2D1Bitmap> frame;
    context->CreateBitmap({16, 15}, pixels.data(), 16 * 4, &props, frame.Put());
    D2D1_RECT_F dest{266, 10, 522, 250};
    context->DrawBitmap(frame.Get(), &dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
}

void DrawText(ID2D1DeviceContext1* context, IDWriteFactory2* write, plat::Size logical) {
    ComPtr<IDWriteTextFormat> format;
    write->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                            DWRITE_FONT_STRETCH_NORMAL, 100.0f, u"en-US", format.Put());
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    D2D1_COLOR_F black{0, 0, 0, 1};
    ComPtr<ID2D1SolidColorBrush> brush;
    context->CreateSolidColorBrush(&black, nullptr, brush.Put());
    D2D1_RECT_F box{0, 0, logical.Width, logical.Height};
    context->DrawText(u"SETTINGS", 8, format.Get(), &box, brush.Get(), D2D1_DRAW_TEXT_OPTIONS_NONE,
                      DWRITE_MEASURING_MODE_NATURAL);
}

int Run() {
    if (FAILED(
            RoRegisterActivatableClass(Velnar::Testing::kTestDeviceResourcesClass, Velnar::Testing::kTestVideoLibrary)))
        return 1;
    sim::SetNativeOrientation(DisplayOrientations::Portrait);
    sim::SetCurrentOrientation(DisplayOrientations::Landscape);
    sim::SetLogicalDpi(144.0f);
    auto resources = demo::Activate<ITestDeviceResources>(Velnar::Testing::kTestDeviceResourcesClass);
    if (!resources) return 1;
    auto device = resources.As<IDeviceResourcesPublicNonVirtuals>();
    auto panel = sim::CreateSwapChainPanel(533.33, 320, 1.5f, 1.5f);
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = device->SetSwapChainPanel(panel.Get()); });
    sim::WaitForUiIdle();
    if (FAILED(hr)) {
        std::printf("  SetSwapChainPanel failed: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    Velnar::Testing::DeviceResourcesState s{};
    resources->GetState(&s);
    std::printf("  panel 533.33 x 320 DIPs at scale 1.5, %g DPI, portrait display held in landscape\n", s.Dpi);
    std::printf("  output %.3f x %.3f px, swap-chain buffers %u x %u (turned a quarter), hooks: ", s.OutputSize.Width,
                s.OutputSize.Height, unsigned(s.RenderTargetSize.Width), unsigned(s.RenderTargetSize.Height));
    HString log;
    resources->get_Log(log.Put());
    std::printf("%s\n", demo::Narrow(log.View()).c_str());

    ComPtr<ID2D1DeviceContext1> context;
    ComPtr<ID2D1Factory2> factory;
    ComPtr<IDWriteFactory2> write;
    resources->GetDirect2DContext(context.Put());
    resources->GetDirect2DFactory(factory.Put());
    resources->GetDirectWriteFactory(write.Put());
    device->Lock();
    context->BeginDraw();
    D2D1_COLOR_F background{0.55f, 0.7f, 0.85f, 1};
    context->Clear(&background);
    context->SetTransform(&s.OrientationTransform2D);
    DrawFrame(context.Get(), s.Dpi);
    DrawPad(context.Get(), factory.Get());
    DrawText(context.Get(), write.Get(), s.LogicalSize);
    hr = context->EndDraw(nullptr, nullptr);
    HRESULT presented = resources->Present();
    device->Unlock();
    std::printf("  EndDraw 0x%08X, Present 0x%08X\n", static_cast<unsigned>(hr), static_cast<unsigned>(presented));

    sim::Image image;
    if (sim::ReadPanel(panel.Get(), &image) != S_OK) {
        std::printf("  the panel shows nothing\n");
        return 1;
    }
    std::string path = (std::filesystem::temp_directory_path() / "velnar-video-demo.png").string();
    if (FAILED(sim::SavePng(image, path))) return 1;
    std::printf("  the panel shows %u x %u pixels; top-left 0x%08X, centre 0x%08X\n", image.width, image.height,
                image.Pixel(2, 2), image.Pixel(image.width / 2, image.height / 2));
    std::printf("  saved as %s\n", path.c_str());

    sim::RunOnUiThread([&] { hr = device->SetSwapChainPanel(nullptr); });
    sim::WaitForUiIdle();
    auto counters = sim::Counters();
    std::printf("  released (0x%08X); devices %d, swap chains %d, bindings %d, presents %d, discards %d\n",
                static_cast<unsigned>(hr), counters.hardwareDevices + counters.warpDevices, counters.swapChains,
                counters.bindings, counters.presents, counters.discards);
    sim::ResetGraphics();  // the display as the other parts expect it
    return 0;
}

demo::RegisterPart part("video", 10, &Run);

}  // namespace
