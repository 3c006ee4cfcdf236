// The input sources: the keyboard attached to the simulated window plays a short
// scripted key sequence; each frame prints the two ports' pressed buttons and the
// commands raised, first in gamepad mode, then in command mode.
#include "Demo.h"
#include "InputParts.h"

#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Window.h>
#include <runtime/Events.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using demo::CommandLog;
using demo::PortButtons;

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using plat::sim::KeyAction;
using VK = plat::VirtualKey;

// Plays two key scripts against a keyboard source, one in gamepad mode and one in command mode.
// Run subscribes and attaches the source, and Play then walks the frames: it sends the keys due in
// a frame, calls UpdateFrame once and prints the ports with the commands logged since the last
// line. The same source and log serve both scripts, so keys left down by the first would carry
// over into the second; the first releases each key it presses.
struct Step {
    int frame;
    KeyAction action;
    VK key;
};

// Letters is player 1 (port 0), Arrows player 2 (port 1); U is port 0's turbo B.
const Step kGamepadScript[] = {
    {1, KeyAction::Press, VK::W},    {2, KeyAction::Press, VK::K},    {3, KeyAction::Press, VK::U},
    {4, KeyAction::Repeat, VK::K},   {5, KeyAction::Release, VK::W},  {5, KeyAction::Press, VK::Up},
    {6, KeyAction::Release, VK::K},  {7, KeyAction::Press, VK::F3},   {8, KeyAction::Release, VK::F3},
    {9, KeyAction::Release, VK::Up}, {10, KeyAction::Release, VK::U},
};
// Steps of one frame run in table order: W goes down and up again before frame 1 is updated. Up is
// still held when this script ends.
const Step kCommandScript[] = {
    {1, KeyAction::Press, VK::W},        {1, KeyAction::Release, VK::W},      {2, KeyAction::Press, VK::PageUp},
    {2, KeyAction::Repeat, VK::PageUp},  {3, KeyAction::Release, VK::PageUp}, {3, KeyAction::Press, VK::Escape},
    {4, KeyAction::Release, VK::Escape}, {4, KeyAction::Press, VK::Up},
};

const char* ActionName(KeyAction a) {
    return a == KeyAction::Press ? "down" : a == KeyAction::Repeat ? "repeat" : "up";
}

// Frames count from 1, and the whole script is scanned for each, so order in the table matters
// just within a frame. A step numbered above frames is never played.
void Play(IVNInputSource* source, const Step* begin, const Step* end, int frames, CommandLog& log) {
    for (int frame = 1; frame <= frames; ++frame) {
        std::string keys;
        for (const Step* s = begin; s != end; ++s) {
            if (s->frame != frame) continue;
            switch (s->action) {
                case KeyAction::Press: plat::sim::PressKey(s->key); break;
                case KeyAction::Repeat: plat::sim::RepeatKey(s->key); break;
                case KeyAction::Release: plat::sim::ReleaseKey(s->key); break;
            }
            keys += (keys.empty() ? "" : ", ") + demo::Narrow(plat::ToText(s->key)) + " " + ActionName(s->action);
        }
        // Comes after all keys of the frame and before the ports are read, so the line shows their
        // combined effect.
        source->UpdateFrame();
        std::printf("  frame %2d  %-30s port 0: %-10s port 1: %-8s commands: %s\n", frame,
                    keys.empty() ? "-" : keys.c_str(), PortButtons(source, 0).c_str(), PortButtons(source, 1).c_str(),
                    log.Take().c_str());
    }
}

int Run() {
    auto keyboard = demo::Activate<IVNInputKeyboardPublicNonVirtuals>(u"Velnar.Inputs.VNInputKeyboard");
    if (!keyboard) return 1;
    auto source = keyboard.As<IVNInputSource>();
    CommandLog log;
    // The delegate refers to the local log, so the source is detached and closed at the end of
    // Run, before the log is destroyed.
    auto handler = rt::MakeDelegate<CommandRaisedHandler>(
        [&log](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals* args) { return log.Record(args); });
    EventRegistrationToken token{};
    bool attached = false;
    if (FAILED(source->add_CommandRaised(handler.Get(), &token)) ||
        FAILED(source->AttachWindow(plat::sim::AppWindow().Get(), &attached)))
        return 1;

    std::printf("  gamepad mode (Letters on port 0, Arrows on port 1, turbo period 2):\n");
    // The last step falls in frame 10, so frame 11 shows the ports with no new key input.
    Play(source.Get(), std::begin(kGamepadScript), std::end(kGamepadScript), 11, log);

    // The mapping is reapplied after the mode is set and before the second script sends its first
    // key.
    source->put_InputMode(1);
    source->ReapplyMapping();
    std::printf("  command mode (player 1's command keys):\n");
    Play(source.Get(), std::begin(kCommandScript), std::end(kCommandScript), 4, log);

    source->AttachWindow(nullptr, &attached);
    keyboard.As<plat::IClosable>()->Close();
    return 0;
}

demo::RegisterPart part("input", 30, &Run);

}  // namespace
