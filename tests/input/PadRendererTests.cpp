// The pad as an overlay of the video renderer, both reached by name: drawn where its
// layout says, over the picture, in portrait and landscape; laid out again by the host
// while the renderer draws on another thread; drawn after the renderer makes its
// factory or its device again.
#include "PadTestSupport.h"

#include <Velnar/Video/VideoInterfaces.h>

#include <platform/Streams.h>
#include <platform/sim/Sim.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace test;
using plat::sim::PointerAction;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;
using Velnar::Video::IVideoRendererPublicNonVirtuals;

constexpr std::string_view kOverlap = "single-threaded Direct2D factory used from two threads at once";

ComPtr<plat::IBuffer> RedFrame(uint32_t width, uint32_t height) {
    ComPtr<plat::IBufferFactory> factory;
    EXPECT_EQ(GetFactory(plat::kBufferClass, factory), S_OK);
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(factory->Create(width * height * 4, buffer.Put()), S_OK);
    EXPECT_EQ(buffer->put_Length(width * height * 4), S_OK);
    uint8_t* bytes = nullptr;
    buffer.As<plat::IBufferByteAccess>()->Buffer(&bytes);
    const uint32_t red = 0xFFFF0000u;
    for (uint32_t i = 0; i < width * height; ++i) std::memcpy(bytes + i * 4, &red, 4);
    return buffer;
}

// A renderer stretching a red frame over the whole panel, with the pad as its overlay.
class PadOverRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        plat::sim::ResetGraphics();
        renderer = Activate<IVideoRendererPublicNonVirtuals>(u"Velnar.Video.VideoRenderer");
        pad = Activate<IVNInputTouchpadPublicNonVirtuals>(kTouchpad);
        ASSERT_TRUE(renderer && pad);
        source = pad.As<IVNInputSource>();
        renderer->put_PortraitScaling(2);
        renderer->put_LandscapeScaling(2);
        ASSERT_EQ(renderer->AddRenderer(pad.As<IVNVideoRenderer>().Get()), S_OK);
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
    }
    void TearDown() override {
        plat::sim::SetFailureObserver({});
        bool attached = false;
        source->AttachWindow(nullptr, &attached);
        if (panel) SetPanel(nullptr);
        renderer.As<plat::IClosable>()->Close();
        pad.As<plat::IClosable>()->Close();
        plat::sim::SetViewOrientation(plat::ApplicationViewOrientation::Portrait);
        plat::sim::ResetGraphics();
        plat::sim::WaitForUiIdle();
    }

    // As a host does it: on the UI thread, then a turn for the swap chain's binding.
    void SetPanel(plat::ISwapChainPanel* p) {
        HRESULT hr = E_FAIL;
        auto resources = renderer.As<IDeviceResourcesPublicNonVirtuals>();
        plat::sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(p); });
        plat::sim::WaitForUiIdle();
        ASSERT_EQ(hr, S_OK);
    }
    void Show(float width, float height, bool landscape) {
        const auto o = landscape ? plat::DisplayOrientations::Landscape : plat::DisplayOrientations::Portrait;
        plat::sim::SetNativeOrientation(o);
        plat::sim::SetCurrentOrientation(o);
        plat::sim::SetViewOrientation(landscape ? plat::ApplicationViewOrientation::Landscape
                                                : plat::ApplicationViewOrientation::Portrait);
        panel = plat::sim::CreateSwapChainPanel(width, height);
        SetPanel(panel.Get());
        ASSERT_EQ(renderer->SetFrameSize(256, 240), S_OK);
        frame = RedFrame(256, 240);
    }
    plat::sim::Image Frame() {
        EXPECT_EQ(renderer->SubmitFrame(frame.Get()), S_OK);
        EXPECT_EQ(renderer->Render(), S_OK);
        plat::sim::Image image;
        EXPECT_EQ(plat::sim::ReadPanel(panel.Get(), &image), S_OK);
        return image;
    }

    ComPtr<IVideoRendererPublicNonVirtuals> renderer;
    ComPtr<IVNInputTouchpadPublicNonVirtuals> pad;
    ComPtr<IVNInputSource> source;
    ComPtr<plat::ISwapChainPanel> panel;
    ComPtr<plat::IBuffer> frame;
};

// The red picture under the pad's black at 50% is (128, 0, 0); elsewhere pure red.
bool Dimmed(uint32_t p) { return std::abs(Grey(p) - 128) <= 26 && (p & 0xFFFF) < 0x1A1A; }
bool Red(uint32_t p) { return Grey(p) >= 250 && (p & 0xFFFF) == 0; }

