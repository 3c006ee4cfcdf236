// The on-screen pad over the picture, by name: the noise source shown by the video
// renderer with the pad as its overlay, a phone upright (480 x 800, two face buttons)
// and turned to landscape (800 x 480, four coloured faces and shoulder bars), each as a
// PNG of what the panel shows; simulated fingers press buttons frame by frame, and two
// fingers pinch apart and together.
#include "Demo.h"
#include "InputParts.h"

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Inputs/InputInterfaces.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>
#include <platform/sim/Window.h>
#include <runtime/Events.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace {

using demo::CommandLog;
using demo::PortButtons;

using namespace plat;
using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using sim::PointerAction;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;
using Velnar::Video::IVideoRendererPublicNonVirtuals;
using Velnar::Video::Internal::IStaticsVideoSourcePublicNonVirtuals;

struct Touch {
    int frame;
    PointerAction action;
    uint32_t finger;
    Point at;
};

std::string Pressed(IVNInputSource* pad) {
    std::string pressed;
    for (int32_t port = 0; port < kPorts; ++port)
        for (int32_t id = 0; id < kButtonSlotsPerPort; ++id) {
            int16_t state = 0;
            pad->GetInputState(port, 1, 0, id, &state);
            if (!state) continue;
            std::string name = demo::Narrow(ToText(static_cast<VNGamepadButtons>(id)));
            if (name.rfind("JOYPAD_", 0) == 0) name.erase(0, 7);
            pressed += (pressed.empty() ? "" : " ") + std::string(port ? "1:" : "") + name;
        }
    return pressed.empty() ? "-" : pressed;
}

const char* ActionName(PointerAction a) {
    switch (a) {
        case PointerAction::Pressed: return "down";
        case PointerAction::Moved: return "move";
        default: return "up";
    }
}

// Touches frame by frame; each frame prints what the pad reports after UpdateFrame.
void Play(IVNInputSource* pad, const Touch* begin, const Touch* end, int frames, CommandLog& log) {
    for (int frame = 1; frame <= frames; ++frame) {
        std::string touches;
        for (const Touch* t = begin; t != end; ++t) {
            if (t->frame != frame) continue;
            sim::SendPointer(t->action, t->finger, t->at);
            char text[64];
            std::snprintf(text, sizeof text, "%u %s (%g, %g)", t->finger, ActionName(t->action), t->at.X, t->at.Y);
            touches += (touches.empty() ? "" : ", ") + std::string(text);
        }
        pad->UpdateFrame();
        std::printf("  frame %2d  %-44s pressed: %-16s commands: %s\n", frame, touches.empty() ? "-" : touches.c_str(),
                    Pressed(pad).c_str(), log.Take().c_str());
    }
}

bool ShowFrame(IVideoRendererPublicNonVirtuals* renderer, IVNVideoSource* source, ISwapChainPanel* panel,
               const char* file) {
    ComPtr<IBuffer> frame;
    if (FAILED(source->get_FrameBuffer(frame.Put())) || FAILED(renderer->SubmitFrame(frame.Get())) ||
        FAILED(renderer->Render()))
        return false;
    sim::Image image;
    if (sim::ReadPanel(panel, &image) != S_OK) return false;
    const std::string path = (std::filesystem::temp_directory_path() / file).string();
    if (FAILED(sim::SavePng(image, path))) return false;
    std::printf("  the panel shows %u x %u pixels, saved as %s\n", image.width, image.height, path.c_str());
    return true;
}

// Portrait 480 x 800, defaults: the d-pad from (25, 640), B at (375, 680), A at
// (435, 720), Select and Start at the bottom centre.
const Touch kPortraitTouches[] = {
    {1, PointerAction::Pressed, 1, {85, 610}},    // up zone: bound now, pressed from frame 2
    {2, PointerAction::Pressed, 2, {375, 680}},   // B
    {3, PointerAction::Moved, 1, {30, 650}},      // up and left together
    {4, PointerAction::Moved, 2, {270, 790}},     // B's finger slides onto Start: bound to the faces, nothing
    {5, PointerAction::Released, 2, {270, 790}},  // B's finger lifted
    {5, PointerAction::Pressed, 3, {210, 790}},   // Select
    {7, PointerAction::Released, 1, {30, 650}},   // the d-pad's finger lifted
    {7, PointerAction::Released, 3, {210, 790}},  // Select's finger lifted
};

