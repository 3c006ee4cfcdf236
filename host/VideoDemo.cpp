// The video output's whole road, by name: the noise source connected with SetVideoSource,
// hq2x, the SETTINGS overlay, a phone upright (480 x 800) and turned to landscape
// (800 x 480), then one frame with the grey effect; each as a PNG of what the panel shows.
#include "Demo.h"

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>

#include <filesystem>
#include <string>

namespace {

using namespace plat;
using Velnar::Engine::IVNVideoRenderer;
using Velnar::Engine::IVNVideoRendererContext;
using Velnar::Engine::IVNVideoSource;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;
using Velnar::Video::IVideoRendererPublicNonVirtuals;
using Velnar::Video::Internal::IStaticsVideoSourcePublicNonVirtuals;

// One frame from the source, drawn and presented; then the panel as a PNG in the temp directory.
bool ShowFrame(IVideoRendererPublicNonVirtuals* renderer, IVNVideoSource* source, ISwapChainPanel* panel,
               const char* file) {
    ComPtr<IBuffer> frame;
    if (FAILED(source->get_FrameBuffer(frame.Put())) || FAILED(renderer->SubmitFrame(frame.Get())) ||
        FAILED(renderer->Render()))
        return false;
    Rect r{};
    ComPtr<IVideoRendererPublicNonVirtuals>(renderer).As<IVNVideoRendererContext>()->get_VideoRect(&r);
    sim::Image image;
    if (sim::ReadPanel(panel, &image) != S_OK) return false;
    const std::string path = (std::filesystem::temp_directory_path() / file).string();
    if (FAILED(sim::SavePng(image, path))) return false;
    std::printf("  picture at (%g, %g) %g x %g DIPs; the panel shows %u x %u pixels, saved as %s\n", r.X, r.Y, r.Width,
                r.Height, image.width, image.height, path.c_str());
    return true;
}

int Run() {
    auto renderer = demo::Activate<IVideoRendererPublicNonVirtuals>(u"Velnar.Video.VideoRenderer");
    auto source = demo::Activate<IVNVideoSource>(u"Velnar.Video.Internal.StaticsVideoSource");
    auto overlay = demo::Activate<IVNVideoRenderer>(u"Velnar.Video.Internal.StaticsVideoRenderer");
    if (!renderer || !source || !overlay) return 1;
    auto resources = renderer.As<IDeviceResourcesPublicNonVirtuals>();

    // A phone held upright: the portrait settings apply.
    sim::SetNativeOrientation(DisplayOrientations::Portrait);
    sim::SetCurrentOrientation(DisplayOrientations::Portrait);
    renderer->put_FilterMode(3);
    renderer->AddRenderer(overlay.Get());
    renderer->SetVideoSource(source.Get());
    auto panel = sim::CreateSwapChainPanel(480, 800);
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(panel.Get()); });
    sim::WaitForUiIdle();
    if (FAILED(hr)) {
        std::printf("  SetSwapChainPanel failed: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    // The source announces its size: the renderer takes it and pulls a frame.
    if (FAILED(source.As<IStaticsVideoSourcePublicNonVirtuals>()->SetImage(nullptr))) return 1;
    int32_t width = 0, height = 0;
    renderer->get_FrameWidth(&width);
    renderer->get_FrameHeight(&height);
    std::printf("  noise source of %d x %d, hq2x, the SETTINGS overlay; portrait 480 x 800:\n", width, height);
    if (!ShowFrame(renderer.Get(), source.Get(), panel.Get(), "velnar-video-portrait.png")) return 1;

    // Turned to landscape: the display turns the buffer, the panel takes the new size,
    // and the landscape settings (stretch here) apply.
    renderer->put_LandscapeScaling(2);
    if (FAILED(sim::SetCurrentOrientation(DisplayOrientations::Landscape)) ||
        FAILED(sim::SetPanelSize(panel.Get(), 800, 480)))
        return 1;
    std::printf("  landscape 800 x 480, stretched:\n");
    if (!ShowFrame(renderer.Get(), source.Get(), panel.Get(), "velnar-video-landscape.png")) return 1;

    renderer->put_LandscapeScaling(0);
    renderer->put_ColorEffect(1);
    if (FAILED(renderer->ApplySettings())) return 1;
    std::printf("  landscape, contained, grey:\n");
    if (!ShowFrame(renderer.Get(), source.Get(), panel.Get(), "velnar-video-grey.png")) return 1;

    sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(nullptr); });
    sim::WaitForUiIdle();
    renderer.As<IClosable>()->Close();
    source.As<IClosable>()->Close();
    overlay.As<IClosable>()->Close();
    auto counters = sim::Counters();
    std::printf("  released (0x%08X); presents %d, swap chains %d, resizes %d\n", static_cast<unsigned>(hr),
                counters.presents, counters.swapChains, counters.resizes);
    sim::ResetGraphics();  // the display as the other parts expect it
    return 0;
}

demo::RegisterPart part("video", 10, &Run);

}  // namespace