TEST_F(PadOverRenderer, DrawnWhereTheLayoutSaysOverThePicture) {
    struct Probe {
        const char* what;
        uint32_t x, y;
        bool dimmed;
    };
    struct Case {
        const char* what;
        float width, height;
        bool landscape;
        std::vector<Probe> probes;
        Point b;  // B's centre, pressed through the renderer's layout
    };
    const Case cases[] = {
        {"portrait 480 x 800",
         480,
         800,
         false,
         {{"cross", 85, 700, true},
          {"B", 375, 680, true},
          {"A", 435, 720, true},
          {"Select", 220, 793, true},
          {"the cross's arm at the margin", 35, 700, true},
          {"above", 240, 300, false},
          {"between faces", 430, 660, false}},
         {375, 680}},
        {"landscape 800 x 480: the margin is 45",
         800,
         480,
         true,
         {{"cross", 105, 380, true},
          {"B", 675, 360, true},
          {"Select", 380, 473, true},
          {"left of the cross", 35, 380, false},
          {"above", 400, 100, false}},
         {675, 360}},
    };
    for (const Case& c : cases) {
        Show(c.width, c.height, c.landscape);
        const plat::sim::Image image = Frame();
        ASSERT_EQ(image.width, static_cast<uint32_t>(c.width)) << c.what;
        for (const Probe& p : c.probes) {
            const uint32_t pixel = image.Pixel(p.x, p.y);
            EXPECT_TRUE(p.dimmed ? Dimmed(pixel) : Red(pixel)) << c.what << ", " << p.what << std::hex << ": " << pixel;
        }
        plat::sim::SendPointer(PointerAction::Pressed, 1, c.b);
        ASSERT_EQ(source->UpdateFrame(), S_OK);
        ASSERT_EQ(source->UpdateFrame(), S_OK);
        int16_t b = 0;
        ASSERT_EQ(source->GetInputState(0, 1, 0, static_cast<int32_t>(GB::JOYPAD_B), &b), S_OK);
        EXPECT_EQ(b, 1) << c.what;
        plat::sim::SendPointer(PointerAction::Released, 1, c.b);
        SetPanel(nullptr);
    }
    panel = nullptr;
}

// The host lays the pad out on its own thread while the renderer draws on another: the
// renderer's single-threaded factory is only used on the renderer's calls.
TEST_F(PadOverRenderer, ReapplyMappingWhileTheRendererDraws) {
    std::atomic<int> overlaps{0};
    plat::sim::SetFailureObserver([&](const plat::FailureInfo& failure) {
        if (failure.message && failure.message == kOverlap) overlaps.fetch_add(1);
    });
    Show(480, 800, false);
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        while (!done.load()) {
            renderer->SubmitFrame(frame.Get());
            renderer->Render();
        }
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(pad->put_Mirrored(i % 2 == 0), S_OK);
        ASSERT_EQ(pad->put_FaceButtonCount(i % 3 == 0 ? 6 : 4), S_OK);
        ASSERT_EQ(source->ReapplyMapping(), S_OK);
    }
    done.store(true);
    drawing.join();
    EXPECT_EQ(overlaps.load(), 0);
    // The last layout (not mirrored, four faces) is what the next frame draws.
    const plat::sim::Image image = Frame();
    EXPECT_TRUE(Dimmed(image.Pixel(85, 700))) << std::hex << image.Pixel(85, 700);
    EXPECT_TRUE(Red(image.Pixel(395, 700))) << std::hex << image.Pixel(395, 700);
}

// CreateIndependentResources makes a new Direct2D factory while the drawing context
// stays on the old one; then the device is lost and made again.
TEST_F(PadOverRenderer, DrawnAfterTheRendererMakesItsFactoryOrDeviceAgain) {
    Show(480, 800, false);
    ASSERT_TRUE(Dimmed(Frame().Pixel(85, 700)));
    auto resources = renderer.As<IDeviceResourcesPublicNonVirtuals>();
    ASSERT_EQ(resources->CreateIndependentResources(), S_OK);
    EXPECT_TRUE(Dimmed(Frame().Pixel(85, 700))) << "a new factory";
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    EXPECT_TRUE(Dimmed(Frame().Pixel(85, 700))) << "laid out again, drawn in the old context";
    plat::sim::RemoveDevices();
    // The loss is found at this present; the new swap chain is bound on a later turn.
    ASSERT_EQ(renderer->SubmitFrame(frame.Get()), S_OK);
    ASSERT_EQ(renderer->Render(), S_OK);
    plat::sim::WaitForUiIdle();
    const plat::sim::Image image = Frame();
    EXPECT_TRUE(Dimmed(image.Pixel(85, 700))) << "a new device" << std::hex << image.Pixel(85, 700);
    EXPECT_TRUE(Red(image.Pixel(240, 300)));
}

}  // namespace