// Landscape 800 x 480, four faces with shoulder bars; then a pinch outside the controls.
const Touch kLandscapeTouches[] = {
    {1, PointerAction::Pressed, 1, {651, 372}},   // the left face: Y
    {1, PointerAction::Pressed, 2, {85, 249}},    // L
    {3, PointerAction::Released, 1, {651, 372}},  // both lifted
    {3, PointerAction::Released, 2, {85, 249}},   // ...
    {4, PointerAction::Pressed, 4, {300, 200}},   // two fingers 50 apart
    {4, PointerAction::Pressed, 5, {350, 200}},   // ...
    {5, PointerAction::Moved, 5, {500, 200}},     // spread to 200
    {6, PointerAction::Released, 4, {300, 200}},  // lifted: QuickLoad
    {6, PointerAction::Released, 5, {500, 200}},  // ...
    {7, PointerAction::Pressed, 4, {200, 200}},   // 300 apart
    {7, PointerAction::Pressed, 5, {500, 200}},   // ...
    {8, PointerAction::Moved, 5, {260, 200}},     // pinched to 60
    {9, PointerAction::Released, 4, {200, 200}},  // lifted: QuickSave
    {9, PointerAction::Released, 5, {260, 200}},  // ...
};

int Run() {
    auto renderer = demo::Activate<IVideoRendererPublicNonVirtuals>(u"Velnar.Video.VideoRenderer");
    auto source = demo::Activate<IVNVideoSource>(u"Velnar.Video.Internal.StaticsVideoSource");
    auto pad = demo::Activate<IVNInputTouchpadPublicNonVirtuals>(u"Velnar.Inputs.VNInputTouchpad");
    if (!renderer || !source || !pad) return 1;
    auto resources = renderer.As<IDeviceResourcesPublicNonVirtuals>();
    auto padSource = pad.As<IVNInputSource>();
    CommandLog log;
    auto handler = rt::MakeDelegate<CommandRaisedHandler>(
        [&log](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals* args) { return log.Record(args); });
    EventRegistrationToken token{};
    bool attached = false;
    if (FAILED(padSource->add_CommandRaised(handler.Get(), &token)) ||
        FAILED(padSource->AttachWindow(sim::AppWindow().Get(), &attached)))
        return 1;

    // A phone held upright; the picture fills the panel's width, the pad lies over it.
    sim::SetNativeOrientation(DisplayOrientations::Portrait);
    sim::SetCurrentOrientation(DisplayOrientations::Portrait);
    sim::SetViewOrientation(ApplicationViewOrientation::Portrait);
    renderer->put_PortraitScaling(1);
    renderer->AddRenderer(pad.As<IVNVideoRenderer>().Get());
    renderer->SetVideoSource(source.Get());
    auto panel = sim::CreateSwapChainPanel(480, 800);
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(panel.Get()); });
    sim::WaitForUiIdle();
    if (FAILED(hr) || FAILED(source.As<IStaticsVideoSourcePublicNonVirtuals>()->SetImage(nullptr))) return 1;
    std::printf("  portrait 480 x 800, two face buttons, the picture covering the panel:\n");
    if (!ShowFrame(renderer.Get(), source.Get(), panel.Get(), "velnar-pad-portrait.png")) return 1;
    Play(padSource.Get(), std::begin(kPortraitTouches), std::end(kPortraitTouches), 7, log);

    // Turned to landscape: the view, the display and the panel follow; the renderer lays
    // the pad out again at its size change.
    pad->put_FaceButtonCount(4);
    pad->put_ShoulderMode(2);
    renderer->put_LandscapeScaling(1);
    sim::SetViewOrientation(ApplicationViewOrientation::Landscape);
    if (FAILED(sim::SetCurrentOrientation(DisplayOrientations::Landscape)) ||
        FAILED(sim::SetPanelSize(panel.Get(), 800, 480)))
        return 1;
    std::printf("  landscape 800 x 480, four coloured faces and shoulder bars:\n");
    if (!ShowFrame(renderer.Get(), source.Get(), panel.Get(), "velnar-pad-landscape.png")) return 1;
    Play(padSource.Get(), std::begin(kLandscapeTouches), std::end(kLandscapeTouches), 9, log);

    padSource->AttachWindow(nullptr, &attached);
    sim::RunOnUiThread([&] { hr = resources->SetSwapChainPanel(nullptr); });
    sim::WaitForUiIdle();
    renderer.As<IClosable>()->Close();
    source.As<IClosable>()->Close();
    pad.As<IClosable>()->Close();
    sim::SetViewOrientation(ApplicationViewOrientation::Portrait);
    sim::ResetGraphics();  // the display as the other parts expect it
    return 0;
}

demo::RegisterPart part("pad", 35, &Run);

}  // namespace
